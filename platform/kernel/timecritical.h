// Lifts the calling thread to time-critical priority (level 6) for a scope and
// puts back exactly what it had (scheduling policy, real-time priority and
// nice value) when the scope ends. Where the system refuses real-time
// scheduling the thread stays as it was; that is reported once per process.
#pragma once

#include <pthread.h>
#include <sched.h>

namespace platform {

class ScopedTimeCritical {
public:
    ScopedTimeCritical();
    ~ScopedTimeCritical();
    ScopedTimeCritical(const ScopedTimeCritical&) = delete;
    ScopedTimeCritical& operator=(const ScopedTimeCritical&) = delete;

private:
    int policy_ = SCHED_OTHER;
    sched_param param_{};
    int nice_ = 0;
    bool saved_ = false;
};

}  // namespace platform
