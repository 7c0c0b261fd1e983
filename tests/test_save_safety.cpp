#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "files/codeplug_file.h"
#include "files/file_io.h"
#include "session/session.h"
#include "test_support.h"

namespace halvernp {
namespace {

using test::readAll;
using test::writeAll;

#ifndef _WIN32
// Files may grow to `bytes` only while it lives, as on a disk that is nearly
// full: a write past it stops short (the signal that would end the process is
// ignored meanwhile).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};
#endif

// A folder with x.dat and its backup from two earlier saves.
struct SavedTwice {
    QTemporaryDir dir;
    std::string path = dir.filePath("x.dat").toStdString();
    QString file = QString::fromStdString(path);
    QString bak = file + ".bak";
    test::RecordingIO io;
    Session session{io};

    SavedTwice() {
        writeAll(file, "the previous codeplug\r\n");
        writeAll(bak, "the one before\r\n");
    }
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

TEST(SaveSafety, ACopyOrAWriteThatFailsLeavesTheOldFileAndItsBackupAsTheyWere) {
#ifdef _WIN32
    GTEST_SKIP() << "a full disk is stood for by a file size limit (RLIMIT_FSIZE), which Windows "
                    "does not have";
#else
    struct Case {
        rlim_t room;  // how large a file may grow meanwhile
        SaveReason reason;
        std::vector<std::string> said;  // the message's opening, then parts of it
    };
    const Case cases[] = {
        // Not even room for the copy of the old file: nothing is replaced.
        {10, SaveReason::BackupFailed, {"Cannot keep the old file as \"", ".bak\":\n"}},
        // Room for the copy of the old file, not for the new one.
        {1000,
         SaveReason::WriteFailed,
         {"Cannot write the codeplug file \"", "\":\n",
          "Only 1000 of 5680 bytes could be written (the disk may be full).",
          "The file and its backup are as they were."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        SavedTwice f;
        SaveResult result;
        {
            FileSizeLimit nearlyFull(c.room);
            result = f.session.saveFile(f.path, OverwritePolicy::Replace);
        }
        EXPECT_EQ(result.outcome, Outcome::Failed);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(readAll(f.file), "the previous codeplug\r\n");
        EXPECT_EQ(readAll(f.bak), "the one before\r\n");
        EXPECT_EQ(f.entries(), (QStringList{"x.dat", "x.dat.bak"})) << "no temporary file left";
        ASSERT_EQ(f.io.messages.size(), 1u);
        const std::string& text = f.io.messages[0].text;
        EXPECT_EQ(text.rfind(c.said[0] + f.path + c.said[1], 0), 0u) << text;
        for (std::size_t i = 2; i < c.said.size(); ++i)
            EXPECT_NE(text.find(c.said[i]), std::string::npos) << text;

        // Once there is room again the same save goes through.
        f.io.clear();
        ASSERT_TRUE(f.session.saveFile(f.path, OverwritePolicy::Replace).ok());
        EXPECT_EQ(readAll(f.file).size(), static_cast<qsizetype>(kFileSize));
        EXPECT_EQ(readAll(f.bak), "the previous codeplug\r\n");
        EXPECT_EQ(f.entries(), (QStringList{"x.dat", "x.dat.bak"}));
    }
#endif
}

TEST(SaveSafety, AnOldFileThatCannotBecomeTheBackupIsKeptUnderItsOwnName) {
    SavedTwice f;
    // A folder of that name: the rename into the backup is refused.
    QFile::remove(f.bak);
    ASSERT_TRUE(QDir(f.dir.path()).mkpath("x.dat.bak/inside"));

    const SaveResult result = f.session.saveFile(f.path, OverwritePolicy::Replace);
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_EQ(result.reason, SaveReason::BackupNotKept);
    EXPECT_EQ(readAll(f.file).size(), static_cast<qsizetype>(kFileSize));
    const QStringList copies =
        QDir(f.dir.path()).entryList(QStringList{"x.dat.bak.*"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1) << f.entries().join(' ').toStdString();
    const QString copy = f.dir.filePath(copies[0]);
    EXPECT_EQ(readAll(copy), "the previous codeplug\r\n");
    ASSERT_EQ(f.io.messages.size(), 1u);
    EXPECT_NE(f.io.messages[0].text.find("The old file is kept as \"" + copy.toStdString() + "\"."),
              std::string::npos)
        << f.io.messages[0].text;
}

TEST(SaveSafety, ASaveIntoAMissingFolderSaysWhichFile) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("gone/x.dat").toStdString();
    test::RecordingIO io;
    Session session(io);
    const SaveResult result = session.saveFile(path, OverwritePolicy::Replace);
    EXPECT_EQ(result.reason, SaveReason::WriteFailed);
    ASSERT_EQ(io.messages.size(), 1u);
    EXPECT_EQ(io.messages[0].text.rfind("Cannot write the codeplug file \"" + path + "\":\n", 0),
              0u);
}

TEST(LoadSafety, InputsLargerThanAnyCodeplugFileAreRefusedUnread) {
    QTemporaryDir dir;
    struct Case {
        QString path;
        qint64 size;  // -1: a device, made by no one here
        bool refused;
    };
    const Case cases[] = {
        {dir.filePath("limit.dat"), static_cast<qint64>(kMaxCodeplugFileBytes), false},
        {dir.filePath("over.dat"), static_cast<qint64>(kMaxCodeplugFileBytes) + 1, true},
        {"/dev/zero", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        if (c.size >= 0) {
            QFile file(c.path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(c.size));
        }
        test::RecordingIO io;
        Session session(io);
        const LoadResult result = session.loadFile(c.path.toStdString());
        EXPECT_EQ(result.outcome, c.refused ? Outcome::Failed : Outcome::Refused);
        ASSERT_EQ(io.messages.size(), 1u);
        const std::string tooLarge = "Cannot read the codeplug file \"" + c.path.toStdString() +
                                     "\":\nIt is larger than 1 MB; a codeplug file has 5680 bytes.";
        EXPECT_EQ(io.messages[0].text == tooLarge, c.refused) << io.messages[0].text;
    }
}

}  // namespace
}  // namespace halvernp
