/*
 * Holds logic programs as a list of lines, each owning a step created from a registered prototype,
 * and carries out the edits on that list. A line's Kind is an index into the registry, and a
 * change of kind passes the arguments on as text. Executing a step yields the index of the line to
 * run next, so each step's Index has to match its position, which Renumber restores after an edit.
 * Program threads read the lines under ReadGuard and are ended before their steps are destroyed.
 */
#include "logic/stepmodel.h"

#include "logic/calcsteps.h"
#include "logic/flowsteps.h"
#include "logic/logicreport.h"
#include "logic/stepprogram.h"
#include "platform/kernel/kernel.h"
#include "vcomp/text/vdouble.h"
#include "vcomp/text/vstring.h"

#include <algorithm>
#include <mutex>

// ---- context and the base step ------------------------------------------

void TStepContext::Clear() {
    Value = 0;
    D1 = D2 = 0;
    I1 = 0;
    W1 = W2 = 0;
    S.clear();
    Target = nullptr;
    LastCondition = false;
}

namespace {

std::mutex g_editorLock;
TStepEditor g_editor;

// The editor is copied under the lock and called outside it, since a dialog may stay open for
// long. With no editor installed, the result is true just for a step without a dialog, where there
// is nothing to ask.
bool RunEditor(TStepBasic& step, TStepEditKind kind) {
    TStepEditor editor;
    {
        std::lock_guard<std::mutex> lk(g_editorLock);
        editor = g_editor;
    }
    if (!editor) return !step.HasDialog();
    return editor(step, kind);
}

}  // namespace

void SetStepEditor(TStepEditor Editor) {
    std::lock_guard<std::mutex> lk(g_editorLock);
    g_editor = std::move(Editor);
}

TStepBasic::TStepBasic() = default;
TStepBasic::~TStepBasic() = default;

bool TStepBasic::Edit() { return RunEditor(*this, TStepEditKind::Edit); }
bool TStepBasic::EditNew() { return RunEditor(*this, TStepEditKind::EditNew); }
bool TStepBasic::EditComment() { return RunEditor(*this, TStepEditKind::EditComment); }
int TStepBasic::Execute(TStepContext&) { return Index + 1; }
void TStepBasic::Enter(TStepContext& Context) { Context.Clear(); }

// ---- value steps ----------------------------------------------------------

void TStepDouble::ParseValue(const QString& Text) {
    if (Text == QLatin1String("Pop")) {
        FromStack = true;
        Value.store(0, std::memory_order_relaxed);
    } else {
        FromStack = false;
        Value.store(StrToReal(Text, 0), std::memory_order_relaxed);
    }
}

QString TStepDouble::ValueText() const { return FromStack ? QStringLiteral("Pop") : RealToStr(Decimals(), GetValue()); }

void TStepDouble::ParseArgs(const QString& Text) { ParseValue(Text); }
QString TStepDouble::ArgsText() const { return ValueText(); }

bool TStepDouble::SetValue(double X) {
    Value.store(X, std::memory_order_relaxed);
    if (List) List->ParamsModified = true;
    return true;
}

// The stack is popped here and not in the evaluation, which may run many times for a waiting step.
void TStepDouble::Enter(TStepContext& Context) {
    Context.Value = GetValue();
    if (FromStack && Context.Program) Context.Value = Context.Program->PopValue();
}

// Decides between two uses of a condition: followed by an if-goto step it is tested once and the
// result is left in LastCondition; otherwise the program waits here until it holds. Deciding at
// entry lets an edit of the next line take effect.
void TStepCond::Enter(TStepContext& Context) {
    TStepDouble::Enter(Context);
    TStepBasic* next = List ? List->Step(Index + 1) : nullptr;
    Waiting = !(next && IsIfGotoStep(next));
}

// A waiting step at index 4 whose condition is false returns 4 and so is run again; once it is
// true, or when it is not waiting, the result is NextIndex(). A step that can block waits inside
// BlockUntil instead of being repeated. An unreadable step does not wait and counts as false.
int TStepCond::ExecuteCond(TStepContext& Context) {
    if (unread_) {
        Context.LastCondition = false;
        return NextIndex();
    }
    if (Waiting && CanBlock()) {
        Context.LastCondition = BlockUntil(Context);
        return NextIndex();
    }
    Context.LastCondition = Evaluate(Context);
    if (Context.LastCondition || !Waiting) return NextIndex();
    return Index;
}

// ---- the registry -----------------------------------------------------------

TStepDummy* StepDummy = nullptr;
TAvailableSteps* AvailableSteps = nullptr;

// Ignores case and outer blanks; with two equal keywords the first wins. The -1 for no match is
// also the kind of the end marker, so a caller has to test it before making a line.
int TAvailableSteps::IndexOfKeyword(const QString& Keyword) const {
    const QString k = Keyword.trimmed().toUpper();
    for (int i = 0; i < Count(); ++i)
        if (items_[i]->Keyword().trimmed().toUpper() == k) return i;
    return -1;
}

QStringList TAvailableSteps::Keywords() const {
    QStringList out;
    for (const auto& p : items_) out << p->Keyword();
    return out;
}

// The order of registration fixes the Kind numbers; program files store keywords, so they do not
// depend on it.
void RegisterStep(std::unique_ptr<TStepBasic> Prototype) {
    if (!AvailableSteps) AvailableSteps = new TAvailableSteps;
    AvailableSteps->Add(std::move(Prototype));
}

void InitLogicSteps() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterLogicChannels();
        StepDummy = new TStepDummy;
        // The families register in the order they initialise: flow control
        // (with "Double"), then the I/O, Post and device-parameter steps,
        // then the calculations, the component-value steps and the
        // inverter, password, binding and text steps.
        RegisterFlowSteps();
        RegisterCalcSteps();
    });
}

// Turns a step into comment text that SetKind can turn back: "Wait" with "5" becomes "Wait::5".
// The test of the first "=" mirrors the one in ParseLine, so the two have to change together.
QString CommentedStepText(const QString& Keyword, const QString& Args, bool HasId) {
    const QString text = Keyword + QLatin1String("::") + Args;
    if (HasId) return text;  // written after "id=", never read as one
    // Text that the reader would take for "id=arguments" gets a blank in
    // front of the "::", which makes the would-be id invalid; without a
    // keyword there is nothing to restore and the arguments stand alone.
    const int e = text.indexOf(QLatin1Char('='));
    if (e >= 0 && e + 1 < text.size() && text[e + 1] != QLatin1Char('=') &&
        IsIdentifier(text.left(e).trimmed(), QStringLiteral(" \t,;"), QStringLiteral("0123456789")))
        return Keyword.trimmed().isEmpty() ? Args : Keyword + QLatin1String(" ::") + Args;
    return text;
}

// ---- one line -----------------------------------------------------------------

TOneProgStep::TOneProgStep(int Kind, TAllSteps* List) : List(List) { SetKind(Kind); }
TOneProgStep::~TOneProgStep() = default;

void TOneProgStep::SetKind(int NewKind) {
    // The end marker is final. For the constructor's call to build a step, Kind must start with a
    // value other than -1.
    if (Kind == -1) return;
    // Setting a comment to its own kind goes on, as that is how it is turned back into its step.
    if (NewKind == Kind && !(Step && Step->IsComment())) return;
    QString oldKeyword;
    bool wasComment = false;
    // The comment and a step's own Id stay with the line, so that commenting
    // a line out and back loses nothing.
    QString keptId, keptComment;
    if (Step) {
        ArgText = Step->ArgsText();
        oldKeyword = Step->Keyword();
        wasComment = Step->IsComment();
        if (!Step->IsLabel()) keptId = Step->Id;
        keptComment = Step->Comment;
        Step.reset();
    }
    const TStepBasic* proto = nullptr;
    if (NewKind < 0)
        proto = StepDummy;
    else if (AvailableSteps && NewKind < AvailableSteps->Count())
        proto = (*AvailableSteps)[NewKind];
    if (!proto) {
        Kind = NewKind;
        return;
    }
    if (proto->IsComment()) {
        // From comment to comment means un-commenting: "Wait::5" has sep = 4, "Wait" is looked up,
        // six characters go and "5" remains. An unknown keyword leaves the line a comment with its
        // text unchanged.
        const int sep = ArgText.indexOf(QLatin1String("::"));
        if (wasComment && sep >= 0) {
            const int k = AvailableSteps->IndexOfKeyword(ArgText.left(sep));
            if (k >= 0) {
                ArgText.remove(0, sep + 2);
                NewKind = k;
                proto = (*AvailableSteps)[k];
            }
        } else if (!wasComment && !oldKeyword.isEmpty()) {
            ArgText = CommentedStepText(oldKeyword, ArgText, !keptId.isEmpty());
        }
    }
    Kind = NewKind < 0 ? -1 : NewKind;
    Step = proto->Create();
    Step->Owner = this;
    Step->List = List;
    Step->Index = Index;
    Step->Id = keptId;
    Step->Comment = keptComment;
    Step->ParseArgs(ArgText);
}

QString TOneProgStep::KeywordText() const {
    if (Kind == -1 || !Step) return QStringLiteral("----------");
    return Step->Keyword();
}

QString TOneProgStep::StepText() const {
    return KeywordText() + QLatin1Char(' ') + (Step ? Step->ArgsText() : QString());
}

QString TOneProgStep::OutlineText() const {
    if (Kind == -1 || !Step) return QStringLiteral("----------");
    const int blanks = 4 - 2 * Step->Level();
    return QString(blanks > 0 ? blanks : 0, QLatin1Char(' ')) + StepText();
}

// ---- the list -------------------------------------------------------------------

TAllSteps::TAllSteps() { InitLogicSteps(); }

TAllSteps::~TAllSteps() {
    // The threads work on the steps the lines own, so they have to end before the lines go.
    KillAll();
    lines_.clear();
}

TStepBasic* TAllSteps::Step(int i) const {
    TOneProgStep* line = Line(i);
    return line ? line->Step.get() : nullptr;
}

// The first match wins. Comments are left out by default because a step that is commented out
// keeps its Id and would hide a live one further down.
int TAllSteps::IndexOfId(const QString& Id, bool IncludeComments) const {
    for (int i = 0; i < Count(); ++i) {
        const TStepBasic* s = lines_[i]->Step.get();
        if (!s || (!IncludeComments && s->IsComment())) continue;
        if (s->Id == Id) return i;
    }
    return -1;
}

template <class F>
void TAllSteps::ForEachProgram(F f) {
    for (auto& line : lines_)
        if (auto* p = dynamic_cast<TStepProgram*>(line->Step.get())) f(*p);
}

void TAllSteps::InitAll() {
    ForEachProgram([](TStepProgram& p) { p.Init(); });
}
void TAllSteps::StopAll() {
    ForEachProgram([](TStepProgram& p) { p.Stop(); });
}
void TAllSteps::PauseAll() {
    ForEachProgram([](TStepProgram& p) { p.Pause(); });
}
void TAllSteps::KillAll() {
    // Every thread is told first and then joined, so their ends overlap.
    ForEachProgram([](TStepProgram& p) { p.RequestShutdown(); });
    ForEachProgram([](TStepProgram& p) { p.KillThread(); });
}

// To be called after each change of order or count, since steps find their neighbours by Index.
// The generation goes from 4294967295 to 1 and skips 0.
void TAllSteps::Renumber() {
    uint32_t next = generation_.load() + 1;
    generation_.store(next == 0 ? 1 : next, std::memory_order_release);
    // Only what changed is written: workers read the rest meanwhile.
    for (int i = 0; i < Count(); ++i) {
        TOneProgStep* line = lines_[i].get();
        if (line->Index != i) line->Index = i;
        if (line->List != this) line->List = this;
        if (TStepBasic* s = line->Step.get()) {
            if (s->Index != i) s->Index = i;
            if (s->Owner != line) s->Owner = line;
            if (s->List != this) s->List = this;
        }
    }
}

// The flag is set before the programs are paused or initialised, and OnPausedChanged comes last,
// when they have been told. An unchanged state does nothing, so repeated calls do not initialise
// running programs again.
void TAllSteps::SetPaused(bool NewPaused) {
    if (Paused.load() == NewPaused) return;
    Paused = NewPaused;
    if (NewPaused)
        PauseAll();
    else
        InitAll();
    if (OnPausedChanged) OnPausedChanged(NewPaused);
}

bool TAllSteps::DeleteLine(int i) {
    if (i < 0 || i >= Count()) return false;
    if (auto* p = dynamic_cast<TStepProgram*>(lines_[i]->Step.get())) p->KillThread();
    lines_.erase(lines_.begin() + i);
    Renumber();
    Modified = true;
    return true;
}

// Takes no lock, so the caller holds the write guard, as AddProgram does. The returned pointer
// stays valid over later inserts, because the vector holds pointers to the lines, until the line
// is deleted.
TOneProgStep* TAllSteps::InsertLine(int i, int Kind) {
    i = std::clamp(i, 0, Count());
    auto line = std::make_unique<TOneProgStep>(Kind, this);
    TOneProgStep* raw = line.get();
    lines_.insert(lines_.begin() + i, std::move(line));
    Renumber();
    Modified = true;
    return raw;
}

// For loading: unlike InsertLine it leaves Modified and the generation alone. The constructor
// makes the step before the line has its Index, so the number is copied into it here.
TOneProgStep* TAllSteps::AppendLine(int Kind) {
    auto line = std::make_unique<TOneProgStep>(Kind, this);
    TOneProgStep* raw = line.get();
    raw->Index = Count();
    if (raw->Step) {
        raw->Step->Index = raw->Index;
        raw->Step->Owner = raw;
        raw->Step->List = this;
    }
    lines_.push_back(std::move(line));
    return raw;
}

void TAllSteps::AppendEndMarker() { AppendLine(-1); }

void TAllSteps::Clear() {
    KillAll();
    lines_.clear();
}

// The name has to hold the '?' itself: "Speed?" can be set, "Speed" gives false even if a step has
// that Id.
bool TAllSteps::SetParam(const QString& Name, double Value) {
    for (auto& line : lines_) {
        TStepBasic* s = line->Step.get();
        if (s && s->Id.contains(QLatin1Char('?')) && s->Id == Name) {
            ParamsModified = true;
            return s->SetValue(Value);
        }
    }
    return false;
}

QStringList TAllSteps::IdsOf(const std::function<bool(const TStepBasic&)>& Of, const QStringList& Extra) const {
    QStringList out;
    for (const auto& line : lines_)
        if (line->Step && Of(*line->Step)) out << line->Step->Id;
    return out + Extra;
}

QStringList TAllSteps::IdsOfParams() const {
    QStringList out;
    for (const auto& line : lines_)
        if (line->Step && line->Step->Id.contains(QLatin1Char('?'))) out << line->Step->Id;
    return out;
}

// ---- the lines' lock ------------------------------------------------------------

namespace {
// The lists whose read lock this thread holds: a step that looks up a line
// while its worker holds the lock does not take it a second time (a waiting
// writer would make that second take wait for ever).
thread_local std::vector<const TAllSteps*> t_readHeld;
}  // namespace

// Sets held_ when the lines may be read, and owns_ when this guard took the lock; a nested guard
// on the same thread sets just held_. When Stop is set during the wait, it returns before setting
// either, so the caller has to test before reading lines.
TAllSteps::ReadGuard::ReadGuard(const TAllSteps& List, platform::Event* Stop) : list_(&List) {
    if (std::find(t_readHeld.begin(), t_readHeld.end(), list_) != t_readHeld.end()) {
        held_ = true;
        return;
    }
    if (list_->linesLock_.try_lock_shared()) {
        // taken at once: no edit runs
    } else if (!Stop) {
        list_->linesLock_.lock_shared();
    } else {
        // An edit holds the lines only for a moment; a worker waiting for
        // them still ends when it is stopped.
        while (!list_->linesLock_.try_lock_shared_for(std::chrono::milliseconds(2)))
            if (Stop->IsSet()) return;
    }
    owns_ = held_ = true;
    t_readHeld.push_back(list_);
}

// Has to run on the thread that built the guard: both the shared lock and t_readHeld belong to it.
TAllSteps::ReadGuard::~ReadGuard() {
    if (!owns_) return;
    t_readHeld.erase(std::find(t_readHeld.begin(), t_readHeld.end(), list_));
    list_->linesLock_.unlock_shared();
}
