/*
 * Validates the serial number edit and stores it into the working image. checkSerialNumber
 * upper-cases the field's text and writes it back to the field, then rejects a wrong length.
 * Unless the text is the all-zero blank, it runs the position tests of kFormatTests through
 * formatError, whose first failure supplies the message. Any rejection reports through dp.message
 * and raises dp.edit.serialNumberError, and only a passing text reaches the image.
 */
#include "codeplug/serial_number.h"

#include <string>

#include "codeplug/control_names.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "codeplug/text.h"

namespace halvernp::inline codeplug {

namespace fm = fieldmap;

namespace {

constexpr const char* kField = ctl::edtSerialNumber;
constexpr const char* kBlankSerialNumber = "0000000000";
constexpr const char* kLengthMessage = "*** Serial Number ***\nLength error! Please input again";

// One test of the serial number format, in the order they are made: the
// positions (0-based, first to last) that must all pass `accepts`.
struct FormatTest {
    std::size_t first;
    std::size_t last;
    bool (*accepts)(std::size_t position, char c);
    const char* message;
};

// Tests run in table order, so the earliest failing position's message wins, and position 5 has
// two tests sharing one message. The first test indexes "QK" with the position itself, 0 or 1.
// Example: "QKAPBID123" passes five tests and fails the sixth at the 'I' in position 5.
constexpr FormatTest kFormatTests[] = {
    {0, 1, [](std::size_t i, char c) { return c == "QK"[i]; },
     "*** Serial Number ***\nNot QK! Please input again"},
    {2, 2, [](std::size_t, char c) { return isUpper(c); },
     "*** Serial Number ***\nInput customer is not correct ! Please input again"},
    {3, 3, [](std::size_t, char c) { return c == 'P'; },
     "*** Serial Number ***\nNot Pocsag! Please input again"},
    {4, 4, [](std::size_t, char c) { return isUpper(c); },
     "*** Serial Number ***\nYear is not! Please input again"},
    {5, 5, [](std::size_t, char c) { return isUpper(c); },
     "*** Serial Number ***\nMonth is not! Please input again"},
    {5, 5, [](std::size_t, char c) { return c != 'I' && c != 'O'; },
     "*** Serial Number ***\nMonth is not! Please input again"},
    {6, 6, [](std::size_t, char c) { return isUpper(c); },
     "*** Serial Number ***\nLetter is not! Please input again"},
    {7, 9, [](std::size_t, char c) { return isDigit(c); },
     "*** Serial Number ***\nNumber is not! Please input again"},
};

// The message of the first test the text fails, or nullptr.
const char* formatError(const std::string& text) {
    // Reads positions up to 9 without a size check, so the text must hold at least ten characters;
    // checkSerialNumber calls it only after its length test.
    for (const FormatTest& test : kFormatTests)
        for (std::size_t i = test.first; i <= test.last; ++i)
            if (!test.accepts(i, text[i]))
                return test.message;
    return nullptr;
}

}  // namespace

void checkSerialNumber(DataProcess& dp) {
    std::string text = displayTextToImage(dp.controls.text(kField));
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    // The field shows the upper-cased text even when the checks below reject it.
    dp.controls.setText(kField, imageTextToDisplay(text));

    if (text.size() != fm::kSerialNumberLength) {
        dp.message(kLengthMessage);
        dp.edit.serialNumberError = true;
        return;
    }
    if (text != kBlankSerialNumber) {
        if (const char* error = formatError(text)) {
            dp.message(error);
            dp.edit.serialNumberError = true;
            return;
        }
    }
    dp.working.setText(fm::kSerialNumber, text);
}

}  // namespace halvernp::inline codeplug
