/*
 * Maps priority levels 0 to 6 to Linux thread scheduling for a thread named by its handle and tid.
 * ApplyThreadPriority tries SCHED_FIFO for level 6 and nice offsets for the others, and returns to
 * the base nice value when a request is refused. What the process may do is found out once, at the
 * first call, and kept; the first refusal alone is printed.
 */
#include "platform/kernel/threadpriority.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::detail {

namespace {

// Nice offsets from the process's own nice value for the levels 0 to 5;
// level 6 asks for real-time scheduling.
constexpr int kNiceOffset[6] = {19, 10, 5, 0, -5, -10};

// stoull skips the blank after the label and reads base 16; bit 23 is then shifted down to be the
// lowest bit.
bool HasCapSysNice() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("CapEff:", 0) == 0) {
            unsigned long long caps = std::stoull(line.substr(7), nullptr, 16);
            return (caps >> 23) & 1u;  // CAP_SYS_NICE
        }
    }
    return false;
}

struct ProcessPriorities {
    int baseNice = 0;
    // Whether a thread may be brought back to the base nice value after it
    // was made nicer. Without it a lowered thread could never be raised
    // again, so the lower levels run at normal priority instead.
    bool mayLowerNice = false;

    ProcessPriorities() {
        // Without this an old errno would make a successful call look failed and force the base to
        // 0.
        errno = 0;
        int n = ::getpriority(PRIO_PROCESS, 0);
        baseNice = errno == 0 ? n : 0;
        rlimit lim{};
        // With a base nice of 5 a limit of 15 is enough to come back to it, and 14 is not.
        bool rlimitAllows = ::getrlimit(RLIMIT_NICE, &lim) == 0 &&
                            (lim.rlim_cur == RLIM_INFINITY || static_cast<long long>(lim.rlim_cur) >= 20 - baseNice);
        mayLowerNice = ::geteuid() == 0 || rlimitAllows || HasCapSysNice();
    }
};

const ProcessPriorities& Priorities() {
    static const ProcessPriorities p;
    return p;
}

std::atomic<bool> g_priorityReported{false};

void ReportRefusedOnce(int level, const char* why) {
    if (g_priorityReported.exchange(true)) return;
    std::fprintf(stderr, "thread priority %d is not available (%s); running at normal priority\n", level, why);
}

void SetNice(pid_t tid, int nice) { ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), std::clamp(nice, -20, 19)); }

}  // namespace

pid_t CurrentThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// The thread must still be alive during the call, since both the handle and the tid stop being
// valid when it has ended. The clamp keeps the index into kNiceOffset within 0 to 5 once level 6
// has returned.
void ApplyThreadPriority(pthread_t handle, pid_t tid, int level) {
    level = std::clamp(level, 0, 6);
    const ProcessPriorities& p = Priorities();
    sched_param normal{};
    normal.sched_priority = 0;
    if (level >= 6) {
        sched_param rt{};
        rt.sched_priority = std::min(sched_get_priority_min(SCHED_FIFO) + 49, sched_get_priority_max(SCHED_FIFO));
        int rc = ::pthread_setschedparam(handle, SCHED_FIFO, &rt);
        if (rc == 0) return;
        // pthread_setschedparam returns its error code, whereas setpriority below leaves it in
        // errno.
        ReportRefusedOnce(level, std::strerror(rc));
        ::pthread_setschedparam(handle, SCHED_OTHER, &normal);
        SetNice(tid, p.baseNice);
        return;
    }
    ::pthread_setschedparam(handle, SCHED_OTHER, &normal);
    int offset = kNiceOffset[level];
    // Levels 0 to 2 have positive offsets and are refused here beforehand, because the system
    // would accept them and only the way back would fail.
    if (offset > 0 && !p.mayLowerNice) {
        ReportRefusedOnce(level, "a lowered thread could not be raised again");
        SetNice(tid, p.baseNice);
        return;
    }
    // From a base of 0, level 4 asks for -5; a process without the right to lower nice fails here
    // and gets the base value.
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), std::clamp(p.baseNice + offset, -20, 19)) != 0) {
        ReportRefusedOnce(level, std::strerror(errno));
        SetNice(tid, p.baseNice);
    }
}

}  // namespace platform::detail
