// Beckhoff I/O against the fake TwinCAT libraries: how long from an input
// coming on in the library's image to a waiting program thread running again
// (the input thread's 1 ms cycle sets the pace; the goal is within one cycle
// plus 200 us), and how evenly the input thread keeps its 1 ms cycle.
#include "io/bhio.h"
#include "io/v6cio.h"
#include "platform/text/paths.h"
#include "platform/vendor/vendorlib.h"
#include "tools/fakes/fakehooks.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// The fakes are built beside the benchmarks, in tools/fakes/full.
QString FakeDir() { return QDir::cleanPath(platform::ProgramDir() + QStringLiteral("/../tools/fakes/full")); }

void Le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// An I/O task of 24 input bits and 24 output bits.
std::vector<uint8_t> SymbolTable(uint32_t& count) {
    std::vector<uint8_t> t;
    count = 0;
    for (int out = 0; out < 2; ++out)
        for (uint32_t i = 0; i < 24; ++i) {
            const std::string name = (out ? "Term 2 (Outputs).Ch" : "Term 1 (Inputs).Ch") + std::to_string(i);
            const uint32_t length = uint32_t(30 + name.size() + 3 + 3);
            const size_t at = t.size();
            t.resize(at + length, 0);
            uint8_t* e = t.data() + at;
            Le32(e, length);
            Le32(e + 8, i);
            Le32(e + 12, 1);
            e[24] = uint8_t(name.size());
            e[26] = 3;
            std::copy(name.begin(), name.end(), e + 30);
            std::copy_n("BIT", 3, e + 31 + name.size());
            ++count;
        }
    return t;
}

// A Beckhoff installation over the fakes for one benchmark.
class BeckhoffLine {
public:
    BeckhoffLine() {
        const QString dir = FakeDir();
        ads_ = platform::VendorLibrary::Load(QStringLiteral("TcAdsDll"), {dir});
        io_ = platform::VendorLibrary::Load(QStringLiteral("TCatIoDrv"), {dir});
        if (!ads_ || !io_) {
            std::fprintf(stderr, "no fake TwinCAT libraries in %s\n", qPrintable(dir));
            return;
        }
        io_->EntryAs<decltype(&FakeTcatIo_Reset)>("FakeTcatIo_Reset")();
        ads_->EntryAs<decltype(&FakeAds_Reset)>("FakeAds_Reset")();
        uint32_t count = 0;
        const std::vector<uint8_t> table = SymbolTable(count);
        ads_->EntryAs<decltype(&FakeAds_SetSymbols)>("FakeAds_SetSymbols")(BhIoTaskPort, table.data(),
                                                                           uint32_t(table.size()), count);
        QFile ini(start_.filePath(platform::ProgramFileName() + QStringLiteral(".ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[Vendor]\r\nLibraryDir=%1\r\n").arg(dir).toUtf8());
        ini.close();
        QFile marker(start_.filePath(QStringLiteral("BeckhoffIOdef.ini")));
        marker.open(QIODevice::WriteOnly);
        marker.close();
        SetBhIoReporter([](const QString&) {});  // the counters task is absent here
        InitializeIoDriver(start_.path());
        setField_ = io_->EntryAs<decltype(&FakeTcatIo_SetField)>("FakeTcatIo_SetField");
        updateTimes_ = io_->EntryAs<decltype(&FakeTcatIo_InputUpdateTimes)>("FakeTcatIo_InputUpdateTimes");
    }
    ~BeckhoffLine() {
        FinalizeIoDriver();
        SetBhIoReporter({});
    }
    bool Ok() const { return IoDriver->IsCardOK() != 0 && setField_; }
    void SetInput0(bool on) {
        const uint8_t b = on ? 1 : 0;
        setField_(BhIoTaskPort, 0, &b, 1);
    }
    std::vector<int64_t> UpdateTimes() {
        std::vector<int64_t> ns(4096);
        ns.resize(size_t(updateTimes_(BhIoTaskPort, ns.data(), int32_t(ns.size()))));
        return ns;
    }

private:
    QTemporaryDir start_;
    std::unique_ptr<platform::VendorLibrary> ads_, io_;
    decltype(&FakeTcatIo_SetField) setField_ = nullptr;
    decltype(&FakeTcatIo_InputUpdateTimes) updateTimes_ = nullptr;
};

void Percentiles(benchmark::State& state, std::vector<double> v) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    state.counters["median_us"] = v[v.size() / 2];
    state.counters["p99_us"] = v[std::min(v.size() - 1, v.size() * 99 / 100)];
    state.counters["max_us"] = v.back();
}

// A program thread waits for input 0 with an infinite time-out; each round
// turns the input on in the library's field image at a random moment of the
// input thread's cycle and measures until the waiter runs again.
void BM_InputChangeToWake(benchmark::State& state) {
    BeckhoffLine line;
    if (!line.Ok()) {
        state.SkipWithError("the Beckhoff provider did not open over the fakes");
        return;
    }
    auto changed = platform::Event::Open(BhIoBitChangedEventName);
    auto abort = platform::Event::Create(platform::Event::ResetMode::Manual);
    std::atomic<bool> quit{false};
    std::atomic<int> phase{0};  // 1 waiting for on, 2 woken, 3 waiting for off
    std::atomic<int64_t> wokeAt{0};
    std::thread waiter([&] {
        while (!quit.load()) {
            phase.store(1);
            if (IoDriver->WaitBitConditionOn(0, platform::INFINITE, abort.get()) != IoWaitDone) return;
            wokeAt.store(Clock::now().time_since_epoch().count());
            phase.store(2);
            if (IoDriver->WaitBitConditionOff(0, platform::INFINITE, abort.get()) != IoWaitDone) return;
        }
    });
    std::mt19937 random(7);
    std::uniform_int_distribution<int> offset(0, 1000);
    std::vector<double> micros;
    for (auto _ : state) {
        while (phase.load() != 1 || changed->WaiterCount() < 1) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(offset(random)));
        const auto t0 = Clock::now();
        line.SetInput0(true);
        while (phase.load() != 2) std::this_thread::yield();
        const double us =
            std::chrono::duration<double, std::micro>(Clock::duration(wokeAt.load()) - t0.time_since_epoch()).count();
        micros.push_back(us);
        state.SetIterationTime(us * 1e-6);
        line.SetInput0(false);
    }
    quit.store(true);
    abort->Set();
    waiter.join();
    Percentiles(state, micros);
    state.counters["goal_us"] = 1200;
}
BENCHMARK(BM_InputChangeToWake)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The input thread alone for a while: the spacing of its input updates.
void BM_RunThreadCycle(benchmark::State& state) {
    BeckhoffLine line;
    if (!line.Ok()) {
        state.SkipWithError("the Beckhoff provider did not open over the fakes");
        return;
    }
    for (auto _ : state) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::vector<int64_t> ns = line.UpdateTimes();
    std::vector<double> cycle, lateness;
    for (size_t i = 1; i < ns.size(); ++i) {
        const double us = double(ns[i] - ns[i - 1]) / 1000.0;
        cycle.push_back(us);
        lateness.push_back(std::abs(us - 1000.0));
    }
    Percentiles(state, cycle);
    std::sort(lateness.begin(), lateness.end());
    if (!lateness.empty())
        state.counters["jitter_p99_us"] = lateness[std::min(lateness.size() - 1, lateness.size() * 99 / 100)];
    state.counters["cycles"] = double(cycle.size());
}
BENCHMARK(BM_RunThreadCycle)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
