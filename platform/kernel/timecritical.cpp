/*
 * Saves the calling thread's scheduling and nice value, raises it to level 6 and restores both at
 * scope end, so both ends must run on one thread.
 */
#include "platform/kernel/timecritical.h"

#include "platform/kernel/threadpriority.h"

#include <cerrno>

#include <sys/resource.h>

namespace platform {

ScopedTimeCritical::ScopedTimeCritical() {
    const pid_t tid = detail::CurrentThreadId();
    // A nice value of -1 is legal, so only errno tells it from a failure.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (errno != 0 || ::pthread_getschedparam(::pthread_self(), &policy_, &param_) != 0) return;
    nice_ = nice;
    saved_ = true;
    detail::ApplyThreadPriority(::pthread_self(), tid, 6);
}

ScopedTimeCritical::~ScopedTimeCritical() {
    if (!saved_) return;
    ::pthread_setschedparam(::pthread_self(), policy_, &param_);
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(detail::CurrentThreadId()), nice_);
}

}  // namespace platform
