/*
 * Checks that the main window stays usable when its serial link breaks during a transaction or
 * when it is closed during one. It also checks that the File menu opens the backups folder and the
 * programming log. CableWindowTest points COM1 at a symbolic link, and each pass of its loop
 * re-points that link at a fresh pseudo-terminal pager, so the window's port name never changes
 * while the device behind it does. The other tests use the fixture's simulated pager, and
 * UrlCatcher takes the URLs the File menu would open.
 */
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "pty_pager.h"
#include "pull_points.h"
#include "window_fixture.h"

namespace halvernp::test {
namespace {

// The window on COM1, which the ports file names as a link to a
// pseudo-terminal's device: the link stays, the device behind it comes and
// goes.
class CableWindowTest : public WindowTest {
  protected:
    // Turns the simulated pager off so the window opens COM1 through the ports file.
    CableWindowTest() : WindowTest(false) {}

    // Replaces the fixture's SetUp so no window opens before a pager is plugged in; the test opens
    // it on its first pass.
    void SetUp() override {
        QFile ports(QDir(settingsDir.path()).filePath("HalvernP.ports"));
        ASSERT_TRUE(ports.open(QIODevice::WriteOnly));
        ports.write("COM1=" + cable.toUtf8() + "\n");
    }
    void plugInto(const PtyPager& pty) {
        // A link still in place would make QFile::link fail, so it is removed first; the result is
        // ignored, so the first plug with no link yet also works.
        QFile::remove(cable);
        ASSERT_TRUE(QFile::link(QString::fromStdString(pty.path()), cable));
    }
    // Unlocked means not busy, enabled, and both the Read menu item and the F3 button accept input
    // again.
    bool unlocked() const {
        return !window->busy() && window->isEnabled() && item("Read1")->isEnabled() &&
               widget("btnF3Read")->isEnabled();
    }

    QTemporaryDir cableDir;
    // Named after the folder: QSerialPort locks a port by its name.
    QString cable = cableDir.filePath(QFileInfo(cableDir.path()).fileName() + "-cable");
};

// A point to pull the cable at, and the key of the command that runs into it.
struct WindowPull {
    // Where the link breaks; this test reads its name, laterMs, reason and message.
    PullPoint point;
    // The transaction handed to hostBytesBefore together with the point.
    TransactionResult (*transaction)(IOProcess&);
    // The key that starts that transaction in the window: F3 reads, F4 programs.
    Qt::Key key;
};

TEST_F(CableWindowTest,
       ACablePulledDuringAReadOrAProgramLeavesTheWindowUnlockedAndTheNextReadWorks) {
    if (!sim::PtyServer::available())
        GTEST_SKIP() << "the cable is pulled by hanging up a pseudo-terminal, which this system "
                        "does not have";
    using sim::Command;
    using R = TransactionReason;
    // The first is a read: Program Pager needs a codeplug, which each read
    // after a pull gives the next.
    const WindowPull pulls[] = {
        {{"read, block A reply", Command::Read, std::uint16_t{0x000}, 5, 500, Outcome::Failed,
          R::ReadFailed, linkmsg::kReadingFail},
         &readPager,
         Qt::Key_F3},
        {{"program, block A frame", Command::Write, std::uint16_t{0x000}, 100, 0, Outcome::Failed,
          R::WriteFailed, linkmsg::kProgramingFail},
         &programPager,
         Qt::Key_F4},
        {{"program, reset", Command::Reset, std::nullopt, 3, 0, Outcome::Failed, R::ResetFailed,
          linkmsg::kProgrammingFail},
         &programPager,
         Qt::Key_F4},
    };
    // One window serves every pass; each pull's pty is destroyed when the inner block ends, so the
    // following read needs a new pager plugged into the same link.
    for (const WindowPull& pull : pulls) {
        SCOPED_TRACE(pull.point.name);
        io.clear();
        {
            PtyPager pty(realTimePager(), hostBytesBefore(pull.point, pull.transaction),
                         pull.point.laterMs);
            ASSERT_TRUE(pty.started) << pty.server.error();
            plugInto(pty);
            // window is null only on the first pass, because SetUp did not open it; later passes
            // keep the same window and settings.
            if (!window) {
                // The window opens its port as it starts: the pager must be there.
                open();
                window->session().setBackupsDirectory({});
                // The log is put in cableDir, so it goes when that temporary folder does.
                window->session().setProgrammingLogPath(cableDir.filePath("log.csv").toStdString());
                EXPECT_TRUE(io.messages.empty()) << io.texts().front();
            }
            // A message box from the previous pass may have taken the keyboard, so it is given
            // back before the key is pressed.
            reactivate();
            ASSERT_TRUE(runTransaction([&] { pressKey(pull.key); }));
            pty.finish();
            ASSERT_TRUE(pty.server.hungUpAt()) << "the command ended before the cable was pulled";
        }
        // Exactly the pull's failure message is shown, nothing else, and the window is left
        // usable.
        EXPECT_EQ(io.texts(), std::vector<std::string>{pull.point.message});
        EXPECT_TRUE(unlocked());

        io.clear();
        // A default pager stands in for the cable being plugged back; it stays alive for the rest
        // of the pass.
        PtyPager back(sim::PagerSetup{});
        ASSERT_TRUE(back.started) << back.server.error();
        plugInto(back);
        reactivate();
        ASSERT_TRUE(runTransaction([&] { pressKey(Qt::Key_F3); }));
        // A pager whose block write was cut off is told to be programmed again.
        const std::vector<std::string> texts = io.texts();
        // Only a pull whose reason is WriteFailed expects a second message; the reset pull, though
        // also during Program Pager, expects only the read message.
        const bool cutOff = pull.point.reason == R::WriteFailed;
        ASSERT_EQ(texts.size(), cutOff ? 2u : 1u) << testing::PrintToString(texts);
        EXPECT_EQ(texts[0], linkmsg::kCodeplugRead);
        if (cutOff) {
            EXPECT_TRUE(texts[1].starts_with("The last programming of pager 0000000000 ("))
                << texts[1];
        }
        EXPECT_TRUE(unlocked());
        EXPECT_TRUE(widget("btnF7SaveAs")->isEnabled());
    }
}

TEST_F(WindowTest, AskedToCloseDuringATransactionTheWindowSaysSoAndClosesWhenItEnds) {
    // A read first gives Program Pager a codeplug to write.
    ASSERT_TRUE(runTransaction([&] { pressKey(Qt::Key_F3); }));
    reactivate();
    io.clear();
    bool closedAtOnce = true;
    ASSERT_TRUE(runTransaction([&] {
        // Close is asked from inside the command, right after F4 started programming, so it lands
        // while the transaction runs.
        pressKey(Qt::Key_F4);
        // The close box, Alt+F4 or a logout while the pager is written.
        closedAtOnce = window->close();
        EXPECT_EQ(statusLine().toStdString(), ui::kClosesAfterTransaction);
    }));
    // close() returned false: the window stayed open while the pager was programmed.
    EXPECT_FALSE(closedAtOnce);
    // The pager was written whole and reset, and its message answered, before
    // the window went.
    EXPECT_EQ(io.texts(), std::vector<std::string>{linkmsg::kCodeplugProgrammed});
    EXPECT_EQ(pager->exchanges().back().command, sim::Command::Reset);
    EXPECT_EQ(pager->eeprom().text(fieldmap::kVersionText, fieldmap::kVersionTextLength), "010210");
    // The window hides only after the transaction ends, hence the retried check.
    QTRY_VERIFY(!window->isVisible());
}

// Takes the URLs QDesktopServices is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    // Registers this object for file URLs, so QDesktopServices::openUrl on a local path calls open
    // instead of a desktop program.
    UrlCatcher() { QDesktopServices::setUrlHandler("file", this, "open"); }
    // Unregisters so no later URL goes to a destroyed object.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> opened;

  public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

TEST_F(WindowTest, EveryReadIsKeptAndTheFileMenuOpensTheBackupsFolder) {
    QTemporaryDir data;
    const QString backups = data.filePath("backups");
    window->session().setBackupsDirectory(backups.toStdString());

    UrlCatcher catcher;
    item("OpenBackups1")->trigger();
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(backups)});
    // The folder did not exist inside data before, so triggering the item created it.
    EXPECT_TRUE(QDir(backups).exists());

    ASSERT_TRUE(runTransaction([&] { pressKey(Qt::Key_F3); }));
    // One read leaves exactly one file, whose name starts as the test expects.
    const QStringList kept = QDir(backups).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept[0].startsWith("0000000000-20")) << kept[0].toStdString();
    EXPECT_EQ(item("OpenBackups1")->text(), QStringLiteral("Open &Backups Folder"));
    EXPECT_EQ(item("OpenBackups1")->parent()->objectName(), QStringLiteral("File1"));
}

TEST_F(WindowTest, TheFileMenuOpensTheProgrammingLogOnceAPagerWasProgrammed) {
    QTemporaryDir data;
    const QString log = data.filePath("programming-log.csv");
    window->session().setProgrammingLogPath(log.toStdString());
    window->session().setBackupsDirectory({});

    UrlCatcher catcher;
    item("OpenProgrammingLog1")->trigger();
    // Before any programming the log does not exist, so nothing is opened and the message names
    // the path instead.
    EXPECT_TRUE(catcher.opened.isEmpty());
    EXPECT_EQ(io.texts(), std::vector<std::string>{"No pager has been programmed yet: the "
                                                   "programming log \"" +
                                                   log.toStdString() + "\" does not exist."});

    io.clear();
    ASSERT_TRUE(runTransaction([&] { pressKey(Qt::Key_F3); }));
    ASSERT_TRUE(runTransaction([&] { pressKey(Qt::Key_F4); }));
    EXPECT_EQ(io.texts(),
              (std::vector<std::string>{linkmsg::kCodeplugRead, linkmsg::kCodeplugProgrammed}));
    item("OpenProgrammingLog1")->trigger();
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(log)});
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Lines end in CRLF; the empty piece after the final break is skipped, leaving three lines.
    const QStringList lines = QString(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    // Programming adds one row as writing starts and another once it is done, each ending in its
    // state.
    EXPECT_TRUE(lines[1].endsWith(",being written,")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(",programmed,")) << lines[2].toStdString();
    EXPECT_EQ(item("OpenProgrammingLog1")->text(), QStringLiteral("Open Programming &Log"));
    EXPECT_EQ(item("OpenProgrammingLog1")->parent()->objectName(), QStringLiteral("File1"));
}

}  // namespace
}  // namespace halvernp::test

#include "test_window_reliability.moc"
