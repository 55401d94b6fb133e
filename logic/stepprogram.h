// A program and its worker thread.
//
// Every "Program" line opens one program and owns one worker that runs it,
// one step per pass: a step's Execute answers the next line; a step that
// stays (an unmet condition) is tested again after the program's interval.
//
// Threads. The program's execution state (current line, context, the step
// it is entering) belongs to its worker once the worker exists; before that,
// to whoever holds ProgramsLock in Init. Every other thread (the user
// interface, other programs, program-bound controls) acts through requests:
//
// | call          | effect, seen by the worker at once (its waits end)          |
// |---------------|-------------------------------------------------------------|
// | Pause         | Running off: the worker parks after its current step         |
// | Continue      | Running on (unless parked on its own line with start Pause)  |
// | JumpTo(i)     | Pause, a pending jump to i, Continue                         |
// | Init, Start   | stacks emptied, a restart at the start label, Running on     |
// | Stop          | Stopped, Pause                                               |
// | KillThread    | the worker ends; joined within 1000 ms or reported, never   |
// |               | killed                                                       |
//
// Waits. Every wait of a program watches three things: the worker's stop,
// the program's named event ("Program" + name + "Event", taken by
// generation, so a signal between a test and the wait is never lost), and
// AbortEvent(), a manual-reset event the worker clears at the start of each
// pass before it reads its flags, and that every request that must cut a
// running step short (pause, stop, jump, restart, shutdown) sets. A wait that
// can only be handed one event (the I/O layer's bit waits) takes
// AbortEvent().
#pragma once

#include "logic/flowsteps.h"
#include "logic/valuestacks.h"
#include "platform/kernel/kernel.h"

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

class TProgThread;
namespace platform {
class WorkerContext;
}

// Held while Init creates a thread and sets its Running state.
platform::CriticalSection& ProgramsLock();

class TStepProgram : public TStepLabel {
public:
    TStepProgram();
    ~TStepProgram() override;  // shuts the worker down first

    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepProgram>(); }
    QString Keyword() const override { return QStringLiteral("Program"); }
    QString Explanation() const override { return QStringLiteral("Program to run"); }
    QString InsertBefore() const override { return QStringLiteral("--"); }
    QString InsertAfter() const override { return QStringLiteral("Repeat"); }
    int Level() const override { return 1; }
    int BackColor() const override { return 0x00FFFF; }
    int FontStyle() const override { return fsBold; }
    // Name ["start" label] "," interval in ms.
    void ParseArgs(const QString& Text) override;
    QString ArgsText() const override;
    void Enter(TStepContext&) override {}

    // The named event; null without a thread.
    platform::Event* Event() const;
    platform::Event* AbortEvent() const { return abort_.get(); }
    bool SetPendingJump(int NewIndex);
    bool GotoIndex(int NewIndex);
    int ExecuteCurrent();
    bool HasOwner() const { return Owner != nullptr; }
    bool StepOnce();
    int CurNr() const { return curNr_.load(); }
    void SetCurNr(int Nr) { curNr_ = Nr; }
    bool ApplyPendingJump();
    void StepSingle();
    bool Continue();
    void ContinueRun();
    void Pause();
    void JumpTo(int NewIndex);
    void Stop();
    bool Init();
    bool Start();
    void Reset() { Init(); }
    void KillThread();
    // Tells the worker to end without waiting for it (KillAll tells every
    // worker first and then joins them one by one).
    void RequestShutdown();
    void PushReturn(int Value);
    void PushValue(double Value);
    double PopValue();
    double TopValue();
    double RotateValues(double Count);
    // Sizes and texts of the stacks, for tests and the debugger.
    int ValueCount();
    int ReturnCount();
    QString ValuesText(const QString& Separator = QStringLiteral(" "));
    void ResetEvent();
    // Waits at most Ms on the program's event; true when the full time
    // passed, false when the program was paused, stopped, redirected or shut
    // down. Ms 0 answers true at once. On the program's worker only.
    bool WaitEvent(uint32_t Ms);

    bool Enabled() const { return running_.load(); }
    bool Paused() const;
    bool Stopped() const { return stopped_.load(); }
    bool SingleStep() const { return singleStep_.load(); }
    bool StartPaused() const { return startPaused_.load(); }
    bool HasThread() const;
    // Passes the worker has begun; a test waits for it to move on.
    uint64_t Passes() const { return passes_.load(); }
    // The worker sits parked (paused) and has seen every request made before
    // this call; what it wrote before parking is visible.
    bool ParkedNow() const;
    // The worker's thread priority, 0 idle to 6 time-critical.
    void SetThreadPriority(int Level);

    QString StartLabel;
    double Interval = 0;
    TStepContext Context;
    TOneProgStep* Current = nullptr;

private:
    friend class TProgThread;
    void RunWorker(platform::WorkerContext& Worker);
    void SetRunning(bool Run);
    void Wake();
    void Interrupt();
    bool OnOwnThread() const;
    bool StopRequested() const;
    // Waits until the worker is asked to do something; false when stopping.
    bool Park();
    void ResetAbort();
    // Init; with Run the thread is then set running whatever the start label.
    bool InitRun(bool Run);
    bool WaitAny(uint32_t Ms);
    bool WaitAny(uint32_t Ms, uint64_t EventSeen);

    std::atomic<int> curNr_{0};
    std::atomic<int> pendingJump_{-100};
    std::atomic<int> restartIndex_{-1};
    std::atomic<int> prevIndex_{-2};
    std::atomic<bool> running_{false};
    std::atomic<bool> stopped_{false};
    std::atomic<bool> startPaused_{false};
    std::atomic<bool> singleStep_{false};
    std::atomic<uint64_t> passes_{0};
    std::atomic<bool> parkedNow_{false};
    std::atomic<uint64_t> parkedSeen_{0};
    std::atomic<uint64_t> requests_{0};  // counted by every Wake
    uint64_t runRequests_ = 0;           // under flagLock_: every Continue and StepSingle
    // Compound changes of Running and SingleStep (a single step ending while
    // Continue runs) are made under it; never held during a wait.
    std::mutex flagLock_;

    std::mutex stackLock_;
    TIntStack returnStack_;
    TDoubleStack valueStack_;

    mutable std::mutex threadLock_;
    std::unique_ptr<TProgThread> thread_;
    bool shuttingDown_ = false;  // under threadLock_: the thread is being or has been ended
    std::atomic<std::thread::id> workerId_{};
    platform::EventPtr event_;
    platform::EventPtr abort_;
    platform::Event* stop_ = nullptr;  // the worker's stop, set when its loop begins
    uint64_t passGeneration_ = 0;
    uint64_t abortSeen_ = 0;
    bool inReturn_ =
        false;  // the worker's: Init runs for a return with an empty stack  // the worker's: the abort event's
                // generation it last cleared      // the worker's: the event's generation when its pass began
};
