// The core's own speed, in microseconds (Google Benchmark):
//
//   - Load Codeplug of a file the program saved: the whole command (the
//     pending edit committed, the file read, every check, both pages filled),
//     and the parse and checks of the text alone;
//   - Save Codeplug over an existing file: the whole command (the image
//     prepared, the text made, the old file kept as .bak, the new one written
//     through a temporary file and renamed), and the making of the text alone;
//   - the frequency rule: a frequency typed into edtFrequency and the field
//     left, so that its rule converts, checks and stores it; once with a
//     frequency the band takes, once with one the rule must replace.
//
//     bench_core [Google Benchmark options]
//
// Besides Google Benchmark's report it prints FIGURE lines for
// scripts/bench.sh.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_figures.h"
#include "files/codeplug_file.h"
#include "session/session.h"

namespace {

using namespace halvernp;

// Answers every message with its default button.
class QuietIO : public UserIO {
  public:
    Answer show(const Message& message) override { return message.defaultAnswer; }
};

// A session with the start-up codeplug saved once, in a folder of its own.
struct Fixture {
    QuietIO io;
    Session session{io};
    QTemporaryDir dir;
    std::string path = QDir(dir.path()).filePath(QStringLiteral("pager.dat")).toStdString();

    Fixture() {
        session.setBackupsDirectory({});
        if (!session.saveFile(path, OverwritePolicy::Replace).ok())
            std::fprintf(stderr, "could not save %s\n", path.c_str());
    }
    std::string text() const {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll().toStdString();
    }
};

void loadCommand(benchmark::State& state) {
    Fixture f;
    for (auto _ : state)
        if (!f.session.loadFile(f.path).ok())
            state.SkipWithError("the codeplug file did not load");
}

void loadText(benchmark::State& state) {
    Fixture f;
    const std::string text = f.text();
    for (auto _ : state)
        if (!loadCodeplugFile(f.session.data(), text).ok())
            state.SkipWithError("the codeplug text did not load");
}

void saveCommand(benchmark::State& state) {
    Fixture f;
    for (auto _ : state)
        if (!f.session.saveFile(f.path, OverwritePolicy::Replace).ok())
            state.SkipWithError("the codeplug file was not saved");
}

void saveText(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        const std::optional<std::string> text = formatCodeplugFile(f.session.data());
        if (!text)
            state.SkipWithError("the codeplug text was not made");
        benchmark::DoNotOptimize(text);
    }
}

// Types each text in turn into the frequency field and leaves it; every exit
// must be rejected or not as `rejected` says.
void frequencyRule(benchmark::State& state, std::vector<std::string> typed, bool rejected) {
    Fixture f;
    FieldEditing& editing = f.session.editing();
    std::size_t next = 0;
    for (auto _ : state) {
        editing.enter("edtFrequency");
        f.session.data().controls.setText("edtFrequency", typed[next]);
        if (editing.exit("edtFrequency").rejected != rejected)
            state.SkipWithError("the frequency rule did not decide as expected");
        next = (next + 1) % typed.size();
    }
}

void frequencyAccepted(benchmark::State& state) {
    frequencyRule(state, {"929.5", "930.5125"}, false);
}

void frequencyReplaced(benchmark::State& state) {
    frequencyRule(state, {"1.2.3"}, true);
}

const std::map<std::string, std::string> kFigureNames = {
    {"loadCommand", "Core: Load Codeplug of a file, whole command (us)"},
    {"loadText", "Core: codeplug text parsed and checked (us)"},
    {"saveCommand", "Core: Save Codeplug over a file with .bak, whole command (us)"},
    {"saveText", "Core: codeplug text made from the image (us)"},
    {"frequencyAccepted", "Core: frequency rule, value taken (us)"},
    {"frequencyReplaced", "Core: frequency rule, value replaced (us)"},
};

// Google Benchmark's console report, and the mean time of each benchmark
// kept for the FIGURE lines.
class FigureReporter : public benchmark::ConsoleReporter {
  public:
    // In colour on a terminal only: the FIGURE lines must start their line.
    FigureReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const auto name = kFigureNames.find(run.run_name.function_name);
            if (name != kFigureNames.end())
                microseconds.emplace_back(name->second, run.GetAdjustedRealTime());
        }
    }
    std::vector<std::pair<std::string, double>> microseconds;
};

}  // namespace

BENCHMARK(loadCommand)->Unit(benchmark::kMicrosecond);
BENCHMARK(loadText)->Unit(benchmark::kMicrosecond);
BENCHMARK(saveCommand)->Unit(benchmark::kMicrosecond);
BENCHMARK(saveText)->Unit(benchmark::kMicrosecond);
BENCHMARK(frequencyAccepted)->Unit(benchmark::kMicrosecond);
BENCHMARK(frequencyReplaced)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const auto& [what, us] : reporter.microseconds)
        bench::figure(what, bench::fixed(us, us < 10 ? 2 : 1), "-", std::nullopt);
    return 0;
}
