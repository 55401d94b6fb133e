// Simulated I/O: bit access rates and the wake-up time of a thread waiting on
// an input, from the SetBit that turns it on to the waiter running again.
#include "io/v6cio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

void InitIo() {
    InitSimulatedIo();
    InstallSimulatedDriver();
}

void BM_GetBit(benchmark::State& state) {
    InitIo();
    IoDriver->SetBit(5, IoTrue);
    int32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(IoDriver->GetBit(i));
        i = (i + 1) & 63;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetBit);

void BM_SetBit(benchmark::State& state) {
    InitIo();
    int32_t i = 0;
    for (auto _ : state) {
        IoDriver->SetBit(i & 63, ToIoBool(i & 64));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetBit);

// One thread waits in WaitBitConditionOn with an infinite time-out; each
// round turns the bit on once the waiter is asleep and measures until the
// waiter has woken and read the clock.
void BM_SetBitToWakeUp(benchmark::State& state) {
    InitIo();
    constexpr int32_t kBit = 17;
    auto changed = platform::Event::Open(SimBitChangedEventName);
    auto abort = platform::Event::Create(platform::Event::ResetMode::Manual);
    std::atomic<bool> quit{false};
    std::atomic<int> phase{0};  // 1 waiting for on, 2 woken
    std::atomic<int64_t> wokeAt{0};
    std::thread waiter([&] {
        while (!quit.load()) {
            phase.store(1);
            if (IoDriver->WaitBitConditionOn(kBit, platform::INFINITE, abort.get()) != IoWaitDone) return;
            wokeAt.store(Clock::now().time_since_epoch().count());
            phase.store(2);
            if (IoDriver->WaitBitConditionOff(kBit, platform::INFINITE, abort.get()) != IoWaitDone) return;
        }
    });

    std::vector<double> micros;
    for (auto _ : state) {
        while (phase.load() != 1 || changed->WaiterCount() < 1) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(200));  // let it fall asleep
        auto t0 = Clock::now();
        IoDriver->SetBit(kBit, IoTrue);
        while (phase.load() != 2)
            ;
        double us =
            std::chrono::duration<double, std::micro>(Clock::duration(wokeAt.load()) - t0.time_since_epoch()).count();
        micros.push_back(us);
        state.SetIterationTime(us * 1e-6);
        IoDriver->SetBit(kBit, IoFalse);
    }
    quit.store(true);
    abort->Set();
    waiter.join();

    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["median_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
}
BENCHMARK(BM_SetBitToWakeUp)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
