// What the platforms' file systems share: the words for what a name stands
// for, reading a whole file with a bound, and which temporary files of saves
// are strays.
#include <random>

#include "files/file_system.h"
#include "files/readable_file.h"
#include "files/temporary_files.h"

namespace halvernp::inline files {

namespace {

// uniqueName appends this many random characters and uniquePart checks for exactly this many, so
// the two always agree.
constexpr std::size_t kUniqueChars = 6;

// Whether text is exactly the six alphanumeric characters a unique name ends with: "aB3x9Z"
// passes, while "aB3x9" and "aB3-9Z" fail.
bool uniquePart(std::string_view text) {
    if (text.size() != kUniqueChars)
        return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Whether name is NAME<mark>XXXXXX; NAME is set then.
bool marked(const std::string& name, std::string_view mark, std::string& original) {
    // rfind splits at the last mark in the name, and a mark at position 0 is refused, so NAME is
    // never empty.
    const std::size_t at = name.rfind(mark);
    if (at == std::string::npos || at == 0 ||
        !uniquePart(std::string_view(name).substr(at + mark.size())))
        return false;
    original = name.substr(0, at);
    return true;
}

bool sameContents(const std::string& a, const std::string& b) {
    // A file over a megabyte, or one that cannot be read, never counts as the same, so such a copy
    // is never removed.
    constexpr std::size_t kLimit = 1024 * 1024;
    const FileRead first = readRegularFile(a, kLimit);
    const FileRead second = readRegularFile(b, kLimit);
    return first.ok() && second.ok() && first.bytes == second.bytes;
}

FileRead readFailure(FileReadProblem problem, std::string error = {}) {
    FileRead result;
    result.problem = problem;
    result.error = std::move(error);
    return result;
}

FileRead notAFile(FileKind kind) {
    return readFailure(FileReadProblem::NotAFile, "It is " + fileKindText(kind) + ", not a file.");
}

}  // namespace

std::string temporary::uniqueName(const std::string& stem) {
    // Each thread has its own generator, seeded once from random_device.
    static thread_local std::mt19937 random{std::random_device{}()};
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = stem;
    for (std::size_t i = 0; i < kUniqueChars; ++i)
        name += kChars[random() % (sizeof kChars - 1)];
    return name;
}

std::string fileKindText(FileKind kind) {
    switch (kind) {
        case FileKind::Missing:
            return "missing";
        case FileKind::Regular:
            return "a file";
        case FileKind::Directory:
            return "a directory";
        case FileKind::Fifo:
            return "a FIFO (named pipe)";
        case FileKind::Socket:
            return "a socket";
        case FileKind::CharDevice:
        case FileKind::BlockDevice:
            return "a device";
        // Other falls through to the general "not a file".
        case FileKind::Other:
            break;
        case FileKind::Unreachable:
            return "out of reach";
    }
    return "not a file";
}

std::string outputProblemText(const std::string& path, const OutputCheck& check) {
    switch (check.problem) {
        case OutputProblem::None:
            break;
        case OutputProblem::NotAFile:
            return "\"" + path + "\" is " + fileKindText(check.kind) + ", not a file.";
        case OutputProblem::ReadOnly:
            return "\"" + path + "\" is read-only.";
    }
    return {};
}

void removeStrayTemporaries(const std::string& path) {
    const std::string folder = folderOf(path);
    // Names that are not marked temporaries are skipped, and that includes "." and "..".
    for (const std::string& name : temporary::fileNamesIn(folder)) {
        const std::string full = folder + "/" + name;
        std::string original;
        // An unfinished new file is removed whenever no running save holds it, whatever it
        // contains.
        if (marked(name, temporary::kSaveMark, original)) {
            if (temporary::abandoned(full))
                removeFile(full);
            continue;
        }
        // A copy of an old file may be the only one left of it: it goes only
        // when the file or its backup holds the same.
        if (!marked(name, temporary::kCopyMark, original))
            continue;
        // The name before the mark is the original's, so a copy named "a.dat<mark>Xy12ab" is
        // compared with folder/a.dat and folder/a.dat.bak.
        original = folder + "/" + original;
        if (temporary::abandoned(full) &&
            (sameContents(full, original) || sameContents(full, original + ".bak")))
            removeFile(full);
    }
}

FileRead readRegularFile(const std::string& path, std::size_t limit) {
    // A first look by name refuses a FIFO, device or directory before any open, which could block
    // on a FIFO; Missing and Unreachable go on, so the open reports the system's reason.
    const FileKind named = fileKind(path);
    if (named != FileKind::Regular && named != FileKind::Missing && named != FileKind::Unreachable)
        return notAFile(named);
    platform::ReadableFile file(path);
    const std::optional<FileKind> kind = file.opened() ? file.kind() : std::nullopt;
    if (!kind)
        return readFailure(FileReadProblem::Failed, file.error());
    // Replaced by something else between the look and the open.
    if (*kind != FileKind::Regular)
        return notAFile(*kind);
    const std::optional<std::uint64_t> size = file.size();
    if (!size)
        return readFailure(FileReadProblem::Failed, file.error());
    if (*size > limit)
        return readFailure(FileReadProblem::TooLarge);
    // At most one byte past the limit, in case it grows meanwhile.
    std::string bytes(limit + 1, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::optional<std::size_t> got = file.read(bytes.data() + done, bytes.size() - done);
        if (!got)
            return readFailure(FileReadProblem::Failed, file.error());
        // A zero-byte read is the end of the file, so a file that shrank just gives fewer bytes.
        if (*got == 0)
            break;
        done += *got;
    }
    if (done > limit)
        return readFailure(FileReadProblem::TooLarge);
    bytes.resize(done);
    FileRead result;
    result.bytes = std::move(bytes);
    return result;
}

}  // namespace halvernp::inline files
