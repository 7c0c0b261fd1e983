#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "box_answerer.h"
#include "codeplug/fieldmap.h"
#include "link/transactions.h"
#include "link/tserial.h"
#include "session/session.h"
#include "sim/virtual_pager.h"
#include "sim/virtual_pager_port.h"
#include "ui/message_io.h"
#include "ui/transaction_runner.h"

namespace halvernp {
namespace {

namespace fm = fieldmap;
using test::BoxAnswerer;

constexpr std::uint32_t kShortByteWaitMs = 30;
const PortChoice kCom1{1, "COM1", "/dev/ttyUSB0"};

sim::FaultRule silence() {
    return sim::FaultRule(sim::Fault::NoReply).repeated(-1);
}

// A pager the test keeps, on a cable the runner's thread makes, in fake time
// (a whole Program Pager in milliseconds): the test looks at the pager once
// the runner has finished with it.
class PagerOnCable : public ui::LinkDevice {
  public:
    explicit PagerOnCable(sim::VirtualPager& pager) : port_(pager, clock_) {}
    BytePort& port() override { return port_; }
    Clock& clock() override { return clock_; }
    sim::VirtualPagerPort& cable() { return port_; }

  private:
    FakeClock clock_;
    sim::VirtualPagerPort port_;
};

ui::LinkFactory cableTo(sim::VirtualPager& pager, OpenError openError = OpenError::None) {
    return [&pager, openError] {
        auto device = std::make_unique<PagerOnCable>(pager);
        device->cable().failOpens(openError);
        return device;
    };
}

// The window as far as the runner sees it: its message boxes and its session.
class RunnerTest : public ::testing::Test {
  protected:
    RunnerTest() { window.show(); }

    // Runs the transaction and waits for it; the result it finished with.
    TransactionResult runToEnd(Transaction kind) {
        QSignalSpy finished(runner.get(), &ui::TransactionRunner::finished);
        runner->start(kind);
        EXPECT_TRUE(runner->busy());
        if (!finished.wait(20000))
            ADD_FAILURE() << "the transaction did not finish";
        EXPECT_FALSE(runner->busy());
        return finished.isEmpty() ? TransactionResult::failed(TransactionReason::None)
                                  : finished.first().first().value<TransactionResult>();
    }

    QWidget window;
    ui::WindowIO io{&window};
    Session session{io};
    std::unique_ptr<ui::TransactionRunner> runner =
        std::make_unique<ui::TransactionRunner>(session);
};

TEST_F(RunnerTest, ReadsThePagerOnItsThreadAndMirrorsTheControls) {
    sim::PagerSetup setup;
    setup.serialNumber = "QKAPABA123";
    const CodeplugImage pager = sim::VirtualPager(setup).eeprom();
    runner->selectLink(kCom1, [setup] { return ui::simulatedLink(setup); });

    // The window's own observer is called on the window's thread only: the
    // runner puts its own in place for the run and gives the window's back.
    std::vector<std::thread::id> observerThreads;
    ControlModel& controls = session.data().controls;
    controls.setObserver(
        [&](const std::string&) { observerThreads.push_back(std::this_thread::get_id()); });
    std::map<QString, ControlState> mirrored;
    int gaugeTop = 0;
    QObject::connect(runner.get(), &ui::TransactionRunner::controlChanged,
                     [&](const QString& name, const ControlState& state) {
                         mirrored[name] = state;
                         if (name == "CGauge1")
                             gaugeTop = std::max(gaugeTop, std::stoi(state.text));
                     });
    BoxAnswerer answerer({Answer::Ok});

    const TransactionResult result = runToEnd(Transaction::Read);
    EXPECT_EQ(result.outcome, Outcome::Succeeded);
    ASSERT_EQ(answerer.shown.size(), 1u);
    EXPECT_EQ(answerer.shown[0].text, linkmsg::kCodeplugRead);

    const CodeplugImage& working = session.data().working;
    const std::size_t patchStart = pager.be16(fm::kFat);
    const std::size_t patchEnd = patchStart + pager.be16(fm::kFat + 2);
    for (std::size_t i = 0; i < CodeplugImage::kSize; ++i) {
        const bool read = i < 0x1FF || (i >= fm::kSignature && i < fm::kFat + fm::kFatSize) ||
                          (i >= patchStart && i < patchEnd);
        if (read) {
            ASSERT_EQ(working[i], pager[i]) << std::hex << i;
        }
    }
    EXPECT_EQ(controls.text("edtSerialNumber"), "QKAPABA123");

    EXPECT_EQ(gaugeTop, 100);
    ASSERT_TRUE(mirrored.count("edtSerialNumber"));
    for (const auto& [name, copy] : mirrored) {
        const ControlState& now = controls.state(name.toStdString());
        EXPECT_EQ(copy.text, now.text) << name.toStdString();
        EXPECT_EQ(copy.checked, now.checked) << name.toStdString();
        EXPECT_EQ(copy.index, now.index) << name.toStdString();
        EXPECT_EQ(copy.enabled, now.enabled) << name.toStdString();
        EXPECT_EQ(copy.visible, now.visible) << name.toStdString();
    }

    EXPECT_TRUE(observerThreads.empty());
    controls.setText("lblHelp1", "back");
    ASSERT_EQ(observerThreads.size(), 1u);
    EXPECT_EQ(observerThreads[0], std::this_thread::get_id());
}

// Every byte of a silent pager times out on the worker; the window's thread
// keeps handling its events, the protocol-error box comes up on it and its
// Retry and Cancel reach the transaction.
TEST_F(RunnerTest, ASilentPagerLeavesTheWindowResponsive) {
    const sim::PagerSetup setup;
    runner->selectLink(kCom1,
                       [setup] { return ui::simulatedLink(setup, kShortByteWaitMs, {silence()}); });
    const CodeplugImage before = session.data().working;
    BoxAnswerer answerer({Answer::Retry, Answer::Cancel});

    int ticksWhileWaiting = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (runner->busy() && QApplication::activeModalWidget() == nullptr)
            ++ticksWhileWaiting;
    });
    ticker.start(5);

    const TransactionResult result = runToEnd(Transaction::Read);
    EXPECT_FALSE(result.ok());
    ASSERT_EQ(answerer.shown.size(), 2u);
    for (const BoxAnswerer::Shown& box : answerer.shown) {
        EXPECT_EQ(box.text, linkmsg::kProtocolError);
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.buttons, QMessageBox::Retry | QMessageBox::Cancel);
    }
    // Two identifications of 4 bytes at 25 ms each and a 30 ms wait: the
    // window's thread had a dozen ticks at least while the worker waited.
    EXPECT_GE(ticksWhileWaiting, 5);
    EXPECT_EQ(session.data().working, before);
}

TEST_F(RunnerTest, APortThatCannotBeOpenedIsReportedWhenSelected) {
    sim::VirtualPager pager;
    QSignalSpy selected(runner.get(), &ui::TransactionRunner::portSelected);
    BoxAnswerer answerer;
    runner->selectLink(PortChoice{5, "COM5", "/dev/ttyUSB4"}, cableTo(pager, OpenError::Busy));
    ASSERT_TRUE(selected.wait(10000));
    EXPECT_FALSE(selected.first().first().toBool());
    ASSERT_EQ(answerer.shown.size(), 1u);
    EXPECT_EQ(answerer.shown[0].caption, kPortBusyCaption);
    EXPECT_EQ(answerer.shown[0].text, "\"COM5\" is used by another application now!");
    EXPECT_EQ(answerer.shown[0].icon, QMessageBox::Critical);
}

TEST_F(RunnerTest, ProgramsThePagerThatWasRead) {
    sim::PagerSetup setup;
    setup.serialNumber = "QKAPABA123";
    sim::VirtualPager pager(setup);
    runner->selectLink(kCom1, cableTo(pager));
    BoxAnswerer answerer;  // every box its default button

    ASSERT_TRUE(runToEnd(Transaction::Read).ok());
    const TransactionResult programmed = runToEnd(Transaction::Program);
    EXPECT_EQ(programmed.outcome, Outcome::Succeeded);
    ASSERT_FALSE(answerer.shown.empty());
    EXPECT_EQ(answerer.shown.back().text, linkmsg::kCodeplugProgrammed);
    EXPECT_EQ(pager.resets(), 1);
}

// Closing the window in the middle of a transaction: the runner waits for
// it, still answering its questions, and leaves the session without a port.
TEST_F(RunnerTest, DestroyingTheRunnerWaitsForTheTransaction) {
    sim::VirtualPager pager;
    pager.addFault(silence());
    runner->selectLink(kCom1, cableTo(pager));
    QSignalSpy finished(runner.get(), &ui::TransactionRunner::finished);
    BoxAnswerer answerer({Answer::Cancel});

    runner->start(Transaction::Read);
    runner.reset();

    EXPECT_EQ(answerer.shown.size(), 1u);
    EXPECT_FALSE(session.hasPort());
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_GE(pager.exchanges().size(), 1u);
}

}  // namespace
}  // namespace halvernp
