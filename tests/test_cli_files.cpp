/*
 * Runs the command-line program in a temporary folder and checks how it treats file names that are
 * no regular file, existing files and names that look odd. Folder prepares a codeplug file, a
 * FIFO, a directory and a plain file. Each test then asserts the exit code, the exact standard
 * error and that nothing was written or replaced. kNoPort makes any port open fail at once, so
 * commands that need the radio stop quickly. The expected messages show the output checks happen
 * before the port is opened.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <iterator>
#include <string>

#include "cli_runner.h"
#include "files/file_system.h"

namespace halvernp {
namespace {

using test::readAll;
using test::runCli;
using test::writeAll;

// A port no test machine has: its open fails at once.
const QString kNoPort = QStringLiteral("/dev/ttyUSB250");

// True when `part` occurs anywhere in `text`; used where only one line of standard error is
// checked.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A folder with a codeplug file in.dat, a FIFO, a directory and an
// existing file.
struct Folder {
    QTemporaryDir dir;
    std::string at(const char* name) const { return dir.filePath(name).toStdString(); }

    // The codeplug is made by the program's own save command, so in.dat is a file it can read
    // back.
    Folder() {
        const auto saved = runCli({"save", "-o", "in.dat"}, dir.path());
        EXPECT_EQ(saved.exitCode, 0) << saved.err;
        // Opening a FIFO for reading blocks until a writer appears, so a program that tried to
        // read or write it would hang; the timeouts below turn such a hang into a failure.
        EXPECT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
        EXPECT_TRUE(QDir(dir.path()).mkdir("folder"));
        writeAll(dir.filePath("kept.txt"), "kept\n");
    }
};

// Every output option (-o, --trace, --log, --dump) pointing at a FIFO or a directory is refused
// with exit code 1 and a single line of standard error, even with --force. The FIFO and the
// directory are left as they were.
TEST(CliFiles, EveryOutputThatIsNoFileIsRefusedBeforeThePagerIsTouched) {
    Folder f;
    struct Case {
        QStringList args;
        std::string said;  // the whole of standard error
    };
    const Case cases[] = {
        {{"save", "-o", "fifo", "--force"},
         "Cannot write the codeplug file \"fifo\":\n\"fifo\" is a FIFO (named pipe), not a "
         "file.\n"},
        {{"save", "-o", "folder", "--force"},
         "Cannot write the codeplug file \"folder\":\n\"folder\" is a directory, not a file.\n"},
        // Nothing of the port is tried: no port message follows.
        {{"read", "--port", kNoPort, "-o", "fifo"},
         "\"fifo\" is a FIFO (named pipe), not a file. Nothing was written.\n"},
        {{"read", "--port", kNoPort, "--trace", "folder", "--force"},
         "\"folder\" is a directory, not a file. Nothing was written.\n"},
        {{"program", "--port", kNoPort, "in.dat", "-o", "folder"},
         "\"folder\" is a directory, not a file. Nothing was written.\n"},
        {{"program", "--port", kNoPort, "in.dat", "--log", "fifo"},
         "\"fifo\" is a FIFO (named pipe), not a file. Nothing was written.\n"},
        {{"program", "--port", kNoPort, "in.dat", "--trace", "fifo", "--force"},
         "\"fifo\" is a FIFO (named pipe), not a file. Nothing was written.\n"},
        {{"simulate", "--dump", "folder"},
         "\"folder\" is a directory, not a file. Nothing was written.\n"},
        {{"simulate", "--dump", "fifo"},
         "\"fifo\" is a FIFO (named pipe), not a file. Nothing was written.\n"},
    };
    for (const Case& c : cases) {
        const std::string what = c.args.join(' ').toStdString();
        SCOPED_TRACE(what);
        // A longer limit than the default for cases whose wrong handling of the FIFO would block.
        const auto r = runCli(c.args, f.dir.path(), 10000);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.err, c.said);
        EXPECT_EQ(fileKind(f.at("fifo")), FileKind::Fifo);
        EXPECT_EQ(fileKind(f.at("folder")), FileKind::Directory);
    }
}

TEST(CliFiles, ADeviceNodeStaysADevice) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mknod needs root";
    Folder f;
    // Creates a character device with major 1, minor 3, the numbers of /dev/null on Linux, so the
    // test needs root.
    ASSERT_EQ(::mknod(f.at("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    for (const QStringList& args : {QStringList{"read", "--port", kNoPort, "-o", "null"},
                                    QStringList{"save", "-o", "null", "--force"}}) {
        const auto r = runCli(args, f.dir.path());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(contains(r.err, "\"null\" is a device, not a file.")) << r.err;
        EXPECT_EQ(fileKind(f.at("null")), FileKind::CharDevice);
    }
}

// A trace output needs --force to replace an existing file. The refused run leaves in.dat byte for
// byte the same. With --force, the trace then records the failed port open even though the command
// exits 1.
TEST(CliFiles, ATraceReplacesAnExistingFileOnlyWithForce) {
    Folder f;
    const QByteArray codeplug = readAll(f.dir.filePath("in.dat"));
    const auto refused = runCli({"read", "--port", kNoPort, "--trace", "in.dat"}, f.dir.path());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "in.dat already exists. --force replaces it.\n");
    EXPECT_EQ(readAll(f.dir.filePath("in.dat")), codeplug);

    const auto forced = runCli(
        {"read", "--port", kNoPort, "--trace", "kept.txt", "--force", "--no-backup"}, f.dir.path());
    EXPECT_EQ(forced.exitCode, 1);
    EXPECT_TRUE(readAll(f.dir.filePath("kept.txt"))
                    .contains(" open /dev/ttyUSB250 1200 8N1: failed, no such device\n"));

    // A new name needs no --force.
    const auto fresh =
        runCli({"read", "--port", kNoPort, "--trace", "new.txt", "--no-backup"}, f.dir.path());
    EXPECT_EQ(fresh.exitCode, 1);
    EXPECT_TRUE(
        readAll(f.dir.filePath("new.txt")).contains(" open /dev/ttyUSB250 1200 8N1: failed"));
}

// Input names that are a FIFO, a directory or a device are refused with exit code 1 before
// anything is read, so a FIFO never blocks the program.
TEST(CliFiles, InputsThatAreNoFilesAreRefusedWithoutWaiting) {
    Folder f;
    struct Case {
        QStringList args;
        std::string said;
    };
    const Case cases[] = {
        {{"show", "fifo"},
         "Cannot read the codeplug file \"fifo\":\nIt is a FIFO (named pipe), not a file.\n"},
        {{"save", "--from", "folder", "-o", "out.dat"},
         "Cannot read the codeplug file \"folder\":\nIt is a directory, not a file.\n"},
        {{"show", "/dev/zero"},
         "Cannot read the codeplug file \"/dev/zero\":\nIt is a device, not a file.\n"},
        {{"simulate", "--eeprom", "fifo"},
         "Cannot take the EEPROM from \"fifo\":\nIt is a FIFO (named pipe), not a file.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto r = runCli(c.args, f.dir.path(), 10000);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.said);
    }
    // The refused save must not create its output file.
    EXPECT_FALSE(QFile::exists(f.dir.filePath("out.dat")));
}

// Without --force, save refuses an existing output and says that --force keeps a .bak copy; the
// file's contents stay unchanged.
TEST(CliFiles, SaveSaysThatForceReplacesAnExistingFile) {
    Folder f;
    const auto r = runCli({"save", "-o", "kept.txt"}, f.dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "kept.txt already exists.\n--force replaces it and keeps the old file as "
              "kept.txt.bak.\n");
    EXPECT_EQ(readAll(f.dir.filePath("kept.txt")), "kept\n");
}

// A name that is not UTF-8, given through a shell that passes its bytes.
TEST(CliFiles, ANameThatIsNotUtf8IsWrittenReadAndToldAsGiven) {
    QTemporaryDir dir;
    // Runs a script under /bin/sh with the program's path as $0, so the name's raw bytes reach the
    // program without passing through a QString.
    const auto viaShell = [&](const std::string& script) {
        QProcess shell;
        shell.setWorkingDirectory(dir.path());
        shell.start("/bin/sh", {"-c", QString::fromStdString(script), HALVERNP_CLI_PATH});
        test::CliRun r;
        // On timeout the default CliRun is returned, which the exit-code assertions then reject.
        if (!shell.waitForFinished(60000))
            return r;
        r.exitCode = shell.exitCode();
        r.out = shell.readAllStandardOutput().toStdString();
        r.err = shell.readAllStandardError().toStdString();
        return r;
    };
    // The same name as raw bytes, with 0xE9, which is not valid UTF-8 on its own; printf's octal
    // \351 produces that byte in the shell.
    const std::string name = "caf\xE9.dat";
    const auto saved = viaShell("exec \"$0\" save -o \"$(printf 'caf\\351.dat')\"");
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(fileKind(dir.path().toStdString() + "/" + name), FileKind::Regular);
    // Exactly one directory entry shows the file was written under the bytes given and under no
    // other spelling.
    const auto entries = std::filesystem::directory_iterator(dir.path().toStdString());
    EXPECT_EQ(std::distance(std::filesystem::begin(entries), std::filesystem::end(entries)), 1)
        << "no other name was written";

    const auto shown = viaShell("exec \"$0\" show \"$(printf 'caf\\351.dat')\"");
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    const auto again = viaShell("exec \"$0\" save -o \"$(printf 'caf\\351.dat')\"");
    EXPECT_EQ(again.exitCode, 1);
    // The error message repeats the name byte for byte as it was given.
    EXPECT_EQ(again.err, name + " already exists.\n--force replaces it and keeps the old file as " +
                             name + ".bak.\n");
}

// "-x.dat" is parsed as a cluster of short options, and the message suggests writing ./-x.dat. An
// option given twice, even as -o and --output, is a usage error with exit code 2. None of these
// runs writes a file.
TEST(CliFiles, FileNamesThatLookLikeOptionsAndOptionsGivenTwice) {
    Folder f;
    ASSERT_TRUE(QFile::copy(f.dir.filePath("in.dat"), f.dir.filePath("-x.dat")));
    struct Case {
        QStringList args;
        std::string said;  // standard error's first lines
    };
    const Case cases[] = {
        {{"show", "-x.dat"},
         "halvernp-cli: Unknown options: x, ., d, a, t.\nTo name the file -x.dat, write "
         "./-x.dat.\nUsage: halvernp-cli show"},
        {{"save", "-o", "a.dat", "-o", "b.dat"},
         "halvernp-cli: -o given twice\nUsage: halvernp-cli save"},
        {{"save", "-o", "a.dat", "--output", "b.dat"},
         "halvernp-cli: -o given twice\nUsage: halvernp-cli save"},
        {{"read", "--port", kNoPort, "--trace", "a", "--trace", "b"},
         "halvernp-cli: --trace given twice\nUsage: halvernp-cli read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto r = runCli(c.args, f.dir.path());
        EXPECT_EQ(r.exitCode, 2);
        // rfind at position 0 checks that standard error starts with the expected lines; the usage
        // text after them is not compared.
        EXPECT_EQ(r.err.rfind(c.said, 0), 0u) << r.err;
    }
    EXPECT_FALSE(QFile::exists(f.dir.filePath("a.dat")));
    EXPECT_FALSE(QFile::exists(f.dir.filePath("b.dat")));
    const auto shown = runCli({"show", "./-x.dat"}, f.dir.path());
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
}

}  // namespace
}  // namespace halvernp
