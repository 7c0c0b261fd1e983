#include "session/codeplug_compare.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "codeplug/address_rules.h"
#include "codeplug/control_rows.h"
#include "codeplug/controls.h"
#include "codeplug/fieldmap.h"
#include "codeplug/set_editing.h"
#include "session/codeplug_listing.h"

namespace halvernp::inline session {

namespace fm = fieldmap;

namespace {

// The bits each image byte shows through some control of the pages or a Set
// editor.
std::array<std::uint8_t, CodeplugImage::kSize> buildShownBits() {
    std::array<std::uint8_t, CodeplugImage::kSize> bits{};
    auto all = [&](fm::Offset first, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            bits[first + i] = 0xFF;
    };
    all(fm::kRWord, 6);  // R and N words: the frequency, R and N
    for (int code = 1; code <= kCodeCount; ++code) {
        // The capcode; the three low bits of the word are no part of it.
        all(fm::addressWord(code), 2);
        bits[fm::addressWord(code) + 2] = 0xF8;
        all(fm::codeRecord(code) + fm::record::kTime, fm::kCodeRecordSize - 1);
    }
    all(fm::kOutOfRangeAlert + 1, 4);  // time, cadence, repeat count, indicator and timer
    all(fm::kPowerOnAlert + 1, fm::kBeepDivider - fm::kPowerOnAlert);  // to the BEEP divider
    // The units the LED and timer fields are shown in.
    bits[fm::kOptionFlags] |= fm::kOptionLedTickScale | fm::kOptionTimerIn5s;
    all(fm::kBatteryFine, 4);
    bits[fm::kBandByte] |=
        static_cast<std::uint8_t>(fm::kBandRaster2500 | fm::kBandSubBandMask | fm::kBandGroupMask);
    // Every check box and radio group the image holds.
    for (const ControlRow& row : controlRows())
        bits[row.offset] |= row.mask;
    all(fm::kSerialNumber, fm::kSerialNumberLength);
    return bits;
}

// What a run of bytes no control shows is, named by the area it lies in.
struct NamedArea {
    fm::Offset first;
    fm::Offset last;
    const char* name;
};
const std::vector<NamedArea>& namedAreas() {
    static const std::vector<NamedArea> areas{
        {fm::kSynthA, fm::kSynthB, "synthesizer configuration"},
        {fm::kAddressWords, fm::addressWord(kCodeCount) + 2,
         "address words, bits no capcode holds"},
        {fm::kInvertData, fm::kCodeADisabled, "data-rate parameters"},
        {fm::kRate02A, fm::kRate02A, "data-rate parameters"},
        {fm::kBlockAChecksum, fm::kBlockAChecksum + 1, "checksum of block A"},
        {fm::kFirmwareVersion, fm::kFirmwareVersion + 2, "firmware version"},
        {fm::kVersionText, fm::kVersionText + fm::kVersionTextLength - 1, "codeplug version stamp"},
        {fm::kBlockBChecksum, fm::kBlockBChecksum + 1, "checksum of block B"},
        {fm::kSignature, fm::kFatChecksum, "patch signature and FAT"},
        {fm::kPagerId, fm::kPagerIdComplement, "pager ID"},
        {fm::kPowerTime, fm::kPowerCadence, "standby power time, LED and cadence (hidden)"},
        {fm::kPatchArea, CodeplugImage::kSize - 1, "patch area"},
    };
    return areas;
}

std::string areaName(std::size_t offset) {
    for (const NamedArea& area : namedAreas())
        if (offset >= area.first && offset <= area.last)
            return area.name;
    return "bytes of no control";
}

// Differing bytes of one area this close together make one run, the equal
// bytes between them included, so that a patch block shows as one.
constexpr std::size_t kRunGap = 8;

std::vector<ByteDifference> compareBytes(const CodeplugImage& a, const CodeplugImage& b) {
    std::vector<ByteDifference> out;
    for (std::size_t i = 0; i < CodeplugImage::kSize; ++i) {
        if (((a[i] ^ b[i]) & ~shownBits(i) & 0xFF) == 0)
            continue;
        const std::string area = areaName(i);
        if (out.empty() || out.back().area != area || i - out.back().last > kRunGap)
            out.push_back({i, i - 1, area, {}, {}});
        ByteDifference& run = out.back();
        for (std::size_t k = run.last + 1; k <= i; ++k) {
            run.a.push_back(a[k]);
            run.b.push_back(b[k]);
        }
        run.last = i;
    }
    return out;
}

// Where a control is listed: its page (0 address page, 1 standard page,
// 2 + code for a Set editor), its place there and its caption.
struct Place {
    int page = 0;
    std::size_t order = 0;
    std::string caption;
};

// A Set editor's control, or one the listing does not hold: a check box's own
// caption unless it only says "ON" or "Enabled", a radio group's caption,
// otherwise that of its group box, after the captions of the group boxes
// around that one.
std::string captionInWindow(const std::string& control, int page) {
    auto specAt = [page](const std::string& name) {
        return page == kSetEditorPage ? controlSpec(name, page) : controlSpec(name);
    };
    const ControlSpec* spec = specAt(control);
    if (!spec)
        return control;
    auto groupOf = [&](const ControlSpec& s) -> const ControlSpec* {
        return s.group.empty() ? nullptr : specAt(s.group);
    };
    const bool ownCaption = spec->kind == ControlKind::RadioGroup ||
                            (spec->kind == ControlKind::CheckBox && spec->caption != "ON" &&
                             spec->caption != "Enabled");
    const ControlSpec* box = groupOf(*spec);
    std::string caption = ownCaption || !box ? spec->caption : box->caption;
    for (const ControlSpec* outer = ownCaption ? box : (box ? groupOf(*box) : nullptr); outer;
         outer = groupOf(*outer))
        caption = outer->caption + " | " + caption;
    return caption.empty() ? control : caption;
}

// The controls of the listing where `show` lists them: after their line's
// group box, and in a code's row after the code's caption.
std::map<std::string, Place> listingPlaces() {
    std::map<std::string, Place> places;
    std::size_t order = 0;
    int page = 0;
    for (const ListingSection& section : codeplugListing()) {
        for (const ListingLine& line : section.lines) {
            std::string prefix;
            if (!line.groupBox.empty())
                prefix = controlSpec(line.groupBox)->caption + " | ";
            else if (line.items.size() > 1 && line.items.front().control.rfind("edtCode", 0) == 0)
                prefix = captionOf(line.items.front()) + " | ";
            for (const ListingItem& item : line.items) {
                const bool rowHead = !line.items.empty() && &item == &line.items.front();
                places[item.control] = {
                    page, order++,
                    (rowHead && line.groupBox.empty() ? "" : prefix) + captionOf(item)};
            }
        }
        ++page;
    }
    return places;
}

Place placeOf(const std::string& name) {
    static const std::map<std::string, Place> listed = listingPlaces();
    if (const auto it = listed.find(name); it != listed.end())
        return it->second;
    // After everything the listing holds, in the window's order.
    const std::size_t after = listed.size() + windowOrderOf(name).value_or(0);
    if (const auto key = parseSetControlKey(name))
        return {2 + key->code, after, captionInWindow(key->control, kSetEditorPage)};
    const ControlSpec* spec = controlSpec(name);
    return {spec && spec->page == 1 ? 1 : 0, after, captionInWindow(name, -1)};
}

std::string pageTitle(int page) {
    if (page < static_cast<int>(codeplugListing().size()))
        return codeplugListing()[static_cast<std::size_t>(page)].title;
    return std::string("Set ") + codeLetter(page - 2);
}

const ControlSpec* specOf(const std::string& name) {
    if (const auto key = parseSetControlKey(name))
        return controlSpec(key->control, kSetEditorPage);
    return controlSpec(name);
}

// A value as the listing shows it: a radio group's or list's item, a text
// without its leading spaces.
std::string shown(const std::string& name, const std::string& value) {
    const ControlSpec* spec = specOf(name);
    if (spec &&
        (spec->kind == ControlKind::RadioGroup || spec->kind == ControlKind::DropDownList)) {
        const int index = std::atoi(value.c_str());
        if (index >= 0 && static_cast<std::size_t>(index) < spec->items.size())
            return spec->items[static_cast<std::size_t>(index)];
        return "-";
    }
    const std::size_t first = value.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : value.substr(first);
}

// A value in the JSON as show --json gives it: true or false, an item
// index, a text.
QJsonValue jsonOf(const std::string& name, const std::string& value) {
    const ControlSpec* spec = specOf(name);
    if (spec && spec->kind == ControlKind::CheckBox)
        return value == "on";
    if (spec && (spec->kind == ControlKind::RadioGroup || spec->kind == ControlKind::DropDownList))
        return std::atoi(value.c_str());
    return QString::fromStdString(value);
}

// The bytes in hexadecimal; a long run shows its first kShownBytes and "...".
constexpr std::size_t kShownBytes = 16;

std::string hexBytes(const std::vector<std::uint8_t>& bytes, std::size_t most) {
    std::string out;
    char digits[4];
    for (std::size_t i = 0; i < bytes.size() && i < most; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        if (!out.empty())
            out += ' ';
        out += digits;
    }
    return bytes.size() > most ? out + " ..." : out;
}

std::string hexOffset(std::size_t offset) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%03zX", offset);
    return text;
}

std::string rangeText(const ByteDifference& d) {
    return d.first == d.last ? hexOffset(d.first) : hexOffset(d.first) + "-" + hexOffset(d.last);
}

}  // namespace

std::uint8_t shownBits(std::size_t offset) {
    static const auto bits = buildShownBits();
    return offset < bits.size() ? bits[offset] : 0;
}

Comparison compareCodeplugs(const std::vector<Assignment>& a, const std::vector<Assignment>& b,
                            const CodeplugImage* imageA, const CodeplugImage* imageB) {
    std::map<std::string, std::string> inB;
    for (const Assignment& v : b)
        inB[v.name] = v.value;
    Comparison c;
    for (const Assignment& v : a) {
        const auto other = inB.find(v.name);
        if (other == inB.end() || other->second == v.value)
            continue;
        const Place place = placeOf(v.name);
        c.controls.push_back(
            {pageTitle(place.page), place.caption, v.name, v.value, other->second});
    }
    std::stable_sort(c.controls.begin(), c.controls.end(),
                     [](const ControlDifference& x, const ControlDifference& y) {
                         const Place px = placeOf(x.name);
                         const Place py = placeOf(y.name);
                         return px.page != py.page ? px.page < py.page : px.order < py.order;
                     });
    c.bytesCompared = imageA && imageB;
    if (c.bytesCompared)
        c.bytes = compareBytes(*imageA, *imageB);
    return c;
}

std::string comparisonText(const Comparison& c) {
    std::string out;
    std::string page;
    for (const ControlDifference& d : c.controls) {
        if (d.page != page) {
            page = d.page;
            out += page + "\n";
        }
        out += "  " + d.caption + " (" + d.name + "): " + shown(d.name, d.a) + " -> " +
               shown(d.name, d.b) + "\n";
    }
    if (!c.bytes.empty()) {
        out += "Bytes outside the controls\n";
        for (const ByteDifference& d : c.bytes) {
            const std::string count = d.a.size() > kShownBytes
                                          ? " (" + std::to_string(d.a.size()) + " bytes)"
                                          : std::string();
            out += "  " + rangeText(d) + " " + d.area + count + ": " + hexBytes(d.a, kShownBytes) +
                   " -> " + hexBytes(d.b, kShownBytes) + "\n";
        }
    }
    if (!out.empty() && !c.bytesCompared)
        out += "Bytes outside the controls: not compared (a JSON gives none)\n";
    return out;
}

std::string comparisonJson(const Comparison& c) {
    QJsonArray controls;
    for (const ControlDifference& d : c.controls)
        controls.append(QJsonObject{{"page", QString::fromStdString(d.page)},
                                    {"caption", QString::fromStdString(d.caption)},
                                    {"name", QString::fromStdString(d.name)},
                                    {"a", jsonOf(d.name, d.a)},
                                    {"b", jsonOf(d.name, d.b)}});
    QJsonArray bytes;
    for (const ByteDifference& d : c.bytes)
        bytes.append(QJsonObject{{"first", static_cast<int>(d.first)},
                                 {"last", static_cast<int>(d.last)},
                                 {"area", QString::fromStdString(d.area)},
                                 {"a", QString::fromStdString(hexBytes(d.a, d.a.size()))},
                                 {"b", QString::fromStdString(hexBytes(d.b, d.b.size()))}});
    const QJsonObject object{{"same", c.same()},
                             {"controls", controls},
                             {"bytesCompared", c.bytesCompared},
                             {"bytes", bytes}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace halvernp::inline session
