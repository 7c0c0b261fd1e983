/*
 * Implements WindowTest's helpers that drive the main window the way a user would, through QTest
 * mouse and key events. Each input helper ends with processEvents so queued reactions run before
 * the test checks state. reactivate, inSetEditor and helpShownBy work around other windows: they
 * retry or act from timers, because a window opened by a command can hold the keyboard or block
 * the helper that started it.
 */
#include "window_fixture.h"

#include <QLabel>

#include "ui/help_window.h"

namespace halvernp::test {

QString WindowTest::statusLine() const {
    return widget<QLabel>("lblHelp1")->text();
}

void WindowTest::focusField(const char* name) {
    QWidget* w = widget(name);
    // Clicks 4 pixels in from the left edge, halfway down, giving the field focus as a real click
    // does.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
    QCoreApplication::processEvents();
}

void WindowTest::typeInto(const char* name, const QString& text) {
    focusField(name);
    auto* edit = widget<QLineEdit>(name);
    // End, then one Backspace per character counted beforehand, empties the field through the key
    // filter rather than by setText.
    QTest::keyClick(edit, Qt::Key_End);
    for (qsizetype i = edit->text().size(); i > 0; --i)
        QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

void WindowTest::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Keys go to the focused widget, as they would for a user; the window itself gets them when
    // nothing has focus.
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : window.get(), key, modifiers);
    QCoreApplication::processEvents();
}

void WindowTest::click(const char* name) {
    QWidget* w = widget(name);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
    QCoreApplication::processEvents();
}

void WindowTest::reactivate() {
    // The offscreen platform has no window manager to give the keyboard back
    // to the window once a modal window has gone.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // Asked again on each poll until the window is active and holds the focus widget.
        window->activateWindow();
        return window->isActiveWindow() && window->isAncestorOf(QApplication::focusWidget());
    }));
}

void WindowTest::inSetEditor(int code, const std::function<void(QDialog&)>& steps) {
    auto* editor = window->findChild<QDialog*>(QStringLiteral("TFormEditor"));
    ASSERT_NE(editor, nullptr);
    bool ran = false;
    // A zero timer queued before the click runs once the editor's own event loop is going, while
    // the click has not yet returned.
    QTimer::singleShot(0, editor, [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] {
            editor->activateWindow();
            return QApplication::activeWindow() == editor;
        }));
        ran = true;
        steps(*editor);
        // Closing a still-open editor lets the click return.
        if (editor->isVisible())
            editor->close();
    });
    click(("btnSet" + std::to_string(code)).c_str());
    // ran stays false when no Set editor appeared for that code.
    EXPECT_TRUE(ran);
    reactivate();
}

bool WindowTest::runTransaction(const std::function<void()>& command) {
    // The spy exists before command runs, so a transaction that finishes during the command is
    // already counted and no wait is needed.
    QSignalSpy finished(window.get(), &ui::MainWindow::transactionFinished);
    command();
    // Otherwise waits up to 20000 ms for the signal.
    const bool done = !finished.isEmpty() || finished.wait(20000);
    // The focus a rule or the page refresh asked for has been given.
    QCoreApplication::processEvents();
    return done;
}

std::optional<QString> WindowTest::helpShownBy(const std::function<void()>& command) {
    std::optional<QString> shown;
    ui::HelpWindow& help = window->helpWindow();
    QTimer poll;
    // Takes the first help text shown and closes the window with Esc; once shown is set, later
    // ticks do nothing.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!help.isVisible() || shown)
            return;
        shown = help.text();
        QTest::keyClick(&help, Qt::Key_Escape);
    });
    // Polling from the event loop every 5 ms lets the help window be read and closed even before
    // command returns.
    poll.start(5);
    command();
    reactivate();
    return shown;
}

}  // namespace halvernp::test
