/*
 * Runs a worker's Execute on its own thread and lets other threads stop, park and prioritise it.
 * Stopping and parking are cooperative: RequestStop and Park only set flags and wake waits, and
 * the worker obeys when it calls CheckPoint or SleepMs. A priority level is stored under prioMutex
 * and applied by SetPriority to a live thread or by the new thread itself at its start. Levels map
 * to nice values or real-time scheduling, with normal priority as the fallback when the system
 * refuses.
 */
#include "platform/kernel/kernel.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kNormalLevel = 3;

// Nice offsets from the process's own nice value for the levels 0 to 5;
// level 6 asks for real-time scheduling.
constexpr int kNiceOffset[6] = {19, 10, 5, 0, -5, -10};

pid_t CurrentTid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// Reads the effective capability mask, a hexadecimal number after the seven characters of
// "CapEff:". A mask of 800000 has just bit 23 set and gives true; an unreadable file gives false.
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
        // getpriority can return -1 as a valid nice value, so only errno, cleared beforehand,
        // tells a failure.
        errno = 0;
        int n = ::getpriority(PRIO_PROCESS, 0);
        baseNice = errno == 0 ? n : 0;
        rlimit lim{};
        // RLIMIT_NICE allows nice values down to 20 minus the limit, so returning to a base of 0
        // needs a limit of at least 20. RLIM_INFINITY is tested apart because the signed cast
        // would make it negative.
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
    // The exchange lets exactly one caller through, even when several threads are refused at the
    // same moment.
    if (g_priorityReported.exchange(true)) return;
    std::fprintf(stderr, "thread priority %d is not available (%s); running at normal priority\n", level, why);
}

void SetNice(pid_t tid, int nice) { ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), std::clamp(nice, -20, 19)); }

// Applies level to the thread (handle, tid). Anything the process may not use
// falls back to normal priority and is reported once.
void ApplyPriority(pthread_t handle, pid_t tid, int level) {
    // Expects a level from 0 to 6, which SetPriority ensures by clamping. The handle selects the
    // scheduling policy, while nice is set by tid, because on Linux it belongs to the single
    // thread.
    const ProcessPriorities& p = Priorities();
    sched_param normal{};
    normal.sched_priority = 0;
    if (level >= 6) {
        sched_param rt{};
        // On Linux SCHED_FIFO runs from 1 to 99, so this gives 50, the middle of the range.
        rt.sched_priority = std::min(sched_get_priority_min(SCHED_FIFO) + 49, sched_get_priority_max(SCHED_FIFO));
        int rc = ::pthread_setschedparam(handle, SCHED_FIFO, &rt);
        if (rc == 0) return;
        ReportRefusedOnce(level, std::strerror(rc));
        ::pthread_setschedparam(handle, SCHED_OTHER, &normal);
        SetNice(tid, p.baseNice);
        return;
    }
    ::pthread_setschedparam(handle, SCHED_OTHER, &normal);
    int offset = kNiceOffset[level];
    if (offset > 0 && !p.mayLowerNice) {
        ReportRefusedOnce(level, "a lowered thread could not be raised again");
        SetNice(tid, p.baseNice);
        return;
    }
    // With a base nice of 5, level 0 gives 24, clamped to 19, and level 5 gives -5, which needs
    // the right to lower nice.
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), std::clamp(p.baseNice + offset, -20, 19)) != 0) {
        ReportRefusedOnce(level, std::strerror(errno));
        SetNice(tid, p.baseNice);
    }
}

}  // namespace

struct Thread::Impl {
    std::thread th;
    std::mutex lifeMutex;  // Start and Join
    std::mutex parkMutex;
    std::condition_variable parkCv;
    std::atomic<bool> stop{false};
    std::atomic<bool> parkRequested{false};
    std::atomic<bool> parkedNow{false};
    std::atomic<bool> running{false};
    EventPtr stopEvent = Event::Create(Event::ResetMode::Manual);

    std::mutex prioMutex;  // level, tid and the liveness they are applied to
    int level = kNormalLevel;
    pid_t tid = 0;
    pthread_t handle{};
    // The handle and tid may be used only while this is true; the thread clears it under prioMutex
    // before it ends.
    bool alive = false;
};

Thread::Thread() : d(std::make_unique<Impl>()) {}

Thread::~Thread() {
    RequestStop();
    Join();
}

void Thread::Start() {
    std::lock_guard<std::mutex> life(d->lifeMutex);
    if (d->running.load()) return;
    // A finished thread stays joinable, and assigning over a joinable std::thread would call
    // std::terminate.
    if (d->th.joinable()) d->th.join();
    // Cleared before the new thread exists, so a stop asked for earlier does not end the new run,
    // and one asked for after Start is not wiped out.
    d->stop.store(false);
    d->stopEvent->Reset();
    d->running.store(true);
    d->th = std::thread([this] {
        {
            std::lock_guard<std::mutex> lk(d->prioMutex);
            d->tid = CurrentTid();
            d->handle = pthread_self();
            d->alive = true;
            if (d->level != kNormalLevel) ApplyPriority(pthread_self(), d->tid, d->level);
        }
        // An exception leaving a thread function would terminate the whole process.
        try {
            Execute();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "thread ended by an exception: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "thread ended by an exception\n");
        }
        {
            std::lock_guard<std::mutex> lk(d->prioMutex);
            d->alive = false;
        }
        d->parkedNow.store(false);
        d->running.store(false);
    });
}

void Thread::RequestStop() {
    d->stop.store(true);
    d->stopEvent->Set();
    // Taking parkMutex makes sure that a CheckPoint which has just tested the flags is really
    // waiting before the notify, so the wake-up is not lost.
    std::lock_guard<std::mutex> lk(d->parkMutex);
    d->parkCv.notify_all();
}

bool Thread::StopRequested() const { return d->stop.load(); }

Event& Thread::StopEvent() const { return *d->stopEvent; }

void Thread::Join() {
    std::lock_guard<std::mutex> life(d->lifeMutex);
    // A thread cannot join itself, so a call from the worker returns at once.
    if (!d->th.joinable() || d->th.get_id() == std::this_thread::get_id()) return;
    d->th.join();
}

bool Thread::Joinable() const {
    std::lock_guard<std::mutex> life(d->lifeMutex);
    return d->th.joinable();
}

bool Thread::Running() const { return d->running.load(); }

void Thread::Park() { d->parkRequested.store(true); }

void Thread::Resume() {
    {
        std::lock_guard<std::mutex> lk(d->parkMutex);
        d->parkRequested.store(false);
    }
    d->parkCv.notify_all();
}

// Tells whether parking is requested; ParkedNow tells whether the worker has actually halted in
// CheckPoint.
bool Thread::Parked() const { return d->parkRequested.load(); }

bool Thread::ParkedNow() const { return d->parkedNow.load(); }

void Thread::SetPriority(int level) {
    level = std::clamp(level, 0, 6);
    std::lock_guard<std::mutex> lk(d->prioMutex);
    d->level = level;
    // Without a live thread the level is only stored, and Start's new thread applies it.
    if (d->alive) ApplyPriority(d->handle, d->tid, level);
}

int Thread::Priority() const {
    std::lock_guard<std::mutex> lk(d->prioMutex);
    return d->level;
}

// True means carry on, false means stop. A stop also ends parking, so a parked worker comes back
// with false without a Resume.
bool Thread::CheckPoint() {
    if (d->stop.load()) return false;
    if (!d->parkRequested.load()) return true;
    std::unique_lock<std::mutex> lk(d->parkMutex);
    d->parkedNow.store(true);
    d->parkCv.wait(lk, [&] { return !d->parkRequested.load() || d->stop.load(); });
    d->parkedNow.store(false);
    return !d->stop.load();
}

bool Thread::SleepMs(uint32_t ms) {
    if (d->stop.load()) return false;
    // Waiting on the stop event instead of sleeping lets RequestStop cut the pause short.
    d->stopEvent->Wait(ms);
    return !d->stop.load();
}

}  // namespace platform
