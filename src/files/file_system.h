#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace halvernp::inline files {

// The file system as the program needs it, with the platform's calls kept
// here. Paths are the platform's own: bytes on Linux, taken and reported
// as given, whether or not they are valid UTF-8.

// What a name stands for, links followed.
enum class FileKind {
    Missing,  // nothing of that name (or a link to nothing)
    Regular,
    Directory,
    Fifo,
    Socket,
    CharDevice,
    BlockDevice,
    Other,
    Unreachable,  // the system would not say (a folder on the way cannot be searched)
};
FileKind fileKind(const std::string& path);
// "a directory", "a FIFO (named pipe)", "a device", ...
std::string fileKindText(FileKind kind);

// Whether a file may be written at path: a regular file, or a new name.
enum class OutputProblem {
    None,
    NotAFile,  // a directory, device, FIFO or socket is there
    ReadOnly,  // a regular file nobody may write, which not even the superuser replaces
};
struct OutputCheck {
    OutputProblem problem = OutputProblem::None;
    FileKind kind = FileKind::Missing;

    bool ok() const { return problem == OutputProblem::None; }
    bool exists() const { return kind != FileKind::Missing; }
};
OutputCheck checkOutput(const std::string& path);
// `"/dev/null" is a device, not a file.`, `"t.dat" is read-only.`
std::string outputProblemText(const std::string& path, const OutputCheck& check);

// A whole regular file of at most `limit` bytes. Anything else is refused
// without being opened (a FIFO would block, a device may never end), and so
// is a larger file, unread.
enum class FileReadProblem { None, NotAFile, TooLarge, Failed };
struct FileRead {
    FileReadProblem problem = FileReadProblem::None;
    std::string bytes;
    std::string error;  // the reason, for a message: "It is a FIFO (named pipe), not a file."

    bool ok() const { return problem == FileReadProblem::None; }
};
FileRead readRegularFile(const std::string& path, std::size_t limit);

struct FileResult {
    bool ok = false;
    std::string error;  // the file layer's reason, for the message
};

// Writes text through a temporary file in the same folder and renames it over
// path (over the file a link at path names), so that an interrupted save
// never leaves a truncated file. An existing file keeps its permissions; a
// new one gets the usual ones for new files. Only regular files and new
// names are written. Temporary files left by a save that was killed, in
// the same folder, are removed first.
FileResult writeFileAtomically(const std::string& path, std::string_view text);

// Writes text to a file that does not exist yet, never over one that does.
// Nothing is left behind when it fails.
FileResult writeNewFile(const std::string& path, std::string_view text);

// Waits until what was written to the open file descriptor is on the disk.
// False when the system says it is not.
bool flushToDisk(int fd);

// A copy of a file beside it, held while this lives so that no other save
// takes it for a stray.
class HeldCopy {
  public:
    HeldCopy(std::string name, int handle) : name_(std::move(name)), handle_(handle) {}
    ~HeldCopy();
    HeldCopy(HeldCopy&& other) noexcept : name_(std::move(other.name_)), handle_(other.handle_) {
        other.handle_ = -1;
    }
    HeldCopy(const HeldCopy&) = delete;
    HeldCopy& operator=(const HeldCopy&) = delete;
    HeldCopy& operator=(HeldCopy&&) = delete;
    const std::string& name() const { return name_; }

  private:
    std::string name_;
    int handle_;
};

// Copies a regular file to a new file beside it with the same permissions:
// path + ".bak.XXXXXX". The copy, or nothing (and no copy) with error set.
std::optional<HeldCopy> copyBeside(const std::string& path, std::string& error);

// The folder a file at path is in ("." for a bare name), and whether new
// files may be made in it.
std::string folderOf(const std::string& path);
bool folderWritable(const std::string& folder);

// Renames within one folder, replacing what `to` names in one step.
FileResult renameFile(const std::string& from, const std::string& to);
void removeFile(const std::string& path);
// Makes a folder and those above it; false when it cannot be made.
bool makeFolders(const std::string& path);

// The temporary files of saves that were killed, in path's folder: the
// unfinished new files of any name, and the copies of an old file that are
// the same as the file or its ".bak" (and so lose nothing). A temporary
// file that a running save holds is left alone.
void removeStrayTemporaries(const std::string& path);

// The user's data and configuration folders (~/.local/share and ~/.config on
// Linux). The home folder is HOME when that names an existing folder,
// otherwise the one the user database gives; XDG_DATA_HOME and
// XDG_CONFIG_HOME count only as absolute paths. Empty when there is none.
std::string userDataFolder();
std::string userConfigFolder();

}  // namespace halvernp::inline files
