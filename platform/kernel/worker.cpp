#include "platform/kernel/worker.h"

#include "platform/kernel/report.h"
#include "platform/kernel/threadcontext.h"
#include "platform/kernel/threadpriority.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// How long a destructor waits for a stopped run before it says that it is
// still waiting.
constexpr uint32_t kReportStuckAfterMs = 5000;

}  // namespace

namespace detail {

struct WorkerState {
    WorkerState(std::string n, std::unique_ptr<WorkerBody> b) : name(std::move(n)), body(std::move(b)) {}

    const std::string name;
    const std::unique_ptr<WorkerBody> body;
    WorkerContext context{*this};
    const EventPtr stopEvent = Event::Create(Event::ResetMode::Manual);
    std::atomic<bool> stop{false};
    std::atomic<bool> parkRequested{false};
    std::atomic<bool> parkedNow{false};
    std::atomic<bool> running{false};

    // Guards what follows; cv wakes the joins (run ended), the parked body
    // (resume, stop) and the sleeps (stop).
    std::mutex m;
    std::condition_variable cv;
    std::thread th;
    uint64_t runs = 0;  // runs started, so a join knows a later run from its own
    bool ended = true;  // the latest run has returned from its body
    int level = kNormalPriority;
    pid_t tid = 0;
    pthread_t handle{};
    bool alive = false;  // the thread runs, so handle and tid may take a priority
    // Set by the hand-over of a self-releasing worker; taken by the run's end.
    std::unique_ptr<Worker> released;
    std::function<void()> onEnd;

    std::string Context() const { return name.empty() ? std::string("unnamed worker") : "worker " + name; }

    void WakeAll() {
        { std::lock_guard lk(m); }
        cv.notify_all();
    }
};

}  // namespace detail

using detail::WorkerState;

namespace {

// Joins a run that has ended and frees its worker on the main thread, after
// the end handler. A job that is dropped before it ran (no queue when the run
// ended, or the application went with the job still queued) frees the worker
// where it is dropped and says that the end handler did not run.
struct ReleaseJob {
    std::unique_ptr<Worker> worker;
    std::function<void()> onEnd;
    std::string context;

    void Run() {
        worker->Join();
        try {
            if (onEnd) onEnd();
        } catch (...) {
            ReportCurrentException("end handler of " + context);
        }
        onEnd = nullptr;
        worker.reset();
    }

    ~ReleaseJob() {
        if (worker) ReportError(context, "ended without a user-interface thread; its end handler did not run");
    }
};

void RunThread(std::shared_ptr<WorkerState> s) {
    {
        std::lock_guard lk(s->m);
        s->tid = detail::CurrentThreadId();
        s->handle = pthread_self();
        s->alive = true;
        if (s->level != detail::kNormalPriority) detail::ApplyThreadPriority(s->handle, s->tid, s->level);
    }
    Event* previous = SetCurrentStopEvent(s->stopEvent.get());
    try {
        s->body->Run(s->context);
    } catch (...) {
        ReportCurrentException(s->Context());
    }
    SetCurrentStopEvent(previous);

    std::shared_ptr<ReleaseJob> job;
    {
        std::lock_guard lk(s->m);
        s->alive = false;
        s->parkedNow.store(false);
        s->running.store(false);
        s->ended = true;
        if (s->released) {
            job = std::make_shared<ReleaseJob>();
            job->worker = std::move(s->released);
            job->onEnd = std::move(s->onEnd);
            job->context = s->Context();
        }
    }
    s->cv.notify_all();
    // Nothing here touches the worker object: a queued job may free it at
    // any moment, and a refused one frees it on this thread (detaching it).
    // The queue holds the only reference, so a job it drops frees the worker
    // where it drops it.
    if (job) QueueOnMainThread([job = std::move(job)] { job->Run(); });
}

// With s->m held.
void StartLocked(const std::shared_ptr<WorkerState>& s) {
    if (s->running.load()) return;
    if (s->th.joinable()) s->th.join();  // the previous run has ended
    s->stop.store(false);
    s->stopEvent->Reset();
    s->running.store(true);
    s->ended = false;
    ++s->runs;
    try {
        s->th = std::thread(RunThread, s);
    } catch (...) {
        s->running.store(false);
        s->ended = true;
        throw;
    }
}

}  // namespace

const std::string& WorkerContext::Name() const { return s_.name; }

bool WorkerContext::StopRequested() const { return s_.stop.load(); }

Event& WorkerContext::StopEvent() const { return *s_.stopEvent; }

bool WorkerContext::CheckPoint() {
    if (s_.stop.load()) return false;
    if (!s_.parkRequested.load()) return true;
    std::unique_lock lk(s_.m);
    s_.parkedNow.store(true);
    s_.cv.wait(lk, [&] { return !s_.parkRequested.load() || s_.stop.load(); });
    s_.parkedNow.store(false);
    return !s_.stop.load();
}

bool WorkerContext::SleepMs(uint32_t ms) {
    if (s_.stop.load()) return false;
    return SleepUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

bool WorkerContext::SleepUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lk(s_.m);
    // Answers at the deadline as the steady clock reads it, never before.
    s_.cv.wait_until(lk, deadline, [&] { return s_.stop.load(); });
    return !s_.stop.load();
}

Worker::Worker(std::string name, std::unique_ptr<detail::WorkerBody> body)
    : d(std::make_shared<WorkerState>(std::move(name), std::move(body))) {}

Worker::~Worker() {
    RequestStop();
    {
        std::lock_guard lk(d->m);
        if (d->th.joinable() && d->th.get_id() == std::this_thread::get_id()) {
            // Freed by its own run: that run holds the state until it ends.
            d->th.detach();
            return;
        }
    }
    if (Join(kReportStuckAfterMs)) return;
    ReportError(d->Context(), "does not end on its stop; waiting for it to end");
    Join();
}

const std::string& Worker::Name() const { return d->name; }

void Worker::Start() {
    std::lock_guard lk(d->m);
    StartLocked(d);
}

void Worker::RequestStop() {
    d->stop.store(true);
    d->stopEvent->Set();
    d->WakeAll();
}

bool Worker::StopRequested() const { return d->stop.load(); }

Event& Worker::StopEvent() const { return *d->stopEvent; }

void Worker::Join() { Join(INFINITE); }

bool Worker::Join(uint32_t timeoutMs) {
    std::unique_lock lk(d->m);
    if (!d->th.joinable()) return true;
    if (d->th.get_id() == std::this_thread::get_id()) return false;
    const uint64_t run = d->runs;
    auto ended = [&] { return d->ended || d->runs != run; };
    if (timeoutMs == INFINITE)
        d->cv.wait(lk, ended);
    else if (!d->cv.wait_for(lk, std::chrono::milliseconds(timeoutMs), ended))
        return false;
    // The thread has left the body and holds no lock any more; another join
    // (or a new Start) may have joined it already.
    if (d->runs == run && d->th.joinable()) d->th.join();
    return true;
}

bool Worker::Running() const { return d->running.load(); }

void Worker::Park() { d->parkRequested.store(true); }

void Worker::Resume() {
    d->parkRequested.store(false);
    d->WakeAll();
}

bool Worker::Parked() const { return d->parkRequested.load(); }

bool Worker::ParkedNow() const { return d->parkedNow.load(); }

void Worker::SetPriority(int level) {
    level = std::clamp(level, 0, 6);
    std::lock_guard lk(d->m);
    d->level = level;
    if (d->alive) detail::ApplyThreadPriority(d->handle, d->tid, level);
}

int Worker::Priority() const {
    std::lock_guard lk(d->m);
    return d->level;
}

bool Worker::StartSelfReleasing(std::unique_ptr<Worker> worker, std::function<void()> onEnd) {
    if (!worker) return false;
    if (!HasMainThreadQueue()) return false;  // worker is freed here
    std::shared_ptr<WorkerState> s = worker->d;
    std::lock_guard lk(s->m);
    s->onEnd = std::move(onEnd);
    s->released = std::move(worker);
    StartLocked(s);
    return true;
}

}  // namespace platform
