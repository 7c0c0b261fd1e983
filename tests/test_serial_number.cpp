#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "codeplug/serial_number.h"
#include "test_support.h"

namespace halvernp {
namespace {

namespace fm = fieldmap;

TEST(SerialNumber, CheckStoresAWellFormedNumberOrReportsTheFirstFault) {
    struct Case {
        const char* typed;
        const char* shown;    // the field afterwards (upper case)
        const char* message;  // nullptr: accepted and stored
    };
    const Case cases[] = {
        {"qkapaba123", "QKAPABA123", nullptr},
        {"qkzpaba123", "QKZPABA123", nullptr},
        // Next to the lower-case letters: left as they are, and no letters.
        {"QK`PABA123", "QK`PABA123",
         "*** Serial Number ***\nInput customer is not correct ! Please input again"},
        {"QK{PABA123", "QK{PABA123",
         "*** Serial Number ***\nInput customer is not correct ! Please input again"},
        {"QKZPZZZ999", "QKZPZZZ999", nullptr},
        {"0000000000", "0000000000", nullptr},
        {"QKAPABA12", "QKAPABA12", "*** Serial Number ***\nLength error! Please input again"},
        {"QKAPABA1234", "QKAPABA1234", "*** Serial Number ***\nLength error! Please input again"},
        {"", "", "*** Serial Number ***\nLength error! Please input again"},
        {"000000000", "000000000", "*** Serial Number ***\nLength error! Please input again"},
        {"QXAPABA123", "QXAPABA123", "*** Serial Number ***\nNot QK! Please input again"},
        {"0000000001", "0000000001", "*** Serial Number ***\nNot QK! Please input again"},
        {"QK1PABA123", "QK1PABA123",
         "*** Serial Number ***\nInput customer is not correct ! Please input again"},
        {"QKAXABA123", "QKAXABA123", "*** Serial Number ***\nNot Pocsag! Please input again"},
        {"QKAP1BA123", "QKAP1BA123", "*** Serial Number ***\nYear is not! Please input again"},
        {"QKAPAIA123", "QKAPAIA123", "*** Serial Number ***\nMonth is not! Please input again"},
        {"QKAPAOA123", "QKAPAOA123", "*** Serial Number ***\nMonth is not! Please input again"},
        {"QKAPA1A123", "QKAPA1A123", "*** Serial Number ***\nMonth is not! Please input again"},
        {"QKAPAB1123", "QKAPAB1123", "*** Serial Number ***\nLetter is not! Please input again"},
        {"QKAPABA12X", "QKAPABA12X", "*** Serial Number ***\nNumber is not! Please input again"},
        {"QKAPABAX23", "QKAPABAX23", "*** Serial Number ***\nNumber is not! Please input again"},
        // Several faults: the first in position order is the one reported.
        {"XXXXXXXXXX", "XXXXXXXXXX", "*** Serial Number ***\nNot QK! Please input again"},
        {"QKAXAIA12X", "QKAXAIA12X", "*** Serial Number ***\nNot Pocsag! Please input again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        test::RecordingIO io;
        DataProcess dp(io);
        initialiseWorkingImage(dp);
        dp.working.setText(fm::kSerialNumber, "QKBPCDE456");
        const CodeplugImage before = dp.working;
        dp.controls.setText("edtSerialNumber", c.typed);

        checkSerialNumber(dp);

        EXPECT_EQ(dp.controls.text("edtSerialNumber"), c.shown);
        EXPECT_EQ(dp.edit.serialNumberError, c.message != nullptr);
        if (c.message) {
            EXPECT_EQ(io.texts(), std::vector<std::string>{c.message});
            EXPECT_EQ(io.messages[0].caption, "");  // a plain message
            EXPECT_EQ(dp.working, before);          // the previous number stays
        } else {
            EXPECT_TRUE(io.messages.empty());
            CodeplugImage expected = before;
            expected.setText(fm::kSerialNumber, c.shown);
            EXPECT_EQ(dp.working, expected);
        }
    }
}

}  // namespace
}  // namespace halvernp
