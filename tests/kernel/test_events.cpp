/*
 * Checks events, waits on several events at once, the recursive lock and the clock functions, with
 * real threads on both sides. The threaded event tests share one order: start the waiting threads,
 * hold the test back until the event counts them as pending, then set or pulse it and check who
 * was released. The order matters because a pulse reaches only waits already pending, or waits
 * given a generation read before it. Long limits on the threaded waits turn a lost wake-up into a
 * failed check instead of a hang.
 */
#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

using namespace platform;
using Mode = Event::ResetMode;

namespace {

// Blocks until n waits are pending on e, failing the test after a generous limit.
void AwaitWaiters(const Event& e, int n) {
    Stopwatch sw;
    while (e.WaiterCount() < n) {
        ASSERT_LT(sw.Seconds(), 10.0) << "waiters never blocked on the event";
        std::this_thread::yield();
    }
}

// Waits for the threads' own counts, which go up after Wait has returned; the event's waiter count
// does not show that a released thread has got that far.
void AwaitCount(const std::atomic<int>& c, int n) {
    Stopwatch sw;
    while (c.load() < n) {
        ASSERT_LT(sw.Seconds(), 10.0) << "released waiters never returned";
        std::this_thread::yield();
    }
}

// Starts n threads that each wait on e (timeout ms) and count a release.
struct Waiters {
    std::vector<std::thread> threads;
    std::atomic<int> released{0};
    std::atomic<int> timedOut{0};

    Waiters(Event& e, int n, uint32_t timeoutMs) {
        // The threads hold references to e and to this object, so both must outlive them. The
        // conditional picks one of the two counters and the increment applies to it, so a thread
        // adds to exactly one.
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&e, this, timeoutMs] { (e.Wait(timeoutMs) ? released : timedOut)++; });
    }
    // Clearing the list lets the destructor call this again after a test has: joining a
    // std::thread a second time would throw.
    void Join() {
        for (auto& t : threads) t.join();
        threads.clear();
    }
    // A failed ASSERT leaves the test early, and destroying a thread that is still joinable would
    // end the process.
    ~Waiters() { Join(); }
};

}  // namespace

TEST(Event, ManualStaysSetUntilReset) {
    auto e = Event::Create(Mode::Manual);
    EXPECT_FALSE(e->Wait(0));
    e->Set();
    EXPECT_TRUE(e->Wait(0));
    EXPECT_TRUE(e->Wait(0));
    EXPECT_TRUE(e->IsSet());
    e->Reset();
    EXPECT_FALSE(e->IsSet());
    EXPECT_FALSE(e->Wait(0));
}

TEST(Event, InitiallySet) {
    EXPECT_TRUE(Event::Create(Mode::Manual, true)->IsSet());
    auto a = Event::Create(Mode::Automatic, true);
    EXPECT_TRUE(a->Wait(0));
    EXPECT_FALSE(a->Wait(0));
}

TEST(Event, AutomaticReleasesOneWaiterAndClears) {
    auto e = Event::Create(Mode::Automatic);
    e->Set();
    EXPECT_TRUE(e->Wait(0));
    EXPECT_FALSE(e->Wait(0)) << "an automatic event clears when one wait takes it";

    Waiters w(*e, 3, 10000);
    AwaitWaiters(*e, 3);
    e->Set();
    AwaitCount(w.released, 1);
    // Gives a second waiter, if one was wrongly released, time to count itself before the check.
    SleepMs(20);
    EXPECT_EQ(w.released.load(), 1) << "one set releases exactly one waiter";
    EXPECT_EQ(e->WaiterCount(), 2);
    EXPECT_FALSE(e->IsSet()) << "the set was consumed by the released waiter";
    // Two sets in a row must free both remaining waiters, even if the first has not woken yet.
    // Were they merged into one, a waiter would run out its 10 seconds and timedOut would be 1.
    e->Set();
    e->Set();
    w.Join();
    EXPECT_EQ(w.released.load(), 3);
    EXPECT_EQ(w.timedOut.load(), 0);
}

TEST(Event, ManualPulseReleasesEveryCurrentWaiterAndLeavesClear) {
    auto e = Event::Create(Mode::Manual);
    Waiters w(*e, 5, 10000);
    // All five must be pending first: the pulse leaves the event clear, so a thread arriving later
    // would wait until its time-out.
    AwaitWaiters(*e, 5);
    e->Pulse();
    w.Join();
    EXPECT_EQ(w.released.load(), 5);
    EXPECT_FALSE(e->IsSet());
    EXPECT_FALSE(e->Wait(0)) << "a pulse with nobody waiting is not kept";
}

TEST(Event, AutomaticPulseReleasesOneWaiter) {
    auto e = Event::Create(Mode::Automatic);
    e->Pulse();
    EXPECT_FALSE(e->Wait(0));
    Waiters w(*e, 2, 10000);
    AwaitWaiters(*e, 2);
    e->Pulse();
    AwaitCount(w.released, 1);
    SleepMs(20);
    EXPECT_EQ(w.released.load(), 1);
    EXPECT_EQ(e->WaiterCount(), 1);
    EXPECT_FALSE(e->IsSet());
    e->Pulse();
    w.Join();
    EXPECT_EQ(w.released.load(), 2);
}

TEST(Event, GenerationCountsSetAndPulseNotReset) {
    auto e = Event::Create(Mode::Manual);
    uint64_t g = e->Generation();
    e->Set();
    EXPECT_EQ(e->Generation(), g + 1);
    e->Reset();
    EXPECT_EQ(e->Generation(), g + 1);
    e->Pulse();
    EXPECT_EQ(e->Generation(), g + 2);
}

TEST(Event, PulseBetweenTestAndWaitIsNotLost) {
    for (Mode mode : {Mode::Manual, Mode::Automatic}) {
        auto e = Event::Create(mode);
        // The pulse moves the generation from seen to seen + 1, so WaitSince answers at once
        // although the event is clear. A plain Wait at that point would block.
        uint64_t seen = e->Generation();
        e->Pulse();  // lands after the caller's test, before its wait
        Stopwatch sw;
        EXPECT_TRUE(e->WaitSince(seen, INFINITE));
        EXPECT_LT(sw.Seconds(), 5.0);
        EXPECT_FALSE(e->WaitSince(e->Generation(), 20)) << "no change since the generation seen";
    }
}

TEST(Event, WaitTimesOutAboutWhenAsked) {
    auto e = Event::Create(Mode::Manual);
    Stopwatch sw;
    EXPECT_FALSE(e->Wait(60));
    EXPECT_GE(sw.Milliseconds(), 55.0);
    EXPECT_LT(sw.Milliseconds(), 5000.0);
}

TEST(Event, NamedEventsAreSharedWhileAlive) {
    EXPECT_EQ(Event::Open("kio-test-named"), nullptr);
    auto a = Event::Create(Mode::Manual, false, "kio-test-named");
    // The mode and initial state asked for here are ignored: the event stays manual and clear, as
    // first created.
    auto b = Event::Create(Mode::Automatic, true, "kio-test-named");
    EXPECT_EQ(a, b) << "creating an existing name opens the existing event";
    EXPECT_EQ(b->Mode(), Mode::Manual);
    EXPECT_FALSE(b->IsSet());
    EXPECT_EQ(Event::Open("kio-test-named"), a);
    EXPECT_EQ(a->Name(), "kio-test-named");
    // The name lasts only while an EventPtr holds the event, so both must go before Open answers
    // null.
    a.reset();
    b.reset();
    EXPECT_EQ(Event::Open("kio-test-named"), nullptr);
    EXPECT_EQ(Event::Open(""), nullptr);
}

TEST(WaitForAny, AnswersTheEventThatFired) {
    std::array<EventPtr, 3> ev{Event::Create(Mode::Manual), Event::Create(Mode::Automatic),
                               Event::Create(Mode::Manual)};
    std::array<Event*, 3> list{ev[0].get(), ev[1].get(), ev[2].get()};
    for (int fire = 0; fire < 3; ++fire) {
        // A manual event fired in an earlier round is still set; without the reset, round 1 would
        // answer index 0 at once.
        for (auto& e : ev) e->Reset();
        std::thread setter([&] {
            // Sets only once the wait is registered, so the round tests waking a blocked wait and
            // not finding an event already set.
            AwaitWaiters(*ev[fire], 1);
            ev[fire]->Set();
        });
        WaitResult r = WaitForAny(list, 10000);
        setter.join();
        EXPECT_EQ(r.kind, WaitResult::Signalled);
        EXPECT_EQ(r.index, fire);
        for (auto& e : ev) EXPECT_EQ(e->WaiterCount(), 0) << "a finished wait leaves every list";
    }
}

TEST(WaitForAny, Cases) {
    struct Case {
        const char* what;
        bool set[3];
        bool nullSecond;
        uint32_t timeoutMs;
        WaitResult::Kind kind;
        int index;
    };
    // INFINITE stands in the rows that must answer without blocking. In the null row event 0 is
    // set, yet the answer is Failed with -1: a bad list is refused even when a set event could
    // answer.
    const Case cases[] = {
        {"nothing set times out", {false, false, false}, false, 30, WaitResult::Timeout, -1},
        {"lowest set index answers", {false, true, true}, false, 30, WaitResult::Signalled, 1},
        {"already set answers without waiting", {true, false, false}, false, INFINITE, WaitResult::Signalled, 0},
        {"null entry fails", {true, false, false}, true, INFINITE, WaitResult::Failed, -1},
        {"zero time-out polls", {false, false, false}, false, 0, WaitResult::Timeout, -1},
    };
    for (const Case& c : cases) {
        std::array<EventPtr, 3> ev;
        std::array<Event*, 3> list{};
        for (int i = 0; i < 3; ++i) {
            ev[i] = Event::Create(Mode::Manual, c.set[i]);
            list[i] = ev[i].get();
        }
        if (c.nullSecond) list[1] = nullptr;
        WaitResult r = WaitForAny(list, c.timeoutMs);
        EXPECT_EQ(r.kind, c.kind) << c.what;
        EXPECT_EQ(r.index, c.index) << c.what;
    }
    EXPECT_EQ(WaitForAny({}, 0).kind, WaitResult::Failed) << "no events";
}

TEST(WaitForAny, GenerationsSeenAnswerAtOnce) {
    auto a = Event::Create(Mode::Manual);
    auto b = Event::Create(Mode::Manual);
    std::array<Event*, 2> list{a.get(), b.get()};
    std::array<uint64_t, 2> seen{a->Generation(), b->Generation()};
    // The pulse leaves b clear, so only its generation, now one above seen[1], makes the wait
    // answer index 1.
    b->Pulse();
    WaitResult r = WaitForAny(list, INFINITE, seen);
    EXPECT_EQ(r.kind, WaitResult::Signalled);
    EXPECT_EQ(r.index, 1);
    std::array<uint64_t, 1> wrongSize{0};
    EXPECT_EQ(WaitForAny(list, 0, wrongSize).kind, WaitResult::Failed);
}

TEST(WaitForAny, AutomaticEventIsConsumedOnlyByTheWaitThatAnswersIt) {
    auto manual = Event::Create(Mode::Manual, true);
    auto automatic = Event::Create(Mode::Automatic, true);
    std::array<Event*, 2> list{manual.get(), automatic.get()};
    // Both are set and the lowest index answers; the automatic event keeps its set because this
    // wait did not take it.
    WaitResult r = WaitForAny(list, 0);
    EXPECT_EQ(r.index, 0);
    EXPECT_TRUE(automatic->IsSet());

    // A wait already answered by another event lets an automatic set pass on.
    manual->Reset();
    automatic->Reset();
    auto other = Event::Create(Mode::Manual);
    std::array<Event*, 2> both{other.get(), automatic.get()};
    std::thread t([&] { EXPECT_EQ(WaitForAny(both, 10000).index, 0); });
    AwaitWaiters(*automatic, 1);
    other->Set();
    // The wait must be over before the automatic event is set, so that the set is kept for the
    // next wait.
    t.join();
    automatic->Set();
    EXPECT_TRUE(automatic->Wait(0));
}

// Many rounds of "test a condition, then wait for its change" against a
// writer that pulses after every change. With the generation read before the
// test no round can hang; each wait carries a generous limit so a fault fails
// instead of hanging.
TEST(Event, PulsedConditionStressNeverLosesAWakeUp) {
    auto changed = Event::Create(Mode::Manual);
    std::atomic<int> value{0};
    constexpr int kRounds = 5000;
    constexpr int kWaiters = 4;
    std::atomic<int> lost{0};
    std::atomic<int> done{0};
    std::vector<std::thread> waiters;
    for (int w = 0; w < kWaiters; ++w) {
        waiters.emplace_back([&] {
            for (int round = 1; round <= kRounds; ++round) {
                for (;;) {
                    // Must come before the load. If a store and its pulse fall between the two,
                    // the generation has moved past g and WaitSince returns at once. Read after
                    // the load, g could already include that pulse, and after the last round no
                    // other would follow.
                    uint64_t g = changed->Generation();
                    // Waiters may skip rounds: one that wants round 3 and finds 7 passes rounds 3
                    // to 7 without waiting.
                    if (value.load(std::memory_order_relaxed) >= round) break;
                    if (!changed->WaitSince(g, 10000)) {
                        lost++;
                        return;
                    }
                }
            }
            done++;
        });
    }
    std::thread writer([&] {
        for (int round = 1; round <= kRounds; ++round) {
            // Stored before the pulse, so that a woken waiter finds the new value. The relaxed
            // accesses order nothing themselves; the waiter relies on the ordering the event
            // gives.
            value.store(round, std::memory_order_relaxed);
            changed->Pulse();
            if (round % 64 == 0) std::this_thread::yield();
        }
    });
    writer.join();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(lost.load(), 0);
    EXPECT_EQ(done.load(), kWaiters);
}

TEST(CriticalSection, IsRecursiveAndExcludesOthers) {
    CriticalSection cs;
    cs.Enter();
    // Held twice now; the scoped Lock makes it three and gives one back. The two calls of Leave
    // below take it to one and then to none.
    cs.Enter();
    { Lock again(cs); }
    std::atomic<bool> otherGot{true};
    // Tried from another thread, since the owner's own TryEnter would succeed on a recursive lock.
    std::thread([&] {
        otherGot = cs.TryEnter();
        if (otherGot) cs.Leave();
    }).join();
    EXPECT_FALSE(otherGot.load());
    cs.Leave();
    // The async policy forces a new thread; a deferred call would run inside get() on the owning
    // thread and get the lock.
    EXPECT_TRUE(std::async(std::launch::async,
                           [&] {
                               bool got = cs.TryEnter();
                               if (got) cs.Leave();
                               return !got;
                           })
                    .get())
        << "still held once";
    cs.Leave();
    std::thread([&] {
        otherGot = cs.TryEnter();
        if (otherGot) cs.Leave();
    }).join();
    EXPECT_TRUE(otherGot.load());
}

TEST(Clock, IsMonotonicAndSleepsAboutAsAsked) {
    double s0 = MonotonicSeconds();
    uint64_t t0 = TickCountMs();
    Stopwatch sw;
    SleepMs(30);
    // The lower bounds sit 5 ms under the 30 asked for, leaving room for coarse clocks.
    EXPECT_GE(MonotonicSeconds() - s0, 0.025);
    EXPECT_GE(TickCountMs() - t0, 25u);
    EXPECT_GE(sw.Milliseconds(), 25.0);
    EXPECT_LT(sw.Seconds(), 5.0);
}
