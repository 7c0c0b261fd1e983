#include "files/file_io.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "files/codeplug_file.h"

namespace halvernp {

namespace fm = fieldmap;

std::string normaliseLineEnds(std::string_view raw) {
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
    if (open) {
        out += line;
        out += "\r\n";
    }
    return out;
}

std::optional<std::string> readBoundedFile(const std::string& path, std::size_t limit,
                                           std::string& error, bool& tooLarge) {
    tooLarge = false;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString().toStdString();
        return std::nullopt;
    }
    // A device or a pipe reports no size: at most one byte past the limit is
    // read from anything.
    const auto bound = static_cast<qint64>(limit);
    QByteArray bytes;
    while (file.size() <= bound && bytes.size() <= bound) {
        const QByteArray chunk = file.read(bound + 1 - bytes.size());
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    if (file.size() > bound || bytes.size() > bound) {
        tooLarge = true;
        return std::nullopt;
    }
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString().toStdString();
        return std::nullopt;
    }
    return bytes.toStdString();
}

std::optional<std::string> readCodeplugText(const std::string& path, std::string& error) {
    bool tooLarge = false;
    const auto bytes = readBoundedFile(path, kMaxCodeplugFileBytes, error, tooLarge);
    if (tooLarge)
        error =
            "It is larger than 1 MB; a codeplug file has " + std::to_string(kFileSize) + " bytes.";
    if (!bytes)
        return std::nullopt;
    return normaliseLineEnds(*bytes);
}

namespace {

std::string shortWrite(qint64 written, qint64 size) {
    return "Only " + std::to_string(written) + " of " + std::to_string(size) +
           " bytes could be written (the disk may be full).";
}

}  // namespace

FileResult writeFileAtomically(const std::string& path, std::string_view text) {
    QSaveFile file(QString::fromStdString(path));
    // Unbuffered, a write that stops short (a full disk) says so here: a
    // buffered one loses the shortfall in a flush that the commit does not
    // check, and would rename a truncated file over a good one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {false, file.errorString().toStdString()};
    const auto size = static_cast<qint64>(text.size());
    const qint64 written = file.write(text.data(), size);
    if (written != size) {
        const std::string reason =
            written < 0 ? file.errorString().toStdString() : shortWrite(written, size);
        file.cancelWriting();
        return {false, reason};
    }
    if (!file.commit())
        return {false, file.errorString().toStdString()};
    return {true, {}};
}

FileResult writeNewFile(const std::string& path, std::string_view text) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return {false, file.errorString().toStdString()};
    const auto size = static_cast<qint64>(text.size());
    const qint64 written = file.write(text.data(), size);
    if (written == size)
        return {true, {}};
    const std::string reason =
        written < 0 ? file.errorString().toStdString() : shortWrite(written, size);
    file.remove();
    return {false, reason};
}

namespace {

// Copies a file to a new file beside it; the copy's name, or nothing (and no
// copy) with error set.
std::optional<QString> copyBeside(const QString& path, std::string& error) {
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        error = source.errorString().toStdString();
        return std::nullopt;
    }
    QTemporaryFile copy(path + ".bak.XXXXXX");
    if (!copy.open()) {
        error = copy.errorString().toStdString();
        return std::nullopt;
    }
    constexpr qint64 kChunk = 64 * 1024;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kChunk);
        if (source.error() != QFileDevice::NoError) {
            error = source.errorString().toStdString();
            return std::nullopt;
        }
        if (copy.write(chunk) != chunk.size()) {
            error = copy.errorString().toStdString();
            return std::nullopt;
        }
    }
    if (!copy.flush()) {
        error = copy.errorString().toStdString();
        return std::nullopt;
    }
    copy.setAutoRemove(false);
    return copy.fileName();
}

}  // namespace

ReplaceResult replaceKeepingBackup(const std::string& path, std::string_view text) {
    std::string error;
    const auto copy = copyBeside(QString::fromStdString(path), error);
    if (!copy)
        return {ReplaceStep::Backup, error, {}};
    const std::filesystem::path copyPath = copy->toStdString();
    const FileResult written = writeFileAtomically(path, text);
    if (!written.ok) {
        std::error_code ignored;
        std::filesystem::remove(copyPath, ignored);
        return {ReplaceStep::Write, written.error, {}};
    }
    // A rename within one folder replaces the older backup in one step.
    std::error_code renamed;
    std::filesystem::rename(copyPath, std::filesystem::path(path + ".bak"), renamed);
    if (renamed)
        return {ReplaceStep::KeepBackup, renamed.message(), copyPath.string()};
    return {};
}

void stampForSave(DataProcess& dp) {
    dp.working.setBits(fm::kCodeCThirdByte, fm::kCodeCThirdByteSaveBit, true);
    dp.working.setText(fm::kVersionText, kProgramVersionText);
}

}  // namespace halvernp
