#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>

#include "codeplug/alert_rules.h"
#include "codeplug/fieldmap.h"
#include "codeplug/set_editing.h"
#include "ui/help_window.h"
#include "ui/message_io.h"
#include "ui/scaling.h"
#include "ui/set_editor.h"
#include "window_fixture.h"

namespace halvernp::test {
namespace {

namespace fm = fieldmap;
using ui::TFormEditor;

class LayoutTest : public WindowTest {
  protected:
    TFormEditor* editor() const { return window->findChild<TFormEditor*>(); }

    // The widest character an edit's key filter lets in, as the edit shows
    // it (capitals in an upper-case edit).
    QChar widestKey(const QLineEdit& edit, const std::function<bool(char)>& accepts) const {
        QChar widest;
        for (char ch = ' '; ch <= '~'; ++ch) {
            if (!accepts(ch))
                continue;
            const QChar shown = QChar::fromLatin1(ch).toUpper();
            if (widest.isNull() || edit.fontMetrics().horizontalAdvance(shown) >
                                       edit.fontMetrics().horizontalAdvance(widest))
                widest = shown;
        }
        return widest;
    }

    // Whether an edit shows a text whole: with the cursor moved from its
    // first character to its end the edit does not scroll, so the cursor
    // travels the text's whole width.
    static bool showsWhole(QLineEdit& edit, const QString& text) {
        const auto cursorAt = [&] {
            return edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        };
        edit.setCursorPosition(0);
        const int start = cursorAt();
        edit.end(false);
        return cursorAt() - start == edit.fontMetrics().horizontalAdvance(text) && uncut(edit);
    }
    // Whether no group box or panel around a widget cuts part of it off.
    static bool uncut(const QWidget& w) { return w.visibleRegion().boundingRect() == w.rect(); }

    // Puts each longest text into every edit and label of `root` that shows,
    // as the program puts values there, and checks that it shows whole.
    void checkEveryValueShowsWhole(QWidget& root, int page,
                                   const std::function<bool(const std::string&, char)>& accepts) {
        int edits = 0;
        for (QLineEdit* edit : root.findChildren<QLineEdit*>()) {
            const std::string name = edit->objectName().toStdString();
            const ControlSpec* spec = controlSpec(name, page);
            if (!spec || !edit->isVisibleTo(&root) || spec->maxLength <= 0)
                continue;
            ++edits;
            QStringList texts{QString(
                spec->maxLength, widestKey(*edit, [&](char ch) { return accepts(name, ch); }))};
            for (const std::string& text : programTexts(name))
                texts << QString::fromStdString(text);
            for (const QString& text : texts) {
                model().setText(name, text.toStdString());
                EXPECT_EQ(edit->text(), text) << name;
                EXPECT_TRUE(showsWhole(*edit, text))
                    << name << " \"" << text.toStdString() << "\" in " << edit->width() << " px";
            }
        }
        EXPECT_GT(edits, 3);
        int labels = 0;
        for (QLabel* label : root.findChildren<QLabel*>()) {
            const std::string name = label->objectName().toStdString();
            const ControlSpec* spec = controlSpec(name, page);
            if (!spec || !label->isVisibleTo(&root))
                continue;
            ++labels;
            QStringList texts{label->text()};
            for (const std::string& text : programTexts(name))
                texts << QString::fromStdString(text);
            for (const QString& text : texts) {
                if (text != label->text())
                    model().setText(name, text.toStdString());
                EXPECT_TRUE(uncut(*label) && label->contentsRect().width() >=
                                                 label->fontMetrics().horizontalAdvance(text))
                    << name << " \"" << text.toStdString() << "\"";
            }
        }
        EXPECT_GT(labels, 0);
    }
};

TEST_F(LayoutTest, EveryEditAndLabelShowsItsLongestTextWhole) {
    const auto pageKeys = [&](const std::string& name, char ch) {
        return editing().acceptsKey(name, ch);
    };
    // A serial number of wide capitals, eight-step cadences, the alert times.
    checkEveryValueShowsWhole(*widget("TSFLEXAddressOption"), 0, pageKeys);
    window->showPage(OptionPage::Standard);
    checkEveryValueShowsWhole(*widget("TSStandardOption"), 1, pageKeys);
    window->showPage(OptionPage::Address);

    // The Set editor with both of its optional groups shown.
    window->session().data().working.setByte(fm::kCodeRecords, 0x02);  // Voice on, D-Alert off
    window->showPage(OptionPage::Address);
    inSetEditor(1, [&](QDialog& e) {
        EXPECT_TRUE(widget("gpbSetVoiceSegment")->isVisible());
        EXPECT_TRUE(widget("gpbExtendID")->isVisible());
        checkEveryValueShowsWhole(e, kSetEditorPage, [](const std::string& name, char ch) {
            return setEditorAcceptsKey(name, ch);
        });
    });
}

TEST_F(LayoutTest, EveryStatusTextOfTheSetEditorShowsWhole) {
    click("chkDefaultAlert1");  // the extended IDs show
    inSetEditor(1, [&](QDialog& e) {
        auto* status = widget<QLabel>("lblSetHelp");
        int texts = 0;
        // Tab through the editor: every control that takes the focus says
        // what it is for.
        for (int step = 0; step < 40; ++step) {
            const QString text = status->text();
            if (!text.isEmpty()) {
                ++texts;
                EXPECT_GE(status->contentsRect().width(),
                          status->fontMetrics().horizontalAdvance(text))
                    << text.toStdString();
            }
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &e,
                            Qt::Key_Tab);
        }
        EXPECT_GT(texts, 10);
    });
}

TEST_F(LayoutTest, TheSetEditorShowsAStoredTimeOf0xFFAs256AndTypingKeepsItsLimit) {
    window->session().data().working.setByte(fm::kCodeRecords + 5, 0xFF);
    inSetEditor(1, [&](QDialog&) {
        auto* time = widget<QLineEdit>("edtSetTime");
        EXPECT_EQ(time->text(), QStringLiteral("256"));
        EXPECT_EQ(model().text("edtSetTime"), "256");
        // Typing is held to two digits.
        time->selectAll();
        QTest::keyClicks(time, QStringLiteral("123"));
        EXPECT_EQ(time->text(), QStringLiteral("12"));
        EXPECT_EQ(model().text("edtSetTime"), "12");
    });
}

TEST_F(LayoutTest, TheSetEditorKeepsItsLayoutWhateverGroupsItHides) {
    struct Shown {
        QRect help, exit, status;
        bool operator==(const Shown&) const = default;
    };
    const auto place = [&](QDialog& e) {
        const auto at = [&](const char* name) {
            QWidget* w = widget(name);
            return QRect(w->mapTo(&e, QPoint(0, 0)), w->size());
        };
        return Shown{at("btnHelp"), at("btnExit"), at("lblSetHelp")};
    };
    Shown withIds, withoutIds;
    inSetEditor(1, [&](QDialog& e) {  // D-Alert on: no extended IDs
        EXPECT_FALSE(widget("gpbExtendID")->isVisible());
        withoutIds = place(e);
    });
    click("chkDefaultAlert1");
    inSetEditor(1, [&](QDialog& e) {
        EXPECT_TRUE(widget("gpbExtendID")->isVisible());
        withIds = place(e);
    });
    EXPECT_EQ(withIds, withoutIds);
    // The buttons and the status line stay at the bottom, below the IDs.
    EXPECT_GT(withIds.exit.top(), editor()->height() * 3 / 4);
}

TEST_F(LayoutTest, TheGaugeIsDrawnEnabledWhileTheWindowIsLocked) {
    auto* gauge = widget<QProgressBar>("CGauge1");
    // The Windows style moves a glow along a bar between its ends, so the
    // bar is compared at its ends, where each picture stays as it is.
    for (const int percent : {0, 100}) {
        SCOPED_TRACE(percent);
        window->session().data().status.setProgress(percent);
        const QImage enabled = gauge->grab().toImage();
        window->setEnabled(false);
        EXPECT_FALSE(gauge->isEnabled());
        EXPECT_EQ(gauge->grab().toImage(), enabled);
        EXPECT_NE(gauge->text(), QString());
        window->setEnabled(true);
    }
}

TEST_F(LayoutTest, FramesAndPlacesAsTheWindowsAreMeant) {
    // Main window: minimise, no maximise; the Set editor and the help window
    // neither. None can be resized.
    struct Frame {
        QWidget* window;
        bool minimise;
    };
    const Frame frames[] = {
        {window.get(), true}, {editor(), false}, {&window->helpWindow(), false}};
    for (const Frame& f : frames) {
        const Qt::WindowFlags flags = f.window->windowFlags();
        const std::string name = f.window->objectName().toStdString();
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << name;
        EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint)) << name;
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint)) << name;
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint)) << name;
        EXPECT_EQ(flags.testFlag(Qt::WindowMinimizeButtonHint), f.minimise) << name;
        EXPECT_EQ(f.window->minimumSize(), f.window->maximumSize()) << name;
    }

    // The Set editor is centred on the screen at every opening, the help
    // window on the main window.
    const QPoint screenCentre = QGuiApplication::primaryScreen()->geometry().center();
    std::vector<QRect> editorPlaces, helpPlaces;
    for (int opening = 0; opening < 2; ++opening) {
        inSetEditor(1 + opening, [&](QDialog& e) { editorPlaces.push_back(e.frameGeometry()); });
        focusField("edtFrequency");
        const auto shown = helpShownBy([&] { pressKey(Qt::Key_F1); });
        EXPECT_TRUE(shown);
        helpPlaces.push_back(window->helpWindow().frameGeometry());
    }
    ASSERT_EQ(editorPlaces.size(), 2u);
    EXPECT_EQ(editorPlaces[0], editorPlaces[1]);
    EXPECT_LE((editorPlaces[0].center() - screenCentre).manhattanLength(), 1);
    EXPECT_EQ(helpPlaces[0], helpPlaces[1]);
    EXPECT_LE((helpPlaces[0].center() - window->frameGeometry().center()).manhattanLength(), 1);
}

// A window sizes itself before it is first shown, after its edits were
// fitted to their texts: the size it asks for counts their fitted widths,
// not the ones its layouts measured before.
TEST(NeededSizeTest, CountsWidthsGivenAfterTheLayoutsFirstMeasured) {
    QWidget window;
    auto* panel = new QWidget(&window);
    auto* edit = new QLineEdit(panel);
    (new QGridLayout(panel))->addWidget(edit, 0, 0);
    (new QGridLayout(&window))->addWidget(panel, 0, 0);
    const int before = window.minimumSizeHint().width();
    edit->setFixedWidth(before + 300);
    EXPECT_GE(ui::neededSize(window).width(), before + 300);
}

TEST_F(LayoutTest, AMessageCanBeCopiedFromItsBox) {
    // "Open Programming Log" before any Program Pager names the file.
    item("OpenProgrammingLog1")->trigger();
    ASSERT_EQ(io.messages.size(), 1u);
    const auto box = ui::makeMessageBox(io.messages[0], window.get());
    auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(
        text->text().contains(QString::fromStdString(window->session().programmingLogPath())));
    EXPECT_TRUE(text->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
}

}  // namespace
}  // namespace halvernp::test
