// Kernel objects of the platform: events, waits on several events, recursive
// critical sections, the monotonic clock. Threads are workers (worker.h).
//
// Events carry a generation count. A caller that tests a condition and then
// waits reads the generation first and passes it to the wait; any set or pulse
// that lands between the test and the wait then wakes it at once, so a pulse
// can never be missed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace platform {

// Time-out value meaning "wait for ever".
inline constexpr uint32_t INFINITE = 0xFFFFFFFFu;

class Event;
using EventPtr = std::shared_ptr<Event>;

class Event : public std::enable_shared_from_this<Event> {
public:
    enum class ResetMode { Manual, Automatic };

    // A named event is registered process-wide: creating a name that exists
    // returns the existing event (as the named kernel objects do).
    static EventPtr Create(ResetMode mode, bool initiallySet = false, const std::string& name = {});
    static EventPtr Open(const std::string& name);  // null when no such name

    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // Releases every waiter waiting at this moment (a manual event) or one
    // waiter (an automatic event), and leaves the event clear.
    void Pulse();

    bool IsSet() const;
    // Counts every Set and Pulse. Read it before testing a condition and pass
    // it to a wait.
    uint64_t Generation() const;
    ResetMode Mode() const;
    const std::string& Name() const;
    // Waits pending on this event at this moment.
    int WaiterCount() const;

    // Single-event wait; true when signalled, false on time-out.
    bool Wait(uint32_t timeoutMs = INFINITE);
    bool WaitSince(uint64_t seenGeneration, uint32_t timeoutMs = INFINITE);

private:
    struct Impl;
    friend struct WaitAccess;
    Event(ResetMode mode, bool initiallySet, std::string name);
    std::unique_ptr<Impl> d;
};

struct WaitResult {
    enum Kind { Signalled, Timeout, Failed };
    Kind kind = Failed;
    int index = -1;  // which event fired, with Signalled
    bool signalled() const { return kind == Signalled; }
};

// Waits until any of the events is signalled or the time-out runs out.
// A null entry makes the wait fail at once. When seenGenerations is given it
// has one entry per event: an event whose generation already differs from the
// one seen counts as signalled without waiting. Among events that are
// signalled together the lowest index is answered.
WaitResult WaitForAny(std::span<Event* const> events, uint32_t timeoutMs,
                      std::span<const uint64_t> seenGenerations = {});

// Recursive lock, as the platform's critical sections are.
class CriticalSection {
public:
    void Enter() { m_.lock(); }
    bool TryEnter() { return m_.try_lock(); }
    void Leave() { m_.unlock(); }
    // BasicLockable, so std::lock_guard / std::unique_lock work.
    void lock() { m_.lock(); }
    bool try_lock() { return m_.try_lock(); }
    void unlock() { m_.unlock(); }

private:
    std::recursive_mutex m_;
};
using Lock = std::lock_guard<CriticalSection>;

// Monotonic time. Never the wall clock.
double MonotonicSeconds();
uint64_t TickCountMs();
void SleepMs(uint32_t ms);

class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    void Restart() { start_ = std::chrono::steady_clock::now(); }
    double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
    double Milliseconds() const { return Seconds() * 1000.0; }

private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace platform
