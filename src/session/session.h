#pragma once

#include <QDateTime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codeplug/dataprocess.h"
#include "codeplug/field_editing.h"
#include "codeplug/outcome.h"
#include "codeplug/userio.h"
#include "files/codeplug_file.h"
#include "files/file_io.h"
#include "link/byteport.h"
#include "link/clock.h"
#include "link/ioprocess.h"
#include "link/port_names.h"
#include "link/transactions.h"
#include "session/programming_log.h"

namespace halvernp::inline session {

// Why a save did not happen.
enum class SaveReason {
    None,
    PendingEdit,    // the field being edited held a value its rule would not let pass
    Exists,         // the file exists and the caller does not replace files
    NotAFile,       // the name, or its ".bak", is a directory, device, FIFO or socket, or the
                    // file is read-only: nothing was touched
    Declined,       // the technician answered No to the overwrite question
    ImageCheck,     // the working image's FAT or patch block is bad
    BackupFailed,   // the old file could not be kept as ".bak"; nothing was replaced
    WriteFailed,    // the file could not be written; the old file and its backup are intact
    BackupNotKept,  // the file was written, but the old one is kept under another name than ".bak"
};
using SaveResult = Result<SaveReason>;

// What an existing file is worth to a save.
enum class OverwritePolicy {
    Ask,      // the window: the overwrite question through UserIO
    Refuse,   // the command line without --force: "... already exists."
    Replace,  // replace it without asking
};

// What Exit does once it has asked about unsaved changes.
enum class ExitStep {
    Exit,       // nothing would be lost, or the technician lets it go
    SaveFirst,  // save the codeplug; exit only when it was saved
    Stay,       // the technician cancelled: the window stays
};

// Where a command came from. Menu items (and their shortcuts) and tool bar
// buttons do not take the focus, so the field being edited is still pending
// when they run; an F-key button has taken the focus, and the field's rule
// ran as the field was left. The command line runs its commands as the tool
// bar does.
enum class CommandSource { Menu, ToolBar, FKeyButton };

// The commands that may commit the pending edit first.
enum class SessionCommand { Load, Save, Read, Program };

// Whether a command from this source commits the pending edit before it
// runs: from the menu or the tool bar every one does; of the F-key buttons
// F4 Program and F7 Save do, while F3 Read and F8 Load start at once.
bool commitsPendingEdit(SessionCommand command, CommandSource source);

// When an attached port is opened.
enum class PortOpening {
    Now,            // at once at 1200 8N1, as the window does at start-up and at
                    // every port change (the port-busy message when it cannot be)
    ByTransaction,  // by the first transaction
};

// The technician's UserIO with a switch that silences it: a quiet probe of
// the line shows nothing, whatever the port says.
class QuietableIO : public UserIO {
  public:
    explicit QuietableIO(UserIO& target) : target_(target) {}
    Answer show(const Message& message) override {
        return quiet ? message.defaultAnswer : target_.show(message);
    }
    void processPendingMessages() override { target_.processPendingMessages(); }
    void setMainWindowEnabled(bool enabled) override { target_.setMainWindowEnabled(enabled); }

    bool quiet = false;

  private:
    UserIO& target_;
};

// One working codeplug and everything around it, as the main window holds it:
// the DataProcess with the values kept beside the image, the field handlers,
// the link to the pager on the chosen port, and the commands. Both the window
// and the command line drive it; neither holds session, file or transaction
// logic of its own.
//
// Creating it does what creating and first showing the window does: the
// working image from the default image, the synthesizer configuration, the
// version stamp, and the address page filled from the image with the focus
// in its first field.
class Session {
  public:
    explicit Session(UserIO& io);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    DataProcess& data() { return dp_; }
    const DataProcess& data() const { return dp_; }
    FieldEditing& editing() { return editing_; }
    const FieldEditing& editing() const { return editing_; }
    UserIO& io() { return dp_.io; }

    // Every command below commits the pending edit once, first, where a
    // command from its source commits it (commitsPendingEdit); an edit whose
    // rule stops the command ends it, refused with reason PendingEdit.

    // Load Codeplug: reads the file and takes its codeplug in with every
    // check. On failure the message was shown and nothing changed.
    LoadResult loadFile(const std::string& path, CommandSource source = CommandSource::ToolBar);
    // The same for the text of a codeplug file already read (a pipe can be
    // read only once), its line ends as they came.
    LoadResult loadText(std::string_view raw, CommandSource source = CommandSource::ToolBar);
    // The same in the window's two steps: beginLoad when the command starts
    // (the commit), then finishLoad with the name the open dialog gave.
    LoadResult beginLoad(CommandSource source);
    LoadResult finishLoad(const std::string& path);

    // Save Codeplug: stamps and prepares the image, and writes path through
    // a temporary file. An existing file is handled by
    // the policy; when it is replaced it is kept as path + ".bak", and a save
    // that fails at any step leaves the old file and its older backup as they
    // were (replaceKeepingBackup).
    SaveResult saveFile(const std::string& path, OverwritePolicy policy,
                        CommandSource source = CommandSource::ToolBar);
    // The same in the window's two steps: beginSave once when the command
    // starts (the commit and the stamp), then writeSave for each name the
    // save dialog gives until one is written or the dialog is cancelled
    // (Declined asks the dialog again).
    SaveResult beginSave(CommandSource source = CommandSource::ToolBar);
    SaveResult writeSave(const std::string& path, OverwritePolicy policy);

    // The name a save dialog's answer is saved under: ".dat" is added unless
    // the name's extension is exactly ".dat", letter case included ("a.DAT"
    // is saved as "a.DAT.dat").
    static std::string withDatExtension(const std::string& path);

    // Whether Exit would lose work: a codeplug came from a pager or a file,
    // and since it was last read, loaded, saved or programmed the working
    // image changed or a field was typed into.
    bool unsavedChanges() const;
    // Exit asks "Save the changes to the codeplug?" (Yes, No, Cancel) when
    // there are unsaved changes; otherwise it exits at once.
    ExitStep askBeforeExit();

    // The link: the port the transactions use, replaced at every port change.
    // The port and clock must outlive the link (until detachPort or the next
    // attachPort). However it is opened here, each transaction opens it
    // afresh.
    void attachPort(const PortChoice& port, BytePort& bytes, Clock& clock, PortOpening opening);
    // Closes the port and drops the link.
    void detachPort();
    bool hasPort() const { return link_ != nullptr; }
    IOProcess* link() { return link_.get(); }

    // Read Pager and Program Pager: the transaction runs on the attached
    // port. Without a port they fail with NoPort, before any commit. After a
    // read the active page is shown afresh, as after a load, and the codeplug
    // read is kept in the backups folder. A pager whose latest row in the
    // programming log tells of writes that never ended (the program was
    // killed, the power failed, a block write failed) is warned of: it may
    // hold parts of two codeplugs and is to be programmed again.
    TransactionResult runTransaction(Transaction kind, CommandSource source);
    // As the tool bar (and the command line) runs them.
    TransactionResult readPager();
    TransactionResult programPager();
    // The same in the window's two steps: beginTransaction on the window's
    // thread before it locks (the commit; success or refused), then transact
    // on the worker.
    TransactionResult beginTransaction(Transaction kind, CommandSource source);
    TransactionResult transact(Transaction kind);

    // Backups of every read: each successful Read Pager writes the codeplug
    // exactly as the pager gave it (the areas read over the working image they
    // were read into, before the program fits it to itself), as a codeplug
    // file named by the pager's serial number and the local date and time:
    // QKAPABA123-2026-12-13T031500.dat, with "-2", "-3", ... when that name is
    // taken. A backup that cannot be written does not fail the read; the first
    // such failure of a session is shown as a plain message.
    //
    // The user's data folder for the program, shared by the window and the
    // command line: on Linux ~/.local/share/halvernp/backups.
    static std::string defaultBackupsDirectory();
    // Empty: no backups (halvernp-cli read --no-backup). Created when needed.
    void setBackupsDirectory(std::string directory) { backupsDir_ = std::move(directory); }
    const std::string& backupsDirectory() const { return backupsDir_; }
    // The time a backup is named by and a programming log row carries; the
    // local time unless set.
    void setBackupClock(std::function<QDateTime()> now) { backupClock_ = std::move(now); }
    // The file the last successful read was kept in; empty when it was not.
    const std::string& lastBackupPath() const { return lastBackupPath_; }

    // The programming log: every Program Pager that reached the pager
    // (successful or not) appends a row to a CSV file, and one more before
    // its first block write (outcome "being written"), by default
    // programming-log.csv in the user's data folder, beside the backups
    // folder. A row that cannot be written does not fail the programming; the
    // first such failure of a session is shown as a plain message.
    static std::string defaultProgrammingLogPath();
    // Empty: no log.
    void setProgrammingLogPath(std::string path) { logPath_ = std::move(path); }
    const std::string& programmingLogPath() const { return logPath_; }
    // What the last Program Pager that reached the pager did.
    const ProgrammingRecord& lastProgramming() const { return lastProgramming_; }

    // A quiet look at the line: the pager's identification alone, without
    // a message whatever happens (a port that was closed, or whose device
    // hung up, is opened first),
    // waiting kProbeByteWaitMs for each byte of the answer instead of the
    // transactions' full byte wait. What the identification came to; NoReply
    // or SendFailed when nothing answered.
    IdentifyResult probePager();
    // A pager answers its identification within milliseconds: a line silent
    // this long has no pager on it.
    static constexpr std::uint32_t kProbeByteWaitMs = 500;

  private:
    // The commit of the pending edit a command from this source begins with;
    // false when it stops the command.
    bool commitFor(SessionCommand command, CommandSource source);
    LoadResult takeIn(const std::string& text);
    // What is in a pager or a file now: the image, and the typing so far.
    void markSaved();
    void keepBackupOfRead();
    ProgrammingRecord recordProgramming(const CodesWritten& codes, const std::string& serialBefore,
                                        const TransactionResult& result, bool written);
    void warnOfInterruptedProgramming();
    // The last writes on the port may have stopped in the middle of a block.
    bool writesCutOffOnThisPort() const;
    void logProgramming(const ProgrammingRecord& record);
    SaveResult reportReplace(const std::string& path, const ReplaceResult& replaced);
    TransactionResult onLink(const std::function<TransactionResult()>& transaction);
    TransactionResult readOnLink();
    TransactionResult programOnLink();

    QuietableIO io_;
    DataProcess dp_;
    FieldEditing editing_;
    std::unique_ptr<IOProcess> link_;
    std::string backupsDir_ = defaultBackupsDirectory();
    std::function<QDateTime()> backupClock_ = [] { return QDateTime::currentDateTime(); };
    std::string lastBackupPath_;
    bool backupFailureShown_ = false;
    std::string logPath_ = defaultProgrammingLogPath();
    ProgrammingRecord lastProgramming_;
    bool logFailureShown_ = false;
    CodeplugImage savedImage_;
    std::uint64_t savedTypedEdits_ = 0;
    bool writesCutOff_ = false;  // the last transaction's block write failed
};

}  // namespace halvernp::inline session
