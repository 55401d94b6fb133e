// Helpers of the kernel tests: waits with a generous watchdog, a stand-in for
// the user-interface thread's queue, and a record of reported errors.
#pragma once

#include "platform/kernel/kernel.h"
#include "platform/kernel/report.h"
#include "platform/kernel/threadcontext.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Generous enough for a loaded machine under a sanitizer; only a fault hits it.
inline constexpr uint32_t kWatchdogMs = 30000;

// Spins until pred() holds; false after the watchdog.
template <class Pred>
bool Eventually(Pred pred, uint32_t ms = kWatchdogMs) {
    platform::Stopwatch sw;
    while (!pred()) {
        if (sw.Milliseconds() > ms) return false;
        std::this_thread::yield();
    }
    return true;
}

// The main-thread queue of a program, served by the test's own thread: work
// queued from any thread runs in RunUntil. Work still queued when it goes is
// dropped undone, as an application that ends drops its queue.
class FakeMainQueue {
public:
    FakeMainQueue() {
        platform::SetMainThreadQueue([q = q_](std::function<void()> work) {
            std::lock_guard g(q->m);
            q->jobs.push_back(std::move(work));
            return true;
        });
    }
    ~FakeMainQueue() {
        platform::SetMainThreadQueue({});
        std::deque<std::function<void()>> dropped;
        std::lock_guard g(q_->m);
        dropped.swap(q_->jobs);
    }
    FakeMainQueue(const FakeMainQueue&) = delete;
    FakeMainQueue& operator=(const FakeMainQueue&) = delete;

    size_t Pending() const {
        std::lock_guard g(q_->m);
        return q_->jobs.size();
    }

    // Runs queued work on this thread until done(); false after the watchdog.
    template <class Pred>
    bool RunUntil(Pred done, uint32_t ms = kWatchdogMs) {
        return Eventually(
            [&] {
                for (;;) {
                    std::function<void()> job;
                    {
                        std::lock_guard g(q_->m);
                        if (q_->jobs.empty()) break;
                        job = std::move(q_->jobs.front());
                        q_->jobs.pop_front();
                    }
                    job();
                }
                return done();
            },
            ms);
    }

private:
    // Shared with the installed queue, which a worker may still hold a copy of.
    struct Jobs {
        mutable std::mutex m;
        std::deque<std::function<void()>> jobs;
    };
    std::shared_ptr<Jobs> q_ = std::make_shared<Jobs>();
};

// Records what is reported while it lives.
class ReportLog {
public:
    struct Entry {
        std::string context, text;
    };
    ReportLog() {
        old_ = platform::SetErrorReporter([r = r_](const std::string& context, const std::string& text) {
            std::lock_guard g(r->m);
            r->entries.push_back({context, text});
        });
    }
    ~ReportLog() { platform::SetErrorReporter(std::move(old_)); }
    ReportLog(const ReportLog&) = delete;
    ReportLog& operator=(const ReportLog&) = delete;

    std::vector<Entry> Entries() const {
        std::lock_guard g(r_->m);
        return r_->entries;
    }

private:
    struct Reports {
        mutable std::mutex m;
        std::vector<Entry> entries;
    };
    std::shared_ptr<Reports> r_ = std::make_shared<Reports>();
    platform::ErrorReporter old_;
};
