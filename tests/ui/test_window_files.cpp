/*
 * Tests the main window's file commands: loading a codeplug file, saving it with an overwrite
 * question, refusing names that cannot be written, loading the file named at start-up, and the
 * real message boxes. Each test feeds the fixture's scripted file dialog through files.opens and
 * files.saves. It reads back files.folders, which gains one entry each time a dialog opens. The
 * messages the window would show, and their scripted answers, go through io. Codeplug files are
 * written by a separate Session, so the window's own session sees them only when it loads them.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "codeplug/help_text.h"
#include "window_fixture.h"

namespace halvernp::test {
namespace {

class FileTest : public WindowTest {
  protected:
    // Every test file lives in the fixture's files_dir, so a name here never reaches the program's
    // folder.
    QString path(const char* name) const { return QDir(files_dir.path()).filePath(name); }

    // Returns an empty array when the file cannot be opened, so a missing file compares equal to
    // empty contents.
    static QByteArray contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A codeplug file with code A set to the given address, written by a
    // session of its own.
    QString codeplugFile(const char* name, const char* codeA) {
        // The second session reports into its own quiet recorder, so writing the file adds nothing
        // to io.messages.
        RecordingIO quiet;
        Session other(quiet);
        // Entering, setting and leaving the field runs the same commit path a typed edit takes, so
        // code A reaches the image before it is saved.
        other.editing().enter("edtCodeA");
        other.data().controls.setText("edtCodeA", codeA);
        other.editing().exit("edtCodeA");
        EXPECT_TRUE(other.saveFile(path(name).toStdString(), OverwritePolicy::Replace).ok());
        return path(name);
    }

    // Only one Save control is checked here; the command tests check that all six change together.
    bool saveAvailable() { return widget("btnF7SaveAs")->isEnabled(); }
};

TEST_F(FileTest, LoadTakesTheFileInAndABadFileChangesNothing) {
    const QString good = codeplugFile("good.dat", "0000200");
    QFile bad(path("bad.dat"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The second line is not a valid record, so the load must be refused with a single message.
    bad.write("S00900004B4F42414C5439\r\nS1 not a record\r\n");
    bad.close();

    const CodeplugImage before = image();
    files.opens = {path("bad.dat")};
    click("ToolButton1");
    EXPECT_EQ(io.messages.size(), 1u);
    EXPECT_TRUE(image() == before);
    EXPECT_FALSE(saveAvailable());
    // The dialog starts in the program's folder, which the tests can write.
    ASSERT_EQ(files.folders.size(), 1u);
    EXPECT_EQ(files.folders[0], QCoreApplication::applicationDirPath());

    io.clear();
    files.opens = {good};
    click("btnF8Load");
    EXPECT_TRUE(io.messages.empty());
    EXPECT_EQ(widget<QLineEdit>("edtCodeA")->text(), QStringLiteral("0000200"));
    EXPECT_TRUE(saveAvailable());
    EXPECT_TRUE(item("Write1")->isEnabled());
    // After a good load, the focus moves to the frequency field; QTRY waits for the deferred focus
    // change.
    QTRY_COMPARE(focused(), QStringLiteral("edtFrequency"));

    // The tool bar commits the code being typed first: a duplicate stops the
    // load before any dialog.
    files.folders.clear();
    // Code B gets the same address as code A, which the commit rejects as a duplicate.
    typeInto("edtCodeB", QStringLiteral("0000200"));
    click("ToolButton1");
    EXPECT_TRUE(files.folders.empty());
}

TEST_F(FileTest, SaveAddsTheExtensionAndAsksBeforeReplacingAFile) {
    files.opens = {codeplugFile("start.dat", "0000200")};
    click("btnF8Load");
    ASSERT_TRUE(saveAvailable());

    files.saves = {path("x")};
    pressKey(Qt::Key_F7);
    const QByteArray first = contents(path("x.dat"));
    // The dialog returned "x" and the file appears as x.dat, so the extension was appended.
    EXPECT_EQ(first.size(), 5680);
    EXPECT_TRUE(io.messages.empty());

    // No: the dialog comes back; cancelled, nothing is written.
    typeInto("edtCodeA", QStringLiteral("0000208"));
    files.saves = {path("x.dat")};
    // No reopens the save dialog; the scripted list is then empty, so the second dialog is
    // cancelled.
    io.script = {Answer::No};
    files.folders.clear();
    click("ToolButton2");
    ASSERT_EQ(io.messages.size(), 1u);
    const Message& question = io.messages[0];
    EXPECT_EQ(question.text,
              path("x.dat").toStdString() + " already exists.\nDo you want to replace it ?\n");
    EXPECT_EQ(question.caption, "Save As - Warning");
    // One dialog opened for the refused name and a second one, which was cancelled.
    EXPECT_EQ(files.folders.size(), 2u);
    EXPECT_EQ(contents(path("x.dat")), first);
    EXPECT_FALSE(QFileInfo::exists(path("x.dat.bak")));

    // Yes: the old file is kept as .bak.
    files.saves = {path("x.dat")};
    io.script = {Answer::Yes};
    click("btnF7SaveAs");
    EXPECT_EQ(contents(path("x.dat.bak")), first);
    EXPECT_NE(contents(path("x.dat")), first);
    // After a save the focus ids are reset: no address field keeps the focus.
    EXPECT_EQ(editing().commandFocusId(), 3);
    EXPECT_EQ(editing().addressFocusId(), -1);
}

TEST_F(FileTest, ANameThatIsNoFileIsRefusedUnaskedAndTheDialogComesBack) {
    files.opens = {codeplugFile("start.dat", "0000200")};
    click("btnF8Load");
    ASSERT_TRUE(QDir(files_dir.path()).mkdir("folder.dat"));
    QFile readOnly(path("kept.dat"));
    ASSERT_TRUE(readOnly.open(QIODevice::WriteOnly));
    readOnly.write("kept");
    readOnly.close();
    // With no owner-write permission the save must stop at the read-only check.
    ASSERT_TRUE(readOnly.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup));

    // Each refused without the overwrite question; the dialog comes back
    // until it is cancelled.
    files.saves = {path("folder.dat"), path("kept.dat")};
    files.folders.clear();
    click("btnF7SaveAs");
    ASSERT_EQ(io.messages.size(), 2u);
    EXPECT_EQ(io.messages[0].text,
              "Cannot write the codeplug file \"" + path("folder.dat").toStdString() + "\":\n\"" +
                  path("folder.dat").toStdString() + "\" is a directory, not a file.");
    EXPECT_EQ(io.messages[1].text, "Cannot write the codeplug file \"" +
                                       path("kept.dat").toStdString() + "\":\n\"" +
                                       path("kept.dat").toStdString() + "\" is read-only.");
    // Three dialogs opened: one for each refused name and a third that was cancelled.
    EXPECT_EQ(files.folders.size(), 3u);
    EXPECT_EQ(contents(path("kept.dat")), "kept");
    EXPECT_TRUE(QFileInfo(path("folder.dat")).isDir());
}

TEST_F(FileTest, StartsWithTheFileNamedOnTheCommandLine) {
    // The start file is set before open() builds the window, and the load happens after showing,
    // hence QTRY.
    setup.startFile = codeplugFile("start.dat", "0000200");
    open();
    QTRY_VERIFY(saveAvailable());
    EXPECT_EQ(widget<QLineEdit>("edtCodeA")->text(), QStringLiteral("0000200"));
}

// The technician's own message boxes: the window shows them itself.
class MessageBoxTest : public FileTest {
  protected:
    // With no io the window falls back to real QMessageBox dialogs.
    MessageBoxTest() { setup.io = nullptr; }

    // Runs command; the first box that opens is kept and answered with the
    // given button.
    std::unique_ptr<QMessageBox> boxShownBy(const std::function<void()>& command,
                                            QMessageBox::StandardButton answer,
                                            QMessageBox::StandardButton* defaultButton) {
        // The timer fires inside the modal loop that command() enters, every 5 ms, until a box is
        // active.
        QTimer poll;
        std::unique_ptr<QMessageBox> copy;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Only the first box is copied; later boxes in the same command are left alone.
            if (!box || copy)
                return;
            // A copy is kept because the real box goes away once it is answered.
            copy = std::make_unique<QMessageBox>(box->icon(), box->windowTitle(), box->text(),
                                                 box->standardButtons());
            *defaultButton = box->standardButton(box->defaultButton());
            box->button(answer)->click();
        });
        poll.start(5);
        command();
        return copy;
    }
};

TEST_F(MessageBoxTest, TheOverwriteQuestionAndTheAboutBoxAsTheTechnicianSeesThem) {
    files.opens = {codeplugFile("a.dat", "0000200")};
    click("btnF8Load");
    ASSERT_TRUE(saveAvailable());
    const QByteArray old = contents(path("a.dat"));

    files.saves = {path("a.dat")};
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    auto box = boxShownBy([&] { pressKey(Qt::Key_F7); }, QMessageBox::Yes, &defaultButton);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Save As - Warning"));
    EXPECT_EQ(box->text(), path("a.dat") + " already exists.\nDo you want to replace it ?\n");
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    // No is the default, so pressing Enter keeps the existing file.
    EXPECT_EQ(defaultButton, QMessageBox::No);
    EXPECT_EQ(contents(path("a.dat.bak")), old);

    reactivate();
    box = boxShownBy([&] { item("About1")->trigger(); }, QMessageBox::Ok, &defaultButton);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), ui::MainWindow::caption());
    EXPECT_EQ(box->text().toStdString(), aboutText());
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
}

}  // namespace
}  // namespace halvernp::test
