/*
 * Keeps a stop event per thread and one process-wide queue for main-thread work, guarded by
 * g_queueLock.
 */
#include "platform/kernel/threadcontext.h"

#include <mutex>

namespace platform {

namespace {

thread_local Event* t_stop = nullptr;

std::mutex g_queueLock;
MainThreadQueue g_queue;

}  // namespace

Event* CurrentStopEvent() { return t_stop; }

Event* SetCurrentStopEvent(Event* stop) {
    Event* old = t_stop;
    t_stop = stop;
    return old;
}

void SetMainThreadQueue(MainThreadQueue queue) {
    // Declared before the guard, so the replaced function is destroyed after the lock is released.
    MainThreadQueue old;
    std::lock_guard g(g_queueLock);
    old = std::move(g_queue);
    g_queue = std::move(queue);
}

bool HasMainThreadQueue() {
    std::lock_guard g(g_queueLock);
    return static_cast<bool>(g_queue);
}

bool QueueOnMainThread(std::function<void()> work) {
    MainThreadQueue queue;
    {
        std::lock_guard g(g_queueLock);
        queue = g_queue;
    }
    // Called on a copy outside the lock; an empty queue or empty work gives false.
    return queue && work && queue(std::move(work));
}

}  // namespace platform
