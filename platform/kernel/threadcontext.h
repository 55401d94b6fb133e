// What a thread knows about where it runs: the stop event of the worker whose
// code runs on it, and the queue to the user-interface thread.
//
// Every wait that is given no stop event of its own (a hand-over to the
// user-interface thread, an I/O wait, a bus exchange) takes the current
// thread's stop, so a worker that is told to stop never stays blocked in one.
#pragma once

#include <functional>

namespace platform {

class Event;

// The stop event of the worker running on this thread; null on a thread that
// is not a worker (the user-interface thread, a plain std::thread).
Event* CurrentStopEvent();
// Sets this thread's stop event and answers the one it had. A worker sets its
// own when its run begins and clears it when the run ends.
Event* SetCurrentStopEvent(Event* stop);

// Work for the user-interface thread, queued behind everything posted before.
// The user-interface layer installs the queue when its application object is
// made and removes it (an empty function) when it goes; without a queue the
// work is not queued and the answer is false.
using MainThreadQueue = std::function<bool(std::function<void()> work)>;
void SetMainThreadQueue(MainThreadQueue queue);
// Whether a queue is installed at this moment.
bool HasMainThreadQueue();
bool QueueOnMainThread(std::function<void()> work);

}  // namespace platform
