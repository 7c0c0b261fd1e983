// How long the window's thread goes without handling its events while Read
// Pager runs on the runner's thread:
//   (a) against a pager that never answers, every byte waiting out its 5.2 s
//       and the protocol-error box answered Cancel;
//   (b) against the simulated pager paced as a pager on the cable at 1200
//       baud, as the window's simulated pager runs.
// A 1 ms timer on the window's thread notes the gap between its ticks; the
// longest gap is the longest stall (goal: under 20 ms). For (b) the same read
// is also run in fake time, which gives the time the line itself needs, to
// show that the simulated pager runs at the pace of a real one.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "session/session.h"
#include "sim/virtual_pager_port.h"
#include "ui/message_io.h"
#include "ui/transaction_runner.h"

namespace {

using namespace halvernp;

// The gaps between the ticks of a 1 ms timer.
class StallMeter {
  public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }

    void start() {
        gapsUs_.clear();
        clock_.start();
        lastNs_ = 0;
        timer_.start(1);
    }
    void stop() { timer_.stop(); }

    std::size_t ticks() const { return gapsUs_.size(); }
    double longestMs() const {
        if (gapsUs_.empty())
            return 0;
        return static_cast<double>(*std::max_element(gapsUs_.begin(), gapsUs_.end())) / 1000.0;
    }
    double percentileMs(double p) const {
        if (gapsUs_.empty())
            return 0;
        std::vector<qint64> sorted = gapsUs_;
        std::sort(sorted.begin(), sorted.end());
        const auto at = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1));
        return static_cast<double>(sorted[at]) / 1000.0;
    }

  private:
    void tick() {
        const qint64 now = clock_.nsecsElapsed();
        gapsUs_.push_back((now - lastNs_) / 1000);
        lastNs_ = now;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    std::vector<qint64> gapsUs_;
};

// Answers every box as soon as it is up: Cancel where there is one, else its
// default button.
class AutoAnswer {
  public:
    AutoAnswer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start(1);
    }
    int boxes = 0;

  private:
    void answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        ++boxes;
        QAbstractButton* button = box->button(QMessageBox::Cancel);
        (button != nullptr ? button : box->defaultButton())->click();
    }
    QTimer timer_;
};

// The fake clock of a link, kept where the bench can read it once the
// runner has finished with it.
class FakeTimedPager : public LinkDevice {
  public:
    explicit FakeTimedPager(sim::PagerSetup setup)
        : pager_(std::move(setup)), port_(pager_, clock_) {}
    BytePort& port() override { return port_; }
    Clock& clock() override { return clock_; }
    FakeClock& fakeClock() { return clock_; }

  private:
    FakeClock clock_;
    sim::VirtualPager pager_;
    sim::VirtualPagerPort port_;
};

struct Bench {
    QWidget window;
    QProgressBar* gauge = new QProgressBar(&window);
    WindowIO io{&window};
    Session session{io};
    TransactionRunner runner{session};
    StallMeter meter;
    AutoAnswer answers;

    Bench() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(gauge);
        gauge->setRange(0, 100);
        QObject::connect(&runner, &TransactionRunner::controlChanged,
                         [this](const QString& name, const ControlState& state) {
                             if (name == "CGauge1")
                                 gauge->setValue(std::stoi(state.text));
                         });
        window.resize(400, 80);
        window.show();
    }

    void waitFor(auto signal) {
        QEventLoop loop;
        QObject::connect(&runner, signal, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Reads the pager on the link selected last; the time it took in seconds.
    double read(TransactionResult& result) {
        QEventLoop loop;
        QObject::connect(&runner, &TransactionRunner::finished, [&](const TransactionResult& r) {
            result = r;
            loop.quit();
        });
        QElapsedTimer took;
        meter.start();
        took.start();
        runner.start(Transaction::Read);
        loop.exec();
        meter.stop();
        QObject::disconnect(&runner, &TransactionRunner::finished, nullptr, nullptr);
        return static_cast<double>(took.elapsed()) / 1000.0;
    }

    void report(const char* name, double seconds, const TransactionResult& result, int boxes) {
        std::printf("%s\n", name);
        std::printf("  read took %.2f s, outcome %s, %d message box(es)\n", seconds,
                    result.ok() ? "succeeded" : "did not succeed", boxes);
        std::printf(
            "  window thread: %zu ticks of a 1 ms timer; gap median %.2f ms, "
            "99th percentile %.2f ms, longest %.2f ms (goal < 20 ms)\n",
            meter.ticks(), meter.percentileMs(0.5), meter.percentileMs(0.99), meter.longestMs());
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Bench bench;
    TransactionResult result;
    const PortChoice simulated{0, kSimulatedPortName, kSimulatedPortName};

    // (a) A pager that never answers, in real time.
    sim::PagerSetup silent;
    silent.timing = sim::PagerTiming::realTime();
    bench.runner.selectLink(simulated, [silent] {
        return simulatedLink(silent, kByteWaitMs,
                             {sim::FaultRule(sim::Fault::NoReply).repeated(-1)});
    });
    bench.waitFor(&TransactionRunner::portSelected);
    int boxesBefore = bench.answers.boxes;
    double seconds = bench.read(result);
    bench.report("(a) silent pager, 5.2 s per byte", seconds, result,
                 bench.answers.boxes - boxesBefore);
    const double silentLongest = bench.meter.longestMs();

    // (b) The simulated pager at 1200 baud, as the window selects it.
    bench.runner.selectSimulated();
    bench.waitFor(&TransactionRunner::portSelected);
    boxesBefore = bench.answers.boxes;
    seconds = bench.read(result);
    bench.report("(b) simulated pager paced at 1200 baud", seconds, result,
                 bench.answers.boxes - boxesBefore);
    const double pacedLongest = bench.meter.longestMs();

    // The same read in fake time: what the line and the protocol's pauses
    // take, without any real waiting.
    sim::PagerSetup paced;
    paced.timing = sim::PagerTiming::realTime();
    FakeClock* fake = nullptr;
    bench.runner.selectLink(simulated, [paced, &fake] {
        auto device = std::make_unique<FakeTimedPager>(paced);
        fake = &device->fakeClock();
        return device;
    });
    bench.waitFor(&TransactionRunner::portSelected);
    bench.read(result);
    std::printf("  the same read in fake time needs %.2f s of line time and pauses\n",
                static_cast<double>(fake->tickMs()) / 1000.0);

    const bool met = silentLongest < 20 && pacedLongest < 20;
    std::printf("longest stall %.2f ms: %s\n", std::max(silentLongest, pacedLongest),
                met ? "goal met" : "goal NOT met");
    return met ? 0 : 1;
}
