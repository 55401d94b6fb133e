/*
 * Turns the arguments of comment and jump steps into fields and back into text, and works out
 * which line runs next. Parsing splits a jump into target and program and tries the target as a
 * number; on running, Jump uses these to answer a line index or to act on another program.
 * Looked-up lines are cached, so parsing a jump resets the caches. A wait leaves its outcome in
 * Context.LastCondition, which the conditional jumps read.
 */
#include "logic/flowsteps.h"

#include "logic/stepprogram.h"
#include "vcomp/text/vdouble.h"
#include "vcomp/text/vstring.h"

#include <climits>
#include <cmath>

void TStepBlockComment::ParseArgs(const QString& T) {
    QStringList parts;
    SplitToList(T, QStringLiteral("|"), &parts);
    Text = parts.value(0).trimmed();
    bool ok = false;
    const int level = parts.value(1).trimmed().toInt(&ok);
    // A level that is no whole number falls back to 2: "Motors | 3" gives 3, "Motors | x" gives 2.
    CommentLevel = ok ? level : 2;
}

QString TStepBlockComment::ArgsText() const {
    if (CommentLevel == 2) return Text;
    return Text + QStringLiteral("   |   ") + QString::number(CommentLevel);
}

void TStepGoto::ParseArgs(const QString& Text) {
    const int in = Text.indexOf(QLatin1String(" in "));
    if (in >= 0) {
        Target = Text.left(in).trimmed();
        InProgram = Text.mid(in + 4, 100).trimmed();
    } else {
        Target = Text;
        InProgram.clear();
    }
    // Text that is no number gives 12345, by which Jump knows to look for a label or command
    // instead.
    offset_ = StrToRealLocal(Target, 12345);
    label_.Reset();
    program_.Reset();
}

QString TStepGoto::ArgsText() const {
    if (InProgram.isEmpty()) return Target;
    return Target + QLatin1String(" in ") + InProgram;
}

void TStepRepeat::ParseArgs(const QString& Text) {
    // Keyword() is virtual, so Pause, Run and Start share this parser and each gets its own word
    // as target; the fixed offset keeps Jump off its numeric branch.
    Target = Keyword();
    InProgram = Text;
    offset_ = 12345;
    label_.Reset();
    program_.Reset();
}

// Needs List set, which both callers check first. The answer is null when the line found is not a
// program.
TStepProgram* TStepGoto::TargetProgram(const TStepContext& Context, bool* Same) const {
    const int at =
        InProgram.isEmpty() ? Context.ProgramIndex : program_.Get(*List, [&] { return List->IndexOfId(InProgram); });
    *Same = at == Context.ProgramIndex;
    return dynamic_cast<TStepProgram*>(List->Step(at));
}

int TStepGoto::Jump(TStepContext& Context) {
    const int next = NextIndex();
    if (!Owner || !List) return next;
    const double offset = offset_;
    if (offset != 12345) {
        // A jump far beyond the list is as ignored as one just past it.
        if (!std::isfinite(offset)) return Index;
        const double to = std::trunc(offset) + Index;
        if (to < -2) return -2;
        if (to > List->Count()) return List->Count();
        return static_cast<int>(to);
    }
    bool same = false;
    TStepProgram* program = TargetProgram(Context, &same);
    const int label = label_.Get(*List, [&] { return List->IndexOfId(Target); });
    if (label >= 0) {
        if (same) return label;
        if (program) program->JumpTo(label);
        return next;
    }
    if (Target.compare(QLatin1String("Pause"), Qt::CaseInsensitive) == 0) {
        if (program) program->Pause();
    } else if (Target.compare(QLatin1String("Repeat"), Qt::CaseInsensitive) == 0) {
        if (same) return -1;
        if (program) program->Init();
    } else if (Target.compare(QLatin1String("Run"), Qt::CaseInsensitive) == 0) {
        if (program) program->Continue();
    } else if (Target.compare(QLatin1String("Start"), Qt::CaseInsensitive) == 0) {
        if (program) program->Start();
    }
    return next;
}

int TStepWait::Execute(TStepContext& Context) {
    // 1.5 s becomes 1500 ms; fractions of a millisecond are dropped, a NaN or infinity waits 0,
    // and 5000000 s is capped at 4000000000 ms.
    const double ms = std::trunc(Context.Value * 1000.0);
    const uint32_t wait = ms <= 0 || !std::isfinite(ms) ? 0 : ms >= 4.0e9 ? 4000000000u : static_cast<uint32_t>(ms);
    Context.LastCondition = Context.Program ? Context.Program->WaitEvent(wait) : true;
    return NextIndex();
}

int TStepCall::Execute(TStepContext& Context) {
    if (Owner && List) {
        bool same = false;
        // Pushed before the jump, so the return line is already on the stack when the target
        // program moves.
        if (TStepProgram* program = TargetProgram(Context, &same)) program->PushReturn(NextIndex());
    }
    return Jump(Context);
}

bool IsIfGotoStep(const TStepBasic* Step) { return dynamic_cast<const TStepIfGoto*>(Step) != nullptr; }

void RegisterFlowSteps() {
    // The order of these calls gives the kinds, so a step put in between would shift those after
    // it.
    RegisterStep(std::make_unique<TStepBlockComment>());
    RegisterStep(std::make_unique<TStepProgComment>());
    RegisterStep(std::make_unique<TStepComment>());
    RegisterStep(std::make_unique<TStepLabel>());
    RegisterStep(std::make_unique<TStepProgram>());
    RegisterStep(std::make_unique<TStepGoto>());
    RegisterStep(std::make_unique<TStepIfTrueGoto>());
    RegisterStep(std::make_unique<TStepIfFalseGoto>());
    RegisterStep(std::make_unique<TStepRepeat>());
    RegisterStep(std::make_unique<TStepPause>());
    RegisterStep(std::make_unique<TStepRun>());
    RegisterStep(std::make_unique<TStepStart>());
    RegisterStep(std::make_unique<TStepWait>());
    RegisterStep(std::make_unique<TStepCall>());
    RegisterStep(std::make_unique<TStepDouble>());
}
