#include "session/session.h"

#include <cctype>

#include "codeplug/control_names.h"
#include "codeplug/fieldmap.h"

#include "files/file_io.h"
#include "files/file_system.h"
#include "link/ioprocess.h"
#include "link/pager_image.h"

namespace halvernp::inline session {

namespace {

// A probe under way: the link shows no message and waits only the probe's
// short time for a byte; both are as they were once it ends.
class ProbeScope {
  public:
    ProbeScope(QuietableIO& io, TSerial& link)
        : io_(io), link_(link), byteWaitMs_(link.byteWaitMs()) {
        io_.quiet = true;
        link_.setByteWaitMs(Session::kProbeByteWaitMs);
    }
    ~ProbeScope() {
        link_.setByteWaitMs(byteWaitMs_);
        io_.quiet = false;
    }
    ProbeScope(const ProbeScope&) = delete;
    ProbeScope& operator=(const ProbeScope&) = delete;

  private:
    QuietableIO& io_;
    TSerial& link_;
    std::uint32_t byteWaitMs_;
};

bool exists(const std::string& path) {
    return fileKind(path) != FileKind::Missing;
}

std::string baseNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// How many backups of one pager one second may hold before the name runs out.
constexpr int kBackupsPerSecond = 1000;

// The pager's serial number as part of a file name: a read has checked it is
// digits and capitals, but a name never takes anything else.
std::string fileNamePart(std::string text) {
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return text;
}

struct KeptFile {
    std::string path;   // empty when nothing was written
    std::string error;  // why not
};

// Writes text into the folder (made if need be) as name.dat, or name-2.dat,
// name-3.dat, ... whichever is free: never over another file.
KeptFile keepUnderFreeName(const std::string& folder, const std::string& name,
                           const std::string& text) {
    if (!makeFolders(folder))
        return {{}, "The folder cannot be created."};
    const std::string stem = folder + "/" + name;
    for (int n = 1; n <= kBackupsPerSecond; ++n) {
        std::string path = stem;
        if (n > 1) {
            path += '-';
            path += std::to_string(n);
        }
        path += ".dat";
        if (exists(path))
            continue;
        const FileResult written = writeNewFile(path, text);
        if (written.ok)
            return {path, {}};
        if (!exists(path))  // not taken meanwhile by another program: a real failure
            return {{}, written.error};
    }
    return {{}, "There is no free name for it."};
}

// A name in the program's folder of the user's data folder, one for the
// window and the command line. Empty when there is no such folder.
std::string inDataFolder(const char* name) {
    const std::string data = userDataFolder();
    if (data.empty())
        return {};
    return data + "/halvernp/" + name;
}

// The serial number of an image, up to the 0x00 that ends a shorter one.
std::string serialNumberOf(const CodeplugImage& image) {
    const std::string text = image.text(fieldmap::kSerialNumber, fieldmap::kSerialNumberLength);
    return text.substr(0, text.find('\0'));
}

// Whether the image's serial number after a Program Pager is the pager's:
// once the pager is being written it is, and so it is once it was taken from
// the pager (it changed); before that the image's own is not the pager's.
bool serialNumberIsThePagers(const TransactionResult& result, bool changed, bool written) {
    return result.ok() || changed || written;
}

std::string cannotWriteText(const std::string& path, const std::string& reason) {
    return "Cannot write the codeplug file \"" + path + "\":\n" + reason;
}

// The overwrite question of the save dialog.
Message overwriteQuestion(const std::string& path) {
    return Message{path + " already exists.\nDo you want to replace it ?\n", "Save As - Warning",
                   Icon::Question, Buttons::YesNo, Answer::No};
}

// The question Exit asks before unsaved changes are lost.
Message saveChangesQuestion() {
    return Message{
        "Save the changes to the codeplug?", {}, Icon::Question, Buttons::YesNoCancel, Answer::Yes};
}

}  // namespace

bool commitsPendingEdit(SessionCommand command, CommandSource source) {
    if (source != CommandSource::FKeyButton)
        return true;
    return command == SessionCommand::Save || command == SessionCommand::Program;
}

Session::Session(UserIO& io) : io_(io), dp_(io_), editing_(dp_) {
    initialiseWorkingImage(dp_);
    // The window fills its first page when it is first shown.
    editing_.showActivePage();
    markSaved();
}

void Session::markSaved() {
    savedImage_ = dp_.working;
    savedTypedEdits_ = dp_.controls.typedEdits();
}

bool Session::unsavedChanges() const {
    // Before a read or a load there is nothing to save: Save is not offered.
    if (!dp_.status.saveAndProgramAvailable())
        return false;
    return dp_.working != savedImage_ || dp_.controls.typedEdits() != savedTypedEdits_;
}

ExitStep Session::askBeforeExit() {
    if (!unsavedChanges())
        return ExitStep::Exit;
    switch (io_.show(saveChangesQuestion())) {
        case Answer::Yes:
            return ExitStep::SaveFirst;
        case Answer::No:
            return ExitStep::Exit;
        default:
            return ExitStep::Stay;
    }
}

Session::~Session() {
    detachPort();
}

bool Session::commitFor(SessionCommand command, CommandSource source) {
    return !commitsPendingEdit(command, source) ||
           editing_.commitPendingEdit() == CommitResult::Proceed;
}

LoadResult Session::loadFile(const std::string& path, CommandSource source) {
    const LoadResult begun = beginLoad(source);
    if (!begun.ok())
        return begun;
    return finishLoad(path);
}

LoadResult Session::beginLoad(CommandSource source) {
    if (!commitFor(SessionCommand::Load, source))
        return LoadResult::refused(LoadReason::PendingEdit);
    return LoadResult::success();
}

LoadResult Session::finishLoad(const std::string& path) {
    std::string error;
    const auto text = readCodeplugText(path, error);
    if (!text) {
        dp_.message("Cannot read the codeplug file \"" + path + "\":\n" + error);
        return LoadResult::failed(LoadReason::Unreadable);
    }
    return takeIn(*text);
}

LoadResult Session::loadText(std::string_view raw, CommandSource source) {
    const LoadResult begun = beginLoad(source);
    if (!begun.ok())
        return begun;
    return takeIn(normaliseLineEnds(raw));
}

LoadResult Session::takeIn(const std::string& text) {
    const LoadResult loaded = loadCodeplugFile(dp_, text);
    if (loaded.ok()) {
        editing_.showActivePage();
        markSaved();
    }
    return loaded;
}

SaveResult Session::saveFile(const std::string& path, OverwritePolicy policy,
                             CommandSource source) {
    const SaveResult begun = beginSave(source);
    if (!begun.ok())
        return begun;
    return writeSave(path, policy);
}

SaveResult Session::beginSave(CommandSource source) {
    if (!commitFor(SessionCommand::Save, source))
        return SaveResult::refused(SaveReason::PendingEdit);
    stampForSave(dp_);
    return SaveResult::success();
}

SaveResult Session::writeSave(const std::string& path, OverwritePolicy policy) {
    const OutputCheck target = checkOutput(path);
    if (!target.ok()) {
        dp_.message(cannotWriteText(path, outputProblemText(path, target)));
        return SaveResult::refused(SaveReason::NotAFile);
    }
    const bool present = target.exists();
    if (present && policy == OverwritePolicy::Refuse) {
        dp_.message(path + " already exists.");
        return SaveResult::refused(SaveReason::Exists);
    }
    const auto text = formatCodeplugFile(dp_);
    if (!text)
        return SaveResult::refused(SaveReason::ImageCheck);
    if (present && policy == OverwritePolicy::Ask &&
        dp_.io.show(overwriteQuestion(path)) != Answer::Yes)
        return SaveResult::cancelled(SaveReason::Declined);
    if (!present) {
        const FileResult written = writeFileAtomically(path, *text);
        if (!written.ok) {
            dp_.message(cannotWriteText(path, written.error));
            return SaveResult::failed(SaveReason::WriteFailed);
        }
        markSaved();
        return SaveResult::success();
    }
    const SaveResult replaced = reportReplace(path, replaceKeepingBackup(path, *text));
    // Written, though the old file went elsewhere than ".bak".
    if (replaced.ok() || replaced.reason == SaveReason::BackupNotKept)
        markSaved();
    return replaced;
}

SaveResult Session::reportReplace(const std::string& path, const ReplaceResult& replaced) {
    switch (replaced.failed) {
        case ReplaceStep::None:
            break;
        case ReplaceStep::Target:
            dp_.message("Cannot keep the old file as \"" + path + ".bak\":\n" + replaced.error +
                        "\nNothing was replaced.");
            return SaveResult::refused(SaveReason::NotAFile);
        case ReplaceStep::Backup:
            // The old file must not be lost: without its backup nothing is replaced.
            dp_.message("Cannot keep the old file as \"" + path + ".bak\":\n" + replaced.error);
            return SaveResult::failed(SaveReason::BackupFailed);
        case ReplaceStep::Write:
            dp_.message(cannotWriteText(path, replaced.error) +
                        "\nThe file and its backup are as they were.");
            return SaveResult::failed(SaveReason::WriteFailed);
        case ReplaceStep::KeepBackup:
            dp_.message("The codeplug was saved as \"" + path +
                        "\", but the old file could not be kept as \"" + path + ".bak\":\n" +
                        replaced.error + "\nThe old file is kept as \"" + replaced.keptCopy +
                        "\".");
            return SaveResult::failed(SaveReason::BackupNotKept);
    }
    return SaveResult::success();
}

std::string Session::withDatExtension(const std::string& path) {
    const std::string base = baseNameOf(path);
    const std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0 && base.substr(dot) == ".dat")
        return path;
    return path + ".dat";
}

void Session::attachPort(const PortChoice& port, BytePort& bytes, Clock& clock,
                         PortOpening opening) {
    detachPort();
    link_ = std::make_unique<IOProcess>(port.displayName, bytes, clock, dp_);
    link_->setDevicePath(port.devicePath);
    if (opening == PortOpening::Now)
        link_->openPort(1200, 0, 8, 1.0);
}

void Session::detachPort() {
    if (link_ && link_->opened())
        link_->closePort();
    link_.reset();
}

TransactionResult Session::readPager() {
    return runTransaction(Transaction::Read, CommandSource::ToolBar);
}

TransactionResult Session::programPager() {
    return runTransaction(Transaction::Program, CommandSource::ToolBar);
}

TransactionResult Session::runTransaction(Transaction kind, CommandSource source) {
    if (!link_)
        return TransactionResult::failed(TransactionReason::NoPort);
    const TransactionResult begun = beginTransaction(kind, source);
    if (!begun.ok())
        return begun;
    return transact(kind);
}

TransactionResult Session::beginTransaction(Transaction kind, CommandSource source) {
    const SessionCommand command =
        kind == Transaction::Read ? SessionCommand::Read : SessionCommand::Program;
    if (!commitFor(command, source))
        return TransactionResult::refused(TransactionReason::PendingEdit);
    return TransactionResult::success();
}

TransactionResult Session::transact(Transaction kind) {
    return kind == Transaction::Read ? readOnLink() : programOnLink();
}

TransactionResult Session::readOnLink() {
    const TransactionResult result = onLink([this] { return halvernp::readPager(*link_); });
    if (result.ok()) {
        editing_.showActivePage();
        markSaved();
        keepBackupOfRead();
        warnOfInterruptedProgramming();
    }
    return result;
}

void Session::warnOfInterruptedProgramming() {
    if (logPath_.empty())
        return;
    const std::string serial = serialNumberOf(dp_.working);
    const auto latest = latestProgrammingOf(logPath_, LogKey::SerialNumber, serial);
    if (!latest || !latest->interrupted)
        return;
    dp_.message("The last programming of pager " + serial + " (" + latest->time + ", " +
                latest->port +
                ") was interrupted before it ended.\nThe pager may hold parts of two "
                "codeplugs: program it again.");
}

std::string Session::defaultBackupsDirectory() {
    return inDataFolder("backups");
}

std::string Session::defaultProgrammingLogPath() {
    return inDataFolder("programming-log.csv");
}

void Session::keepBackupOfRead() {
    lastBackupPath_.clear();
    if (backupsDir_.empty() || !link_)
        return;
    const CodeplugImage& image = link_->codeplugAsRead;
    const std::string name =
        fileNamePart(image.text(fieldmap::kSerialNumber, fieldmap::kSerialNumberLength)) + "-" +
        backupClock_().toString("yyyy-MM-ddTHHmmss").toStdString();
    const KeptFile kept = keepUnderFreeName(backupsDir_, name, codeplugText(image));
    lastBackupPath_ = kept.path;
    if (!kept.path.empty() || backupFailureShown_)
        return;
    backupFailureShown_ = true;
    dp_.message("The codeplug read could not be kept as a backup in \"" + backupsDir_ + "\":\n" +
                kept.error + "\nThe read itself is complete.");
}

TransactionResult Session::programOnLink() {
    return onLink([this] {
        // The codes as they go to the pager: a successful run steps them
        // afterwards for the next one.
        const CodesWritten codes = codesOf(dp_.working);
        const std::string serialBefore = serialNumberOf(dp_.working);
        link_->identificationText.clear();
        // A row before the first block write: a run killed during the writes
        // still leaves the pager's trace in the log.
        bool written = false;
        link_->writingBegins = [&] {
            written = true;
            ProgrammingRecord beingWritten = recordProgramming(codes, serialBefore, {}, true);
            beingWritten.beingWritten = true;
            logProgramming(beingWritten);
        };
        const TransactionResult result = halvernp::programPager(*link_);
        link_->writingBegins = nullptr;
        lastProgramming_ = recordProgramming(codes, serialBefore, result, written);
        logProgramming(lastProgramming_);
        // The pager holds the codeplug; the addresses stepped for the next
        // pager are the program's own change.
        if (result.ok())
            markSaved();
        return result;
    });
}

ProgrammingRecord Session::recordProgramming(const CodesWritten& codes,
                                             const std::string& serialBefore,
                                             const TransactionResult& result, bool written) {
    ProgrammingRecord record;
    record.time = backupClock_();
    record.port = link_->name();
    record.codes = codes;
    record.result = result;
    record.codeplugVersion = dp_.working.text(fieldmap::kVersionText, fieldmap::kVersionTextLength);
    record.frequency = dp_.controls.text(ctl::edtFrequency);
    const std::string serial = serialNumberOf(dp_.working);
    if (serialNumberIsThePagers(result, serial != serialBefore, written))
        record.serialNumber = serial;
    // The identification text is set only when the pager identified itself;
    // a patch kind only goes with a pager that was written.
    if (!link_->identificationText.empty()) {
        record.firmware = firmwareTextOf(link_->identificationText);
        if (const auto version = firmwareVersionOf(record.firmware); version && written)
            record.patchKind = patchKindFor(*version);
    }
    return record;
}

void Session::logProgramming(const ProgrammingRecord& record) {
    if (logPath_.empty())
        return;
    const FileResult written = appendToProgrammingLog(logPath_, record);
    if (written.ok || logFailureShown_)
        return;
    logFailureShown_ = true;
    dp_.message("The programming could not be noted in the programming log \"" + logPath_ +
                "\":\n" + written.error + "\nThe programming itself is not affected.");
}

IdentifyResult Session::probePager() {
    if (!link_)
        return IdentifyResult::SendFailed;
    const ProbeScope probing(io_, *link_);
    // A port whose device hung up (a cable pulled) is opened again, once the
    // device is back.
    if (!link_->opened() || !link_->deviceOpen())
        link_->reopenPort();
    return link_->identifyPager();
}

TransactionResult Session::onLink(const std::function<TransactionResult()>& transaction) {
    if (!link_)
        return TransactionResult::failed(TransactionReason::NoPort);
    link_->resyncFirst = writesCutOffOnThisPort();
    const TransactionResult result = transaction();
    writesCutOff_ = result.reason == TransactionReason::WriteFailed;
    return result;
}

bool Session::writesCutOffOnThisPort() const {
    if (writesCutOff_)
        return true;
    // Another run on this port (killed, or without power) may have stopped in
    // the middle of a block: its rows tell.
    if (logPath_.empty())
        return false;
    const auto latest = latestProgrammingOf(logPath_, LogKey::Port, link_->name());
    return latest && latest->interrupted;
}

}  // namespace halvernp::inline session
