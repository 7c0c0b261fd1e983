#include "session/programming_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <utility>

#include "codeplug/address_rules.h"
#include "codeplug/fieldmap.h"
#include "codeplug/text.h"
#include "files/file_io.h"
#include "link/ioprocess.h"

namespace halvernp {

namespace {

namespace fm = fieldmap;

constexpr std::pair<TransactionReason, const char*> kReasonTexts[] = {
    {TransactionReason::None, ""},
    {TransactionReason::NoPort, "no port"},
    {TransactionReason::PendingEdit, "a field value stopped it"},
    {TransactionReason::PortNotOpened, "port not opened"},
    {TransactionReason::NoAnswer, "no answer"},
    {TransactionReason::FirmwareNotSupported, "firmware not supported"},
    {TransactionReason::VersionStampFailed, "version stamp not read"},
    {TransactionReason::LaterVersion, "programmed by a later version"},
    {TransactionReason::LaterPatch, "later patch level"},
    {TransactionReason::FlexPager, "FLEX pager"},
    {TransactionReason::PagerIdError, "pager ID error"},
    {TransactionReason::NotInitialised, "never programmed"},
    {TransactionReason::BadBandByte, "bad band byte"},
    {TransactionReason::BandMismatch, "frequency band mismatch"},
    {TransactionReason::PagerBandUnknown, "unknown pager band"},
    {TransactionReason::EepromEmpty, "EEPROM empty"},
    {TransactionReason::FatError, "FAT error"},
    {TransactionReason::BlockChecksum, "checksum error"},
    {TransactionReason::SerialNumber, "serial number error"},
    {TransactionReason::ReadFailed, "read failed"},
    {TransactionReason::WriteFailed, "write failed"},
    {TransactionReason::ResetFailed, "reset failed"},
    {TransactionReason::LedFlashDeclined, "LED Flash stay on declined"},
    {TransactionReason::NoPatchSupport, "firmware takes no patch"},
    {TransactionReason::PatchDoesNotFit, "patch does not fit"},
};

constexpr std::pair<Outcome, const char*> kOutcomeWords[] = {
    {Outcome::Succeeded, "programmed"},
    {Outcome::Refused, "refused"},
    {Outcome::Failed, "failed"},
    {Outcome::Cancelled, "cancelled"},
};

template <typename Key, std::size_t N>
const char* lookUp(const std::pair<Key, const char*> (&table)[N], Key key) {
    const auto row = std::find_if(std::begin(table), std::end(table),
                                  [key](const auto& r) { return r.first == key; });
    return row == std::end(table) ? "" : row->second;
}

// A spreadsheet reads a cell beginning with one of these as a formula.
bool startsAFormula(char c) {
    return c == '=' || c == '+' || c == '-' || c == '@';
}

bool printable(char c) {
    return c >= ' ' && c <= '~';
}

constexpr const char* kColumns[] = {
    "Date and time", "Port",    "Serial number", "Firmware", "Codeplug version", "Frequency (MHz)",
    "Code A",        "A on",    "Code B",        "B on",     "Code C",           "C on",
    "Code D",        "D on",    "Code E",        "E on",     "Code F",           "F on",
    "Patch kind",    "Outcome", "Reason",
};

void addCell(std::string& row, std::string_view text) {
    if (!row.empty())
        row += ',';
    row += csvCell(text);
}

}  // namespace

CodesWritten codesOf(const CodeplugImage& image) {
    CodesWritten codes;
    for (int n = 1; n <= kCodeCount; ++n) {
        CodeWritten& code = codes[static_cast<std::size_t>(n - 1)];
        code.address = image.be24(fm::addressWord(n)) >> 3;
        code.enabled = (image[fm::codeDisabledByte(n)] & fm::codeDisabledMask(n)) == 0;
    }
    return codes;
}

std::string firmwareTextOf(const std::string& identification) {
    if (identification.size() < kFirmwareDigitsAt + kFirmwareDigits)
        return identification;
    return identification.substr(kFirmwareDigitsAt, kFirmwareDigits);
}

std::optional<std::uint32_t> firmwareVersionOf(std::string_view firmwareText) {
    if (firmwareText.size() != kFirmwareDigits || !allDigits(firmwareText))
        return std::nullopt;
    return static_cast<std::uint32_t>(digitsValue(firmwareText));
}

const char* reasonText(TransactionReason reason) {
    return lookUp(kReasonTexts, reason);
}

const char* outcomeWord(Outcome outcome) {
    return lookUp(kOutcomeWords, outcome);
}

std::string printableText(std::string_view text) {
    std::string out(text);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return !printable(c); }, '?');
    return out;
}

std::string csvCell(std::string_view text) {
    std::string cell = printableText(text);
    if (!cell.empty() && startsAFormula(cell.front()))
        cell.insert(0, 1, '\'');
    if (cell.find_first_of(",\"") == std::string::npos)
        return cell;
    std::string quoted = "\"";
    for (const char c : cell) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string programmingLogHeader() {
    std::string row;
    for (const char* column : kColumns)
        addCell(row, column);
    return row + "\r\n";
}

std::string programmingLogRow(const ProgrammingRecord& record) {
    std::string row;
    addCell(row, record.time.toString("yyyy-MM-dd HH:mm:ss").toStdString());
    addCell(row, record.port);
    addCell(row, record.serialNumber);
    addCell(row, record.firmware);
    addCell(row, record.codeplugVersion);
    addCell(row, record.frequency);
    for (const CodeWritten& code : record.codes) {
        addCell(row, addressText(code.address));
        addCell(row, code.enabled ? "on" : "off");
    }
    addCell(row, record.patchKind ? std::to_string(*record.patchKind) : std::string());
    addCell(row, outcomeWord(record.result.outcome));
    addCell(row, reasonText(record.result.reason));
    return row + "\r\n";
}

FileResult appendToProgrammingLog(const std::string& path, const ProgrammingRecord& record) {
    const QString name = QString::fromStdString(path);
    if (!QDir().mkpath(QFileInfo(name).absolutePath()))
        return {false, "The folder cannot be created."};
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return {false, file.errorString().toStdString()};
    // One write for the row (and the header of a new file), so that a row is
    // never split by another program appending at the same time.
    const std::string text =
        (file.size() == 0 ? programmingLogHeader() : std::string()) + programmingLogRow(record);
    const auto size = static_cast<qint64>(text.size());
    const qint64 written = file.write(text.data(), size);
    if (written != size)
        return {false, written < 0 ? file.errorString().toStdString()
                                   : "The disk may be full: the row was written only in part."};
    if (!flushToDisk(file.handle()))
        return {false, "The row could not be flushed to the disk."};
    return {true, {}};
}

}  // namespace halvernp
