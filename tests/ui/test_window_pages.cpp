/*
 * Tests for the main window's two option pages, driven through the WindowTest fixture: the widgets
 * built from the control table, key filters and length limits, range rules run on Enter or Tab,
 * tab order, bits stored the moment a box or radio item is clicked, and page switching. Each test
 * acts through the fixture's helpers (typeInto, pressKey, click, focusField) and then compares
 * widget state with model(), with the editing focus ids, with the recorded message texts in io,
 * and with bytes of the working codeplug image located through fieldmap offsets.
 */
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include "codeplug/fieldmap.h"
#include "ui/control_widgets.h"
#include "ui/scaling.h"
#include "window_fixture.h"

namespace halvernp::test {
namespace {

namespace fm = fieldmap;
using ui::RadioGroupBox;

// Compared verbatim with the status line, so any change to the program's prompt text has to be
// made here as well.
constexpr const char* kPrompt900 =
    "Enter the Frequency of the pager receiver (Numeric - 929.0000 ~ 932.0000)";
// The exact message text the Time rule raises; the test compares whole strings, so spelling and
// line breaks must match the program's text character for character.
constexpr const char* kTimeMessage =
    "*** Invalid Time ***\n\nTime is out of range!\nVaild range is 1 to 99.";

using PageTest = WindowTest;

// The pager password shows a star for each character it holds.
TEST_F(PageTest, ThePagerPasswordShowsAStarForEachCharacter) {
    // findChild returns null when no widget has that object name; the ASSERT stops the test before
    // the pointer is used.
    auto* edit = window->findChild<QLineEdit*>("edtPagerPassword");
    ASSERT_NE(edit, nullptr);
    edit->setText("AB12");
    // Password echo mode masks only what is shown: four characters give four stars, while text()
    // keeps the characters as typed.
    EXPECT_EQ(edit->displayText(), QStringLiteral("****"));
    EXPECT_EQ(edit->text(), QStringLiteral("AB12"));
}

// Every control of the table is a widget of its kind, named after it, with
// its caption, items, character limit and start-up state.
TEST_F(PageTest, EveryControlOfTheTableIsAWidgetInItsStartUpState) {
    for (const ControlSpec& spec : controlTable()) {
        if (spec.page == 2 || spec.kind == ControlKind::MenuItem)
            continue;  // the Set editor's fields; menu items are actions
        // Tags every failure inside this iteration with the control's name, so a failing check
        // points at its table row.
        SCOPED_TRACE(spec.name);
        QWidget* w = window->findChild<QWidget*>(QString::fromStdString(spec.name));
        ASSERT_NE(w, nullptr);
        const QString caption = QString::fromStdString(spec.caption);
        switch (spec.kind) {
            case ControlKind::Edit: {
                auto* edit = qobject_cast<QLineEdit*>(w);
                ASSERT_NE(edit, nullptr);
                // A table limit of zero or less means no limit is checked, and the edit's own
                // default is left untested.
                if (spec.maxLength > 0) {
                    EXPECT_EQ(edit->maxLength(), spec.maxLength);
                }
                EXPECT_EQ(edit->text().toStdString(), model().text(spec.name));
                // The table's mask flag chooses Password echo mode, as the pager password test
                // above relies on.
                EXPECT_EQ(edit->echoMode(), spec.mask ? QLineEdit::Password : QLineEdit::Normal);
                break;
            }
            case ControlKind::CheckBox:
                ASSERT_NE(qobject_cast<QCheckBox*>(w), nullptr);
                EXPECT_EQ(static_cast<QCheckBox*>(w)->text(), caption);
                EXPECT_EQ(static_cast<QCheckBox*>(w)->isChecked(), model().checked(spec.name));
                // Laid out whole: no caption is cut short.
                EXPECT_GE(w->minimumWidth(), w->sizeHint().width());
                break;
            case ControlKind::RadioGroup: {
                auto* group = qobject_cast<RadioGroupBox*>(w);
                ASSERT_NE(group, nullptr);
                EXPECT_EQ(group->title(), caption);
                // ASSERT rather than EXPECT, because the loop below indexes spec.items by the
                // group's count and would read past the table's items if the counts differed.
                ASSERT_EQ(group->count(), static_cast<int>(spec.items.size()));
                for (int i = 0; i < group->count(); ++i)
                    EXPECT_EQ(group->item(i)->text().toStdString(),
                              spec.items[static_cast<std::size_t>(i)]);
                // The selected item must match the index the model holds for the group.
                EXPECT_EQ(group->index(), model().index(spec.name));
                break;
            }
            case ControlKind::GroupBox:
                EXPECT_EQ(qobject_cast<QGroupBox*>(w)->title(), caption);
                break;
            case ControlKind::Label:
                EXPECT_EQ(qobject_cast<QLabel*>(w)->text().toStdString(), model().text(spec.name));
                break;
            case ControlKind::Button:
            case ControlKind::ToolButton:
                ASSERT_NE(qobject_cast<QAbstractButton*>(w), nullptr);
                // An empty caption in the table skips the text check for that button.
                if (!caption.isEmpty()) {
                    EXPECT_EQ(qobject_cast<QAbstractButton*>(w)->text(), caption);
                }
                break;
            case ControlKind::Gauge:
                EXPECT_EQ(qobject_cast<QProgressBar*>(w)->value(), 0);
                break;
            // These kinds get only the enabled and hidden checks below; menu items never reach
            // here, as they were skipped at the top of the loop.
            case ControlKind::MenuItem:
            case ControlKind::DropDownList:  // the Set editor's kinds
            case ControlKind::Memo:
                break;
        }
        // The model holds the table's state as the first fill of the pages
        // left it.
        EXPECT_EQ(w->isEnabled(), model().enabled(spec.name));
        // isHidden reads the widget's own hidden flag, so a control on the page not currently
        // shown still counts as shown if it was never hidden.
        EXPECT_EQ(w->isHidden(), !model().visible(spec.name));
    }
    // Spot checks that keep holding even if the table's start-up states change.
    for (const char* name : {"edtIncDec1", "chkVoice1", "rgpCapCodeAutoIncrementDecrement",
                             "rgpBandOption", "edtSerialNumber", "btnF7SaveAs"})
        EXPECT_FALSE(widget(name)->isEnabled()) << name;
    for (const char* name : {"rgpPLLICOption", "rgpType", "gpbDisCharging", "gpbPowerLED",
                             "chkMemoryCleanup", "edtR", "lblFireware_Version"})
        EXPECT_TRUE(widget(name)->isHidden()) << name;
    // After start-up, the model's list of unknown names must be empty.
    EXPECT_TRUE(model().unknownNames().empty());
}

TEST_F(PageTest, StartsOnTheAddressPageWithTheFrequencyInFocus) {
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("Quillon-Halvern-POCSAG-R010210-2016/04/22 (Customer Version)"));
    EXPECT_EQ(widget<QLabel>("lblCodeplug_Version")->text(), QStringLiteral("R010210"));
    EXPECT_EQ(widget<QTabWidget>("PCAll")->currentIndex(), 0);
    EXPECT_EQ(widget<QTabWidget>("PCAll")->tabText(0), QStringLiteral("POCSAG Address Option"));
    EXPECT_EQ(widget<QTabWidget>("PCAll")->tabText(1), QStringLiteral("Standard Option"));
    // QTRY_COMPARE polls while events run, because the first focus is set only once the event loop
    // has turned.
    QTRY_COMPARE(focused(), QStringLiteral("edtFrequency"));
    EXPECT_EQ(statusLine(), QString::fromLatin1(kPrompt900));
    // 2 is the focus id the editing state records for the frequency edit.
    EXPECT_EQ(editing().addressFocusId(), 2);
    // A fixed client area of 791 x 581 below the menu bar, wider where the
    // face needs room for the code rows to show their values whole.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    // The window is fixed in size (minimum equals maximum); the width is only bounded below, since
    // it may widen to fit the face.
    EXPECT_GE(window->width(), ui::scaled(791));
    EXPECT_GE(window->width(), window->centralWidget()->minimumSizeHint().width());
    // Height, unlike width, is exact: central widget plus tool bar equals the scaled 581.
    EXPECT_EQ(window->centralWidget()->height() + widget("ToolBar1")->height(), ui::scaled(581));
}

TEST_F(PageTest, KeyFiltersAndLimitsHoldForTypedAndPastedText) {
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
    };
    // Each row is typed text and the text left after the filter: "a2x01" keeps only its 0 and 1,
    // "1.5" drops the dot, "123456789" is cut at seven characters, a cadence at eight, and a
    // repeat count at two.
    const Case cases[] = {
        {"edtCadence1", "a2x01", "01"},
        {"edtTime1", "1.5", "15"},
        {"edtFrequency", "929.5x", "929.5"},
        {"edtCodeA", "123456789", "1234567"},
        {"edtCadence2", "0101010101", "01010101"},
        {"edtRepeatcount1", "123", "12"},
    };
    for (const Case& c : cases) {
        typeInto(c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(widget<QLineEdit>(c.field)->text(), QString::fromLatin1(c.shown)) << c.field;
        // The filtered text must also be what reaches the model, not just what the edit shows.
        EXPECT_EQ(model().text(c.field), c.shown) << c.field;
    }
    // Pasted text keeps only what the filter lets in.
    typeInto("edtCadence1", QString());
    // Of "1a0 b1", only the 1, 0 and 1 pass the cadence filter, giving "101".
    QGuiApplication::clipboard()->setText(QStringLiteral("1a0 b1"));
    pressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(widget<QLineEdit>("edtCadence1")->text(), QStringLiteral("101"));
    EXPECT_EQ(model().text("edtCadence1"), "101");
}

TEST_F(PageTest, EnterRunsTheRuleInPlaceAndTabOutOfARejectedValueComesBack) {
    // 0 is below the range of 1 to 99: Enter raises the message, keeps the focus, and puts 1 in
    // the edit.
    typeInto("edtTime1", QStringLiteral("0"));
    pressKey(Qt::Key_Return);
    ASSERT_EQ(io.texts(), std::vector<std::string>{kTimeMessage});
    EXPECT_EQ(focused(), QStringLiteral("edtTime1"));
    EXPECT_EQ(widget<QLineEdit>("edtTime1")->text(), QStringLiteral("1"));
    // The image stores a time as one less than shown, so 1 is stored as 0 and, below, 12 as 11.
    EXPECT_EQ(image()[fm::codeRecord(1) + fm::record::kTime], 0);  // time - 1

    io.clear();
    typeInto("edtTime1", QStringLiteral("12"));
    pressKey(Qt::Key_Tab);
    EXPECT_TRUE(io.messages.empty());
    EXPECT_EQ(image()[fm::codeRecord(1) + fm::record::kTime], 11);
    EXPECT_EQ(focused(), QStringLiteral("edtCadence1"));

    // A short cadence is refused; the focus returns once the Tab is done.
    typeInto("edtCadence1", QStringLiteral("01"));
    // A two-step cadence is refused; QTRY waits because the focus is put back only after the Tab's
    // own move has finished.
    pressKey(Qt::Key_Tab);
    EXPECT_EQ(io.messages.size(), 1u);
    QTRY_COMPARE(focused(), QStringLiteral("edtCadence1"));
    // 22 is the focus id recorded for the first cadence edit.
    EXPECT_EQ(editing().addressFocusId(), 22);
}

TEST_F(PageTest, TabFollowsTheTableOrderPastDisabledControls) {
    focusField("edtFrequency");
    // The controls disabled at start-up (edtIncDec1, chkVoice1) do not appear: Tab passes over
    // them.
    const char* const order[] = {"rgpCodingFormatBaudRate_1",
                                 "chkLEDFlashforever",
                                 "chkAutoIncrementorDecrement",
                                 "edtCodeA",
                                 "chkCapCode1",
                                 "chkDefaultAlert1",
                                 "chkVIB1",
                                 "chkBEEP1",
                                 "chkLED1",
                                 "edtTime1",
                                 "edtCadence1",
                                 "edtRepeatcount1",
                                 "btnSet1",
                                 "edtCodeB"};
    for (const char* next : order) {
        pressKey(Qt::Key_Tab);
        EXPECT_EQ(focused(), QString::fromLatin1(next));
    }
}

TEST_F(PageTest, BoxesAndRadioItemsStoreTheirBitsAtOnce) {
    // Code D starts disabled: checking its CapCode box opens its row.
    ASSERT_FALSE(widget("edtCodeD")->isEnabled());
    // Checking the box clears bit 0x04 of kRateAndDisabled and enables the code D row, except its
    // Voice box.
    click("chkCapCode4");
    EXPECT_TRUE(widget("edtCodeD")->isEnabled());
    EXPECT_TRUE(widget("btnSet4")->isEnabled());
    EXPECT_FALSE(widget("chkVoice4")->isEnabled());
    EXPECT_EQ(image()[fm::kRateAndDisabled] & 0x04, 0);
    // 46 is the focus id recorded for the fourth CapCode box.
    EXPECT_EQ(editing().addressFocusId(), 46);
    EXPECT_EQ(statusLine(), QStringLiteral("Activate the fourth code in the pager"));

    click("chkCapCode4");
    EXPECT_FALSE(widget("edtCodeD")->isEnabled());
    EXPECT_EQ(image()[fm::kRateAndDisabled] & 0x04, 0x04);

    // Baud rate items occupy the top three bits: item 2 sets all three (0xE0), item 0 leaves only
    // 0x20.
    click("rgpCodingFormatBaudRate_2");
    EXPECT_EQ(image()[fm::kRateAndDisabled] & 0xE0, 0xE0);
    EXPECT_EQ(statusLine(), QStringLiteral("Set 2400 baud rate, the baud rate of the pocsag "
                                           "transmitting system should also be 2400."));
    click("rgpCodingFormatBaudRate_0");
    EXPECT_EQ(image()[fm::kRateAndDisabled] & 0xE0, 0x20);

    // Automatic stepping opens the direction and the I-D edits of the codes
    // that are on.
    click("chkAutoIncrementorDecrement");
    // Only codes that are on get an enabled I-D edit: code A does, code D, just switched back off,
    // does not.
    EXPECT_TRUE(widget("rgpCapCodeAutoIncrementDecrement")->isEnabled());
    EXPECT_TRUE(widget("edtIncDec1")->isEnabled());
    EXPECT_FALSE(widget("edtIncDec4")->isEnabled());
    typeInto("edtIncDec1", QStringLiteral("98"));
    // Typing "98" leaves only the last digit, "8".
    EXPECT_EQ(widget<QLineEdit>("edtIncDec1")->text(), QStringLiteral("8"));
}

TEST_F(PageTest, PagesSwitchAndRefreshFromTheImage) {
    auto* pages = widget<QTabWidget>("PCAll");
    // A change of the image shows when the page is shown again.
    window->session().data().working.setBits(fm::kInvertData, fm::kInvertDataMask, true);
    pressKey(Qt::Key_PageDown);
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_TRUE(widget<QCheckBox>("chkInvertData")->isChecked());
    QTRY_COMPARE(focused(), QStringLiteral("chkOutofRangeIndicator"));
    EXPECT_EQ(editing().standardFocusId(), 1);
    // Leaving the address page sets its focus id to -1.
    EXPECT_EQ(editing().addressFocusId(), -1);
    // With two pages, PageDown from the second wraps to the first, and PageUp from the first goes
    // to the second.
    pressKey(Qt::Key_PageDown);
    EXPECT_EQ(pages->currentIndex(), 0);
    QTRY_COMPARE(focused(), QStringLiteral("edtFrequency"));
    pressKey(Qt::Key_PageUp);
    EXPECT_EQ(pages->currentIndex(), 1);

    // Ctrl+A is the address page even while an edit has the focus.
    typeInto("edtPowerLEDON", QStringLiteral("5"));
    // Ctrl+A switches pages even though the power LED edit has the focus and would otherwise take
    // the key.
    pressKey(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(editing().activePage(), OptionPage::Address);
    pressKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(pages->currentIndex(), 1);

    // A tab clicked: the page tabs have the focus ids cleared by entering
    // them, then the page shows afresh.
    QTabBar* tabs = pages->tabBar();
    // Clicks the centre of the first tab's rectangle, as a mouse user would.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(editing().activePage(), OptionPage::Address);
    QTRY_COMPARE(focused(), QStringLiteral("edtFrequency"));
}

}  // namespace
}  // namespace halvernp::test
