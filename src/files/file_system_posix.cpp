// The file system on Linux and other POSIX systems.
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/file_system.h"
#include "files/readable_file.h"
#include "files/temporary_files.h"

namespace halvernp::inline files {

namespace {

// Turns an errno value into a sentence for messages: strerror's text with its first letter made
// upper case and a full stop added.
std::string systemReason(int error) {
    std::string text = std::strerror(error);
    if (!text.empty())
        text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
    return text + ".";
}

// Callers take the mode from stat or fstat, which follow links, so a link's own kind never reaches
// here.
FileKind kindOfMode(mode_t mode) {
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Directory;
    if (S_ISFIFO(mode))
        return FileKind::Fifo;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    if (S_ISCHR(mode))
        return FileKind::CharDevice;
    if (S_ISBLK(mode))
        return FileKind::BlockDevice;
    return FileKind::Other;
}

// A descriptor closed when it goes out of scope.
class Fd {
  public:
    // The default -1 means no descriptor is held, and reset and the destructor then close nothing.
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Gives up ownership without closing, so the descriptor can pass to another owner such as
    // HeldCopy.
    void release() { fd_ = -1; }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

// Where a save at path writes: the file a link at path names, so that the
// link stays a link; path itself for anything else.
std::string writeTarget(const std::string& path) {
    // lstat looks at the name itself, so only a link at path leads elsewhere; when path cannot be
    // looked at, it is used as given.
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    // realpath follows the whole chain of links; a link that cannot be resolved leaves path as
    // given.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return path;
    std::string target = resolved;
    std::free(resolved);
    return target;
}

// A new file "<stem>XXXXXX" with the given permissions (umask applied), held
// under an exclusive lock so that no other save takes it for a stray while
// it is written. Its name, or -1.
int createTemporary(const std::string& stem, mode_t mode, std::string& name) {
    // Up to 100 names are tried. Only a name clash (EEXIST) leads to another try, and any other
    // error stops at once with errno as the open set it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporary::uniqueName(stem);
        // O_EXCL makes the open fail on a name that already exists, so a temporary is always a
        // file this call created.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    // After 100 clashes errno reads EEXIST, so the caller's systemReason reports a name clash.
    errno = EEXIST;
    return -1;
}

// Writes all of text; the reason when it stops short.
std::optional<std::string> writeAll(int fd, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A full disk (EFBIG or ENOSPC) falls through to the short-write message with its byte
        // counts; any other error gives the system's reason.
        if (n < 0 && errno != EFBIG && errno != ENOSPC)
            return systemReason(errno);
        // A write of zero bytes ends the same way, e.g. "Only 4096 of 5680 bytes could be
        // written".
        if (n <= 0)
            return "Only " + std::to_string(done) + " of " + std::to_string(text.size()) +
                   " bytes could be written (the disk may be full).";
        done += static_cast<std::size_t>(n);
    }
    // fsync puts the bytes on disk before the caller renames the file into place or reports
    // success.
    if (::fsync(fd) != 0)
        return systemReason(errno);
    return std::nullopt;
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    // HOME counts only when it is absolute and names an existing directory; otherwise the user
    // database entry for the real user id is used, and it too only when absolute.
    if (home != nullptr && home[0] == '/' && fileKind(home) == FileKind::Directory)
        return home;
    if (const passwd* user = ::getpwuid(::getuid());
        user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/')
        return user->pw_dir;
    return {};
}

std::string xdgFolder(const char* variable, const char* underHome) {
    const char* value = std::getenv(variable);
    // A relative or empty value is ignored, so XDG_CONFIG_HOME=config falls back to HOME/.config.
    if (value != nullptr && value[0] == '/')
        return value;
    const std::string home = homeFolder();
    return home.empty() ? std::string{} : home + "/" + underHome;
}

}  // namespace

FileKind fileKind(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return kindOfMode(st.st_mode);
    // ENOENT and ENOTDIR both mean nothing is there; other errors, such as EACCES on a folder on
    // the way, give Unreachable.
    return errno == ENOENT || errno == ENOTDIR ? FileKind::Missing : FileKind::Unreachable;
}

OutputCheck checkOutput(const std::string& path) {
    struct stat st {};
    // A name that cannot be looked at is no problem here, and the later open or create reports any
    // failure.
    if (::stat(path.c_str(), &st) != 0)
        return {OutputProblem::None,
                errno == ENOENT || errno == ENOTDIR ? FileKind::Missing : FileKind::Unreachable};
    const FileKind kind = kindOfMode(st.st_mode);
    if (kind != FileKind::Regular)
        return {OutputProblem::NotAFile, kind};
    // The superuser may write anything: a file that nobody may write is
    // still meant to stay as it is.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0)
        return {OutputProblem::ReadOnly, kind};
    return {OutputProblem::None, kind};
}

namespace platform {

ReadableFile::ReadableFile(const std::string& path)
    : handle_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {
    if (handle_ < 0)
        error_ = systemReason(errno);
}

ReadableFile::~ReadableFile() {
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

bool ReadableFile::opened() const {
    return handle_ >= 0;
}

std::optional<FileKind> ReadableFile::kind() {
    struct stat st {};
    // kind and size both ask fstat about the open descriptor, so they describe the file that was
    // opened, not whatever the name points to now.
    if (::fstat(static_cast<int>(handle_), &st) != 0) {
        error_ = systemReason(errno);
        return std::nullopt;
    }
    return kindOfMode(st.st_mode);
}

std::optional<std::uint64_t> ReadableFile::size() {
    struct stat st {};
    if (::fstat(static_cast<int>(handle_), &st) != 0) {
        error_ = systemReason(errno);
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::size_t> ReadableFile::read(char* into, std::size_t count) {
    for (;;) {
        // An interrupted read is tried again, and 0 means the end of the file.
        const ssize_t n = ::read(static_cast<int>(handle_), into, count);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR) {
            error_ = systemReason(errno);
            return std::nullopt;
        }
    }
}

}  // namespace platform

FileResult writeFileAtomically(const std::string& path, std::string_view text) {
    // A save through a link writes the file the link names, so the link itself stays a link.
    const std::string target = writeTarget(path);
    const OutputCheck check = checkOutput(target);
    if (!check.ok())
        return {false, outputProblemText(target, check)};
    // Strays are cleared from the target's folder before this save's own temporary is made, and
    // the lock keeps that temporary safe from other saves' cleanups.
    removeStrayTemporaries(target);

    struct stat old {};
    // A stat taken before the temporary is made decides whether the old file's permissions are
    // copied; a new file keeps 0666 with the umask applied.
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    std::string temporary;
    // The temporary is in the target's folder, so the rename stays on one file system and replaces
    // the target in one step.
    const Fd fd(createTemporary(target + std::string(temporary::kSaveMark), 0666, temporary));
    if (!fd.valid())
        return {false, systemReason(errno)};
    std::optional<std::string> failed;
    // The new file takes over the old one's permissions, and its owner where
    // that is allowed.
    if (replacing) {
        // Only the permission bits (07777) are copied; the file-type bits are masked off.
        if (::fchmod(fd.get(), old.st_mode & 07777) != 0)
            failed = systemReason(errno);
        else if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0 && ::geteuid() == 0)
            failed = systemReason(errno);
    }
    if (!failed)
        failed = writeAll(fd.get(), text);
    if (!failed && ::rename(temporary.c_str(), target.c_str()) != 0)
        failed = systemReason(errno);
    // On any failure the temporary is removed and the target has not been touched.
    if (failed) {
        ::unlink(temporary.c_str());
        return {false, *failed};
    }
    return {true, {}};
}

FileResult writeNewFile(const std::string& path, std::string_view text) {
    // O_EXCL refuses a name that already exists, so this never writes over a file.
    const Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.valid())
        return {false, systemReason(errno)};
    if (const auto failed = writeAll(fd.get(), text)) {
        ::unlink(path.c_str());
        return {false, *failed};
    }
    return {true, {}};
}

// Closing the descriptor drops the lock, so a later cleanup may take the copy for a stray.
HeldCopy::~HeldCopy() {
    if (handle_ >= 0)
        ::close(handle_);
}

std::optional<HeldCopy> copyBeside(const std::string& path, std::string& error) {
    const Fd source(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!source.valid() || ::fstat(source.get(), &st) != 0) {
        error = systemReason(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "It is " + fileKindText(kindOfMode(st.st_mode)) + ", not a file.";
        return std::nullopt;
    }
    std::string name;
    // The copy is made with mode 0600, so only its owner can open it until fchmod gives it the
    // source's permissions.
    Fd copy(createTemporary(path + std::string(temporary::kCopyMark), 0600, name));
    if (!copy.valid()) {
        error = systemReason(errno);
        return std::nullopt;
    }
    std::optional<std::string> failed;
    if (::fchmod(copy.get(), st.st_mode & 07777) != 0)
        failed = systemReason(errno);
    else if (::fchown(copy.get(), st.st_uid, st.st_gid) != 0 && ::geteuid() == 0)
        failed = systemReason(errno);
    // The copy goes in 64 KiB chunks, and each chunk passes through writeAll, which fsyncs after
    // it.
    char buffer[64 * 1024];
    while (!failed) {
        const ssize_t n = ::read(source.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed = systemReason(errno);
        else if (n == 0)
            break;
        else
            failed = writeAll(copy.get(), {buffer, static_cast<std::size_t>(n)});
    }
    if (failed) {
        ::unlink(name.c_str());
        error = *failed;
        return std::nullopt;
    }
    // The descriptor passes to HeldCopy unclosed and keeps its lock until that HeldCopy is
    // destroyed.
    const int held = copy.get();
    copy.release();
    return HeldCopy(name, held);
}

bool flushToDisk(int fd) {
    return ::fsync(fd) == 0;
}

std::string folderOf(const std::string& path) {
    // "/a/b" gives "/a", "/b" gives "/", and "b" gives ".".
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool folderWritable(const std::string& folder) {
    return fileKind(folder) == FileKind::Directory && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

FileResult renameFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        return {false, systemReason(errno)};
    return {true, {}};
}

void removeFile(const std::string& path) {
    ::unlink(path.c_str());
}

bool makeFolders(const std::string& path) {
    if (path.empty())
        return false;
    // The search starts at 1, so a leading slash makes no empty part: for "/a/b" the loop makes
    // "/a" and then "/a/b", and EEXIST is accepted at each.
    std::size_t at = 1;
    while (true) {
        const std::size_t slash = path.find('/', at);
        const std::string part = path.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
        at = slash + 1;
    }
    // mkdir's EEXIST is also accepted when a file stands there, so the last check makes sure the
    // path is a directory.
    return fileKind(path) == FileKind::Directory;
}

std::vector<std::string> temporary::fileNamesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

// A regular file of this user's that no running save holds (a save holds a
// lock on its temporary file).
bool temporary::abandoned(const std::string& path) {
    // O_NOFOLLOW refuses a link, so cleanup never opens or removes what a link names.
    const Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
        return false;
    // The non-blocking lock is taken only when no save holds the file, and it is dropped when fd
    // closes.
    return ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

std::string userDataFolder() {
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string userConfigFolder() {
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

}  // namespace halvernp::inline files

#endif
