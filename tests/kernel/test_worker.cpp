#include "platform/kernel/worker.h"

#include "kerneltest.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Counts passes through its check point until stopped.
struct Counting {
    std::shared_ptr<std::atomic<long>> passes = std::make_shared<std::atomic<long>>(0);
    Worker worker{"counting", [passes = passes](WorkerContext& c) {
                      while (c.CheckPoint()) {
                          ++*passes;
                          // Sleeps rather than spins: at real-time priority a
                          // spinning thread could starve the test on one processor.
                          std::this_thread::sleep_for(100us);
                      }
                  }};
    long Passes() const { return passes->load(); }
};

// Shared between a test and a body: what the body saw and did.
struct Seen {
    std::atomic<int> runs{0};
    std::atomic<bool> stoppedOut{false};  // left its loop because of the stop
    std::atomic<bool> ownStop{false};     // the thread's stop event was the worker's
};

}  // namespace

TEST(Worker, StopAndJoin) {
    Counting t;
    EXPECT_FALSE(t.worker.Running());
    EXPECT_TRUE(t.worker.Join(0)) << "a worker never started has nothing to wait for";
    t.worker.Start();
    ASSERT_TRUE(Eventually([&] { return t.Passes() > 10; }));
    EXPECT_TRUE(t.worker.Running());
    t.worker.RequestStop();
    EXPECT_TRUE(t.worker.StopRequested());
    EXPECT_TRUE(t.worker.StopEvent().IsSet());
    t.worker.Join();
    EXPECT_FALSE(t.worker.Running());
    EXPECT_TRUE(t.worker.Join(0));
}

TEST(Worker, ParkAndResume) {
    Counting t;
    t.worker.Start();
    ASSERT_TRUE(Eventually([&] { return t.Passes() > 0; }));
    t.worker.Park();
    EXPECT_TRUE(t.worker.Parked());
    ASSERT_TRUE(Eventually([&] { return t.worker.ParkedNow(); }));
    long atPark = t.Passes();
    SleepMs(30);
    EXPECT_EQ(t.Passes(), atPark) << "a parked worker does not run";
    t.worker.Resume();
    EXPECT_FALSE(t.worker.Parked());
    ASSERT_TRUE(Eventually([&] { return t.Passes() > atPark; }));
    EXPECT_FALSE(t.worker.ParkedNow());
}

TEST(Worker, StopEndsAParkedWorker) {
    Counting t;
    t.worker.Start();
    t.worker.Park();
    ASSERT_TRUE(Eventually([&] { return t.worker.ParkedNow(); }));
    t.worker.RequestStop();
    EXPECT_TRUE(t.worker.Join(kWatchdogMs));
    EXPECT_FALSE(t.worker.Running());
    EXPECT_FALSE(t.worker.ParkedNow());
}

TEST(Worker, StopEventEndsABlockingWait) {
    EventPtr work = Event::Create(Event::ResetMode::Automatic);
    auto jobs = std::make_shared<std::atomic<int>>(0);
    auto stoppedBy = std::make_shared<std::atomic<int>>(-1);
    Worker w([work, jobs, stoppedBy](WorkerContext& c) {
        std::array<Event*, 2> events{&c.StopEvent(), work.get()};
        for (;;) {
            WaitResult r = WaitForAny(events, INFINITE);
            if (r.index != 1) {
                *stoppedBy = r.index;
                return;
            }
            ++*jobs;
        }
    });
    w.Start();
    work->Set();
    ASSERT_TRUE(Eventually([&] { return jobs->load() == 1; }));
    w.RequestStop();
    EXPECT_TRUE(w.Join(kWatchdogMs));
    EXPECT_EQ(stoppedBy->load(), 0);
}

// Each sleep is far longer than the watchdog; only the stop can end it.
TEST(Worker, SleepsEndEarlyOnStop) {
    const std::vector<std::pair<const char*, std::function<bool(WorkerContext&)>>> sleeps = {
        {"SleepMs", [](WorkerContext& c) { return c.SleepMs(3600 * 1000); }},
        {"SleepUntil", [](WorkerContext& c) { return c.SleepUntil(Clock::now() + 1h); }},
    };
    for (const auto& [name, sleep] : sleeps) {
        auto sleptFully = std::make_shared<std::atomic<int>>(-1);
        Worker w([sleep, sleptFully](WorkerContext& c) { *sleptFully = sleep(c) ? 1 : 0; });
        w.Start();
        w.RequestStop();
        EXPECT_TRUE(w.Join(kWatchdogMs)) << name;
        EXPECT_EQ(sleptFully->load(), 0) << name << " answers false when stopped";
    }
}

TEST(Worker, CanStartAgainAfterItEnded) {
    Counting t;
    t.worker.Start();
    t.worker.RequestStop();
    t.worker.Join();
    long before = t.Passes();
    t.worker.Start();
    EXPECT_FALSE(t.worker.StopRequested()) << "a new run clears the stop";
    EXPECT_FALSE(t.worker.StopEvent().IsSet());
    ASSERT_TRUE(Eventually([&] { return t.Passes() > before; }));

    // A body that returns on its own ends the run the same way.
    auto seen = std::make_shared<Seen>();
    Worker once([seen](WorkerContext&) { ++seen->runs; });
    for (int run = 1; run <= 3; ++run) {
        once.Start();
        EXPECT_TRUE(once.Join(kWatchdogMs));
        EXPECT_EQ(seen->runs.load(), run);
    }
}

TEST(Worker, StartWhileRunningStartsNothing) {
    auto seen = std::make_shared<Seen>();
    Worker w([seen](WorkerContext& c) {
        ++seen->runs;
        while (c.SleepMs(INFINITE)) {}
    });
    w.Start();
    w.Start();
    w.RequestStop();
    EXPECT_TRUE(w.Join(kWatchdogMs));
    EXPECT_EQ(seen->runs.load(), 1);
}

// Whatever the process may use, every level is accepted and the worker runs;
// a refused real-time or raised priority falls back to normal.
TEST(Worker, EveryPriorityLevelRuns) {
    for (int level = 0; level <= 6; ++level) {
        Counting before;
        before.worker.SetPriority(level);
        before.worker.Start();
        EXPECT_TRUE(Eventually([&] { return before.Passes() > 0; })) << "level " << level << " set before start";
        EXPECT_EQ(before.worker.Priority(), level);
    }
    Counting running;
    running.worker.Start();
    for (int level : {6, 3, 0, 5, 3}) {
        running.worker.SetPriority(level);
        long p = running.Passes();
        EXPECT_TRUE(Eventually([&] { return running.Passes() > p; })) << "level " << level << " while running";
    }
    running.worker.SetPriority(42);
    EXPECT_EQ(running.worker.Priority(), 6) << "levels are clamped to 0..6";
    running.worker.SetPriority(-1);
    EXPECT_EQ(running.worker.Priority(), 0);
}

// The body owns its state (a move-only capture). Freeing the worker while the
// body writes that state stops and joins the run before the state goes; under
// AddressSanitizer any other order is a use after free.
TEST(Worker, FreeingARunningWorkerEndsTheRunBeforeItsStateGoes) {
    struct Samples {
        std::vector<int> values;
        std::shared_ptr<Seen> seen;
        ~Samples() { seen->runs = -1; }  // the state is gone
    };
    auto seen = std::make_shared<Seen>();
    auto passes = std::make_shared<std::atomic<long>>(0);
    auto w = std::make_unique<Worker>("sampler",
                                      [state = std::make_unique<Samples>(Samples{{}, seen}), passes](WorkerContext& c) {
                                          while (c.CheckPoint()) {
                                              state->values.push_back(static_cast<int>(state->values.size()));
                                              if (state->values.size() > 1000) state->values.clear();
                                              ++*passes;
                                              std::this_thread::yield();
                                          }
                                          state->values.push_back(-1);
                                          state->seen->stoppedOut = true;
                                      });
    w->Start();
    ASSERT_TRUE(Eventually([&] { return passes->load() > 100; }));
    w.reset();
    EXPECT_TRUE(seen->stoppedOut.load()) << "the run ended by its stop before the worker was gone";
    EXPECT_EQ(seen->runs.load(), -1) << "the body's state is freed with the worker";
}

// A body stuck in a wait that ignores its stop: a bounded join answers false
// and leaves it running; once the wait ends the worker is joined after all.
TEST(Worker, ABoundedJoinTimesOutOnARunThatIgnoresItsStop) {
    EventPtr gate = Event::Create(Event::ResetMode::Manual);
    auto seen = std::make_shared<Seen>();
    Worker w("stuck", [gate, seen](WorkerContext& c) {
        gate->Wait(INFINITE);
        seen->stoppedOut = c.StopRequested();
    });
    w.Start();
    ASSERT_TRUE(Eventually([&] { return gate->WaiterCount() == 1; }));
    EXPECT_FALSE(w.Join(0));
    w.RequestStop();
    EXPECT_FALSE(w.Join(20)) << "the wait does not watch the stop";
    EXPECT_TRUE(w.Running());
    EXPECT_FALSE(w.Join(0)) << "a timed-out join may be asked again";
    gate->Set();
    EXPECT_TRUE(w.Join(kWatchdogMs));
    EXPECT_FALSE(w.Running());
    EXPECT_TRUE(seen->stoppedOut.load());
    EXPECT_TRUE(w.Join(0));
}

// Freeing a worker whose run ignores its stop waits for the run instead of
// freeing what it works on.
TEST(Worker, FreeingAStuckWorkerWaitsUntilItsRunEnds) {
    EventPtr gate = Event::Create(Event::ResetMode::Manual);
    auto seen = std::make_shared<Seen>();
    auto w = std::make_unique<Worker>("stuck", [gate, seen, state = std::make_unique<int>(0)](WorkerContext&) {
        gate->Wait(INFINITE);
        *state = 1;  // touches its own state after the stop
        seen->stoppedOut = true;
    });
    w->Start();
    ASSERT_TRUE(Eventually([&] { return gate->WaiterCount() == 1; }));
    std::atomic<bool> freeing{false};
    std::thread releaser([&] {
        Eventually([&] { return freeing.load(); });
        gate->Set();
    });
    freeing = true;
    w.reset();
    releaser.join();
    EXPECT_TRUE(seen->stoppedOut.load());
}

TEST(Worker, AnExceptionFromTheBodyIsReportedAndTheRunEndsNormally) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* context;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"positioning", [] { throw std::runtime_error("drive 3 does not answer"); }, "worker positioning",
         "drive 3 does not answer"},
        {"", [] { throw 42; }, "unnamed worker", "unknown exception"},
    };
    for (const Case& k : cases) {
        ReportLog reports;
        auto seen = std::make_shared<Seen>();
        Worker w(k.name, [seen, fail = k.fail](WorkerContext&) {
            ++seen->runs;
            fail();
        });
        w.Start();
        EXPECT_TRUE(w.Join(kWatchdogMs)) << k.context;
        EXPECT_FALSE(w.Running());
        auto entries = reports.Entries();
        ASSERT_EQ(entries.size(), 1u) << k.context;
        EXPECT_EQ(entries[0].context, k.context);
        EXPECT_EQ(entries[0].text, k.text);
        w.Start();
        EXPECT_TRUE(w.Join(kWatchdogMs));
        EXPECT_EQ(seen->runs.load(), 2) << "a worker ended by an exception starts again";
    }
}

// Hand-overs and waits that are given no stop event take the thread's
// current one: during the run that is the worker's.
TEST(Worker, WhileTheBodyRunsTheThreadsStopEventIsTheWorkers) {
    auto seen = std::make_shared<Seen>();
    auto stopOfRun = std::make_shared<std::atomic<Event*>>(nullptr);
    Worker w([seen, stopOfRun](WorkerContext& c) {
        *stopOfRun = CurrentStopEvent();
        seen->ownStop = CurrentStopEvent() == &c.StopEvent();
    });
    EXPECT_EQ(CurrentStopEvent(), nullptr);
    w.Start();
    EXPECT_TRUE(w.Join(kWatchdogMs));
    EXPECT_TRUE(seen->ownStop.load());
    EXPECT_EQ(stopOfRun->load(), &w.StopEvent());
    EXPECT_EQ(CurrentStopEvent(), nullptr) << "the starting thread keeps its own";
}

// A periodic loop adds its period to the previous deadline. Every pass wakes
// at or after its deadline, in order; how late is measured in bench_worker.
TEST(Worker, SleepUntilNeverAnswersBeforeItsDeadline) {
    for (auto period : {1ms, 2ms, 10ms}) {
        constexpr int kPasses = 20;
        // (deadline, time woken) of each pass
        auto woke = std::make_shared<std::vector<std::pair<Clock::time_point, Clock::time_point>>>();
        auto answers = std::make_shared<std::vector<bool>>();
        Worker w([woke, answers, period](WorkerContext& c) {
            auto next = Clock::now();
            for (int i = 0; i < kPasses; ++i) {
                next += period;
                answers->push_back(c.SleepUntil(next));
                woke->push_back({next, Clock::now()});
            }
        });
        w.Start();
        ASSERT_TRUE(w.Join(kWatchdogMs));
        ASSERT_EQ(woke->size(), size_t(kPasses));
        for (int i = 0; i < kPasses; ++i) {
            EXPECT_TRUE((*answers)[i]) << "pass " << i;
            EXPECT_GE((*woke)[i].second, (*woke)[i].first) << "pass " << i << " woke before its deadline";
        }
    }
}

TEST(Worker, SleepUntilADeadlinePastAnswersAtOnce) {
    auto answer = std::make_shared<std::atomic<int>>(-1);
    Worker w([answer](WorkerContext& c) { *answer = c.SleepUntil(Clock::now() - 1h) ? 1 : 0; });
    w.Start();
    EXPECT_TRUE(w.Join(kWatchdogMs));
    EXPECT_EQ(answer->load(), 1);
}

// A self-releasing worker belongs to its run. Its end handler runs on the
// main thread after the thread has been joined, and the worker (with the
// body and its state) is freed there after the handler.
TEST(Worker, ASelfReleasingWorkerEndsOnTheMainThread) {
    FakeMainQueue mainQueue;
    EventPtr go = Event::Create(Event::ResetMode::Manual);
    auto state = std::make_shared<int>(0);
    std::weak_ptr<int> stateAlive = state;
    std::atomic<bool> ended{false};
    std::thread::id handlerThread;
    bool stateDuringHandler = false;
    auto w = std::make_unique<Worker>("line positioning", [go, state = std::move(state)](WorkerContext& c) {
        std::array<Event*, 2> events{&c.StopEvent(), go.get()};
        WaitForAny(events, INFINITE);
        *state = 1;
    });
    ASSERT_TRUE(Worker::StartSelfReleasing(std::move(w), [&] {
        handlerThread = std::this_thread::get_id();
        stateDuringHandler = !stateAlive.expired();
        ended = true;
    }));
    go->Set();
    ASSERT_TRUE(mainQueue.RunUntil([&] { return ended.load() && stateAlive.expired(); }));
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
    EXPECT_TRUE(stateDuringHandler) << "the worker is freed after its end handler";
}

TEST(Worker, WithoutAMainThreadQueueTheHandOverIsRefused) {
    ASSERT_FALSE(HasMainThreadQueue());
    auto seen = std::make_shared<Seen>();
    std::weak_ptr<Seen> bodyAlive = seen;
    bool ended = false;
    auto w = std::make_unique<Worker>([seen = std::move(seen)](WorkerContext&) { ++seen->runs; });
    EXPECT_FALSE(Worker::StartSelfReleasing(std::move(w), [&] { ended = true; }));
    EXPECT_TRUE(bodyAlive.expired()) << "a refused worker is freed without running";
    EXPECT_FALSE(ended);
}

// The application ended while the run went on: the end handler (which would
// touch forms) does not run on the worker's thread; that is reported, and the
// worker is freed all the same.
TEST(Worker, AQueueGoneBeforeTheRunEndsFreesTheWorkerWithoutItsEndHandler) {
    ReportLog reports;
    EventPtr go = Event::Create(Event::ResetMode::Manual);
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> bodyAlive = token;
    std::atomic<bool> ended{false};
    {
        FakeMainQueue mainQueue;
        auto w = std::make_unique<Worker>("conveyor", [go, token = std::move(token)](WorkerContext&) {
            go->Wait(INFINITE);
            ++*token;
        });
        ASSERT_TRUE(Worker::StartSelfReleasing(std::move(w), [&] { ended = true; }));
    }
    go->Set();
    ASSERT_TRUE(Eventually([&] { return bodyAlive.expired(); }));
    EXPECT_FALSE(ended.load());
    auto entries = reports.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].context, "worker conveyor");
}

// Dropped from the queue undone (the application went with it still queued).
TEST(Worker, AReleaseDroppedFromTheQueueStillFreesTheWorker) {
    ReportLog reports;
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> bodyAlive = token;
    bool ended = false;
    {
        FakeMainQueue mainQueue;
        auto w = std::make_unique<Worker>("conveyor", [token = std::move(token)](WorkerContext&) { ++*token; });
        ASSERT_TRUE(Worker::StartSelfReleasing(std::move(w), [&] { ended = true; }));
        ASSERT_TRUE(Eventually([&] { return mainQueue.Pending() == 1; }));
        EXPECT_FALSE(bodyAlive.expired());
    }
    EXPECT_TRUE(bodyAlive.expired());
    EXPECT_FALSE(ended);
    auto entries = reports.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].context, "worker conveyor");
}

TEST(Worker, AnEndHandlerThatThrowsIsReportedAndTheWorkerStillFreed) {
    ReportLog reports;
    FakeMainQueue mainQueue;
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> bodyAlive = token;
    auto w = std::make_unique<Worker>("conveyor", [token = std::move(token)](WorkerContext&) { ++*token; });
    ASSERT_TRUE(Worker::StartSelfReleasing(std::move(w), [] { throw std::runtime_error("form is gone"); }));
    ASSERT_TRUE(mainQueue.RunUntil([&] { return bodyAlive.expired(); }));
    auto entries = reports.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].context, "end handler of worker conveyor");
    EXPECT_EQ(entries[0].text, "form is gone");
}
