/*
 * Tests the bridge between link messages and Qt message boxes. makeMessageBox turns a Message's
 * text, caption, icon, buttons and default answer into a QMessageBox, and answerFor reads the
 * clicked button back as an Answer. WindowIO shows boxes on the window's thread, also when a
 * worker thread asks. A BoxAnswerer clicks the boxes WindowIO opens, so these tests run
 * unattended.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <optional>
#include <thread>

#include "box_answerer.h"
#include "link/transactions.h"
#include "link/tserial.h"
#include "ui/message_io.h"

namespace halvernp {
namespace {

using test::BoxAnswerer;

constexpr const char* kWindowTitle = "Quillon-Halvern-POCSAG-R010210-2016/04/22 (Customer Version)";

// An empty caption falls back to kApplicationTitle, and the port-busy message brings its own
// caption and Critical icon. The Message's default answer picks the box's default button.
TEST(MakeMessageBox, ShowsTheMessageAsGiven) {
    struct Case {
        Message message;
        QString caption;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
    };
    const Case cases[] = {
        {{"Codeplug  has  been  Read!", "Information", Icon::None, Buttons::Ok, Answer::Ok},
         "Information",
         QMessageBox::NoIcon,
         QMessageBox::Ok,
         QMessageBox::Ok},
        {{"Illegal Value", "", Icon::None, Buttons::Ok, Answer::Ok},
         kApplicationTitle,
         QMessageBox::NoIcon,
         QMessageBox::Ok,
         QMessageBox::Ok},
        {{linkmsg::kProtocolError, "Warning", Icon::Warning, Buttons::RetryCancel, Answer::Retry},
         "Warning",
         QMessageBox::Warning,
         QMessageBox::Retry | QMessageBox::Cancel,
         QMessageBox::Retry},
        {{linkmsg::kLedFlashQuestion, "Confirm", Icon::Question, Buttons::YesNo, Answer::No},
         "Confirm",
         QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No,
         QMessageBox::No},
        {TSerial::portBusyMessage("COM3"), kPortBusyCaption, QMessageBox::Critical, QMessageBox::Ok,
         QMessageBox::Ok},
        {{"Done", "Note", Icon::Information, Buttons::Ok, Answer::Ok},
         "Note",
         QMessageBox::Information,
         QMessageBox::Ok,
         QMessageBox::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.text);
        const auto box = ui::makeMessageBox(c.message, nullptr);
        EXPECT_EQ(box->windowTitle(), c.caption);
        EXPECT_EQ(box->text(), QString::fromStdString(c.message.text));
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->standardButtons(), c.buttons);
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->standardButton(box->defaultButton()), c.defaultButton);
    }
    // The texts carry line breaks and double quotes that must reach the box
    // unchanged, not as markup.
    const auto busy = ui::makeMessageBox(TSerial::portBusyMessage("COM3"), nullptr);
    EXPECT_EQ(busy->text(), "\"COM3\" is used by another application now!");
    EXPECT_EQ(busy->textFormat(), Qt::PlainText);
}

// A title passed to makeMessageBox replaces kApplicationTitle for a message whose caption is
// empty.
TEST(MakeMessageBox, PlainMessagesTakeTheApplicationTitleGiven) {
    const auto box = ui::makeMessageBox(
        Message{"Illegal Value", "", Icon::None, Buttons::Ok, Answer::Ok}, nullptr, kWindowTitle);
    EXPECT_EQ(box->windowTitle(), kWindowTitle);
}

// A box closed without a click answers with its negative choice: Cancel for Retry/Cancel and No
// for Yes/No. Ok is the answer when Ok is the only button.
TEST(AnswerFor, TheClickedButtonOrTheNegativeAnswerOfAClosedBox) {
    struct Case {
        Buttons buttons;
        std::optional<QMessageBox::StandardButton> clicked;
        Answer answer;
    };
    const Case cases[] = {
        {Buttons::Ok, QMessageBox::Ok, Answer::Ok},
        {Buttons::Ok, std::nullopt, Answer::Ok},
        {Buttons::RetryCancel, QMessageBox::Retry, Answer::Retry},
        {Buttons::RetryCancel, QMessageBox::Cancel, Answer::Cancel},
        {Buttons::RetryCancel, std::nullopt, Answer::Cancel},
        {Buttons::YesNo, QMessageBox::Yes, Answer::Yes},
        {Buttons::YesNo, QMessageBox::No, Answer::No},
        {Buttons::YesNo, std::nullopt, Answer::No},
    };
    for (const Case& c : cases) {
        const auto box =
            ui::makeMessageBox(Message{"?", "", Icon::None, c.buttons, Answer::Ok}, nullptr);
        // A case with nullopt leaves the box unclicked, as when it is closed.
        if (c.clicked)
            box->button(*c.clicked)->click();
        EXPECT_EQ(ui::answerFor(*box), c.answer) << static_cast<int>(c.buttons) << " clicked "
                                                 << c.clicked.value_or(QMessageBox::NoButton);
    }
}

// The script answers No although the Message's default is Yes, so the result proves the click was
// used. message() opens a second box, which carries the title set by setApplicationTitle.
TEST(WindowIO, ShowsOnTheWindowsThreadWithTheWindowsTitle) {
    QWidget window;
    ui::WindowIO io(&window);
    io.setApplicationTitle(kWindowTitle);
    BoxAnswerer answerer({Answer::No});
    EXPECT_EQ(io.show(Message{linkmsg::kLedFlashQuestion, "Confirm", Icon::Question, Buttons::YesNo,
                              Answer::Yes}),
              Answer::No);
    io.message("Illegal Value");
    ASSERT_EQ(answerer.shown.size(), 2u);
    EXPECT_EQ(answerer.shown[1].caption, kWindowTitle);
    EXPECT_EQ(answerer.shown[1].text, "Illegal Value");
}

// A transaction on the worker thread disables the window, asks, and gets the
// technician's answer from a box on the window's thread, which the disabled
// window does not disable.
TEST(WindowIO, AWorkerWaitsForTheAnswerFromTheWindowsThread) {
    QWidget window;
    window.show();
    ui::WindowIO io(&window);
    BoxAnswerer answerer({Answer::Cancel});

    std::atomic<bool> done = false;
    Answer answer = Answer::Ok;
    // The worker disables the window, then show blocks until the box it asked for on the window's
    // thread has been answered.
    std::thread worker([&] {
        io.setMainWindowEnabled(false);
        io.processPendingMessages();
        answer = io.show(Message{linkmsg::kProtocolError, "Warning", Icon::Warning,
                                 Buttons::RetryCancel, Answer::Retry});
        // Handing the window back is for the code that started the worker.
        io.setMainWindowEnabled(true);
        done = true;
    });
    // The main thread spins its event loop while it waits, which lets the worker's box open and
    // the answerer's timer fire. Joining first would block that loop while the worker waits on it.
    // The wait gives up after 10 s.
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, 10000);
    worker.join();

    ASSERT_TRUE(finished);
    EXPECT_EQ(answer, Answer::Cancel);
    ASSERT_EQ(answerer.shown.size(), 1u);
    EXPECT_EQ(answerer.shown[0].text, linkmsg::kProtocolError);
    EXPECT_EQ(answerer.shown[0].buttons, QMessageBox::Retry | QMessageBox::Cancel);
    // The box stays enabled even though the window it belongs to was disabled.
    EXPECT_TRUE(answerer.shown[0].enabled);
    // Once pending events are delivered the window is still disabled: the worker's request to
    // enable it does not hand the window back.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isEnabled());
}

}  // namespace
}  // namespace halvernp
