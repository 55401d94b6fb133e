// The settings store under load: 400 keys written from one thread (as the
// user-interface thread saves a form) while another thread reads keys in a
// loop. Figures: the time for the 400 writes (before the file reaches the
// disk), the reader's longest single read, and the time until the background
// writer has the file on the disk. In the same run: the reader alone (how
// long a read can take on this machine at all), and as the baseline the same
// keys written through (each on the disk before the write returns).
#include "platform/ini/inifile.h"
#include "platform/ini/registry.h"
#include "platform/text/paths.h"
#include "vcomp/settings/vIniReadOrder.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kKeys = 400;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

QString KeyName(int i) { return QStringLiteral("Key%1").arg(i); }

// Reads the keys in a loop until stopped and keeps its longest single read.
class Reader {
public:
    explicit Reader(std::function<QString(const QString&)> read) : read_(std::move(read)) {
        thread_ = std::thread([this] {
            int i = 0;
            while (!stop_.load(std::memory_order_relaxed)) {
                const Clock::time_point t0 = Clock::now();
                benchmark::DoNotOptimize(read_(KeyName(i)));
                longest_ = std::max(longest_, Clock::now() - t0);
                ++reads_;
                i = (i + 1) % kKeys;
            }
        });
    }
    // Stops the loop; the longest read in ms.
    double Stop() {
        stop_ = true;
        thread_.join();
        return Ms(longest_);
    }
    int64_t Reads() const { return reads_; }

private:
    std::function<QString(const QString&)> read_;
    std::atomic<bool> stop_{false};
    Clock::duration longest_{};
    int64_t reads_ = 0;
    std::thread thread_;
};

// A program directory of its own, with its registry files.
struct Installation {
    Installation() {
        QDir().mkpath(dir.path() + "/prog");
        platform::SetProgramPath(dir.path() + "/prog/benchsettings");
        platform::SetRegistryFile(platform::RegistryScope::User, dir.path() + "/user.ini");
        platform::SetRegistryFile(platform::RegistryScope::Machine, dir.path() + "/machine.ini");
    }
    QTemporaryDir dir;
};

void BM_StoreWrites400KeysWhileAnotherThreadReads(benchmark::State& state) {
    Installation inst;
    TIniReadOrder store;
    store.SetVar("B", "%PROGDIR%\\bench.ini");
    double writeMs = 0, longestReadMs = 0, flushMs = 0;
    int64_t reads = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        Reader reader([&](const QString& key) { return store.ReadString("B", "Form", key, QString()); });
        const Clock::time_point t0 = Clock::now();
        for (int i = 0; i < kKeys; ++i) store.WriteString("B", "Form", KeyName(i), QString::number(round * kKeys + i));
        const Clock::time_point written = Clock::now();
        platform::WaitForIniWriteBehind(60000);
        const Clock::time_point onDisk = Clock::now();
        longestReadMs = std::max(longestReadMs, reader.Stop());
        reads += reader.Reads();
        writeMs += Ms(written - t0);
        flushMs += Ms(onDisk - written);
        state.SetIterationTime(std::chrono::duration<double>(written - t0).count());
    }
    const double n = double(state.iterations());
    state.counters["write_400_ms"] = writeMs / n;
    state.counters["reader_longest_ms"] = longestReadMs;
    state.counters["until_on_disk_ms"] = flushMs / n;
    state.counters["reads"] = double(reads) / n;
}
BENCHMARK(BM_StoreWrites400KeysWhileAnotherThreadReads)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The noise floor of the figure above: the same reader with no writer, for
// about as long, on a machine as busy as it is.
void BM_ReaderAloneForComparison(benchmark::State& state) {
    Installation inst;
    TIniReadOrder store;
    store.SetVar("B", "%PROGDIR%\\bench.ini");
    for (int i = 0; i < kKeys; ++i) store.WriteString("B", "Form", KeyName(i), QString::number(i));
    store.Flush();
    double longestReadMs = 0;
    for (auto _ : state) {
        Reader reader([&](const QString& key) { return store.ReadString("B", "Form", key, QString()); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        longestReadMs = std::max(longestReadMs, reader.Stop());
    }
    state.counters["reader_longest_ms"] = longestReadMs;
}
BENCHMARK(BM_ReaderAloneForComparison)->Unit(benchmark::kMillisecond)->Iterations(10);

// Baseline: every write on the disk before it returns.
void BM_WriteThrough400KeysWhileAnotherThreadReads(benchmark::State& state) {
    Installation inst;
    const QString path = inst.dir.path() + "/prog/through.ini";
    platform::IniFile writer(path);
    platform::IniFile readerFile(path);
    double writeMs = 0, longestReadMs = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        Reader reader([&](const QString& key) { return readerFile.ReadString("Form", key, QString()); });
        const Clock::time_point t0 = Clock::now();
        for (int i = 0; i < kKeys; ++i) writer.WriteString("Form", KeyName(i), QString::number(round * kKeys + i));
        const Clock::time_point written = Clock::now();
        longestReadMs = std::max(longestReadMs, reader.Stop());
        writeMs += Ms(written - t0);
        state.SetIterationTime(std::chrono::duration<double>(written - t0).count());
    }
    state.counters["write_400_ms"] = writeMs / double(state.iterations());
    state.counters["reader_longest_ms"] = longestReadMs;
}
BENCHMARK(BM_WriteThrough400KeysWhileAnotherThreadReads)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
