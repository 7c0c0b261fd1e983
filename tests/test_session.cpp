/*
 * Checks Session's file and pager commands and the command-line runner against each other. It
 * covers saving with the overwrite question and the .bak copy, and the .dat naming rule. It also
 * covers commands that stop on a missing port, an unreadable file, or a pending edit, plus the
 * start-up address page and the text conversion of image bytes. Several tests write a codeplug
 * with writeCodeplug, then load it both in a Session and through runCli, and expect the same
 * result either way.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdint>
#include <string>

#include "cli_runner.h"
#include "codeplug/fieldmap.h"
#include "codeplug/text.h"
#include "files/codeplug_file.h"
#include "session/session.h"
#include "session_on_pager.h"
#include "test_support.h"

namespace halvernp {
namespace {

using test::readAll;
using test::runCli;
using test::writeAll;

// A codeplug file of the start-up image changed by edit, its checks kept valid.
template <typename Edit>
void writeCodeplug(const QString& path, Edit edit) {
    // initialiseWorkingImage runs before edit so the change lands on the start-up image and not on
    // an empty one.
    test::RecordingIO io;
    DataProcess dp(io);
    initialiseWorkingImage(dp);
    edit(dp.working);
    writeAll(path, codeplugText(dp.working));
}

TEST(SessionSave, AnExistingFileIsReplacedOnlyAfterYesAndKeptAsBak) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("x.dat").toStdString();
    test::RecordingIO io;
    Session session(io);

    // With no file there yet, Ask saves without a question.
    ASSERT_TRUE(session.saveFile(path, OverwritePolicy::Ask).ok());
    EXPECT_TRUE(io.messages.empty());
    const QByteArray first = readAll(QString::fromStdString(path));
    ASSERT_EQ(first.size(), static_cast<qsizetype>(kFileSize));

    session.data().working[fieldmap::kSerialNumber] = '9';  // something to tell the files apart
    // The script answers the next question with No: the file stays byte for byte as it was and no
    // .bak is made.
    io.script = {Answer::No};
    const SaveResult declined = session.saveFile(path, OverwritePolicy::Ask);
    EXPECT_EQ(declined.outcome, Outcome::Cancelled);
    EXPECT_EQ(declined.reason, SaveReason::Declined);
    ASSERT_EQ(io.messages.size(), 1u);
    const Message& question = io.messages[0];
    EXPECT_EQ(question.text, path + " already exists.\nDo you want to replace it ?\n");
    EXPECT_EQ(question.caption, "Save As - Warning");
    EXPECT_EQ(question.icon, Icon::Question);
    EXPECT_EQ(question.buttons, Buttons::YesNo);
    EXPECT_EQ(question.defaultAnswer, Answer::No);
    EXPECT_EQ(readAll(QString::fromStdString(path)), first);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path + ".bak")));

    // With Yes, the old file is kept as path.bak and the new contents differ from it.
    io.script = {Answer::Yes};
    ASSERT_TRUE(session.saveFile(path, OverwritePolicy::Ask).ok());
    EXPECT_EQ(readAll(QString::fromStdString(path + ".bak")), first);
    EXPECT_NE(readAll(QString::fromStdString(path)), first);

    // Refuse never asks; it reports Exists and shows only the plain "already exists." line.
    io.clear();
    const SaveResult refused = session.saveFile(path, OverwritePolicy::Refuse);
    EXPECT_EQ(refused.outcome, Outcome::Refused);
    EXPECT_EQ(refused.reason, SaveReason::Exists);
    EXPECT_EQ(io.texts(), std::vector<std::string>{path + " already exists."});
}

TEST(SessionSave, TheDialogsNameGetsDatUnlessItEndsInExactlyDat) {
    // Only an exact, case-sensitive ".dat" ending the last path part counts. A name that is only
    // ".dat" gets another one, a ".dat" on a directory is ignored, and a backslash path ending in
    // ".dat" is kept.
    const std::pair<const char*, const char*> cases[] = {
        {"a", "a.dat"},
        {"a.dat", "a.dat"},
        {"a.txt", "a.txt.dat"},
        {"a.Dat", "a.Dat.dat"},
        {"a.DAT", "a.DAT.dat"},
        {"/x.dat/a", "/x.dat/a.dat"},
        {"/x/.dat", "/x/.dat.dat"},
        {"C:\\p\\b.dat", "C:\\p\\b.dat"},
    };
    for (const auto& [typed, saved] : cases)
        EXPECT_EQ(Session::withDatExtension(typed), saved) << typed;
}

TEST(SessionCommands, EndWithTheirOutcomeWhenTheyCannotRun) {
    QTemporaryDir dir;
    test::RecordingIO io;
    Session session(io);

    // A fresh Session has no port open, so both pager commands end at once.
    EXPECT_EQ(session.readPager().reason, TransactionReason::NoPort);
    EXPECT_EQ(session.programPager().outcome, Outcome::Failed);

    const LoadResult missing = session.loadFile(dir.filePath("none.dat").toStdString());
    EXPECT_EQ(missing.outcome, Outcome::Failed);
    EXPECT_EQ(missing.reason, LoadReason::Unreadable);
    ASSERT_EQ(io.messages.size(), 1u);
    // rfind from position 0 checks that the text starts with this prefix.
    EXPECT_EQ(io.messages[0].text.rfind("Cannot read the codeplug file \"", 0), 0u);

    // Code B typed equal to code A and left pending: every command commits
    // it first and stops there.
    ASSERT_TRUE(session.saveFile(dir.filePath("a.dat").toStdString(), OverwritePolicy::Ask).ok());
    // Entering edtCodeB and copying code A into it leaves a pending edit; load and save both stop
    // with PendingEdit, write no b.dat and leave the image unchanged.
    ControlModel& c = session.data().controls;
    session.editing().enter("edtCodeB");
    c.setText("edtCodeB", c.text("edtCodeA"));
    const CodeplugImage before = session.data().working;
    EXPECT_EQ(session.loadFile(dir.filePath("a.dat").toStdString()).reason,
              LoadReason::PendingEdit);
    EXPECT_EQ(session.saveFile(dir.filePath("b.dat").toStdString(), OverwritePolicy::Ask).reason,
              SaveReason::PendingEdit);
    EXPECT_FALSE(QFile::exists(dir.filePath("b.dat")));
    EXPECT_TRUE(session.data().working == before);
}

TEST(SessionCommands, CommitThePendingEditOnceWhereTheirSourceCommitsIt) {
    // Code B typed equal to code A and left pending: a command that commits
    // it stops there; F3 Read and F8 Load from their buttons start at once.
    test::SessionOnPager<> on;
    // Read and Program here run against the pager that SessionOnPager provides.
    Session& session = on.session;
    const std::string file = on.dir.filePath("a.dat").toStdString();
    ASSERT_TRUE(session.saveFile(file, OverwritePolicy::Replace).ok());
    // Whether the command stopped on the pending edit.
    const auto refused = [&](SessionCommand command, CommandSource source) {
        switch (command) {
            case SessionCommand::Load:
                return session.loadFile(file, source).reason == LoadReason::PendingEdit;
            case SessionCommand::Save:
                return session.saveFile(file, OverwritePolicy::Replace, source).reason ==
                       SaveReason::PendingEdit;
            case SessionCommand::Read:
                return session.runTransaction(Transaction::Read, source).reason ==
                       TransactionReason::PendingEdit;
            case SessionCommand::Program:
                return session.runTransaction(Transaction::Program, source).reason ==
                       TransactionReason::PendingEdit;
        }
        // Reached only for a value outside the four commands.
        return false;
    };
    using C = SessionCommand;
    using S = CommandSource;
    struct Case {
        SessionCommand command;
        CommandSource source;
        bool commits;
    };
    // Load and Read from an F-key button start without committing; every other pairing listed
    // commits once and stops.
    const Case cases[] = {
        {C::Load, S::Menu, true},          {C::Load, S::ToolBar, true},
        {C::Load, S::FKeyButton, false},   {C::Save, S::Menu, true},
        {C::Save, S::FKeyButton, true},    {C::Read, S::ToolBar, true},
        {C::Read, S::FKeyButton, false},   {C::Program, S::Menu, true},
        {C::Program, S::FKeyButton, true},
    };
    ControlModel& c = session.data().controls;
    for (const Case& k : cases) {
        // Each case starts from the address page with a fresh pending edit, so one case's commit
        // does not carry into the next.
        session.editing().showPage(OptionPage::Address);
        session.editing().enter("edtCodeB");
        c.setText("edtCodeB", c.text("edtCodeA"));
        // commits() is a running count; the difference shows whether this command committed.
        const std::uint64_t before = session.editing().commits();
        const std::string which = std::to_string(static_cast<int>(k.command)) + " from " +
                                  std::to_string(static_cast<int>(k.source));
        EXPECT_EQ(refused(k.command, k.source), k.commits) << which;
        EXPECT_EQ(session.editing().commits() - before, k.commits ? 1u : 0u) << which;
    }
}

TEST(SessionStart, FillsTheAddressPageAsTheWindowDoesSoAnUnknownRateKeepsPocsag1200) {
    QTemporaryDir dir;
    writeCodeplug(dir.filePath("rate.dat"), [](CodeplugImage& img) {
        // Data rate code 3, none of the three known ones.
        img.setField(fieldmap::kRateAndDisabled, fieldmap::kRateCodeMask, 3 << 5);
    });
    test::RecordingIO io;
    Session session(io);
    // Index 1 is the start-up choice; loading a file whose rate code is none of the known ones
    // keeps it, and the command line's JSON reports the same 1.
    EXPECT_EQ(session.data().controls.index("rgpCodingFormatBaudRate"), 1);
    EXPECT_EQ(session.editing().addressFocusId(), 2);  // edtFrequency has the focus
    ASSERT_TRUE(session.loadFile(dir.filePath("rate.dat").toStdString()).ok());
    EXPECT_EQ(session.data().controls.index("rgpCodingFormatBaudRate"), 1);

    // runCli runs in dir, so the bare file name resolves there.
    const auto run = runCli({"show", "--json", "rate.dat"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    EXPECT_EQ(o["rgpCodingFormatBaudRate"].toInt(-1), 1);
}

TEST(CliSaveCommit, SaveRunsTheRuleOfTheFocusedFieldAsTheWindowsSaveDoes) {
    QTemporaryDir dir;
    // A 900 MHz codeplug of PLL IC type 2 whose synthesizer words were made
    // for another chip: the words read back as a frequency out of the band.
    writeCodeplug(dir.filePath("pll2.dat"), [](CodeplugImage& img) { img[0x00B] = 0x04; });

    // The command-line save prints the focused field's rule message on stderr and still exits 0;
    // the file it writes must equal the window session's save and differ from the input.
    const auto run = runCli({"save", "--from", "pll2.dat", "-o", "out.dat"}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err,
              "*** Invalid Frequency ***\nFrequency was out of range!\n"
              "It will be reset to 930.5125\n");

    // The same load and save in the session the window drives.
    test::RecordingIO io;
    Session session(io);
    ASSERT_TRUE(session.loadFile(dir.filePath("pll2.dat").toStdString()).ok());
    ASSERT_TRUE(
        session.saveFile(dir.filePath("window.dat").toStdString(), OverwritePolicy::Ask).ok());
    EXPECT_EQ(readAll(dir.filePath("out.dat")), readAll(dir.filePath("window.dat")));
    EXPECT_NE(readAll(dir.filePath("out.dat")), readAll(dir.filePath("pll2.dat")));
}

TEST(CliSaveCommit, ARuleThatStopsTheSaveWritesNothing) {
    QTemporaryDir dir;
    // A plain save makes a valid a.dat to start from.
    ASSERT_EQ(runCli({"save", "-o", "a.dat"}, dir.path()).exitCode, 0);
    // The assignment's rule stops the save: exit code 1 and no b.dat.
    const auto run =
        runCli({"save", "--from", "a.dat", "-o", "b.dat", "edtCodeB=1234560"}, dir.path());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_FALSE(QFile::exists(dir.filePath("b.dat")));
}

TEST(ImageText, WesternBytesShowTheSameInTheListingTheJsonAndBack) {
    // 0x80 shows as the euro sign, while 0xC4 and 0xFF keep their own code points; every byte from
    // 1 to 255 must come back unchanged, and a character with no byte becomes '?'.
    EXPECT_EQ(imageTextToDisplay("A\x80\xC4\xFFz"), "A\u20AC\u00C4\u00FFz");
    for (int byte = 1; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(displayTextToImage(imageTextToDisplay(one)), one) << byte;
    }
    EXPECT_EQ(displayTextToImage("\u4E2D"), "?");

    QTemporaryDir dir;
    writeCodeplug(dir.filePath("sn.dat"), [](CodeplugImage& img) {
        // The literal is split because \xC4 followed directly by ABA123 would be read as one
        // longer hex escape.
        img.setText(fieldmap::kSerialNumber,
                    "QK\x80\xC4"
                    "ABA123");
    });
    const std::string shown = "QK\u20AC\u00C4ABA123";
    const auto json = runCli({"show", "--json", "sn.dat"}, dir.path());
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    EXPECT_EQ(o["edtSerialNumber"].toString().toStdString(), shown);
    const auto listing = runCli({"show", "sn.dat"}, dir.path());
    // The plain listing prints the field as ": value" ending its line.
    EXPECT_NE(listing.out.find(": " + shown + "\n"), std::string::npos) << listing.out;
}

}  // namespace
}  // namespace halvernp
