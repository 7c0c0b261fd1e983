/*
 * Reads codeplug files and replaces them on disk, on top of the file-system layer. Reading goes
 * through readRegularFile with a size bound, and codeplug text then has every line end rebuilt as
 * "\r\n", so parsing sees one form. Replacing runs copy, atomic write and rename in that order, so
 * whichever step fails, the old contents survive either in place or as a copy. stampForSave marks
 * the working image as the first step of a save.
 */
#include "files/file_io.h"

#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "files/codeplug_file.h"

namespace halvernp::inline files {

namespace fm = fieldmap;

std::string normaliseLineEnds(std::string_view raw) {
    // Anything from the first NUL on is dropped, so a file padded with zero bytes reads as if it
    // ended there.
    const std::size_t nul = raw.find('\0');
    if (nul != std::string_view::npos)
        raw = raw.substr(0, nul);
    std::string out;
    out.reserve(raw.size() + raw.size() / 16);
    std::string line;
    bool open = false;  // a line has begun and not yet ended
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r' || c == '\n') {
            // A CR followed by LF is one line end, and a lone CR or a lone LF is one too, so
            // "a\r\rb" becomes "a\r\n\r\nb\r\n".
            if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
            out += line;
            out += "\r\n";
            line.clear();
            open = false;
        } else {
            line.push_back(c);
            open = true;
        }
    }
    // A last line with no line end of its own still gets "\r\n".
    if (open) {
        out += line;
        out += "\r\n";
    }
    return out;
}

std::optional<std::string> readBoundedFile(const std::string& path, std::size_t limit,
                                           std::string& error, bool& tooLarge) {
    FileRead read = readRegularFile(path, limit);
    // tooLarge is set on every call, and it is false unless the size bound refused the file.
    tooLarge = read.problem == FileReadProblem::TooLarge;
    if (read.ok())
        return std::move(read.bytes);
    error = read.error;
    return std::nullopt;
}

std::optional<std::string> readCodeplugText(const std::string& path, std::string& error) {
    const FileRead read = readRegularFile(path, kMaxCodeplugFileBytes);
    switch (read.problem) {
        case FileReadProblem::None:
            return normaliseLineEnds(read.bytes);
        case FileReadProblem::TooLarge:
            // The size bound gets its own message, and every other refusal passes on the file
            // layer's reason.
            error = "It is larger than 1 MB; a codeplug file has " + std::to_string(kFileSize) +
                    " bytes.";
            return std::nullopt;
        case FileReadProblem::NotAFile:
        case FileReadProblem::Failed:
            break;
    }
    error = read.error;
    return std::nullopt;
}

ReplaceResult replaceKeepingBackup(const std::string& path, std::string_view text) {
    const std::string backup = path + ".bak";
    // The target is checked before anything is copied, so a refused target leaves everything as it
    // was.
    if (const OutputCheck check = checkOutput(path); !check.ok())
        return {ReplaceStep::Target, outputProblemText(path, check), {}};
    // An older backup is replaced by a rename, read-only or not; anything but
    // a file there would refuse it only after the new file is in place.
    if (const OutputCheck check = checkOutput(backup); check.problem == OutputProblem::NotAFile)
        return {ReplaceStep::Target, outputProblemText(backup, check), {}};
    std::string error;
    // The copy stays held while this function runs, so a stray cleanup by another save does not
    // take it.
    const auto copy = copyBeside(path, error);
    if (!copy)
        return {ReplaceStep::Backup, error, {}};
    const FileResult written = writeFileAtomically(path, text);
    if (!written.ok) {
        // The old file still stands after a failed write, so the copy is not needed and goes.
        removeFile(copy->name());
        return {ReplaceStep::Write, written.error, {}};
    }
    // A rename within one folder replaces the older backup in one step.
    const FileResult renamed = renameFile(copy->name(), backup);
    if (!renamed.ok)
        return {ReplaceStep::KeepBackup, renamed.error, copy->name()};
    return {};
}

void stampForSave(DataProcess& dp) {
    dp.working.setBits(fm::kCodeCThirdByte, fm::kCodeCThirdByteSaveBit, true);
    dp.working.setText(fm::kVersionText, kProgramVersionText);
}

}  // namespace halvernp::inline files
