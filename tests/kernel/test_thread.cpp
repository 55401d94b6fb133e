/*
 * Checks the life of a Thread subclass: start, park, resume, stop, join, restart and priority.
 * Three small subclasses cover the ways a body can notice a stop: polling its check point, waiting
 * on the stop event beside its own work, and sleeping. The tests watch them through atomics, and
 * wait for progress before judging it because starting and parking take effect on the other
 * thread.
 */
#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

using namespace platform;

namespace {

template <class Pred>
bool Eventually(Pred pred, double seconds = 10.0) {
    Stopwatch sw;
    while (!pred()) {
        if (sw.Seconds() > seconds) return false;
        std::this_thread::yield();
    }
    return true;
}

// Counts passes through its check point until stopped.
class Counting : public Thread {
public:
    // Stops and joins here rather than leaving it to the base class: the thread uses passes and
    // Execute of this class, which are gone once this destructor has finished.
    ~Counting() override {
        RequestStop();
        Join();
    }
    std::atomic<long> passes{0};

protected:
    void Execute() override {
        while (CheckPoint()) {
            passes++;
            // Sleeps rather than spins: at real-time priority a spinning
            // thread could starve the test on a single processor.
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
};

// Waits on its own event together with its stop event, as a worker must.
class Blocking : public Thread {
public:
    ~Blocking() override {
        RequestStop();
        Join();
    }
    EventPtr work = Event::Create(Event::ResetMode::Automatic);
    std::atomic<int> jobs{0};
    std::atomic<int> stoppedBy{-1};

protected:
    void Execute() override {
        // The stop event comes first because the lowest set index answers, so a stop wins over
        // work that is ready too.
        std::array<Event*, 2> events{&StopEvent(), work.get()};
        for (;;) {
            WaitResult r = WaitForAny(events, INFINITE);
            // Leaves on a failed wait (index -1) as well as on the stop (index 0), so a failure
            // cannot turn into an endless loop.
            if (r.index != 1) {
                stoppedBy = r.index;
                return;
            }
            jobs++;
        }
    }
};

class Sleeping : public Thread {
public:
    ~Sleeping() override {
        RequestStop();
        Join();
    }
    std::atomic<bool> sleptFully{true};

protected:
    // The flag starts true, so reading false after the join proves that the stop cut the sleep
    // short.
    void Execute() override { sleptFully = SleepMs(60000); }
};

}  // namespace

TEST(Thread, StopAndJoin) {
    Counting t;
    EXPECT_FALSE(t.Running());
    t.Start();
    ASSERT_TRUE(Eventually([&] { return t.passes.load() > 10; }));
    EXPECT_TRUE(t.Running());
    t.RequestStop();
    EXPECT_TRUE(t.StopRequested());
    EXPECT_TRUE(t.StopEvent().IsSet());
    t.Join();
    EXPECT_FALSE(t.Running());
    EXPECT_FALSE(t.Joinable());
}

TEST(Thread, ParkAndResume) {
    Counting t;
    t.Start();
    ASSERT_TRUE(Eventually([&] { return t.passes.load() > 0; }));
    t.Park();
    EXPECT_TRUE(t.Parked());
    // Park only asks; the count stands still once the thread has reached its check point, so
    // atPark is read after that.
    ASSERT_TRUE(Eventually([&] { return t.ParkedNow(); }));
    long atPark = t.passes.load();
    SleepMs(30);
    EXPECT_EQ(t.passes.load(), atPark) << "a parked thread does not run";
    t.Resume();
    EXPECT_FALSE(t.Parked());
    ASSERT_TRUE(Eventually([&] { return t.passes.load() > atPark; }));
    EXPECT_FALSE(t.ParkedNow());
}

TEST(Thread, StopEndsAParkedThread) {
    Counting t;
    t.Start();
    t.Park();
    ASSERT_TRUE(Eventually([&] { return t.ParkedNow(); }));
    // No Resume is called: the stop alone must wake the parked thread, or the join would not
    // return.
    t.RequestStop();
    t.Join();
    EXPECT_FALSE(t.Running());
}

TEST(Thread, StopEventEndsABlockingWait) {
    Blocking t;
    t.Start();
    t.work->Set();
    ASSERT_TRUE(Eventually([&] { return t.jobs.load() == 1; }));
    t.RequestStop();
    t.Join();
    EXPECT_EQ(t.stoppedBy.load(), 0);
}

TEST(Thread, SleepEndsEarlyOnStop) {
    Sleeping t;
    Stopwatch sw;
    t.Start();
    SleepMs(10);
    t.RequestStop();
    t.Join();
    EXPECT_FALSE(t.sleptFully.load());
    EXPECT_LT(sw.Seconds(), 30.0);
}

TEST(Thread, CanStartAgainAfterItEnded) {
    Counting t;
    t.Start();
    t.RequestStop();
    t.Join();
    // The count carries over between runs, so only a value above this one shows that the second
    // run works.
    long before = t.passes.load();
    t.Start();
    EXPECT_FALSE(t.StopRequested());
    ASSERT_TRUE(Eventually([&] { return t.passes.load() > before; }));
}

// Whatever the process may use, every level is accepted and the thread runs;
// a refused real-time or raised priority falls back to normal.
TEST(Thread, EveryPriorityLevelRuns) {
    for (int level = 0; level <= 6; ++level) {
        Counting before;
        before.SetPriority(level);
        before.Start();
        EXPECT_TRUE(Eventually([&] { return before.passes.load() > 0; })) << "level " << level << " set before start";
        // Priority answers the level asked for, even where the system refused it.
        EXPECT_EQ(before.Priority(), level);
    }
    Counting running;
    running.Start();
    for (int level : {6, 3, 0, 5, 3}) {
        running.SetPriority(level);
        // Read after the change, so the progress awaited is made after the new level was set.
        long p = running.passes.load();
        EXPECT_TRUE(Eventually([&] { return running.passes.load() > p; })) << "level " << level << " while running";
    }
    running.SetPriority(42);
    EXPECT_EQ(running.Priority(), 6) << "levels are clamped to 0..6";
}
