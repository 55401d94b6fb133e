// A worker writing a read-out counter as fast as it can for one second while
// the user-interface thread runs its event loop: how many writes, how many of
// them reach the screen (coalesced refreshes), the event loop's longest stall
// (measured by a 1 ms timer; goal under 20 ms), and the growth of the
// resident memory over the run, which must not follow the number of writes.
#include "vcomp/counters/vCounter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

// Resident set size in kB.
long ResidentKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_WorkerShowValueOneSecond(benchmark::State& state) {
    TCounter counter;
    counter.SetDesim(0);
    long updates = 0;
    counter.AfterChange = [&](QObject*, double) { ++updates; };

    double totalWrites = 0, totalUpdates = 0, maxStallMs = 0, seconds = 0;
    long growthKb = 0;
    for (auto _ : state) {
        updates = 0;
        std::atomic<bool> done{false};
        std::atomic<long> writes{0};
        std::atomic<long> rssEarly{0};

        // The event loop's heartbeat: the longest gap between ticks beyond
        // the 1 ms interval is the longest stall.
        QElapsedTimer sinceTick;
        double worstGapMs = 0;
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        beat.setInterval(1);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const double gap = sinceTick.nsecsElapsed() / 1e6;
            if (gap > worstGapMs) worstGapMs = gap;
            sinceTick.restart();
        });

        const auto start = std::chrono::steady_clock::now();
        std::thread worker([&] {
            const auto end = start + std::chrono::seconds(1);
            long n = 0;
            bool sampled = false;
            while (std::chrono::steady_clock::now() < end) {
                for (int i = 0; i < 1000; ++i) counter.ShowValue(double(++n));
                if (!sampled && std::chrono::steady_clock::now() > start + std::chrono::milliseconds(200)) {
                    rssEarly.store(ResidentKb());
                    sampled = true;
                }
            }
            writes.store(n);
            done.store(true);
        });
        sinceTick.start();
        beat.start();
        while (!done.load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        worker.join();
        QCoreApplication::processEvents();
        beat.stop();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        seconds += elapsed;
        totalWrites += double(writes.load());
        totalUpdates += double(updates);
        if (worstGapMs - 1 > maxStallMs) maxStallMs = worstGapMs - 1;
        growthKb = ResidentKb() - rssEarly.load();
        if (counter.Value() != double(writes.load())) state.SkipWithError("the last value written is not the value");
    }
    state.counters["writes_per_s"] = totalWrites / seconds;
    state.counters["ui_updates_per_s"] = totalUpdates / seconds;
    state.counters["longest_stall_ms"] = maxStallMs;
    state.counters["rss_growth_kB"] = double(growthKb);
}
BENCHMARK(BM_WorkerShowValueOneSecond)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
