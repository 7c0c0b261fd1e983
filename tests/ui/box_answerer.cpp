/*
 * Answers modal message boxes from a timer that fires every 5 ms. On each tick it looks at the
 * active modal widget. A message box not yet marked is marked, recorded in shown, and answered by
 * clicking the next scripted button or the box's default. The box is rejected instead when that
 * button is missing or disabled.
 */
#include "box_answerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <utility>

namespace halvernp::test {

namespace {

// Ok, and any value outside the listed cases, falls through to QMessageBox::Ok.
QMessageBox::StandardButton buttonOf(Answer answer) {
    switch (answer) {
        case Answer::Retry:
            return QMessageBox::Retry;
        case Answer::Cancel:
            return QMessageBox::Cancel;
        case Answer::Yes:
            return QMessageBox::Yes;
        case Answer::No:
            return QMessageBox::No;
        case Answer::Ok:
            break;
    }
    return QMessageBox::Ok;
}

}  // namespace

BoxAnswerer::BoxAnswerer(std::deque<Answer> script) : script_(std::move(script)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { answerOpenBox(); });
    timer_.start(5);
}

void BoxAnswerer::answerOpenBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The "answered" property keeps a box that stays open over later ticks from being recorded and
    // answered twice.
    if (box == nullptr || box->property("answered").toBool())
        return;
    box->setProperty("answered", true);
    shown.push_back(
        {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->isEnabled()});
    QAbstractButton* button = box->defaultButton();
    if (!script_.empty()) {
        button = box->button(buttonOf(script_.front()));
        script_.pop_front();
    }
    if (button != nullptr && button->isEnabled())
        button->click();
    else
        box->reject();  // the test fails on `enabled`; nobody waits for ever
}

}  // namespace halvernp::test
