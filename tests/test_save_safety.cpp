#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "file_size_limit.h"
#include "files/codeplug_file.h"
#include "files/file_io.h"
#include "files/file_system.h"
#include "files/local_path.h"
#include "session/session.h"
#include "test_support.h"

namespace halvernp {
namespace {

using test::FileSizeLimit;
using test::readAll;
using test::writeAll;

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

TEST(LoadSafety, OnlyRegularFilesUpToTheLimitAreRead) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    ASSERT_EQ(::mkfifo((folder + "/fifo.dat").c_str(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.dat"));
    struct Case {
        std::string path;
        qint64 size;         // a file of this size is made first; -1: none
        std::string reason;  // empty: read, and refused only by its content
    };
    const std::string tooLarge = "It is larger than 1 MB; a codeplug file has 5680 bytes.";
    const Case cases[] = {
        {folder + "/limit.dat", static_cast<qint64>(kMaxCodeplugFileBytes), ""},
        {folder + "/over.dat", static_cast<qint64>(kMaxCodeplugFileBytes) + 1, tooLarge},
        // Neither read to its end (it has none) nor opened.
        {"/dev/zero", -1, "It is a device, not a file."},
        // Opening it would wait for a writer for ever.
        {folder + "/fifo.dat", -1, "It is a FIFO (named pipe), not a file."},
        {folder + "/folder.dat", -1, "It is a directory, not a file."},
        {folder + "/missing.dat", -1, "No such file or directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.size >= 0) {
            QFile file(QString::fromStdString(c.path));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(c.size));
        }
        test::RecordingIO io;
        Session session(io);
        const LoadResult result = session.loadFile(c.path);
        EXPECT_EQ(result.outcome, c.reason.empty() ? Outcome::Refused : Outcome::Failed);
        ASSERT_EQ(io.messages.size(), 1u);
        const std::string unreadable = "Cannot read the codeplug file \"" + c.path + "\":\n";
        if (c.reason.empty())
            EXPECT_EQ(io.messages[0].text.rfind(unreadable, 0), std::string::npos);
        else
            EXPECT_EQ(io.messages[0].text, unreadable + c.reason);
    }
}

// What a folder holds: each name with its kind and its bytes.
std::map<std::string, std::string> folderState(const QString& folder) {
    std::map<std::string, std::string> state;
    for (const QFileInfo& entry :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const std::string path = entry.filePath().toStdString();
        std::string& what = state[entry.fileName().toStdString()];
        what = fileKindText(fileKind(path));
        if (fileKind(path) == FileKind::Regular)
            what += ": " + readAll(entry.filePath()).toStdString();
    }
    return state;
}

TEST(SaveSafety, NamesThatAreNoFilesAreRefusedBeforeAnythingIsTouched) {
    const bool root = ::geteuid() == 0;
    if (!root)
        std::cout << "[ SKIPPED  ] the device node case: mknod needs root\n";
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;  // makes the thing at x.dat
        std::string said;                              // after the path
    };
    const Case cases[] = {
        {"directory", [](const std::string& p) { return QDir().mkdir(QString::fromStdString(p)); },
         "\":\n\"{}\" is a directory, not a file."},
        {"FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
         "\":\n\"{}\" is a FIFO (named pipe), not a file."},
        {"socket",
         [](const std::string& p) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", p.c_str());
             const bool bound =
                 ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             ::close(fd);
             return bound;
         },
         "\":\n\"{}\" is a socket, not a file."},
        // As root, -o /dev/null once replaced the device with a file.
        {"device node",
         [](const std::string& p) {
             return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
         },
         "\":\n\"{}\" is a device, not a file."},
        // Even the superuser, who could write it, leaves it as it is.
        {"read-only file",
         [](const std::string& p) {
             writeAll(QString::fromStdString(p), "kept\r\n");
             return ::chmod(p.c_str(), 0444) == 0;
         },
         "\":\n\"{}\" is read-only."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "device node" && !root)
            continue;
        for (const OverwritePolicy policy : {OverwritePolicy::Replace, OverwritePolicy::Ask}) {
            QTemporaryDir dir;
            const std::string path = dir.filePath("x.dat").toStdString();
            ASSERT_TRUE(c.make(path));
            const auto before = folderState(dir.path());
            test::RecordingIO io;
            Session session(io);
            const SaveResult result = session.saveFile(path, policy);
            EXPECT_EQ(result.outcome, Outcome::Refused);
            EXPECT_EQ(result.reason, SaveReason::NotAFile);
            ASSERT_EQ(io.messages.size(), 1u) << "asked nothing";
            std::string said = c.said;
            said.replace(said.find("{}"), 2, path);
            EXPECT_EQ(io.messages[0].text, "Cannot write the codeplug file \"" + path + said);
            EXPECT_EQ(folderState(dir.path()), before);
        }
    }
}

TEST(SaveSafety, ABackupNameThatIsNoFileStopsTheSaveBeforeTheFileIsReplaced) {
    SavedTwice f;
    QFile::remove(f.bak);
    ASSERT_TRUE(QDir(f.dir.path()).mkpath("x.dat.bak/inside"));
    const auto before = folderState(f.dir.path());

    const SaveResult result = f.session.saveFile(f.path, OverwritePolicy::Replace);
    EXPECT_EQ(result.outcome, Outcome::Refused);
    EXPECT_EQ(result.reason, SaveReason::NotAFile);
    EXPECT_EQ(folderState(f.dir.path()), before);
    ASSERT_EQ(f.io.messages.size(), 1u);
    EXPECT_EQ(f.io.messages[0].text, "Cannot keep the old file as \"" + f.path + ".bak\":\n\"" +
                                         f.path + ".bak\" is a directory, not a file.\n" +
                                         "Nothing was replaced.");
}

TEST(SaveSafety, AReplacedFileAndItsBackupKeepTheOriginalsPermissions) {
    const mode_t savedMask = ::umask(022);
    for (const mode_t mode : {0600, 0640, 0604, 0664, 0666}) {
        SCOPED_TRACE(mode);
        SavedTwice f;
        ASSERT_EQ(::chmod(f.path.c_str(), mode), 0);
        ASSERT_TRUE(f.session.saveFile(f.path, OverwritePolicy::Replace).ok());
        EXPECT_EQ(readAll(f.file).size(), static_cast<qsizetype>(kFileSize));
        struct stat file {
        }, backup{};
        ASSERT_EQ(::stat(f.path.c_str(), &file), 0);
        ASSERT_EQ(::stat((f.path + ".bak").c_str(), &backup), 0);
        EXPECT_EQ(file.st_mode & 07777, mode);
        EXPECT_EQ(backup.st_mode & 07777, mode);
    }
    // A new file gets the usual permissions for new files.
    QTemporaryDir dir;
    const std::string path = dir.filePath("new.dat").toStdString();
    test::RecordingIO io;
    Session session(io);
    ASSERT_TRUE(session.saveFile(path, OverwritePolicy::Replace).ok());
    struct stat made {};
    ASSERT_EQ(::stat(path.c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0644u);
    ::umask(savedMask);
}

TEST(SaveSafety, TheNextSaveRemovesTheTemporariesOfAKilledOneAndNothingElse) {
    SavedTwice f;
    const QString in = f.dir.path() + "/";
    struct Stray {
        QString name;
        std::string contents;
        bool removed;
    };
    const Stray strays[] = {
        // The new file of a save killed while writing it, of any name.
        {"x.dat.halvernp-save-Ab12Cd", "S00900", true},
        {"other.dat.halvernp-save-ZZZZZZ", "S0090000", true},
        // The copy of an old file that the file or its backup still holds.
        {"x.dat.bak.Qw3Er4", "the previous codeplug\r\n", true},
        {"x.dat.bak.Ty5Ui6", "the one before\r\n", true},
        // The only copy left of an old file.
        {"x.dat.bak.Op7As8", "an older codeplug\r\n", false},
        // Names that are not ours.
        {"x.dat.halvernp-save-1", "", false},
        {"x.dat.bak.notes", "", false},
        {"x.dat.halvernp-save-Ab12Cd.txt", "", false},
    };
    for (const Stray& s : strays)
        writeAll(in + s.name, s.contents);
    // One that a save running now holds.
    writeAll(in + "y.dat.halvernp-save-Gh9Jk0", "");
    const int held =
        ::open((in + "y.dat.halvernp-save-Gh9Jk0").toLocal8Bit().constData(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(f.session.saveFile(f.path, OverwritePolicy::Replace).ok());
    for (const Stray& s : strays)
        EXPECT_EQ(QFile::exists(in + s.name), !s.removed) << s.name.toStdString();
    EXPECT_TRUE(QFile::exists(in + "y.dat.halvernp-save-Gh9Jk0"));
    EXPECT_EQ(readAll(f.bak), "the previous codeplug\r\n");
    ::close(held);
}

TEST(SaveSafety, ANameThatIsNotUtf8IsLoadedSavedAndToldAsGiven) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string name = folder + "/caf\xE9-\xFF.dat";
    test::RecordingIO io;
    Session session(io);
    ASSERT_TRUE(session.saveFile(name, OverwritePolicy::Refuse).ok());
    ASSERT_TRUE(session.saveFile(name, OverwritePolicy::Replace).ok());
    EXPECT_EQ(fileKind(name), FileKind::Regular);
    EXPECT_EQ(fileKind(name + ".bak"), FileKind::Regular);
    EXPECT_TRUE(session.loadFile(name).ok());
    EXPECT_TRUE(io.messages.empty());

    const std::string missing = folder + "/\xE9t\xE9.dat";
    EXPECT_FALSE(session.loadFile(missing).ok());
    ASSERT_EQ(io.messages.size(), 1u);
    EXPECT_EQ(io.messages[0].text,
              "Cannot read the codeplug file \"" + missing + "\":\nNo such file or directory.");
    EXPECT_EQ(localPath(pathText(name)), name) << "the command line keeps the bytes";
    EXPECT_EQ(localPath(pathText("\xF0\x9F\x93\x9F p\xC3\xA4ger")),
              "\xF0\x9F\x93\x9F p\xC3\xA4ger");
}

TEST(UserFolders, TheHomeComesFromTheUserDatabaseWhenHomeIsUnsetOrGone) {
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const std::string home = user->pw_dir;
    QTemporaryDir other;
    const std::string otherHome = other.path().toStdString();
    struct Case {
        const char* home;  // nullptr: unset
        const char* xdgData;
        const char* xdgConfig;
        std::string data;
        std::string config;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, home + "/.local/share", home + "/.config"},
        {"/no/such/home", nullptr, nullptr, home + "/.local/share", home + "/.config"},
        {"relative/home", nullptr, nullptr, home + "/.local/share", home + "/.config"},
        {otherHome.c_str(), nullptr, nullptr, otherHome + "/.local/share", otherHome + "/.config"},
        // Relative paths do not count.
        {otherHome.c_str(), "data", "./config", otherHome + "/.local/share",
         otherHome + "/.config"},
        {nullptr, "/srv/data", "/srv/config", "/srv/data", "/srv/config"},
    };
    const auto set = [](const char* name, const char* value) {
        if (value == nullptr)
            ::unsetenv(name);
        else
            ::setenv(name, value, 1);
    };
    const QByteArray saved[] = {qgetenv("HOME"), qgetenv("XDG_DATA_HOME"),
                                qgetenv("XDG_CONFIG_HOME")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home == nullptr ? "(unset)" : c.home);
        set("HOME", c.home);
        set("XDG_DATA_HOME", c.xdgData);
        set("XDG_CONFIG_HOME", c.xdgConfig);
        EXPECT_EQ(userDataFolder(), c.data);
        EXPECT_EQ(userConfigFolder(), c.config);
    }
    set("HOME", saved[0].isNull() ? nullptr : saved[0].constData());
    set("XDG_DATA_HOME", saved[1].isNull() ? nullptr : saved[1].constData());
    set("XDG_CONFIG_HOME", saved[2].isNull() ? nullptr : saved[2].constData());
}

}  // namespace
}  // namespace halvernp
