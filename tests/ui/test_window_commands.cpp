#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <cstdint>
#include <functional>

#include "codeplug/fieldmap.h"
#include "codeplug/help_text.h"
#include "link/transactions.h"
#include "ui/help_window.h"
#include "window_fixture.h"

namespace halvernp::test {
namespace {

namespace fm = fieldmap;

constexpr const char* kDuplicate = "ERROR: Duplicate codes exists.";

class CommandTest : public WindowTest {
  protected:
    // Every exchange of the pager goes unanswered.
    void silencePager() { pager->addFault(sim::FaultRule(sim::Fault::NoReply).repeated(-1)); }

    bool saveAndProgramEnabled() {
        bool all = true;
        bool any = false;
        for (const char* name : {"ToolButton2", "ToolButton4", "btnF4Program", "btnF7SaveAs"}) {
            all = all && widget(name)->isEnabled();
            any = any || widget(name)->isEnabled();
        }
        for (const char* name : {"Save1", "Write1"}) {
            all = all && item(name)->isEnabled();
            any = any || item(name)->isEnabled();
        }
        EXPECT_EQ(all, any) << "the six Save and Program controls go together";
        return all;
    }
};

TEST_F(CommandTest, SaveAndProgramCannotBeUsedBeforeACodeplugExists) {
    EXPECT_FALSE(saveAndProgramEnabled());
    pressKey(Qt::Key_F7);
    pressKey(Qt::Key_F4);
    click("btnF7SaveAs");
    click("ToolButton4");
    EXPECT_TRUE(files.folders.empty());
    EXPECT_FALSE(window->busy());
    EXPECT_TRUE(pager->exchanges().empty());
    // The others are there from the start, with their captions and hints.
    auto* load = widget<QToolButton>("ToolButton1");
    EXPECT_TRUE(load->isEnabled());
    EXPECT_EQ(load->text(), QStringLiteral("Load Codeplug"));
    EXPECT_EQ(load->toolTip(), QStringLiteral("Load Codeplug(F8)"));
    EXPECT_EQ(widget<QToolButton>("ToolButton4")->toolTip(), QStringLiteral("Program Pager (F4)"));
    EXPECT_EQ(item("Open1")->text(), QStringLiteral("&Load Codeplug "));
    EXPECT_EQ(item("Open1")->shortcut(), QKeySequence(Qt::Key_F8));
}

TEST_F(CommandTest, APendingEditThatStopsTheCommandKeepsThePagerUntouched) {
    // The tool bar commits the code being typed: a duplicate of code A.
    typeInto("edtCodeB", widget<QLineEdit>("edtCodeA")->text());
    click("ToolButton3");
    EXPECT_EQ(io.texts(), std::vector<std::string>{kDuplicate});
    EXPECT_EQ(editing().addressFocusId(), 9);
    EXPECT_FALSE(window->busy());
    typeInto("edtCodeB", QStringLiteral("0000016"));

    // F3 commits a short cadence: refused, and the focus goes back to it.
    io.clear();
    typeInto("edtCadence1", QStringLiteral("01"));
    pressKey(Qt::Key_F3);
    EXPECT_EQ(io.messages.size(), 1u);
    QTRY_COMPARE(focused(), QStringLiteral("edtCadence1"));
    EXPECT_FALSE(window->busy());
    EXPECT_TRUE(pager->exchanges().empty());
}

TEST_F(CommandTest, EachCommandCommitsThePendingEditOnceAtMost) {
    // The menu items, their shortcuts and the tool bar commit the field left
    // pending, on the window's thread before a transaction starts, and the
    // worker does not commit it again; F3 Read and F8 Load from their
    // buttons start at once, F4 Program and F7 Save commit all the same.
    ASSERT_TRUE(runTransaction([&] { click("ToolButton3"); }));  // a codeplug to program
    struct Case {
        const char* command;
        std::function<void()> run;
        bool transaction;
        std::uint64_t commits;
    };
    const Case cases[] = {
        {"ToolButton3", [&] { click("ToolButton3"); }, true, 1},
        {"F3", [&] { pressKey(Qt::Key_F3); }, true, 1},
        {"btnF3Read", [&] { click("btnF3Read"); }, true, 0},
        {"ToolButton4", [&] { click("ToolButton4"); }, true, 1},
        {"F4", [&] { pressKey(Qt::Key_F4); }, true, 1},
        {"btnF4Program", [&] { click("btnF4Program"); }, true, 1},
        {"ToolButton1", [&] { click("ToolButton1"); }, false, 1},
        {"F8", [&] { pressKey(Qt::Key_F8); }, false, 1},
        {"btnF8Load", [&] { click("btnF8Load"); }, false, 0},
        {"ToolButton2", [&] { click("ToolButton2"); }, false, 1},
        {"btnF7SaveAs", [&] { click("btnF7SaveAs"); }, false, 1},
    };
    for (const Case& c : cases) {
        typeInto("edtTime1", QStringLiteral("5"));
        const std::uint64_t before = editing().commits();
        if (c.transaction)
            ASSERT_TRUE(runTransaction(c.run)) << c.command;
        else
            c.run();  // the file dialog is cancelled
        EXPECT_EQ(editing().commits() - before, c.commits) << c.command;
    }
}

TEST_F(CommandTest, AnFKeyButtonClickedOutOfARejectedFieldIsLost) {
    // The field's own rule runs as the focus moves to the button; it sends
    // the focus back, and the button's click goes with it.
    typeInto("edtTime1", QStringLiteral("0"));
    click("btnF8Load");
    EXPECT_EQ(io.messages.size(), 1u);
    QTRY_COMPARE(focused(), QStringLiteral("edtTime1"));
    EXPECT_TRUE(files.folders.empty());
    // From an accepted field the click goes through.
    click("btnF8Load");
    EXPECT_EQ(files.folders.size(), 1u);
    EXPECT_EQ(editing().commandFocusId(), 4);
}

TEST_F(CommandTest, ATransactionLocksTheWindowAndSaveStaysAsAvailableAsItWas) {
    silencePager();
    io.script = {Answer::Cancel};
    // While the transaction runs the window takes no input.
    QSignalSpy finished(window.get(), &ui::MainWindow::transactionFinished);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    EXPECT_FALSE(window->isEnabled());
    EXPECT_FALSE(widget("ToolButton1")->isEnabled());
    EXPECT_FALSE(widget("btnF1Help")->isEnabled());
    EXPECT_FALSE(widget<QMenu>("File1")->menuAction()->isEnabled());
    EXPECT_FALSE(widget<QMenu>("Superkey")->menuAction()->isEnabled());
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_FALSE(finished.first().first().value<TransactionResult>().ok());
    // The first failed read leaves Save and Program unavailable.
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(widget("ToolButton1")->isEnabled());
    EXPECT_TRUE(widget<QMenu>("File1")->menuAction()->isEnabled());
    EXPECT_FALSE(saveAndProgramEnabled());

    pager->clearFaults();
    io.clear();
    ASSERT_TRUE(runTransaction([&] { click("btnF3Read"); }));
    EXPECT_EQ(io.texts(), std::vector<std::string>{linkmsg::kCodeplugRead});
    EXPECT_TRUE(saveAndProgramEnabled());

    // A failed read after a good one leaves them available.
    silencePager();
    io.script = {Answer::Cancel};
    ASSERT_TRUE(runTransaction([&] { click("ToolButton3"); }));
    EXPECT_TRUE(saveAndProgramEnabled());
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(CommandTest, F1ShowsTheHelpOfTheLastFieldOrCommandButton) {
    focusField("edtCodeA");
    const auto code = helpShownBy([&] { pressKey(Qt::Key_F1); });
    ASSERT_TRUE(code);
    EXPECT_TRUE(code->startsWith(QStringLiteral("Code\nThe Code of your pager")));
    EXPECT_TRUE(code->endsWith(QStringLiteral("reduce the pager's battery life.")));
    // Closed with Esc: the next F1 shows a fresh text, not one appended.
    const auto again = helpShownBy([&] { pressKey(Qt::Key_F1); });
    EXPECT_EQ(again, code);
    EXPECT_TRUE(window->helpWindow().text().isEmpty());

    // Entering an F-key button names the button, not the last field.
    focusField("edtFrequency");
    widget("btnF8Load")->setFocus(Qt::TabFocusReason);
    const auto load = helpShownBy([&] { pressKey(Qt::Key_F1); });
    ASSERT_TRUE(load);
    EXPECT_TRUE(load->startsWith(QStringLiteral("File|Load Codeplug\n")));
    EXPECT_FALSE(load->contains(QStringLiteral("Frequency")));
}

TEST_F(CommandTest, TheF1HelpButtonHelpsTheFieldItWasClickedFromUntilItHeldTheFocus) {
    focusField("edtFrequency");
    const auto frequency = helpShownBy([&] { click("btnF1Help"); });
    ASSERT_TRUE(frequency);
    EXPECT_TRUE(frequency->startsWith(QStringLiteral("Frequency\n")));
    EXPECT_EQ(editing().addressFocusId(), -1);

    // Tabbed to and held for half a second, the button shows nothing.
    focusField("edtFrequency");
    widget("btnF1Help")->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(statusLine().isEmpty());
    QTest::qWait(700);
    const auto held = helpShownBy([&] { pressKey(Qt::Key_Space); });
    EXPECT_FALSE(held);
}

TEST_F(CommandTest, AltVFlashesTheImageVersionForTwoSeconds) {
    auto* flash = widget<QLabel>("lblVersion");
    EXPECT_TRUE(flash->isHidden());
    window->session().data().working.setText(fm::kVersionText, "010204");
    pressKey(Qt::Key_V, Qt::AltModifier);
    EXPECT_EQ(flash->text(), QStringLiteral("R010204"));
    auto* timer = widget<QTimer>("tmrTime1");
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 2000);
    timer->start(0);
    QTRY_VERIFY(flash->text().isEmpty());
    EXPECT_FALSE(timer->isActive());
}

TEST_F(CommandTest, ExitClosesAtOnceWithoutAQuestion) {
    typeInto("edtTime1", QStringLiteral("0"));
    pressKey(Qt::Key_F10);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(io.messages.empty());
}

}  // namespace
}  // namespace halvernp::test
