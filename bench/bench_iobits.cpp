// Bits by name from a worker thread: GetBitByName and SetBitByName per
// second, with the I/O form shown and refreshing its whole grid as fast as
// the event loop lets it (a far heavier load than its 500 ms timer), beside
// the same calls with no form and the driver table's GetBit by number.
#include "io/forms/vIOForm.h"
#include "io/forms/vIoDialogs.h"
#include "io/v6cio.h"
#include "io/vIoBits.h"
#include "platform/text/paths.h"
#include "platform/text/text.h"
#include "platform/ui/form.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int kBatch = 200000;

QTemporaryDir& Dir() {
    static QTemporaryDir dir;
    return dir;
}

QString NamesFile() {
    const QString file = Dir().filePath("ionames.txt");
    QStringList lines;
    for (int k = 0; k < 48; ++k) lines << QString("%1 bit number %1%2").arg(k).arg(k % 5 == 0 ? "=O" : "");
    platform::WriteTextLines(file, lines);
    return file;
}

// The worker's calls; the calling (user-interface) thread keeps its event
// loop running meanwhile. Answers the seconds the worker took.
template <class Calls>
double RunWorker(Calls calls) {
    std::atomic<bool> done{false};
    double seconds = 0;
    std::thread worker([&] {
        const auto start = std::chrono::steady_clock::now();
        calls();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    worker.join();
    return seconds;
}

void ByName(benchmark::State& state, TvIoBits& bits) {
    double seconds = 0;
    int64_t calls = 0;
    for (auto _ : state) {
        seconds += RunWorker([&] {
            for (int k = 0; k < kBatch; ++k) {
                const QString& name = k & 1 ? QStringLiteral("bit number 41") : QStringLiteral("bit number 7");
                bits.SetBitByName(name, k & 2);
                benchmark::DoNotOptimize(bits.GetBitByName(name));
            }
        });
        calls += 2 * kBatch;
    }
    state.counters["calls_per_s"] = double(calls) / seconds;
    state.SetItemsProcessed(calls);
}

void BM_ByNameWithFormRefreshing(benchmark::State& state) {
    InitSimulatedIo();
    InstallSimulatedDriver();
    SetIoMessage([](const QString&) {});
    platform::CreateForm(FormIO, nullptr, NamesFile());
    FormIO->show();
    int refreshes = 0;
    QTimer busy;
    QObject::connect(&busy, &QTimer::timeout, [&] {
        FormIO->RefreshShown();
        ++refreshes;
    });
    busy.start(0);
    ByName(state, *FormIO->Bits());
    busy.stop();
    state.counters["grid_refreshes"] = refreshes;
    platform::Free(FormIO);
}
BENCHMARK(BM_ByNameWithFormRefreshing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ByNameNoForm(benchmark::State& state) {
    InitSimulatedIo();
    InstallSimulatedDriver();
    TvIoBits bits(NamesFile(), Dir().filePath("posnames.txt"));
    ByName(state, bits);
}
BENCHMARK(BM_ByNameNoForm)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ByNumberBaseline(benchmark::State& state) {
    InitSimulatedIo();
    InstallSimulatedDriver();
    double seconds = 0;
    int64_t calls = 0;
    for (auto _ : state) {
        seconds += RunWorker([] {
            for (int k = 0; k < kBatch; ++k) {
                IoDriver->SetBit(k & 1 ? 41 : 7, ToIoBool(k & 2));
                benchmark::DoNotOptimize(IoDriver->GetBit(k & 1 ? 41 : 7));
            }
        });
        calls += 2 * kBatch;
    }
    state.counters["calls_per_s"] = double(calls) / seconds;
    state.SetItemsProcessed(calls);
}
BENCHMARK(BM_ByNumberBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // The form's settings go to a temporary installation, not beside the program.
    platform::SetProgramPath(Dir().filePath("bench_iobits"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
