#include "io/v6cio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using platform::Event;
using platform::INFINITE;
using platform::Stopwatch;

// Waiters sit in infinite waits for their bit to go on and off again while
// setters flip the bits and other threads write unrelated bits. Every round
// is a hand-shake: a setter moves on only when all waiters of its bit have
// seen the change. A wake-up lost between a waiter's test and its wait would
// leave that waiter behind for ever; a watchdog then aborts every wait
// through the waiters' own event and the test fails with the round.
// Writes of other bits pulse the same event and would hide a lost wake-up,
// so the quiet run has one bit and no other writers.
namespace {

void RunStress(const int kBits, const int kWaitersPerBit, const int kRounds, const int noiseThreads) {
    InitSimulatedIo();
    InstallSimulatedDriver();
    constexpr double kLimitSeconds = 120.0;

    auto abort = Event::Create(Event::ResetMode::Manual);
    std::atomic<bool> bail{false};
    std::atomic<bool> noiseOn{true};
    std::vector<std::atomic<int>> seen(kBits * kWaitersPerBit);  // phases each waiter has passed
    std::atomic<int> wrongResults{0};

    std::vector<std::thread> threads;
    for (int bit = 0; bit < kBits; ++bit) {
        for (int w = 0; w < kWaitersPerBit; ++w) {
            const int idx = bit * kWaitersPerBit + w;
            threads.emplace_back([&, bit, idx] {
                std::atomic<int>& mine = seen[idx];
                for (int round = 0; round < kRounds; ++round) {
                    if (IoDriver->WaitBitConditionOn(bit, INFINITE, abort.get()) != IoWaitDone) {
                        wrongResults += !bail.load();
                        return;
                    }
                    mine.store(2 * round + 1);
                    if (IoDriver->WaitBitConditionOff(bit, INFINITE, abort.get()) != IoWaitDone) {
                        wrongResults += !bail.load();
                        return;
                    }
                    mine.store(2 * round + 2);
                }
            });
        }
        threads.emplace_back([&, bit] {
            for (int phase = 1; phase <= 2 * kRounds; ++phase) {
                IoDriver->SetBit(bit, ToIoBool(phase % 2 == 1));
                for (int w = 0; w < kWaitersPerBit; ++w)
                    while (seen[bit * kWaitersPerBit + w].load() < phase) {
                        if (bail.load()) return;
                        std::this_thread::yield();
                    }
            }
        });
    }
    for (int n = 0; n < noiseThreads; ++n) {
        threads.emplace_back([&, n] {
            for (bool v = false; noiseOn.load(); v = !v) {
                IoDriver->SetBit(40 + n, ToIoBool(v));
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    }

    auto allDone = [&] {
        for (auto& s : seen)
            if (s.load() < 2 * kRounds) return false;
        return true;
    };
    Stopwatch sw;
    bool finished = true;
    while (!allDone() && wrongResults.load() == 0) {
        if (sw.Seconds() > kLimitSeconds) {
            finished = false;
            break;
        }
        platform::SleepMs(5);
    }
    if (!finished || wrongResults.load() != 0) {
        bail = true;
        abort->Set();
    }
    noiseOn = false;
    for (auto& t : threads) t.join();

    EXPECT_EQ(wrongResults.load(), 0) << "a wait answered something other than the bit's state";
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].load(), 2 * kRounds)
            << "waiter " << i << " of bit " << i / kWaitersPerBit << " was left behind in phase " << seen[i].load() + 1;
}

}  // namespace

TEST(SimulatedIoStress, QuietLineNoWaiterIsLeftBehind) { RunStress(1, 3, 5000, 0); }

TEST(SimulatedIoStress, BusyLineNoWaiterIsLeftBehind) { RunStress(4, 2, 2000, 2); }
