#include "files/file_io.h"

#include <QFile>
#include <QSaveFile>

#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"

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

std::optional<std::string> readCodeplugText(const std::string& path, std::string& error) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString().toStdString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString().toStdString();
        return std::nullopt;
    }
    return normaliseLineEnds(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

FileResult writeFileAtomically(const std::string& path, std::string_view text) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return {false, file.errorString().toStdString()};
    const auto size = static_cast<qint64>(text.size());
    if (file.write(text.data(), size) != size) {
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        return {false, reason};
    }
    if (!file.commit())
        return {false, file.errorString().toStdString()};
    return {true, {}};
}

FileResult backupFile(const std::string& path) {
    const QString from = QString::fromStdString(path);
    const QString to = from + ".bak";
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return {false, source.errorString().toStdString()};
    const QByteArray bytes = source.readAll();
    return writeFileAtomically(
        to.toStdString(),
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void stampForSave(DataProcess& dp) {
    dp.working.setBits(fm::kCodeCThirdByte, fm::kCodeCThirdByteSaveBit, true);
    dp.working.setText(fm::kVersionText, kProgramVersionText);
}

}  // namespace halvernp
