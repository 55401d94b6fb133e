// Work handed to the user-interface thread.
//
// Widgets are touched on the user-interface thread only. Worker threads that
// need something done there (a dialog, a timer started, a component written)
// queue it here. A caller that waits for the work also watches its stop event,
// so that shutting down can never deadlock on a wait for the user-interface
// thread.
#pragma once

#include "platform/kernel/kernel.h"

#include <functional>
#include <memory>
#include <optional>

namespace platform {

// True on the thread that runs the application object (the user-interface
// thread).
bool IsUiThread();

// Runs work on the user-interface thread and waits for it. On that thread it
// runs at once. Answers false when there is no application, when stop is set
// before the work has finished, or when the work was dropped undone (the
// application ended). A stop that comes while the work already runs does not
// wait for it: the work then finishes on its own, so it must own (capture by
// value) whatever it touches. An exception thrown by the work reaches the
// waiting caller. Without a stop event of its own a worker's call watches the
// worker's stop (CurrentStopEvent).
bool RunOnUiThread(std::function<void()> work, Event* stop = nullptr);

// The same with an answer: empty when RunOnUiThread would answer false.
template <class R>
std::optional<R> CallOnUiThread(std::function<R()> work, Event* stop = nullptr) {
    auto result = std::make_shared<std::optional<R>>();
    bool ran = RunOnUiThread([result, work = std::move(work)] { result->emplace(work()); }, stop);
    if (!ran) return std::nullopt;
    return *result;
}

// Queues work for the user-interface thread without waiting, behind every
// message and work queued before it (also when called on that thread).
// False when there is no application.
bool QueueOnUiThread(std::function<void()> work);

}  // namespace platform
