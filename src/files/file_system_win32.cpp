// The file system on Windows. Paths are UTF-8 and go to the wide calls; a
// temporary file is held open, shared for nothing but its rename, which
// keeps every other save (and anything else) off it.
#include <windows.h>

#include <io.h>
#include <shlobj.h>

#include <QDir>
#include <QString>

#include "files/file_system.h"
#include "files/readable_file.h"
#include "files/temporary_files.h"

namespace halvernp::inline files {

namespace {

std::wstring wide(const std::string& path) {
    return QString::fromStdString(path).toStdWString();
}

// The whole path, as ReplaceFileW wants it.
std::wstring fullPath(const std::string& path) {
    const std::wstring name = wide(path);
    const DWORD length = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return name;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(name.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length)
        return name;
    full.resize(written);
    return full;
}

std::string narrow(const wchar_t* path) {
    return QString::fromWCharArray(path).toStdString();
}

// The system's text for an error, as a sentence.
std::string systemReason(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString reason = length > 0 ? QString::fromWCharArray(text, static_cast<qsizetype>(length))
                                : QStringLiteral("System error %1").arg(error);
    LocalFree(text);
    reason = reason.trimmed();
    if (!reason.endsWith('.'))
        reason += '.';
    return reason.toStdString();
}

// A handle closed when it goes out of scope.
class Handle {
  public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE release() {
        const HANDLE h = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return h;
    }
    void reset() {
        if (valid())
            CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

  private:
    HANDLE handle_;
};

bool missingError(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH;
}

// Opens what path names for reading without waiting on it, shared with
// everyone; folders open too.
HANDLE openToLook(const std::string& path, DWORD access) {
    return CreateFileW(wide(path).c_str(), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

FileKind kindOfHandle(HANDLE handle) {
    switch (GetFileType(handle)) {
        case FILE_TYPE_DISK: {
            BY_HANDLE_FILE_INFORMATION info{};
            if (!GetFileInformationByHandle(handle, &info))
                return FileKind::Other;
            return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory
                                                                           : FileKind::Regular;
        }
        case FILE_TYPE_CHAR:
            return FileKind::CharDevice;
        case FILE_TYPE_PIPE:
            return FileKind::Fifo;
        default:
            return FileKind::Other;
    }
}

// A new file "<stem>XXXXXX" held while it is written, so that no other save
// takes it for a stray. Its
// name, or an invalid handle with the error left for GetLastError.
HANDLE createTemporary(const std::string& stem, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporary::uniqueName(stem);
        // Shared for nothing but its rename: a copy held open still becomes
        // the backup.
        const HANDLE handle =
            CreateFileW(wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE,
                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return handle;
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// Writes all of text and flushes it to the disk; the reason when it stops
// short.
std::optional<std::string> writeAll(HANDLE handle, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1 << 20));
        DWORD written = 0;
        if (!WriteFile(handle, text.data() + done, chunk, &written, nullptr)) {
            const DWORD error = GetLastError();
            if (error != ERROR_DISK_FULL && error != ERROR_HANDLE_DISK_FULL)
                return systemReason(error);
        }
        if (written == 0)
            return "Only " + std::to_string(done) + " of " + std::to_string(text.size()) +
                   " bytes could be written (the disk may be full).";
        done += written;
    }
    if (!FlushFileBuffers(handle))
        return systemReason(GetLastError());
    return std::nullopt;
}

std::string knownFolder(REFKNOWNFOLDERID id) {
    PWSTR folder = nullptr;
    std::string path;
    if (SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &folder) == S_OK)
        path = QDir::fromNativeSeparators(QString::fromWCharArray(folder)).toStdString();
    CoTaskMemFree(folder);
    return path;
}

}  // namespace

FileKind fileKind(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return FileKind::Directory;
    // Devices (NUL, COM1, \\.\COM12) and pipes have no attributes to tell:
    // the kind of handle does.
    const Handle handle(openToLook(path, 0));
    if (!handle.valid()) {
        if (attributes != INVALID_FILE_ATTRIBUTES)
            return FileKind::Regular;
        const DWORD error = GetLastError();
        return missingError(error) ? FileKind::Missing : FileKind::Unreachable;
    }
    return kindOfHandle(handle.get());
}

OutputCheck checkOutput(const std::string& path) {
    const FileKind kind = fileKind(path);
    if (kind == FileKind::Missing || kind == FileKind::Unreachable)
        return {OutputProblem::None, kind};
    if (kind != FileKind::Regular)
        return {OutputProblem::NotAFile, kind};
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return {OutputProblem::ReadOnly, kind};
    return {OutputProblem::None, kind};
}

namespace platform {

ReadableFile::ReadableFile(const std::string& path)
    : handle_(reinterpret_cast<std::intptr_t>(openToLook(path, GENERIC_READ))) {
    if (!opened())
        error_ = systemReason(GetLastError());
}

ReadableFile::~ReadableFile() {
    if (opened())
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool ReadableFile::opened() const {
    return reinterpret_cast<HANDLE>(handle_) != INVALID_HANDLE_VALUE;
}

std::optional<FileKind> ReadableFile::kind() {
    return kindOfHandle(reinterpret_cast<HANDLE>(handle_));
}

std::optional<std::uint64_t> ReadableFile::size() {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(reinterpret_cast<HANDLE>(handle_), &size)) {
        error_ = systemReason(GetLastError());
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::optional<std::size_t> ReadableFile::read(char* into, std::size_t count) {
    // ReadFile takes a DWORD: a megabyte at a time.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count, 1 << 20));
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), into, chunk, &got, nullptr)) {
        error_ = systemReason(GetLastError());
        return std::nullopt;
    }
    return got;
}

}  // namespace platform

FileResult writeFileAtomically(const std::string& path, std::string_view text) {
    const OutputCheck check = checkOutput(path);
    if (!check.ok())
        return {false, outputProblemText(path, check)};
    removeStrayTemporaries(path);

    std::string temporary;
    Handle handle(createTemporary(path + std::string(temporary::kSaveMark), temporary));
    if (!handle.valid())
        return {false, systemReason(GetLastError())};
    std::optional<std::string> failed = writeAll(handle.get(), text);
    handle.reset();
    // ReplaceFileW keeps the old file's security, attributes and creation
    // time on the new one. Where it cannot (some file systems, Wine), and for
    // a new name, the new file takes the name as it is.
    if (!failed) {
        const bool replaced =
            (check.exists() &&
             ReplaceFileW(fullPath(path).c_str(), fullPath(temporary).c_str(), nullptr,
                          REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0) ||
            MoveFileExW(wide(temporary).c_str(), wide(path).c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        if (!replaced)
            failed = systemReason(GetLastError());
    }
    if (failed) {
        DeleteFileW(wide(temporary).c_str());
        return {false, *failed};
    }
    return {true, {}};
}

FileResult writeNewFile(const std::string& path, std::string_view text) {
    Handle handle(CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid())
        return {false, systemReason(GetLastError())};
    if (const auto failed = writeAll(handle.get(), text)) {
        handle.reset();
        DeleteFileW(wide(path).c_str());
        return {false, *failed};
    }
    return {true, {}};
}

bool flushToDisk(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

HeldCopy::~HeldCopy() {
    if (handle_ >= 0)
        _close(handle_);
}

std::optional<HeldCopy> copyBeside(const std::string& path, std::string& error) {
    const Handle source(openToLook(path, GENERIC_READ));
    if (!source.valid()) {
        error = systemReason(GetLastError());
        return std::nullopt;
    }
    if (const FileKind kind = kindOfHandle(source.get()); kind != FileKind::Regular) {
        error = "It is " + fileKindText(kind) + ", not a file.";
        return std::nullopt;
    }
    std::string name;
    Handle copy(createTemporary(path + std::string(temporary::kCopyMark), name));
    if (!copy.valid()) {
        error = systemReason(GetLastError());
        return std::nullopt;
    }
    std::optional<std::string> failed;
    char buffer[64 * 1024];
    while (!failed) {
        DWORD got = 0;
        if (!ReadFile(source.get(), buffer, sizeof buffer, &got, nullptr))
            failed = systemReason(GetLastError());
        else if (got == 0)
            break;
        else
            failed = writeAll(copy.get(), {buffer, got});
    }
    // The copy keeps the old file's attributes (read-only, hidden).
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    const int held = failed ? -1 : _open_osfhandle(reinterpret_cast<intptr_t>(copy.get()), 0);
    if (failed || held < 0) {
        copy.reset();
        DeleteFileW(wide(name).c_str());
        error = failed ? *failed : std::string("The copy cannot be held open.");
        return std::nullopt;
    }
    copy.release();
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(wide(name).c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return HeldCopy(name, held);
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
    // The root of a drive (C:/) or of the current one (/).
    if (slash == 0 || (slash == 2 && path[1] == ':'))
        return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

bool folderWritable(const std::string& folder) {
    // Windows decides by the folder's access list, which the attributes do
    // not show (Program Files looks writable by them): a file made and
    // removed tells.
    if (fileKind(folder) != FileKind::Directory)
        return false;
    std::string name;
    const Handle probe(createTemporary(folder + "/halvernp-probe-", name));
    if (!probe.valid())
        return false;
    DeleteFileW(wide(name).c_str());
    return true;
}

FileResult renameFile(const std::string& from, const std::string& to) {
    if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {false, systemReason(GetLastError())};
    return {true, {}};
}

void removeFile(const std::string& path) {
    DeleteFileW(wide(path).c_str());
}

bool makeFolders(const std::string& path) {
    if (path.empty())
        return false;
    QDir().mkpath(QString::fromStdString(path));
    return fileKind(path) == FileKind::Directory;
}

std::vector<std::string> temporary::fileNamesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(wide(folder + "/*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            names.push_back(narrow(found.cFileName));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// A regular file no running save holds: a save holds its temporary file
// open, and an open that shares nothing is refused then.
bool temporary::abandoned(const std::string& path) {
    const Handle handle(CreateFileW(wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    return handle.valid() && kindOfHandle(handle.get()) == FileKind::Regular;
}

std::string userDataFolder() {
    // Backups and the programming log stay on this computer.
    return knownFolder(FOLDERID_LocalAppData);
}

std::string userConfigFolder() {
    // The settings follow the user from computer to computer.
    return knownFolder(FOLDERID_RoamingAppData);
}

}  // namespace halvernp::inline files
