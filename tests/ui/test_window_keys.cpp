#include <QCheckBox>
#include <QFile>
#include <QPushButton>

#include "codeplug/fieldmap.h"
#include "window_fixture.h"

namespace halvernp::test {
namespace {

namespace fm = fieldmap;

constexpr const char* kSaveQuestion = "Save the changes to the codeplug?";

class KeyTest : public WindowTest {
  protected:
    // A key held down: the keyboard's repeats of its press.
    void heldKey(Qt::Key key) {
        QWidget* target = QApplication::focusWidget();
        for (int repeat = 0; repeat < 3; ++repeat)
            QTest::simulateEvent(target ? target : window.get(), true, key, Qt::NoModifier,
                                 QString(), true);
        QCoreApplication::processEvents();
    }
    // Shows the window again after an Exit closed it.
    void reopen() {
        window->show();
        reactivate();
    }
    bool readPager() {
        const bool done = runTransaction([&] { pressKey(Qt::Key_F3); });
        io.clear();
        return done;
    }
};

TEST_F(KeyTest, AHeldKeyRunsItsCommandOnce) {
    ASSERT_TRUE(readPager());
    const std::size_t exchanges = pager->exchanges().size();
    QSignalSpy finished(window.get(), &ui::MainWindow::transactionFinished);
    for (Qt::Key key : {Qt::Key_F3, Qt::Key_F4, Qt::Key_F7, Qt::Key_F8, Qt::Key_F10})
        heldKey(key);
    QTest::qWait(20);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_FALSE(window->busy());
    EXPECT_EQ(pager->exchanges().size(), exchanges);
    EXPECT_TRUE(files.folders.empty());
    EXPECT_TRUE(window->isVisible());

    // Held in the Set editor, F10 closes the editor and its repeats reach the
    // main window, which stays.
    inSetEditor(1, [&](QDialog& editor) {
        pressKey(Qt::Key_F10);
        EXPECT_FALSE(editor.isVisible());
        heldKey(Qt::Key_F10);
    });
    EXPECT_TRUE(window->isVisible());

    // A press that is no repeat runs its command.
    pressKey(Qt::Key_F8);
    EXPECT_EQ(files.folders.size(), 1u);
}

TEST_F(KeyTest, ExitAsksBeforeChangesNotSavedOrProgrammedAreLost) {
    // Before a read or a load there is nothing Save could keep: no question.
    typeInto("edtTime1", QStringLiteral("5"));
    pressKey(Qt::Key_F10);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(io.messages.empty());
    reopen();

    // Nothing changed since the read: no question.
    ASSERT_TRUE(readPager());
    pressKey(Qt::Key_F10);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(io.messages.empty());
    reopen();

    // A changed box: Cancel stays.
    click("chkVIB1");
    io.script = {Answer::Cancel};
    pressKey(Qt::Key_F10);
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(io.messages.size(), 1u);
    EXPECT_EQ(io.messages[0].text, kSaveQuestion);
    EXPECT_EQ(io.messages[0].buttons, Buttons::YesNoCancel);
    EXPECT_EQ(io.messages[0].icon, Icon::Question);

    // Yes saves: a save dialog cancelled keeps the window; one that saves
    // lets the tool bar's Exit go.
    io.clear();
    io.script = {Answer::Yes};
    files.saves = {QString()};
    click("ToolButton5");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(files.folders.size(), 1u);
    const QString saved = QDir(files_dir.path()).filePath(QStringLiteral("kept.dat"));
    io.script = {Answer::Yes};
    files.saves = {saved};
    window->close();  // the close box
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_EQ(io.texts(), (std::vector<std::string>{kSaveQuestion, kSaveQuestion}));
    reopen();
    io.clear();
    pressKey(Qt::Key_F10);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(io.messages.empty());
    reopen();

    // Typing not yet taken into the codeplug counts too; No exits without
    // saving.
    typeInto("edtCodeA", QStringLiteral("0000123"));
    io.script = {Answer::No};
    const std::size_t dialogs = files.folders.size();
    pressKey(Qt::Key_F10);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(io.texts(), std::vector<std::string>{kSaveQuestion});
    EXPECT_EQ(files.folders.size(), dialogs);
    reopen();

    // Programmed, the changes are in the pager: no question.
    ASSERT_TRUE(runTransaction([&] { pressKey(Qt::Key_F4); }));
    io.clear();
    pressKey(Qt::Key_F10);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(io.messages.empty());
}

TEST_F(KeyTest, AltWithALetterIsNoTypingAndEnterPressesAFocusedButton) {
    // Alt with a letter leaves a selected text alone, in the main window and
    // in the Set editor, where Alt+V and Alt+A are no shortcuts.
    typeInto("edtCadence1", QStringLiteral("0101"));
    widget<QLineEdit>("edtCadence1")->selectAll();
    QTest::keyClick(widget("edtCadence1"), Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(widget<QLineEdit>("edtCadence1")->text(), QStringLiteral("0101"));
    inSetEditor(1, [&](QDialog&) {
        auto* cadence = widget<QLineEdit>("edtSetLED1Cadence");
        const QString before = cadence->text();
        focusField("edtSetLED1Cadence");
        for (Qt::Key key : {Qt::Key_V, Qt::Key_A, Qt::Key_1}) {
            cadence->selectAll();
            QTest::keyClick(cadence, key, Qt::AltModifier);
            EXPECT_EQ(cadence->text(), before) << key;
        }
        // Enter on the focused "F10 Exit" closes the editor.
        widget("btnExit")->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Return);
        EXPECT_FALSE(widget("btnExit")->isVisible());
    });

    // Enter on the focused "F3 Read" reads; held, it reads no more.
    widget("btnF3Read")->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(runTransaction([&] { pressKey(Qt::Key_Return); }));
    EXPECT_TRUE(widget("btnF7SaveAs")->isEnabled());
    widget("btnF3Read")->setFocus(Qt::TabFocusReason);
    const std::size_t exchanges = pager->exchanges().size();
    heldKey(Qt::Key_Return);
    heldKey(Qt::Key_Enter);
    QTest::qWait(20);
    EXPECT_FALSE(window->busy());
    EXPECT_EQ(pager->exchanges().size(), exchanges);
}

TEST_F(KeyTest, ADuplicateCodeTickedOnStaysOffAsTheImageHoldsIt) {
    typeInto("edtCodeB", widget<QLineEdit>("edtCodeA")->text());
    click("chkSecondAddress");  // off
    io.clear();
    click("chkSecondAddress");  // on: a duplicate of code A
    EXPECT_EQ(io.texts(), std::vector<std::string>{"ERROR: Duplicate codes exists."});
    EXPECT_TRUE(image().bit(fm::codeDisabledByte(2), fm::codeDisabledMask(2)));
    EXPECT_FALSE(widget<QCheckBox>("chkSecondAddress")->isChecked());
    for (const char* name : {"edtCodeB", "chkVIB2", "edtTime2", "btnSet2"})
        EXPECT_FALSE(widget(name)->isEnabled()) << name;

    // With code A changed, code B goes on.
    typeInto("edtCodeA", QStringLiteral("0000800"));
    io.clear();
    click("chkSecondAddress");
    EXPECT_TRUE(io.messages.empty());
    EXPECT_TRUE(widget<QCheckBox>("chkSecondAddress")->isChecked());
    EXPECT_FALSE(image().bit(fm::codeDisabledByte(2), fm::codeDisabledMask(2)));
    EXPECT_TRUE(widget("edtCodeB")->isEnabled());
}

}  // namespace
}  // namespace halvernp::test
