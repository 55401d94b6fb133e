/*
 * Checks how work is handed from worker threads to the user-interface thread, which here is the
 * thread running the tests. Handed-over work runs only while that thread processes events, so
 * tests that need it done run the loop until a flag is set and join the worker afterwards; joining
 * first would leave both threads waiting for each other. The stop tests cover the ways a worker
 * gets away without its work being finished.
 */
#include "platform/ui/form.h"
#include "platform/ui/messages.h"
#include "platform/ui/uithread.h"
#include "uitest.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace platform;

namespace {

TEST(UiThread, OnTheUiThreadTheWorkRunsAtOnce) {
    EXPECT_TRUE(IsUiThread());
    bool ran = false;
    EXPECT_TRUE(RunOnUiThread([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST(UiThread, AWorkerWaitsWhileTheWorkRunsOnTheUiThread) {
    std::atomic<bool> finished{false};
    // workerIsUi starts as true, so the false expected below can only come from the worker. These
    // plain bools are read after join(), which makes the other thread's writes visible.
    bool result = false, onUi = false, workerIsUi = true;
    std::thread worker([&] {
        workerIsUi = IsUiThread();
        result = RunOnUiThread([&] { onUi = IsUiThread(); });
        finished = true;
    });
    ASSERT_TRUE(ProcessUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_FALSE(workerIsUi);
    EXPECT_TRUE(result);
    EXPECT_TRUE(onUi);
    auto answer = std::make_shared<std::optional<int>>();
    std::atomic<bool> done2{false};
    std::thread w2([&] {
        *answer = CallOnUiThread<int>([] { return 42; });
        done2 = true;
    });
    ASSERT_TRUE(ProcessUntil([&] { return done2.load(); }));
    w2.join();
    EXPECT_EQ(*answer, 42);
}

// The loop does not run until the worker has returned, so its work cannot have started when the
// stop comes. The result starts at -1 to tell a call that never returned from one that returned
// false.
TEST(UiThread, AStopEndsTheWaitAndWorkNotStartedIsDropped) {
    EventPtr stop = Event::Create(Event::ResetMode::Manual);
    std::atomic<bool> ran{false};
    std::atomic<int> result{-1};
    std::thread worker([&] { result = RunOnUiThread([&ran] { ran = true; }, stop.get()) ? 1 : 0; });
    // The user-interface thread is busy (it does not run its queue) and is told to stop the worker.
    SleepMs(50);
    stop->Set();
    worker.join();
    EXPECT_EQ(result.load(), 0);
    // Work left in the queue in spite of the stop would run here and set ran.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran.load());
    // An already set stop does not queue at all.
    std::thread([&] { result = RunOnUiThread([&ran] { ran = true; }, stop.get()) ? 1 : 0; }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(ran.load());
}

TEST(UiThread, AStopWhileTheWorkRunsDoesNotWaitForIt) {
    // The work (think of a question to the operator) is still open when
    // shutting down stops the worker: the worker must come back at once.
    EventPtr stop = Event::Create(Event::ResetMode::Manual);
    std::atomic<bool> returned{false};
    std::atomic<int> result{-1};
    // Shared and captured by value, like stop, because the work goes on after the call that queued
    // it has returned.
    auto workDone = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([&] {
        result = RunOnUiThread(
                     [stop, workDone, &returned] {
                         // The work sets the stop itself, so it has surely started by then. It
                         // then holds the user-interface thread until the worker is back; a worker
                         // that waited for the work would return only after the 10 seconds.
                         stop->Set();
                         QElapsedTimer t;
                         t.start();
                         while (!returned.load() && t.elapsed() < 10000) SleepMs(1);
                         *workDone = true;
                     },
                     stop.get())
                     ? 1
                     : 0;
        returned = true;
    });
    ASSERT_TRUE(ProcessUntil([&] { return workDone->load(); }));
    worker.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(result.load(), 0);
}

TEST(UiThread, AnExceptionOfTheWorkReachesTheWaitingCaller) {
    std::atomic<bool> finished{false};
    std::string what;
    std::thread worker([&] {
        try {
            // Thrown on the user-interface thread but caught on the worker, with its type and text
            // kept.
            RunOnUiThread([] { throw std::runtime_error("no such program"); });
        } catch (const std::runtime_error& e) {
            what = e.what();
        }
        finished = true;
    });
    ASSERT_TRUE(ProcessUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(what, "no such program");
}

TEST(UiThread, QueuedWorkKeepsItsPlaceAmongPostedMessages) {
    TForm* f = NewForm<TForm>(nullptr);
    std::vector<std::string> order;
    // The handler and the queued work both run on the user-interface thread, so order needs no
    // lock.
    f->OnMessage(1171, [&](const TMessage& m) { order.push_back("message" + std::to_string(m.WParam)); });
    std::thread([&] {
        QueueOnUiThread([&] { order.push_back("work1"); });
        PostMessage(f->Handle(), 1171, 1);
        QueueOnUiThread([&] { order.push_back("work2"); });
        PostMessage(f->Handle(), 1171, 2);
    }).join();
    // From the user-interface thread the work is queued too, not run at once.
    QueueOnUiThread([&] { order.push_back("work3"); });
    // Nothing has run yet, as the loop has not turned since the first item was queued.
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(ProcessUntil([&] { return order.size() == 5; }));
    EXPECT_EQ(order, (std::vector<std::string>{"work1", "message1", "work2", "message2", "work3"}));
    delete f;
}

}  // namespace
