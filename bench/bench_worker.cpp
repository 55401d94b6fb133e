// A worker's periodic loop: how late SleepUntil wakes after each deadline of
// a 1 ms and a 10 ms loop whose next deadline is the previous one plus the
// period. Arguments: period in ms, thread priority level (6 needs real-time
// scheduling; a refused one runs at normal priority, said once on stderr).
#include "platform/kernel/worker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kLoopLength = std::chrono::seconds(2);

void BM_SleepUntilLateness(benchmark::State& state) {
    const auto period = std::chrono::milliseconds(state.range(0));
    const int level = static_cast<int>(state.range(1));
    const std::size_t passes = static_cast<std::size_t>(kLoopLength / period);
    std::vector<double> lateUs;
    for (auto _ : state) {
        auto late = std::make_shared<std::vector<double>>();
        late->reserve(passes);
        platform::Worker loop("periodic loop", [late, period, passes](platform::WorkerContext& c) {
            auto next = Clock::now();
            for (std::size_t i = 0; i < passes; ++i) {
                next += period;
                if (!c.SleepUntil(next)) return;
                late->push_back(std::chrono::duration<double, std::micro>(Clock::now() - next).count());
            }
        });
        loop.SetPriority(level);
        loop.Start();
        loop.Join();
        lateUs.insert(lateUs.end(), late->begin(), late->end());
    }
    if (lateUs.empty()) return;
    std::sort(lateUs.begin(), lateUs.end());
    auto at = [&](double q) {
        return lateUs[std::min(lateUs.size() - 1, static_cast<std::size_t>(q * lateUs.size()))];
    };
    state.counters["late_median_us"] = at(0.5);
    state.counters["late_p99_us"] = at(0.99);
    state.counters["late_max_us"] = lateUs.back();
    state.counters["passes"] = static_cast<double>(lateUs.size());
}
BENCHMARK(BM_SleepUntilLateness)
    ->ArgNames({"period_ms", "priority"})
    ->Args({1, 3})
    ->Args({1, 6})
    ->Args({10, 3})
    ->Args({10, 6})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
