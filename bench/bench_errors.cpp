// Reports from eight threads into "errorlog.txt" through the channels, the
// drain running on the user-interface thread's event loop, beside one thread
// writing the same lines with a bare buffered file write. Also the event
// loop's longest stall while the reports pour in (the gap between the ticks
// of a 1 ms timer), and the lines the bounded queue had to drop.
#include "platform/text/text.h"
#include "platform/ui/uithread.h"
#include "vcomp/errors/vErrors.h"
#include "vcomp/text/vTimeStr.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int Threads = 8;
// Both benchmarks write Threads * PerThread = 80,000 lines per pass, which keeps their rates
// comparable.
constexpr int PerThread = 10000;
using Clock = std::chrono::steady_clock;

// Set by the first benchmark and read by the second. It stays 0 if the baseline is not run, and
// the ratio is then left out.
double g_baselineRate = 0;  // lines per second of the bare write

// Used by both benchmarks, so building the message costs the same per line in each. The reporter
// threads call it inside the measured time.
QString Text(int t, int i) { return QStringLiteral("Modbus slave %1 does not answer, try %2").arg(t).arg(i); }

void BM_BareBufferedWrite_OneThread(benchmark::State& state) {
    QTemporaryDir dir;
    const QByteArray name = QFile::encodeName(dir.filePath("plain.txt"));
    long lines = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // Opening and closing lie within the timed span, so flushing the last buffer is counted.
        // Later passes append to the same file.
        std::FILE* f = std::fopen(name.constData(), "ab");
        for (int t = 0; t < Threads; ++t)
            for (int i = 0; i < PerThread; ++i) {
                const QString line = ShortTimeStamp() + QStringLiteral(" \tbe\t") + Text(t, i) + QStringLiteral("\r\n");
                const QByteArray bytes = platform::EncodeCp1252(line);
                std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
            }
        std::fclose(f);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        lines += Threads * PerThread;
    }
    state.SetItemsProcessed(lines);
    g_baselineRate = seconds > 0 ? lines / seconds : 0;
}

void BM_Report_EightThreads(benchmark::State& state) {
    QTemporaryDir dir;
    long lines = 0;
    double seconds = 0, longestStallMs = 0, longestDrainMs = 0;
    qint64 dropped = 0;
    for (auto _ : state) {
        // New channels for every pass; the log is deleted at the end of the pass, so the lines
        // read back belong to this pass alone.
        TErrorChannels errors(dir.filePath("errorlog.txt"));
        errors.ReadStoredSwitch = {};
        errors.SetLogErrorHandler([](const QString&) {});
        TCommError* kind = nullptr;
        errors.AddKind(kind, "be", "Bench", true, false, true);
        double drainMs = 0;
        // Reporters may cause the wake, but the queued call runs on the user-interface thread.
        // That is the thread that later reads drainMs, so a plain double is enough.
        errors.SetWake([&errors, &drainMs] {
            platform::QueueOnUiThread([&errors, &drainMs] {
                const auto t0 = Clock::now();
                // Passing DrainSlice, unlike the closing Drain() below, is meant to hand control
                // back to the event loop between pieces of work.
                errors.Drain(TErrorChannels::DrainSlice);
                drainMs = std::max(drainMs, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            });
        });

        // The timer's ticks show how long the loop could not run.
        auto lastTick = Clock::now();
        double stall = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            // The gap includes the timer's own interval, so a loop with nothing to do shows about
            // 1 ms, not 0.
            stall = std::max(stall, std::chrono::duration<double, std::milli>(now - lastTick).count());
            lastTick = now;
        });
        tick.start();

        const auto start = Clock::now();
        // A thread adds itself only after its last report. Once this reaches Threads nothing new
        // can arrive, and an empty queue then means the end. This thread must keep processing
        // events until then, since the queued drains run nowhere else; joining first would hold
        // them up.
        std::atomic<int> finished{0};
        std::vector<std::thread> reporters;
        for (int t = 0; t < Threads; ++t)
            reporters.emplace_back([kind, t, &finished] {
                for (int i = 0; i < PerThread; ++i) kind->Report(Text(t, i));
                finished.fetch_add(1);
            });
        while (finished.load() < Threads || errors.Pending() > 0) QCoreApplication::processEvents();
        for (auto& r : reporters) r.join();
        // Takes whatever is still held after the reporters have ended, and does so before the
        // clock is read.
        errors.Drain();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        tick.stop();
        longestStallMs = std::max(longestStallMs, stall);
        longestDrainMs = std::max(longestDrainMs, drainMs);

        QStringList written;
        platform::ReadTextLines(errors.LogFileName(), &written);
        // The rate counts lines found in the file, not calls to Report. A notice of dropped lines
        // is kept out of it and its number is added up instead: the third tab-separated field "25
        // lines dropped" gives 25.
        for (const QString& l : written) {
            if (l.endsWith(QStringLiteral(" lines dropped")))
                dropped += l.section(QLatin1Char('\t'), 2).section(QLatin1Char(' '), 0, 0).toLongLong();
            else
                ++lines;
        }
        QFile::remove(errors.LogFileName());
    }
    state.SetItemsProcessed(lines);
    const double rate = seconds > 0 ? lines / seconds : 0;
    if (g_baselineRate > 0) state.counters["ratio_to_bare_write"] = rate / g_baselineRate;
    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["longest_drain_ms"] = longestDrainMs;
    state.counters["dropped"] = double(dropped);
}

}  // namespace

// Benchmarks run in the order of registration, so the baseline has to stay first for the ratio to
// be available.
BENCHMARK(BM_BareBufferedWrite_OneThread)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Report_EightThreads)->UseRealTime()->Unit(benchmark::kMillisecond);

// BENCHMARK_MAIN would create no application object, which the timer and the event loop need. It
// must exist before the benchmarks run and outlive them.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
