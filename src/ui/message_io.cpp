/*
 * Turns the core's messages into Qt message boxes and turns the clicked button back into an
 * Answer. makeMessageBox builds the box from the message's caption, icon, button set and default
 * answer, and answerFor reads the result using the same answer-to-button table. WindowIO shows
 * boxes on the thread that created it. From any other thread, show hands the box to that thread
 * through its call queue and waits for the answer. Processing events and enabling or disabling the
 * window act directly only on that thread.
 */
#include "ui/message_io.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>
#include <QWidget>
#include <array>
#include <utility>

namespace halvernp::ui {

namespace {

// Read both ways: buttonFor maps an Answer to its button, and answerFor maps a clicked button back
// to its Answer.
constexpr std::array<std::pair<Answer, QMessageBox::StandardButton>, 5> kAnswerButtons{{
    {Answer::Ok, QMessageBox::Ok},
    {Answer::Retry, QMessageBox::Retry},
    {Answer::Cancel, QMessageBox::Cancel},
    {Answer::Yes, QMessageBox::Yes},
    {Answer::No, QMessageBox::No},
}};

constexpr std::array<std::pair<Icon, QMessageBox::Icon>, 5> kIcons{{
    {Icon::None, QMessageBox::NoIcon},
    {Icon::Information, QMessageBox::Information},
    {Icon::Warning, QMessageBox::Warning},
    {Icon::Error, QMessageBox::Critical},
    {Icon::Question, QMessageBox::Question},
}};

QMessageBox::StandardButton buttonFor(Answer answer) {
    for (const auto& [a, button] : kAnswerButtons)
        if (a == answer)
            return button;
    // An answer missing from the table falls back to Ok.
    return QMessageBox::Ok;
}

QMessageBox::Icon iconFor(Icon icon) {
    for (const auto& [i, qtIcon] : kIcons)
        if (i == icon)
            return qtIcon;
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons buttonsFor(Buttons buttons) {
    switch (buttons) {
        case Buttons::RetryCancel:
            return QMessageBox::Retry | QMessageBox::Cancel;
        case Buttons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case Buttons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case Buttons::Ok:
            break;
    }
    // Buttons::Ok, and any value the switch does not name, gives a box with a lone Ok button.
    return QMessageBox::Ok;
}

// The answer of a box closed with Escape or its title bar's close button.
Answer closedAnswer(QMessageBox::StandardButtons buttons) {
    // For example, YesNoCancel gives Cancel, YesNo gives No and Ok gives Ok.
    if (buttons.testFlag(QMessageBox::Cancel))
        return Answer::Cancel;
    if (buttons.testFlag(QMessageBox::No))
        return Answer::No;
    return Answer::Ok;
}

}  // namespace

std::unique_ptr<QMessageBox> makeMessageBox(const Message& message, QWidget* parent,
                                            const QString& applicationTitle) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(message.caption.empty() ? applicationTitle
                                                : QString::fromStdString(message.caption));
    box->setIcon(iconFor(message.icon));
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromStdString(message.text));
    // A path or a port named in a message can be copied from it.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setStandardButtons(buttonsFor(message.buttons));
    const QMessageBox::StandardButton preferred = buttonFor(message.defaultAnswer);
    // A default answer the box has no button for, such as Cancel on a YesNo box, leaves Qt's own
    // default in place.
    if (box->button(preferred) != nullptr)
        box->setDefaultButton(preferred);
    // A window disabled for a transaction disables its child windows too; the
    // question the transaction asks must still take its answer.
    box->setEnabled(true);
    return box;
}

Answer answerFor(const QMessageBox& box) {
    const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
    // A box closed without a click matches no listed button, so it falls through to the closed
    // answer.
    for (const auto& [answer, button] : kAnswerButtons)
        if (button == clicked && box.standardButtons().testFlag(button))
            return answer;
    return closedAnswer(box.standardButtons());
}

WindowIO::WindowIO(QWidget* window) : window_(window) {}

bool WindowIO::onOwnThread() const {
    return QThread::currentThread() == thread();
}

Answer WindowIO::showHere(const Message& message) {
    const std::unique_ptr<QMessageBox> box = makeMessageBox(message, window_, applicationTitle_);
    box->exec();
    return answerFor(*box);
}

Answer WindowIO::show(const Message& message) {
    if (onOwnThread())
        return showHere(message);
    // Holds the closed answer until the call made on the window's thread replaces it.
    Answer answer = closedAnswer(buttonsFor(message.buttons));
    calls_.runAndWait([&] { answer = showHere(message); });
    return answer;
}

void WindowIO::processPendingMessages() {
    if (onOwnThread())
        QCoreApplication::processEvents();
}

void WindowIO::setMainWindowEnabled(bool enabled) {
    if (onOwnThread()) {
        // window_ is a QPointer, so a window that has already been destroyed is skipped.
        if (window_)
            window_->setEnabled(enabled);
        return;
    }
    if (!enabled)
        calls_.post([this] { setMainWindowEnabled(false); });
}

}  // namespace halvernp::ui
