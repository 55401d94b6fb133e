// Workers: a thread owned by an object that runs a body (a callable).
//
// The body owns the state it works on (captured by value, move-only captures
// allowed); the worker owns the body. Freeing the worker stops the run and
// waits for it before the body is freed, so a body never outlives its state
// and no owner has to remember to stop and join in a destructor of its own.
// Nothing is ever killed: stopping is RequestStop and then a join.
//
// | call               | behaviour                                                 |
// |--------------------|-----------------------------------------------------------|
// | Start              | runs the body on a new thread; nothing while it runs. A   |
// |                    | worker that has ended starts again, its stop cleared      |
// | RequestStop        | sets StopRequested and the StopEvent, wakes a parked body |
// |                    | and every sleep                                           |
// | StopEvent          | manual-reset; add it to every blocking wait of the body.  |
// |                    | While the body runs it is the thread's CurrentStopEvent,  |
// |                    | so hand-overs given no stop of their own watch it         |
// | Join()             | waits until the run has ended; at once when not started;  |
// |                    | nothing on the worker's own thread                        |
// | Join(ms)           | the same, bounded: true when the run has ended, false on  |
// |                    | the time-out (the run goes on and may be joined later)    |
// |                    | and on the worker's own thread                            |
// | Running            | started and the body has not returned                     |
// | Park / Resume      | the body parks at its next CheckPoint until Resume or a   |
// |                    | stop; Parked: asked and not resumed; ParkedNow: sitting   |
// | SetPriority        | 0 idle ... 3 normal ... 6 time critical, before or while  |
// |                    | it runs; kept for later runs                              |
// | exception          | one escaping the body is reported (ReportCurrentException |
// |                    | with "worker <name>") and the run ends normally           |
// | destructor         | RequestStop, then Join. A run that has not ended 5 s      |
// |                    | after the stop is reported once and still waited for: a   |
// |                    | body that ignores its stop hangs its owner rather than    |
// |                    | using freed memory. On the worker's own thread (the body  |
// |                    | freed its worker) the thread is detached instead; the     |
// |                    | body and its state live on until the run ends             |
//
// Self-release (StartSelfReleasing): the worker belongs to its run. When the
// run ends, a job on the main (user-interface) thread joins the thread, runs
// the end handler there and frees the worker. Without a main-thread queue the
// hand-over is refused. When the queue is gone by the time the run ends (the
// application ended first), the end handler is not run (it would touch forms
// from a worker thread), that is reported, and the worker is freed on its own
// thread; an end handler that is not run is freed there too.
#pragma once

#include "platform/kernel/kernel.h"

#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace platform {

class WorkerContext;

namespace detail {

struct WorkerState;

// A body with its type erased, so that a move-only callable can be one.
struct WorkerBody {
    virtual ~WorkerBody() = default;
    virtual void Run(WorkerContext& context) = 0;
};

template <class F>
struct WorkerBodyOf final : WorkerBody {
    explicit WorkerBodyOf(F body) : f(std::move(body)) {}
    void Run(WorkerContext& context) override { f(context); }
    F f;
};

}  // namespace detail

// What a running body sees of its worker; its calls belong to the worker's
// own thread. It lives as long as the body, also when the worker object is
// freed from inside the run.
class WorkerContext {
public:
    WorkerContext(const WorkerContext&) = delete;
    WorkerContext& operator=(const WorkerContext&) = delete;

    const std::string& Name() const;
    bool StopRequested() const;
    Event& StopEvent() const;

    // Blocks while parked; answers false when the body should stop.
    bool CheckPoint();
    // Sleeps up to ms, ending early on a stop request; false when stopping.
    bool SleepMs(uint32_t ms);
    // Sleeps until the monotonic clock reaches deadline, never returning
    // before it: true at the deadline, false (at once) on a stop request. A
    // deadline already past answers true at once. A periodic loop keeps to
    // its schedule by adding the period to the previous deadline, never to
    // the time it woke:
    //     auto next = std::chrono::steady_clock::now();
    //     for (;;) { next += period; if (!context.SleepUntil(next)) break; ... }
    // It does not park; a loop that may be parked also calls CheckPoint.
    bool SleepUntil(std::chrono::steady_clock::time_point deadline);

private:
    friend struct detail::WorkerState;
    explicit WorkerContext(detail::WorkerState& state) : s_(state) {}
    detail::WorkerState& s_;
};

// What a worker runs: anything callable as body(WorkerContext&).
template <class F>
concept WorkerCallable = std::invocable<std::add_lvalue_reference_t<std::decay_t<F>>, WorkerContext&>;

class Worker {
public:
    // body is called as body(WorkerContext&) on the worker's thread, once per
    // Start. name says which worker an error report or a diagnosis is about.
    template <WorkerCallable F>
    explicit Worker(F&& body) : Worker(std::string(), std::forward<F>(body)) {}
    template <WorkerCallable F>
    Worker(std::string name, F&& body)
        : Worker(std::move(name), std::unique_ptr<detail::WorkerBody>(
                                      new detail::WorkerBodyOf<std::decay_t<F>>(std::forward<F>(body)))) {}
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    const std::string& Name() const;

    void Start();
    void RequestStop();
    bool StopRequested() const;
    Event& StopEvent() const;
    void Join();
    bool Join(uint32_t timeoutMs);
    bool Running() const;

    void Park();
    void Resume();
    bool Parked() const;
    bool ParkedNow() const;

    // Maps onto what the process may use; a refused real-time or raised
    // priority runs at normal priority and is reported once per process on
    // stderr. Levels outside 0..6 are clamped.
    void SetPriority(int level);
    int Priority() const;

    // Hands the worker over to its own run and starts it (a worker that runs
    // already is not started again). When the run ends, onEnd runs on the
    // main thread and the worker is freed there. Answers false, freeing the
    // worker at once (stopping and joining one that runs) without calling
    // onEnd, when no main-thread queue exists. The caller keeps no pointer.
    static bool StartSelfReleasing(std::unique_ptr<Worker> worker, std::function<void()> onEnd);

private:
    Worker(std::string name, std::unique_ptr<detail::WorkerBody> body);
    std::shared_ptr<detail::WorkerState> d;  // shared with the running thread
};

}  // namespace platform
