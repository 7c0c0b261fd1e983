/*
 * Describes the Set editor's check boxes and lists as table rows, each mapping a control to masked
 * bits of a code's record, so one decode and one encode serve them all. buildRows makes the voice
 * segment list, then a box and a list for each extended-ID row, both sharing that row's byte.
 * setControlRows builds the table once, and setControlRow finds a row by name.
 * decodeSetControlRows copies record bits into the control model, and encodeSetControlRow copies
 * one control back.
 */
#include "codeplug/set_control_rows.h"

#include "codeplug/control_names.h"
#include "codeplug/dataprocess.h"
#include "codeplug/row_index.h"

namespace halvernp::inline codeplug {

namespace fm = fieldmap;

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::uint8_t kExtendIdEnabled = 0x80;
constexpr std::uint8_t kExtendIdFunction = 0x7F;
constexpr int kVoiceSegments = 10;

// The voice segment list shows segments 1 to 10.
int voiceSegmentOf(int item) {
    return item + 1;
}
// Segment 0 or 11 gives -1, which is a list showing nothing.
int voiceItemOf(int segment) {
    return segment >= 1 && segment <= kVoiceSegments ? segment - 1 : -1;
}

std::vector<SetControlRow> buildRows() {
    std::vector<SetControlRow> t;
    SetControlRow voice;
    voice.name = ctl::cboSetVoiceSegment;
    voice.offset = fm::record::kVoiceSegment;
    voice.mask = 0xFF;
    voice.codeOf = voiceSegmentOf;
    voice.itemOf = voiceItemOf;
    voice.items = kVoiceSegments;
    t.push_back(std::move(voice));
    for (int row = 0; row < kExtendIdRows; ++row) {
        const std::string digit(1, extendIdDigit(row));
        const fm::Offset entry = fm::record::kExtendedIds + static_cast<fm::Offset>(row);
        SetControlRow list;
        list.name = ctl::cboExtendIDfunction + digit;
        list.offset = entry;
        list.mask = kExtendIdFunction;
        list.codeOf = extendIdCodeOf;
        list.itemOf = extendIdPositionOf;
        list.items = kExtendIdListSize;
        // Choosing a function also marks the ID enabled; its box stays as it is.
        list.pickAlsoSets = kExtendIdEnabled;
        SetControlRow box;
        box.name = ctl::chkExtendID + digit;
        box.offset = entry;
        box.mask = kExtendIdEnabled;
        box.dependents = {list.name};
        t.push_back(std::move(box));
        t.push_back(std::move(list));
    }
    return t;
}

}  // namespace

int extendIdCodeOf(int position) {
    // Positions 0, 1 and 11 store codes 0, 2 and 12; no position yields code 1.
    return position == 0 ? 0 : position + 1;
}

int extendIdPositionOf(int code) {
    // Codes 0 and 1 both select position 0 and code 12 selects 11; codes from 13 upward fall past
    // the list and give -1.
    const int position = code == 0 ? 0 : code - 1;
    return position >= 0 && position < kExtendIdListSize ? position : -1;
}

char extendIdDigit(int row) {
    return row >= 0 && row < kExtendIdRows ? kHexDigits[row] : '?';
}

const std::vector<SetControlRow>& setControlRows() {
    static const std::vector<SetControlRow> rows = buildRows();
    return rows;
}

const SetControlRow* setControlRow(std::string_view name) {
    return rowNamed<setControlRows>(name);
}

void decodeSetControlRows(DataProcess& dp, int code) {
    ControlModel& c = dp.controls;
    for (const SetControlRow& r : setControlRows()) {
        // A list's mask leaves out the box's 0x80 bit, so the list reads only the function code.
        const std::uint8_t bits = dp.working.byte(fm::codeRecord(code) + r.offset) & r.mask;
        if (r.isList()) {
            c.setIndex(r.name, r.itemOf(bits));
            continue;
        }
        c.setChecked(r.name, bits != 0);
        for (const std::string& name : r.dependents)
            c.setEnabled(name, bits != 0);
    }
}

bool encodeSetControlRow(DataProcess& dp, int code, const SetControlRow& row) {
    const fm::Offset at = fm::codeRecord(code) + row.offset;
    if (!row.isList()) {
        const bool on = dp.controls.checked(row.name);
        dp.working.setBits(at, row.mask, on);
        for (const std::string& name : row.dependents)
            dp.controls.setEnabled(name, on);
        return true;
    }
    const int item = dp.controls.index(row.name);
    // A list showing no item, or an index past its item count, leaves the byte untouched.
    if (item < 0 || item >= row.items)
        return false;
    dp.working.setField(at, row.mask | row.pickAlsoSets,
                        static_cast<std::uint8_t>(row.codeOf(item) | row.pickAlsoSets));
    return true;
}

}  // namespace halvernp::inline codeplug
