#include <QDir>

#include "link/transactions.h"
#include "window_fixture.h"

namespace halvernp::test {
namespace {

class RoundTest : public WindowTest {
  protected:
    RoundTest() { pager = std::make_unique<sim::VirtualPager>(pagerSetup()); }

    static sim::PagerSetup pagerSetup() {
        sim::PagerSetup s;
        s.serialNumber = "QKAPABA123";
        return s;
    }
    QString text(const char* edit) const { return widget<QLineEdit>(edit)->text(); }
};

// Read, edit, Save, Load, Program with automatic increment, read back; then
// a read that fails leaves everything as it was.
TEST_F(RoundTest, AWholeRoundWithTheSimulatedPager) {
    ASSERT_TRUE(runTransaction([&] { pressKey(Qt::Key_F3); }));
    EXPECT_EQ(io.texts(), std::vector<std::string>{linkmsg::kCodeplugRead});
    EXPECT_EQ(text("edtSerialNumber"), QStringLiteral("QKAPABA123"));
    EXPECT_TRUE(widget("btnF4Program")->isEnabled());
    QTRY_COMPARE(focused(), QStringLiteral("edtFrequency"));

    typeInto("edtCodeA", QStringLiteral("400"));
    pressKey(Qt::Key_Tab);
    EXPECT_EQ(text("edtCodeA"), QStringLiteral("0000400"));
    const QString file = QDir(files_dir.path()).filePath(QStringLiteral("round.dat"));
    files.saves = {file};
    pressKey(Qt::Key_F7);
    ASSERT_TRUE(QFileInfo::exists(file));

    typeInto("edtCodeA", QStringLiteral("800"));
    files.opens = {file};
    click("btnF8Load");
    EXPECT_EQ(text("edtCodeA"), QStringLiteral("0000400"));

    click("chkAutoIncrementorDecrement");
    typeInto("edtIncDec1", QStringLiteral("1"));
    io.clear();
    ASSERT_TRUE(runTransaction([&] { click("btnF4Program"); }));
    EXPECT_EQ(io.texts(), std::vector<std::string>{linkmsg::kCodeplugProgrammed});
    EXPECT_GE(pager->resets(), 1);
    // The pager holds what was programmed; the window has stepped on.
    EXPECT_EQ(text("edtCodeA"), QStringLiteral("0000401"));
    EXPECT_EQ(editing().commandFocusId(), 2);
    EXPECT_EQ(focused(), QStringLiteral("btnF4Program"));

    io.clear();
    ASSERT_TRUE(runTransaction([&] { click("ToolButton3"); }));
    EXPECT_EQ(io.texts(), std::vector<std::string>{linkmsg::kCodeplugRead});
    EXPECT_EQ(text("edtCodeA"), QStringLiteral("0000400"));

    // A pager that stops answering: the protocol-error box, answered Cancel.
    typeInto("edtCodeA", QStringLiteral("0000408"));
    pressKey(Qt::Key_Tab);
    const CodeplugImage before = image();
    const QString focusBefore = focused();
    pager->addFault(sim::FaultRule(sim::Fault::NoReply).repeated(-1));
    io.clear();
    io.script = {Answer::Cancel};
    ASSERT_TRUE(runTransaction([&] { click("ToolButton3"); }));
    EXPECT_EQ(io.texts(), std::vector<std::string>{linkmsg::kProtocolError});
    EXPECT_TRUE(image() == before);
    EXPECT_EQ(text("edtCodeA"), QStringLiteral("0000408"));
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(widget("btnF4Program")->isEnabled());
    EXPECT_TRUE(widget("ToolButton3")->isEnabled());
    // The field being edited has the focus again, and was not left meanwhile.
    EXPECT_EQ(focused(), focusBefore);
    EXPECT_EQ(editing().addressFocusId(), 80);
}

}  // namespace
}  // namespace halvernp::test
