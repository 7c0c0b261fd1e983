#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cctype>
#include <string>

#include "cli_runner.h"

namespace halvernp {
namespace {

using test::runCli;

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// VERB --help (or -h) prints the verb's usage on standard output with status
// 0, wherever it stands among the verb's arguments, and runs nothing: the
// save below writes no file.
TEST(CliUsage, HelpOfEveryVerbWhereverItStands) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        QStringList args;
        std::string usage;
    } cases[] = {
        {{"show", "--help"}, "Usage: halvernp-cli show"},
        {{"save", "-o", "out.dat", "--help"}, "Usage: halvernp-cli save"},
        {{"save", "-h", "-o", "out.dat", "chkCapCode3=on"}, "Usage: halvernp-cli save"},
        {{"read", "--port", "COM1", "--help"}, "Usage: halvernp-cli read"},
        {{"program", "--port", "COM1", "in.dat", "-h"}, "Usage: halvernp-cli program"},
        {{"simulate", "--help"}, "Usage: halvernp-cli simulate"},
        {{"ports", "-h"}, "Usage: halvernp-cli ports"},
    };
    for (const auto& c : cases) {
        const auto r = runCli(c.args, dir.path());
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, 0) << what << "\n" << r.err;
        EXPECT_TRUE(startsWith(r.out, c.usage)) << what << "\n" << r.out;
        EXPECT_EQ(r.err, "") << what;
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("out.dat")));
}

// The program's usage names every verb; an unknown verb or option is still a
// usage error (2) with the usage on standard error; "--help" after "--" is
// no request for help but an argument.
TEST(CliUsage, ProgramUsageAndUsageErrors) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& ask : QStringList{"--help", "-h", "help"}) {
        const auto r = runCli({ask}, dir.path());
        EXPECT_EQ(r.exitCode, 0) << ask.toStdString();
        for (const char* verb : {"show", "save", "read", "program", "simulate", "ports"})
            EXPECT_NE(r.out.find(std::string("\n  ") + verb + " "), std::string::npos)
                << verb << "\n"
                << r.out;
    }
    const struct {
        QStringList args;
        std::string says;
    } errors[] = {
        {{}, "no verb given"},
        {{"frobnicate"}, "unknown verb frobnicate"},
        {{"read", "--bogus"}, "Unknown option 'bogus'"},
        {{"save", "-o", "out.dat", "--", "--help"}, "expected NAME=VALUE, got --help"},
        {{"ports", "COM1"}, "unexpected argument COM1"},
    };
    for (const auto& e : errors) {
        const auto r = runCli(e.args, dir.path());
        const std::string what = e.args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, 2) << what;
        EXPECT_NE(r.err.find(e.says), std::string::npos) << what << "\n" << r.err;
        EXPECT_NE(r.err.find("Usage: halvernp-cli"), std::string::npos) << what;
        EXPECT_EQ(r.out, "") << what;
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("out.dat")));
}

// The manual page halvernp-cli(1) covers every verb and every option that
// the verbs' --help names.
TEST(CliUsage, TheManualPageCoversEveryVerbAndOption) {
    QFile page(QStringLiteral(HALVERNP_CLI_MAN_PAGE));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // roff writes a minus as "\-".
    const std::string manual = page.readAll().replace("\\-", "-").toStdString();
    for (const char* verb : {"show", "save", "read", "program", "simulate", "ports"}) {
        EXPECT_NE(manual.find(std::string(".B ") + verb), std::string::npos) << verb;
        const auto help = runCli({verb, "--help"}, QDir::tempPath());
        std::size_t at = 0;
        int options = 0;
        while ((at = help.out.find("--", at)) != std::string::npos) {
            std::size_t end = at + 2;
            while (
                end < help.out.size() &&
                (std::isalnum(static_cast<unsigned char>(help.out[end])) || help.out[end] == '-'))
                ++end;
            const std::string option = help.out.substr(at, end - at);
            at = end;
            if (option == "--")
                continue;
            ++options;
            EXPECT_NE(manual.find(option), std::string::npos) << verb << " " << option;
        }
        // Every verb but ports takes options.
        EXPECT_EQ(options == 0, std::string(verb) == "ports") << verb;
    }
    // The assignments of save and program, and the log of program.
    for (const char* term : {"NAME", "VALUE", "setB.edtSetTime", "programming-log.csv", "-o"})
        EXPECT_NE(manual.find(term), std::string::npos) << term;
}

TEST(CliUsage, VersionIsTheProjectVersion) {
    for (const QString& ask : QStringList{"--version", "-v"}) {
        const auto r = runCli({ask}, QDir::tempPath());
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, "halvernp-cli " HALVERNP_VERSION "\n");
    }
}

}  // namespace
}  // namespace halvernp
