/*
 * Drives the main window with the simulated pager off, so it opens real serial ports named by a
 * ports file whose three device paths do not exist. The tests check how the chosen port is stored,
 * shown and opened. Each test writes the settings it starts from and then calls open itself. The
 * settings file holds the chosen port number on its first line and how many port items the Options
 * menu shows on its second, so "3\n4\n" means COM3 chosen with four items shown.
 */
#include <QDir>
#include <QFile>
#include <QMenu>

#include "window_fixture.h"

namespace halvernp::test {
namespace {

// The window on the serial ports of its settings file. Every port the tests
// use stands for a device that is not there, so each open shows the
// port-busy message.
class PortTest : public WindowTest {
  protected:
    // Passing false sets setup.simulate to false, so the window starts on a port rather than the
    // simulated pager.
    PortTest() : WindowTest(false) {}

    // Replaces WindowTest::SetUp, which would open the window at once; only the ports file is
    // written here, one COMn=path line per port.
    void SetUp() override {
        writeFile("HalvernP.ports",
                  "COM1=/nonexistent/halvernp-1\nCOM2=/nonexistent/halvernp-2\n"
                  "COM3=/nonexistent/halvernp-3\n");
    }

    QString settingsPath(const char* name) const {
        return QDir(settingsDir.path()).filePath(QString::fromLatin1(name));
    }
    void writeFile(const char* name, const QByteArray& text) {
        QFile f(settingsPath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray settings() const {
        QFile f(settingsPath("HalvernP.ini"));
        // A missing or unreadable file reads as "(none)", which the test that removes the settings
        // file compares against.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }
    int visibleItems() const {
        int count = 0;
        // Counts which of the items UseCOM1 to UseCOM256 are visible; with settings "1\n16\n" this
        // gives 16.
        for (int n = 1; n <= 256; ++n)
            count += window->menuItem(QStringLiteral("UseCOM%1").arg(n))->isVisible() ? 1 : 0;
        return count;
    }
    // Name of the first checked action in the Options menu, or an empty string when none is
    // checked.
    QString checkedItem() const {
        for (QAction* action : widget<QMenu>("Options")->actions())
            if (action->isChecked())
                return action->objectName();
        return {};
    }
    void choose(QAction* action) {
        action->trigger();
        // Waiting on busy() lets the port open and its message finish before the test checks them.
        QTRY_VERIFY(!window->busy());
    }
    static std::string busyMessage(const char* port) {
        return std::string("\"") + port + "\" is used by another application now!";
    }
};

TEST_F(PortTest, AFirstStartWritesTheSettingsAndOpensPortOne) {
    open();
    // With no HalvernP.ini the window writes COM1 and sixteen shown items, and opening COM1 gives
    // exactly one busy message.
    EXPECT_EQ(settings(), QByteArray("1\n16\n"));
    EXPECT_EQ(visibleItems(), 16);
    EXPECT_EQ(checkedItem(), QStringLiteral("UseCOM1"));
    EXPECT_EQ(io.texts(), std::vector<std::string>{busyMessage("COM1")});
    QAction* com1 = item("UseCOM1");
    EXPECT_EQ(com1->text(), QStringLiteral("Use COM 1"));
    EXPECT_EQ(com1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
    // COM10 has no shortcut, unlike COM1 with its Ctrl+1.
    EXPECT_TRUE(item("UseCOM10")->shortcut().isEmpty());
    // Each item names the device behind its port.
    EXPECT_TRUE(com1->statusTip().startsWith(QStringLiteral("COM1: /nonexistent/halvernp-1")))
        << com1->statusTip().toStdString();
}

TEST_F(PortTest, APortChangeRewritesTheFileAndOpensThePort) {
    writeFile("HalvernP.ini", "3\n4\n");
    open();
    EXPECT_EQ(visibleItems(), 4);
    EXPECT_EQ(checkedItem(), QStringLiteral("UseCOM3"));
    // Drops the COM3 open message so only the COM2 one is counted below.
    io.clear();

    // Ctrl+2 changes only the first line of the file; the shown-item count 4 stays.
    pressKey(Qt::Key_2, Qt::ControlModifier);
    QTRY_VERIFY(!window->busy());
    EXPECT_EQ(settings(), QByteArray("2\n4\n"));
    EXPECT_EQ(checkedItem(), QStringLiteral("UseCOM2"));
    EXPECT_EQ(io.texts(), std::vector<std::string>{busyMessage("COM2")});

    // The simulated pager leaves the file alone and answers Read Pager.
    choose(item("UseSimulatedPager"));
    EXPECT_EQ(checkedItem(), QStringLiteral("UseSimulatedPager"));
    EXPECT_EQ(settings(), QByteArray("2\n4\n"));
    // F3 is Read Pager; Save As being enabled afterwards shows a codeplug was read from the
    // simulated pager.
    EXPECT_TRUE(runTransaction([&] { pressKey(Qt::Key_F3); }));
    EXPECT_TRUE(widget("btnF7SaveAs")->isEnabled());

    // With the settings file gone a port item does nothing.
    ASSERT_TRUE(QFile::remove(settingsPath("HalvernP.ini")));
    io.clear();
    // Without HalvernP.ini, choosing COM1 neither checks it, opens it nor writes a new file.
    choose(item("UseCOM1"));
    EXPECT_EQ(checkedItem(), QStringLiteral("UseSimulatedPager"));
    EXPECT_TRUE(io.messages.empty());
    EXPECT_EQ(settings(), QByteArray("(none)"));
}

TEST_F(PortTest, CtrlAndADigitChooseThePortWhetherItsItemIsShownOrNot) {
    // No item shown: Ctrl+2 still chooses COM2, Ctrl+9 COM9.
    writeFile("HalvernP.ini", "3\n0\n");
    open();
    EXPECT_EQ(visibleItems(), 0);
    io.clear();
    // With a count of 0 the file's second line stays 0 after each choice.
    pressKey(Qt::Key_2, Qt::ControlModifier);
    QTRY_VERIFY(!window->busy());
    EXPECT_EQ(settings(), QByteArray("2\n0\n"));
    EXPECT_EQ(checkedItem(), QStringLiteral("UseCOM2"));
    EXPECT_EQ(io.texts(), std::vector<std::string>{busyMessage("COM2")});
    pressKey(Qt::Key_9, Qt::ControlModifier);
    QTRY_VERIFY(!window->busy());
    EXPECT_EQ(settings(), QByteArray("9\n0\n"));
    // Held, the key chooses once.
    io.clear();
    // The last true marks the key press as an auto-repeat; neither the file nor the messages
    // change.
    QTest::simulateEvent(window.get(), true, Qt::Key_1, Qt::ControlModifier, QString(), true);
    QTRY_VERIFY(!window->busy());
    EXPECT_EQ(settings(), QByteArray("9\n0\n"));
    EXPECT_TRUE(io.messages.empty());
}

TEST_F(PortTest, StartsOnTheSimulatedPagerWhenAsked) {
    writeFile("HalvernP.ini", "3\n16\n");
    // Set before open so this window starts simulated; the stored COM3 is neither opened nor
    // rewritten.
    setup.simulate = true;
    open();
    EXPECT_EQ(checkedItem(), QStringLiteral("UseSimulatedPager"));
    EXPECT_TRUE(io.messages.empty());
    EXPECT_EQ(settings(), QByteArray("3\n16\n"));
}

}  // namespace
}  // namespace halvernp::test
