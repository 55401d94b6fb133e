// Faults of the atomic replace for the tests of every writer that goes
// through it: its steps failing in turn, as the system reports each, and a
// disk write held as long as a test wants.
#pragma once

#include "platform/text/atomicfile.h"

#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace testfiles {

struct StepFault {
    const char* what;
    platform::AtomicStep step;
    int error;
    bool newFileInPlace;  // the failure comes after the rename
};

inline constexpr StepFault kStepFaults[] = {
    {"open", platform::AtomicStep::Open, EACCES, false},
    {"write", platform::AtomicStep::Write, EIO, false},
    {"disk full", platform::AtomicStep::Write, ENOSPC, false},
    {"fsync", platform::AtomicStep::Fsync, EIO, false},
    {"rename", platform::AtomicStep::Rename, EXDEV, false},
    {"directory sync", platform::AtomicStep::SyncDir, EIO, true},
};

inline constexpr int kWatchdogMs = 30000;  // far beyond any write; reached only when something hangs

// Runs work on another thread; false when it has not finished within the
// watchdog's time (it waited for something that did not come).
inline bool FinishesWithoutWaiting(std::function<void()> work) {
    auto done = std::async(std::launch::async, std::move(work));
    return done.wait_for(std::chrono::milliseconds(kWatchdogMs)) == std::future_status::ready;
}

// Holds every replace of one file (named by its path or its name) at its first
// step until opened: a disk write that takes as long as the test wants. The
// state outlives the gate, as a write may still be leaving the hook.
class DiskGate {
public:
    explicit DiskGate(const QString& file) : s_(std::make_shared<State>()) {
        s_->name = u'/' + QFileInfo(file).fileName();
        platform::SetAtomicFaultHook([s = s_](platform::AtomicStep step, const QString& t, const QString&) {
            if (step != platform::AtomicStep::Open || !t.endsWith(s->name)) return 0;
            std::unique_lock lk(s->m);
            s->entered = true;
            s->cv.notify_all();
            s->cv.wait_for(lk, std::chrono::milliseconds(kWatchdogMs), [&] { return s->open; });
            return 0;
        });
    }
    ~DiskGate() {
        Open();
        platform::SetAtomicFaultHook({});
    }
    DiskGate(const DiskGate&) = delete;
    DiskGate& operator=(const DiskGate&) = delete;
    bool WaitEntered() {
        std::unique_lock lk(s_->m);
        return s_->cv.wait_for(lk, std::chrono::milliseconds(kWatchdogMs), [&] { return s_->entered; });
    }
    void Open() {
        std::lock_guard g(s_->m);
        s_->open = true;
        s_->cv.notify_all();
    }

private:
    struct State {
        QString name;
        std::mutex m;
        std::condition_variable cv;
        bool entered = false;
        bool open = false;
    };
    std::shared_ptr<State> s_;
};

}  // namespace testfiles
