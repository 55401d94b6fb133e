// Workers meeting the user-interface thread: a hand-over that the stop of the
// worker ends, and the end of a worker that releases itself.
#include "platform/kernel/worker.h"
#include "platform/ui/form.h"
#include "platform/ui/uithread.h"
#include "uitest.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace platform;

namespace {

constexpr uint32_t kWatchdogMs = 30000;

// Spins without serving the event loop until pred() holds; false after the
// watchdog.
template <class Pred>
bool EventuallyWithoutEvents(Pred pred) {
    Stopwatch sw;
    while (!pred()) {
        if (sw.Milliseconds() > kWatchdogMs) return false;
        std::this_thread::yield();
    }
    return true;
}

// The worker waits in RunOnUiThread, given no stop event of its own, while
// the user-interface thread (busy, not serving its queue) stops it and joins
// it: the hand-over watches the worker's stop, so the join returns.
TEST(WorkerUiThread, AWorkerWaitingOnTheUiThreadCanBeStoppedAndJoinedFromIt) {
    auto answer = std::make_shared<std::atomic<int>>(-1);
    auto ran = std::make_shared<std::atomic<bool>>(false);
    Worker w("positioning", [answer, ran](WorkerContext&) { *answer = RunOnUiThread([ran] { *ran = true; }) ? 1 : 0; });
    w.Start();
    // Blocked in the hand-over's wait, which is on the worker's stop event.
    ASSERT_TRUE(EventuallyWithoutEvents([&] { return w.StopEvent().WaiterCount() == 1; }));
    w.RequestStop();
    bool joined = w.Join(kWatchdogMs);
    if (!joined) ProcessUntil([&] { return !w.Running(); });  // let a faulty run end
    ASSERT_TRUE(joined) << "the join returned without the user-interface thread serving its queue";
    EXPECT_EQ(answer->load(), 0) << "RunOnUiThread answers false when stopped";
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran->load()) << "work that had not started is dropped";
}

// The end handler runs on the user-interface thread, where it may touch a
// form; the worker is freed there after it.
TEST(WorkerUiThread, ASelfReleasingWorkerEndsOnTheUiThread) {
    TForm* form = NewForm<TForm>(nullptr);
    QPointer<TForm> guard(form);
    auto result = std::make_shared<std::atomic<int>>(0);
    std::weak_ptr<std::atomic<int>> bodyAlive = result;
    bool ended = false, handlerOnUi = false;
    auto w = std::make_unique<Worker>(
        "line positioning", [result = std::move(result)](WorkerContext&) { *result = IsUiThread() ? -1 : 42; });
    ASSERT_TRUE(Worker::StartSelfReleasing(std::move(w), [&, guard] {
        handlerOnUi = IsUiThread();
        auto r = bodyAlive.lock();  // the body's state is still there
        if (guard) guard->SetCaption("positioned " + QString::number(r ? r->load() : -2));
        ended = true;
    }));
    ASSERT_TRUE(ProcessUntil([&] { return ended && bodyAlive.expired(); }, kWatchdogMs));
    EXPECT_TRUE(handlerOnUi);
    EXPECT_EQ(form->Caption(), "positioned 42");
    delete form;
}

}  // namespace
