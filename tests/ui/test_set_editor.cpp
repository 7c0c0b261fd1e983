#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include "codeplug/fieldmap.h"
#include "codeplug/set_editing.h"
#include "session/assignments.h"
#include "ui/help_window.h"
#include "ui/scaling.h"
#include "ui/set_editor.h"
#include "window_fixture.h"

namespace halvernp::test {
namespace {

namespace fm = fieldmap;
using ui::TFormEditor;

constexpr const char* kCadence16Message =
    "Cadence must be a 16 digits binary NO.\nIt will be reset to 0101010101010101";

// The main window with its Set editor, driven as the technician drives it.
class SetEditorTest : public WindowTest {
  protected:
    TFormEditor* editor() const { return window->findChild<TFormEditor*>(); }
    QString editorStatus() const { return widget<QLabel>("lblSetHelp")->text(); }

    // Clicks a code's Set button and runs the steps in the editor it opens;
    // the Set button's click returns when the editor has closed (the steps
    // close it, or F10 does afterwards).
    void inEditor(int code, const std::function<void(TFormEditor&)>& steps) {
        bool ran = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            TFormEditor* e = editor();
            if (ran || !e->isVisible())
                return;
            ran = true;
            poll.stop();
            activateEditor();
            steps(*e);
            if (e->isVisible())
                editorKey(Qt::Key_F10);
            if (e->isVisible()) {
                ADD_FAILURE() << "F10 left the editor open";
                e->close();
            }
        });
        poll.start(5);
        click(("btnSet" + std::to_string(code)).c_str());
        EXPECT_TRUE(ran);
        EXPECT_FALSE(editor()->isVisible());
        reactivate();
    }

    // The editor holds the keyboard, as it does on a desktop (the offscreen
    // platform has no window manager to give it back after a drop-down or
    // the help window).
    void activateEditor() {
        TFormEditor* e = editor();
        EXPECT_TRUE(QTest::qWaitFor([e] {
            e->activateWindow();
            return QApplication::activeWindow() == e;
        }));
    }
    void editorKey(Qt::Key key) {
        activateEditor();
        pressKey(key);
    }

    // Picks an item of a list from its drop-down, as with the mouse and keys.
    void pickItem(const char* name, int index) {
        auto* list = widget<QComboBox>(name);
        QTest::mouseClick(list, Qt::LeftButton);

        QTRY_VERIFY(list->view()->isVisible());
        QAbstractItemView* view = list->view();
        QTest::keyClick(view, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!list->view()->isVisible());
        activateEditor();
    }

    // Sets a check box of the open window by clicking it if it shows otherwise.
    void setBox(const char* name, bool on) {
        if (widget<QCheckBox>(name)->isChecked() != on)
            click(name);
    }

    // Changes image bytes and shows the address page afresh, as after a load.
    static void preset(Session& s, const std::vector<std::pair<std::size_t, std::uint8_t>>& bytes) {
        for (auto [offset, value] : bytes)
            s.data().working[offset] = value;
        s.editing().showPage(OptionPage::Address);
    }
};

TEST_F(SetEditorTest, OpensModallyFromItsSetButtonForItsCode) {
    // Code B: D-Alert on, Voice off.
    inEditor(2, [&](TFormEditor& e) {
        EXPECT_EQ(QApplication::activeModalWidget(), &e);
        EXPECT_EQ(e.windowTitle(), QStringLiteral("Set B"));
        // Drawn 560 x 494, and not resized; a wider face makes room for
        // every value to show whole.
        EXPECT_GE(e.width(), ui::scaled(560));
        EXPECT_GE(e.height(), ui::scaled(494));
        EXPECT_EQ(e.minimumSize(), e.maximumSize());
        QTRY_COMPARE(focused(), QStringLiteral("edtSetTime"));
        EXPECT_EQ(editorStatus(), QStringLiteral("Enter the pager Time for Set B (Numeric, 1-99)"));
        EXPECT_TRUE(widget("gpbLEDFlash")->isVisible());
        EXPECT_FALSE(widget("gpbExtendID")->isVisible());
        EXPECT_FALSE(widget("gpbSetVoiceSegment")->isVisible());
        // Every row of the editor's table is a widget of the editor.
        for (const ControlSpec& spec : controlTable()) {
            if (spec.page != kSetEditorPage)
                continue;
            auto* w = e.findChild<QWidget*>(QString::fromStdString(spec.name));
            ASSERT_NE(w, nullptr) << spec.name;
            const QString caption = QString::fromStdString(spec.caption);
            if (auto* box = qobject_cast<QGroupBox*>(w)) {
                EXPECT_EQ(box->title(), caption) << spec.name;
            } else if (auto* list = qobject_cast<QComboBox*>(w)) {
                EXPECT_EQ(list->count(), static_cast<int>(spec.items.size())) << spec.name;
            } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                EXPECT_EQ(edit->maxLength(), spec.maxLength) << spec.name;
            } else if (auto* label = qobject_cast<QLabel*>(w); label && !spec.caption.empty()) {
                EXPECT_EQ(label->text(), caption) << spec.name;
            }
        }
        EXPECT_TRUE(widget("MemoEditor")->isHidden());
        // There is no cancel: Esc leaves it open.
        editorKey(Qt::Key_Escape);
        EXPECT_TRUE(e.isVisible());
        click("btnExit");
    });
    // With D-Alert off the extended IDs show, as the box's status says.
    click("chkDefaultAlert2");
    inEditor(2, [&](TFormEditor&) {
        EXPECT_TRUE(widget("gpbExtendID")->isVisible());
        EXPECT_FALSE(widget("edtExtendIDfunction0")->isVisible());
        EXPECT_EQ(widget<QLabel>("Label16")->text(), QStringLiteral("?F"));
    });
}

TEST_F(SetEditorTest, AChosenFunctionIsStoredAndTheRowsBoxIsLeftAlone) {
    click("chkDefaultAlert2");
    const std::size_t entry = fm::codeRecord(2) + fm::record::kExtendedIds + 5;
    inEditor(2, [&](TFormEditor&) {
        EXPECT_FALSE(widget("cboExtendIDfunction5")->isEnabled());
        click("chkExtendID5");
        EXPECT_EQ(image()[entry], 0x80);
        EXPECT_EQ(editorStatus(), QStringLiteral("Enable the Extend ID function on the pager"));
        pickItem("cboExtendIDfunction5", 4);
        EXPECT_EQ(image()[0x12B], 0x85);
        EXPECT_TRUE(widget<QCheckBox>("chkExtendID5")->isChecked());
        EXPECT_EQ(editorStatus(),
                  QStringLiteral("Set the pager Extend ID5 function for Set B to Alert X16"));
        pickItem("cboExtendIDfunction5", 0);
        EXPECT_EQ(image()[0x12B], 0x80);
        click("chkExtendID5");
        EXPECT_EQ(image()[0x12B], 0x00);
        EXPECT_FALSE(widget("cboExtendIDfunction5")->isEnabled());
    });
}

TEST_F(SetEditorTest, APickedVoiceSegmentChangesOnlyItsRecordByte) {
    const std::size_t f = fm::codeRecord(6);
    preset(window->session(), {{f, 0x16}});  // code F: D-Alert, BEEP, Voice
    const CodeplugImage before = image();
    inEditor(6, [&](TFormEditor&) {
        EXPECT_TRUE(widget("gpbSetVoiceSegment")->isVisible());
        EXPECT_EQ(widget<QComboBox>("cboSetVoiceSegment")->currentText(),
                  QStringLiteral("Voice Segment#1"));
        pickItem("cboSetVoiceSegment", 9);
        EXPECT_EQ(editorStatus(), QStringLiteral("Set the pager Voice Segment for Set F to "
                                                 "Voice Segment#10"));
    });
    CodeplugImage expected = before;
    expected[0x18B] = 10;
    EXPECT_EQ(image(), expected);
}

TEST_F(SetEditorTest, ShowsTheRecordAsItIsAndStoresNothingWhileFilling) {
    const std::size_t a = fm::codeRecord(1);
    preset(window->session(), {{a, 0x01},
                               {a + 6, 0x0F},
                               {a + 7, 0xF0},
                               {a + 11, 0x81},    // code 1, on: shows Default Alert
                               {a + 12, 0x0C},    // Outrange OFF, off
                               {a + 13, 0x8E}});  // Voice OFF: not in the list
    inEditor(2, [](TFormEditor&) {});             // the lists of another set first
    const CodeplugImage before = image();
    inEditor(1, [&](TFormEditor&) {
        EXPECT_EQ(widget<QLineEdit>("edtSetLED1Cadence")->text(),
                  QStringLiteral("0000111111110000"));
        EXPECT_EQ(widget<QComboBox>("cboExtendIDfunction0")->currentText(),
                  QStringLiteral("Default Alert"));
        EXPECT_EQ(widget<QComboBox>("cboExtendIDfunction1")->currentText(),
                  QStringLiteral("Outrange OFF"));
        EXPECT_FALSE(widget("cboExtendIDfunction1")->isEnabled());
        EXPECT_EQ(widget<QComboBox>("cboExtendIDfunction2")->currentIndex(), -1);
        EXPECT_TRUE(widget<QCheckBox>("chkExtendID2")->isChecked());
    });
    EXPECT_EQ(image(), before);
    EXPECT_TRUE(io.messages.empty());
}

TEST_F(SetEditorTest, AShortCadenceIsReportedOnClosingAndTheEditorStillCloses) {
    inEditor(1, [&](TFormEditor& e) {
        typeInto("edtSetLED2Cadence", QStringLiteral("11110000"));
        editorKey(Qt::Key_F10);
        EXPECT_FALSE(e.isVisible());
    });
    ASSERT_EQ(io.messages.size(), 1u);
    EXPECT_EQ(io.messages[0].text, kCadence16Message);
    EXPECT_EQ(image().be16(fm::codeRecord(1) + fm::record::kLed2Cadence), 0x5555);
}

TEST_F(SetEditorTest, RepeatIsClosedWhileLedFlashStaysOn) {
    click("chkLEDFlashforever");
    inEditor(1, [&](TFormEditor&) {
        EXPECT_FALSE(widget("edtSetRepeat")->isEnabled());
        EXPECT_EQ(widget<QLabel>("lblSetAlerttime")->text(), QStringLiteral("   Stay on"));
    });
    click("chkLEDFlashforever");
    inEditor(1, [&](TFormEditor&) {
        EXPECT_TRUE(widget("edtSetRepeat")->isEnabled());
        EXPECT_EQ(widget<QLabel>("lblSetAlerttime")->text(), QStringLiteral("  16.00 Sec."));
    });
}

TEST_F(SetEditorTest, F1ShowsTheEditorsHelpInTheHelpWindow) {
    // Each time the help window comes up its text is kept and Esc closes it.
    ui::HelpWindow& help = window->helpWindow();
    std::vector<QString> shown;
    bool up = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (help.isVisible() && !up)
            shown.push_back(help.text()), QTest::keyClick(&help, Qt::Key_Escape);
        up = help.isVisible();
    });
    poll.start(5);
    inEditor(1, [&](TFormEditor& e) {
        editorKey(Qt::Key_F1);
        click("btnHelp");
        EXPECT_TRUE(e.isVisible());
    });
    ASSERT_EQ(shown.size(), 2u);
    for (const QString& text : shown) {
        EXPECT_TRUE(
            text.startsWith(QStringLiteral("Set|Time , Cadence , Repeat cnt and Flash time")));
        EXPECT_TRUE(text.contains(QStringLiteral("Set|Extend ID and Extend ID function")));
    }
    EXPECT_EQ(shown[1], shown[0]);  // each F1 starts from an empty box
    EXPECT_TRUE(help.text().isEmpty());
}

// The same clicks in the window and the same assignments on the command line
// change the same bytes.
TEST_F(SetEditorTest, AssignmentsChangeWhatTheSameClicksInTheEditorChange) {
    const std::size_t a = fm::codeRecord(1);
    const std::size_t b = fm::codeRecord(2);
    const std::size_t f = fm::codeRecord(6);
    struct Case {
        std::vector<std::pair<std::size_t, std::uint8_t>> preset;
        std::vector<Assignment> assignments;
    };
    const Case cases[] = {
        {{}, {{"setB.edtSetTime", "7"}, {"setB.edtSetRepeat", "0"}}},
        {{}, {{"setA.edtSetLED1Cadence", "0000111111110000"}}},
        {{}, {{"setF.edtSetLED1Cadence", "01"}}},
        {{}, {{"setA.edtSetTime", "0"}}},
        {{},
         {{"chkDefaultAlert2", "off"},
          {"setB.chkExtendID5", "on"},
          {"setB.cboExtendIDfunction5", "4"}}},
        {{{a, 0x01}, {a + 11 + 7, 0x83}}, {{"setA.chkExtendID7", "off"}}},
        {{{f, 0x16}}, {{"setF.cboSetVoiceSegment", "9"}}},
        {{{b, 0x01}, {b + 11 + 3, 0x81}}, {{"setB.cboExtendIDfunction3", "0"}}},
        // A Time the field cannot hold is replaced when the focus leaves it.
        {{{a + 5, 0xFF}}, {{"setA.edtSetRepeat", "5"}}},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const Assignment& x : c.assignments)
            what += x.name + "=" + x.value + " ";
        SCOPED_TRACE(what);

        RecordingIO cliIo;
        Session cli(cliIo);
        preset(cli, c.preset);
        const CodeplugImage start = cli.data().working;
        const AssignmentResult result = applyAssignments(cli, c.assignments);
        ASSERT_NE(result.status, AssignmentStatus::Unusable) << result.error;

        open();  // a fresh window

        io.clear();
        preset(window->session(), c.preset);
        ASSERT_EQ(image(), start);
        for (const Assignment& x : c.assignments) {
            const auto key = parseSetControlKey(x.name);
            if (!key) {
                setBox(x.name.c_str(), x.value == "on");
                continue;
            }
            const char* control = key->control.c_str();
            inEditor(key->code, [&](TFormEditor&) {
                if (qobject_cast<QLineEdit*>(widget(control))) {
                    // When the field left refuses its value, the focus goes
                    // back to it; the technician clicks again.
                    focusField(control);
                    QCoreApplication::processEvents();
                    if (focused() != QLatin1String(control))
                        focusField(control);
                    typeInto(control, QString::fromStdString(x.value));
                } else if (qobject_cast<QCheckBox*>(widget(control))) {
                    setBox(control, x.value == "on");
                } else
                    pickItem(control, std::stoi(x.value));
            });
        }
        EXPECT_NE(image(), start);
        EXPECT_EQ(image(), cli.data().working);
        EXPECT_EQ(io.texts(), cliIo.texts());
    }
}

}  // namespace
}  // namespace halvernp::test
