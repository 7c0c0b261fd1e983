// The window on the offscreen platform:
//
//   1. How long the window's thread goes without handling its events while
//      Read Pager and then Program Pager run from the Pager menu of the real
//      main window, against the simulated pager paced as a pager on the cable
//      at 1200 baud (goal: under 20 ms), and while Read Pager waits out a
//      pager that never answers, 5.2 s for its first byte, until the
//      protocol-error box is answered Cancel. A 1 ms timer on the window's
//      thread notes the gap between its ticks; the longest gap is the
//      longest stall. Every message box is answered as soon as it is up.
//   2. The peak memory of this process, a main window that has run a Read
//      and a Program (goal: under 80 MB).
//   3. The time from starting the real `halvernp` program (with --simulate)
//      to its window first painted, and the program's peak memory by then,
//      over several starts (goals: under 300 ms, under 80 MB). The program
//      reports the moment itself when HALVERNP_REPORT_SHOWN is set.
//
//     bench_ui_stall [starts]          (default 10)

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "ui/main_window.h"
#include "ui/transaction_runner.h"

extern char** environ;

namespace {

using namespace halvernp;

constexpr double kStallGoalMs = 20;
constexpr double kShownGoalMs = 300;
constexpr double kMemoryGoalMb = 80;

// The gaps between the ticks of a 1 ms timer.
class StallMeter {
  public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }

    void start() {
        gapsUs_.clear();
        longestUs_ = 0;
        clock_.start();
        lastNs_ = 0;
        timer_.start(1);
    }
    void stop() { timer_.stop(); }

    std::size_t ticks() const { return gapsUs_.size(); }
    // When the longest gap ended, in seconds since start().
    double longestEndedS() const { return static_cast<double>(longestEndedNs_) / 1e9; }
    double longestMs() const { return percentileMs(1.0); }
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
        const qint64 gapUs = (now - lastNs_) / 1000;
        if (gapUs > longestUs_) {
            longestUs_ = gapUs;
            longestEndedNs_ = now;
        }
        gapsUs_.push_back(gapUs);
        lastNs_ = now;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 longestUs_ = 0;
    qint64 longestEndedNs_ = 0;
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

struct Stall {
    double seconds = 0;
    double longestMs = 0;
    bool ok = false;
};

// The real main window on the simulated pager, its settings in a folder of
// their own.
class Window {
  public:
    explicit Window(ui::LinkFactory link = {}) {
        ui::WindowSetup setup;
        setup.settingsDirectory = settings_.path();
        setup.simulate = true;
        setup.simulatedLink = std::move(link);
        window_.emplace(std::move(setup));
        QEventLoop loop;
        QObject::connect(&window_->runner(), &ui::TransactionRunner::portSelected, &loop,
                         &QEventLoop::quit);
        window_->show();
        loop.exec();
    }

    // Runs a command of the Pager menu and measures the window's thread
    // until the transaction has finished and the window is unlocked.
    Stall run(const char* menuItem, const char* name, StallMeter& meter, AutoAnswer& answers) {
        Stall stall;
        QEventLoop loop;
        const auto connection = QObject::connect(&*window_, &ui::MainWindow::transactionFinished,
                                                 [&](const TransactionResult& result) {
                                                     stall.ok = result.ok();
                                                     loop.quit();
                                                 });
        const int boxesBefore = answers.boxes;
        QElapsedTimer took;
        meter.start();
        took.start();
        window_->menuItem(QString::fromLatin1(menuItem))->trigger();
        const double commandMs = static_cast<double>(took.nsecsElapsed()) / 1e6;
        loop.exec();
        meter.stop();
        QObject::disconnect(connection);
        stall.seconds = static_cast<double>(took.elapsed()) / 1000.0;
        stall.longestMs = meter.longestMs();
        std::printf("%s\n", name);
        std::printf(
            "  took %.2f s, outcome %s, %d message box(es); the command's own handler "
            "took %.2f ms\n",
            stall.seconds, stall.ok ? "succeeded" : "did not succeed", answers.boxes - boxesBefore,
            commandMs);
        std::printf(
            "  window thread: %zu ticks of a 1 ms timer; gap median %.2f ms, "
            "99th percentile %.2f ms, longest %.2f ms at %.2f s (goal < %.0f ms)\n",
            meter.ticks(), meter.percentileMs(0.5), meter.percentileMs(0.99), stall.longestMs,
            meter.longestEndedS(), kStallGoalMs);
        return stall;
    }

  private:
    QTemporaryDir settings_;
    std::optional<ui::MainWindow> window_;
};

void stallFigure(const std::string& what, const Stall& stall) {
    bench::figure("Window: longest event-loop stall during " + what + " (ms)",
                  bench::fixed(stall.longestMs, 2), "< 20", stall.longestMs < kStallGoalMs);
}

// One start of the real program until its window is painted: the time from
// the start and the program's peak memory.
struct Start {
    double shownMs = 0;
    double peakMb = 0;
};

std::optional<Start> startProgram() {
    int out[2];
    if (::pipe(out) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = HALVERNP_APP_PATH;
    std::string simulate = "--simulate";
    char* argv[] = {program.data(), simulate.data(), nullptr};

    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string said;
    char buffer[256];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    ::close(out[0]);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;

    // "shown <steady-clock nanoseconds>"
    long long shownNs = 0;
    const std::size_t at = said.find("shown ");
    if (at == std::string::npos || std::sscanf(said.c_str() + at, "shown %lld", &shownNs) != 1)
        return std::nullopt;
    const auto shown = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(shownNs));
    Start start;
    start.shownMs = std::chrono::duration<double, std::milli>(shown - started).count();
    start.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return start;
}

bool measureStarts(int starts) {
    std::printf("Start of %s --simulate on the offscreen platform, %d time(s)\n", HALVERNP_APP_PATH,
                starts);
    qputenv("HALVERNP_REPORT_SHOWN", "1");
    std::vector<double> shownMs;
    std::vector<double> peakMb;
    for (int i = 1; i <= starts; ++i) {
        const std::optional<Start> start = startProgram();
        if (!start) {
            std::fprintf(stderr, "halvernp did not report its window shown\n");
            return false;
        }
        std::printf("  start %2d: window painted after %6.1f ms, peak memory %.1f MB\n", i,
                    start->shownMs, start->peakMb);
        shownMs.push_back(start->shownMs);
        peakMb.push_back(start->peakMb);
    }
    qunsetenv("HALVERNP_REPORT_SHOWN");
    const bench::Spread shown = bench::spreadOf(shownMs);
    const bench::Spread peak = bench::spreadOf(peakMb);
    std::printf("  median %.1f ms, worst %.1f ms; peak memory median %.1f MB, worst %.1f MB\n\n",
                shown.median, shown.worst, peak.median, peak.worst);
    const std::string runs = std::to_string(starts);
    bench::figure("Window: start to window shown, median of " + runs + " (ms)",
                  bench::fixed(shown.median, 1), "< 300", shown.median < kShownGoalMs);
    bench::figure("Window: start to window shown, worst of " + runs + " (ms)",
                  bench::fixed(shown.worst, 1), "< 300", shown.worst < kShownGoalMs);
    bench::figure("Window: peak memory when shown, worst of " + runs + " (MB)",
                  bench::fixed(peak.worst, 1), "< 80", peak.worst < kMemoryGoalMb);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The backups of the reads go to a folder of the bench's own.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    StallMeter meter;
    AutoAnswer answers;
    bool ok = true;

    {
        Window window;
        const Stall read =
            window.run("Read1", "Read Pager, simulated pager paced at 1200 baud", meter, answers);
        const Stall program = window.run(
            "Write1", "Program Pager, simulated pager paced at 1200 baud", meter, answers);
        ok = read.ok && program.ok;
        stallFigure("a Read", read);
        stallFigure("a Program", program);
        const double peakMb = static_cast<double>(bench::peakResidentKb()) / 1024.0;
        std::printf(
            "Peak memory of this process, a window that ran a Read and a Program: "
            "%.1f MB (goal < %.0f MB)\n\n",
            peakMb, kMemoryGoalMb);
        bench::figure("Window: peak memory after a Read and a Program (MB)",
                      bench::fixed(peakMb, 1), "< 80", peakMb < kMemoryGoalMb);
    }
    {
        sim::PagerSetup silent;
        silent.timing = sim::PagerTiming::realTime();
        Window window([silent] {
            return ui::simulatedLink(silent, kByteWaitMs,
                                     {sim::FaultRule(sim::Fault::NoReply).repeated(-1)});
        });
        const Stall read = window.run(
            "Read1", "Read Pager, a pager that never answers (5.2 s a byte)", meter, answers);
        std::printf("\n");
        stallFigure("a Read from a silent pager", read);
    }
    ok = measureStarts(starts) && ok;
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
