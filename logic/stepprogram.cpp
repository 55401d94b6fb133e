#include "logic/stepprogram.h"

#include "platform/kernel/report.h"
#include "platform/kernel/threadcontext.h"
#include "platform/kernel/worker.h"
#include "vcomp/text/vdouble.h"

#include <cmath>
#include <limits>

// The worker of one program. It only runs the program's loop; the program
// owns every state the loop reads, and outlives its worker.
class TProgThread {
public:
    explicit TProgThread(TStepProgram* Program)
        : Program(Program), Worker("program " + Program->Id.toStdString(), [Program](platform::WorkerContext& c) {
              Program->RunWorker(c);
          }) {}

    TStepProgram* const Program;
    platform::Worker Worker;
};

platform::CriticalSection& ProgramsLock() {
    static platform::CriticalSection lock;
    return lock;
}

namespace {

constexpr uint32_t kShutdownWaitMs = 1000;

int RoundMs(double ms) {
    if (!(ms > 0)) return 0;
    if (ms > 4.0e9) return std::numeric_limits<int>::max();
    return static_cast<int>(std::min(std::nearbyint(ms), 2147483647.0));
}

// The position of the first "start" that stands as a word: at the beginning
// or after a blank, and followed by a blank, the end or nothing but the
// comma part.
int FindStartWord(const QString& text, int end) {
    int from = 0;
    for (;;) {
        const int s = text.indexOf(QLatin1String("start"), from);
        if (s < 0 || s + 5 > end) return -1;
        const bool before = s == 0 || text[s - 1].isSpace();
        const bool after = s + 5 == end || text[s + 5].isSpace();
        if (before && after) return s;
        from = s + 1;
    }
}

}  // namespace

TStepProgram::TStepProgram() : abort_(platform::Event::Create(platform::Event::ResetMode::Manual)) {}

TStepProgram::~TStepProgram() { KillThread(); }

void TStepProgram::ParseArgs(const QString& Text) {
    const QString text = Text.isEmpty() ? QStringLiteral("start Pause,100") : Text;
    const int comma = text.indexOf(QLatin1Char(','));
    const int p = comma < 0 ? text.size() : comma;
    const int s = FindStartWord(text, p);
    const int nameEnd = s >= 0 ? s : p;
    const int labelFrom = s >= 0 ? s + 5 : p;
    Id = text.left(nameEnd).trimmed();
    StartLabel = text.mid(labelFrom, p - labelFrom).trimmed();
    Interval = comma < 0 ? 0 : StrToReal(text.mid(comma + 1, 100), 0);
}

QString TStepProgram::ArgsText() const {
    QString out = Id;
    if (!StartLabel.isEmpty()) out += QStringLiteral(" start ") + StartLabel;
    return out + QStringLiteral(", ") + RealToStr(0, Interval);
}

platform::Event* TStepProgram::Event() const {
    std::lock_guard<std::mutex> lk(threadLock_);
    return thread_ ? event_.get() : nullptr;
}

bool TStepProgram::HasThread() const {
    std::lock_guard<std::mutex> lk(threadLock_);
    return thread_ != nullptr;
}

bool TStepProgram::OnOwnThread() const { return workerId_.load() == std::this_thread::get_id(); }

bool TStepProgram::Paused() const { return !HasThread() || !running_.load() || singleStep_.load(); }

bool TStepProgram::ParkedNow() const { return parkedNow_.load() && parkedSeen_.load() == requests_.load(); }

void TStepProgram::Wake() {
    ++requests_;
    std::lock_guard<std::mutex> lk(threadLock_);
    if (event_) event_->Set();
}

void TStepProgram::Interrupt() {
    // Only what must end a running step's waits sets the abort event: a set
    // whose request the worker has seen already would end the next wait of
    // a running program for nothing.
    abort_->Set();
    Wake();
}

bool TStepProgram::SetPendingJump(int NewIndex) {
    pendingJump_ = NewIndex;
    return true;
}

bool TStepProgram::GotoIndex(int NewIndex) {
    if (restartIndex_.load(std::memory_order_relaxed) >= 0) {
        const int restart = restartIndex_.exchange(-1);
        if (restart >= 0) NewIndex = restart;
    }
    if (!List) return false;
    if (NewIndex == -1) {
        bool had = false;
        int back = 0;
        {
            std::lock_guard<std::mutex> lk(stackLock_);
            had = !returnStack_.Empty();
            back = returnStack_.Pop();
        }
        if (!had) {
            inReturn_ = true;
            Init();
            inReturn_ = false;
            return true;
        }
        if (back < 0 || back >= List->Count()) return false;
        curNr_ = back;
    } else if (NewIndex >= 0 && NewIndex < List->Count()) {
        curNr_ = NewIndex;
    } else {
        return false;
    }
    Current = List->Line(curNr_);
    Context.ProgramIndex = Index;
    Context.Program = this;
    if (Current && Current->Step) Current->Step->Enter(Context);
    return true;
}

int TStepProgram::ExecuteCurrent() {
    if (!List || curNr_ >= List->Count() || !Current || !Current->Step) return 0;
    const int next = Current->Step->Execute(Context);
    if (next == curNr_) return 1;
    const bool moved = GotoIndex(next);
    ApplyPendingJump();
    return moved;
}

bool TStepProgram::StepOnce() {
    prevIndex_ = prevIndex_ == -2 ? -1 : curNr_.load();
    ExecuteCurrent();
    return true;
}

bool TStepProgram::ApplyPendingJump() {
    if (pendingJump_.load(std::memory_order_relaxed) == -100) return true;
    const int jump = pendingJump_.exchange(-100);
    if (jump != -100 && jump != curNr_) {
        GotoIndex(jump);
        return false;
    }
    return true;
}

void TStepProgram::SetRunning(bool Run) {
    if (!HasThread() || running_.exchange(Run) == Run) return;
    if (Run)
        Wake();  // a parked worker waits on the event
    else
        Interrupt();
}

bool TStepProgram::Continue() {
    std::lock_guard<std::mutex> lk(flagLock_);
    ++runRequests_;
    singleStep_ = false;
    if (!HasThread()) return false;
    if (running_) return true;
    prevIndex_ = -2;
    const int restart = restartIndex_.load();
    const int at = restart >= 0 ? restart : curNr_.load();
    if (!(at == Index && startPaused_)) SetRunning(true);
    stopped_ = false;
    return true;
}

void TStepProgram::ContinueRun() {
    // Continue and the Running that follows it in one step: set twice, the
    // second could undo a pause the program gave itself in between.
    std::lock_guard<std::mutex> lk(flagLock_);
    ++runRequests_;
    singleStep_ = false;
    if (!HasThread() || running_) return;
    prevIndex_ = -2;
    SetRunning(true);
    stopped_ = false;
}

void TStepProgram::Pause() { SetRunning(false); }

void TStepProgram::JumpTo(int NewIndex) {
    SetRunning(false);
    SetPendingJump(NewIndex);
    if (HasOwner()) Continue();
}

void TStepProgram::Stop() {
    stopped_ = true;
    Pause();
}

void TStepProgram::StepSingle() {
    std::lock_guard<std::mutex> lk(flagLock_);
    if (!HasThread()) return;
    ++runRequests_;
    SetRunning(false);
    singleStep_ = true;
    SetRunning(true);
}

bool TStepProgram::Init() { return InitRun(false); }

bool TStepProgram::InitRun(bool Run) {
    {
        std::lock_guard<std::mutex> lk(stackLock_);
        returnStack_.Clear();
        valueStack_.Clear();
    }
    if (!List || List->Paused || !Owner) return false;
    // The lines first, then the lock: a worker holds the lines when one of
    // its steps starts a program.
    TAllSteps::ReadGuard lines(*List);
    platform::Lock programs(ProgramsLock());
    const bool own = OnOwnThread();
    const bool hasThread = HasThread();
    if (own) running_ = false;  // the worker itself: nothing to wake
    prevIndex_ = -2;
    pendingJump_ = -100;
    startPaused_ = false;
    int start = Index;
    if (!StartLabel.isEmpty()) {
        const int found = List->IndexOfId(StartLabel);
        if (found >= 0)
            start = found;
        else
            startPaused_ = StartLabel.compare(QLatin1String("Pause"), Qt::CaseInsensitive) == 0;
    }
    if (!hasThread || (own && inReturn_)) {
        restartIndex_ = -1;
        GotoIndex(start);
    } else if (own) {
        // A step of the program restarts it: the move that step answers
        // lands on the start instead.
        restartIndex_ = start;
    } else {
        // The worker owns the position: it moves there at its next pass,
        // or, when its current step is cut short by the pause, in place of
        // the move that step answers.
        restartIndex_ = start;
        if (running_)
            SetRunning(false);
        else
            Wake();
    }
    if (!hasThread) {
        try {
            auto thread = std::make_unique<TProgThread>(this);
            std::lock_guard<std::mutex> lk(threadLock_);
            if (shuttingDown_) return false;
            event_ = platform::Event::Create(platform::Event::ResetMode::Automatic, false,
                                             ("Program" + Id + "Event").toStdString());
            thread_ = std::move(thread);
            thread_->Worker.Start();
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> lk(threadLock_);
            thread_.reset();
            platform::ReportError(("program " + Id).toStdString(), e.what());
            return false;
        }
    }
    if (Run) {
        // Start: Init and ContinueRun as one, so that a program that runs
        // through and pauses itself at once is not set running a second time.
        std::lock_guard<std::mutex> lk(flagLock_);
        ++runRequests_;
        singleStep_ = false;
        stopped_ = false;
        SetRunning(true);
    } else if (!startPaused_ && !stopped_) {
        SetRunning(true);
    }
    return true;
}

bool TStepProgram::Start() {
    if (!InitRun(true)) return false;
    std::this_thread::yield();
    return true;
}

void TStepProgram::RequestShutdown() {
    std::lock_guard<std::mutex> lk(threadLock_);
    shuttingDown_ = true;
    if (!thread_) return;
    thread_->Worker.RequestStop();
    abort_->Set();
    if (event_) event_->Set();
}

void TStepProgram::KillThread() {
    TProgThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> lk(threadLock_);
        // No thread is made any more: a worker that restarts its own program
        // while it is being stopped must not leave a new one behind.
        shuttingDown_ = true;
        if (!thread_) return;
        thread_->Worker.RequestStop();
        abort_->Set();
        if (event_) event_->Set();
        thread = thread_.get();
    }
    // Every wait of the worker watches its stop, so it ends; one that does
    // not within the second is reported, and still waited for: a thread is
    // never killed, it may hold a lock others need.
    if (!thread->Worker.Join(kShutdownWaitMs)) {
        platform::ReportError(("program " + Id).toStdString(),
                              "the program's thread did not end within 1000 ms of its shutdown; waiting for it");
        thread->Worker.Join();
    }
    {
        std::lock_guard<std::mutex> lk(threadLock_);
        thread_.reset();
    }
    running_ = false;
    workerId_ = std::thread::id{};
}

void TStepProgram::PushReturn(int Value) {
    std::lock_guard<std::mutex> lk(stackLock_);
    returnStack_.Push(Value);
}

void TStepProgram::PushValue(double Value) {
    std::lock_guard<std::mutex> lk(stackLock_);
    valueStack_.Push(Value);
}

double TStepProgram::PopValue() {
    std::lock_guard<std::mutex> lk(stackLock_);
    return valueStack_.Pop();
}

double TStepProgram::TopValue() {
    std::lock_guard<std::mutex> lk(stackLock_);
    return valueStack_.Top();
}

double TStepProgram::RotateValues(double Count) {
    const double n = std::isfinite(Count) ? std::clamp(std::nearbyint(Count), -1.0e9, 1.0e9) : 0;
    std::lock_guard<std::mutex> lk(stackLock_);
    return valueStack_.Rotate(static_cast<int>(n));
}

int TStepProgram::ValueCount() {
    std::lock_guard<std::mutex> lk(stackLock_);
    return valueStack_.Count();
}

int TStepProgram::ReturnCount() {
    std::lock_guard<std::mutex> lk(stackLock_);
    return returnStack_.Count();
}

QString TStepProgram::ValuesText(const QString& Separator) {
    std::lock_guard<std::mutex> lk(stackLock_);
    return valueStack_.AsText(Separator);
}

void TStepProgram::ResetEvent() {
    std::lock_guard<std::mutex> lk(threadLock_);
    if (event_) event_->Reset();
}

void TStepProgram::SetThreadPriority(int Level) {
    std::lock_guard<std::mutex> lk(threadLock_);
    if (thread_) thread_->Worker.SetPriority(Level);
}

bool TStepProgram::WaitAny(uint32_t Ms) { return WaitAny(Ms, passGeneration_); }

bool TStepProgram::WaitAny(uint32_t Ms, uint64_t EventSeen) {
    std::array<platform::Event*, 3> events{stop_, abort_.get(), event_.get()};
    std::array<uint64_t, 3> seen{stop_->Generation(), abort_->Generation(), EventSeen};
    return platform::WaitForAny(events, Ms, seen).kind == platform::WaitResult::Timeout;
}

bool TStepProgram::WaitEvent(uint32_t Ms) {
    if (Ms == 0) return true;
    if (!OnOwnThread() || !stop_) return false;
    // Only a set of the event from now on ends the wait early: the wake-up
    // of a start that found the program already running does not. Pause,
    // jump and stop end it through the abort and stop events.
    event_->Reset();
    return WaitAny(Ms, event_->Generation());
}

void TStepProgram::ResetAbort() {
    // Only after a request set it (every set counts in the generation): a
    // request that comes after the generation was read leaves it set, and
    // the waits of this pass end at once, as a request while a step runs
    // must make them.
    const uint64_t generation = abort_->Generation();
    if (generation == abortSeen_) return;
    abortSeen_ = generation;
    abort_->Reset();
}

bool TStepProgram::Park() {
    for (;;) {
        const uint64_t requests = requests_.load();
        passGeneration_ = event_->Generation();
        ResetAbort();
        if (stop_->IsSet()) return false;
        if (running_ || restartIndex_ >= 0 || pendingJump_ != -100) return true;
        parkedSeen_ = requests;
        parkedNow_ = true;
        WaitAny(platform::INFINITE);
        parkedNow_ = false;
    }
}

void TStepProgram::RunWorker(platform::WorkerContext& Worker) {
    workerId_ = std::this_thread::get_id();
    stop_ = &Worker.StopEvent();
    while (!Worker.StopRequested()) {
        passGeneration_ = event_->Generation();
        ResetAbort();
        ++passes_;
        bool park = false;
        {
            TAllSteps::ReadGuard lines(*List, stop_);
            if (!lines.Held()) break;
            if (restartIndex_ >= 0) {
                GotoIndex(-2);
                prevIndex_ = -2;
            }
            ApplyPendingJump();
            bool run = running_;
            bool single = false;
            uint64_t runs = 0;
            if (singleStep_) {
                std::lock_guard<std::mutex> lk(flagLock_);
                run = running_;
                single = run && singleStep_.exchange(false);
                runs = runRequests_;
            }
            if (run) StepOnce();
            if (!run) {
                ApplyPendingJump();
                park = true;
            } else if (single) {
                // One step, then paused, unless a step or a continue was asked
                // for while it ran.
                std::lock_guard<std::mutex> lk(flagLock_);
                if (runRequests_ == runs) {
                    running_ = false;
                    park = true;
                }
            }
        }
        if (park) {
            if (!Park()) break;
            continue;
        }
        if (curNr_ != prevIndex_) continue;
        const int ms = RoundMs(Interval);
        if (ms == 0) {
            // Retesting at once, but never spinning a core.
            std::this_thread::yield();
            WaitAny(1);
        } else {
            WaitEvent(static_cast<uint32_t>(ms));
        }
    }
}
