/*
 * Loads one program file and starts, stops and sets its programs by name for callers on several
 * threads. Lookups run under the step list's read guard; a name that is not found can lead to
 * MissingProgram, directly on the host's thread and through the main thread's queue otherwise.
 * Adding a program pauses all, edits under the write guard and ends in Changed, which resets the
 * programs and marks the list for saving.
 */
#include "logic/proghost.h"

#include "logic/logicreport.h"
#include "logic/stepprogram.h"
#include "platform/ini/inifile.h"
#include "platform/kernel/threadcontext.h"
#include "vcomp/settings/vIniReadOrder.h"
#include "vcomp/text/vstring.h"

TProgHost::TProgHost(const QString& FileName)
    : hostThread_(std::this_thread::get_id()), self_(std::make_shared<TProgHost*>(this)) {
    Steps.Form = this;
    Steps.ReadProgramFile(FileName);
    ResetAll();
}

TProgHost::~TProgHost() {
    if (Steps.Modified || Steps.ParamsModified) Save();
    Steps.KillAll();
}

QString TProgHost::DefaultProgramFileName() {
    const QString ini = IniFileName(QString(), QStringLiteral(".ini")).toLower();
    platform::IniFile file(ini);
    return file.ReadString(QStringLiteral("Logic Programs"), QStringLiteral("PrgFileName"),
                           ChangeExtension(ini, QStringLiteral(".prg")));
}

void TProgHost::ResetAll() {
    Steps.Renumber();
    for (int i = 0; i < Steps.Count(); ++i)
        if (auto* p = dynamic_cast<TStepProgram*>(Steps.Step(i))) p->Reset();
}

void TProgHost::Changed() {
    ResetAll();
    Steps.Modified = true;
}

bool TProgHost::Save(QString* Error) { return Steps.WriteProgramFile(QString(), Error); }

bool TProgHost::SetParam(const QString& Name, double Value) {
    TAllSteps::ReadGuard lines(Steps);  // callers on any thread, beside an edit
    return Steps.SetParam(Name, Value);
}

void TProgHost::SetAllProgramsPaused(bool Paused) { Steps.SetPaused(Paused); }

TStepProgram* TProgHost::FindProgram(const QString& Name, bool ReportMissing) {
    int at = -1;
    TStepBasic* step = nullptr;
    {
        // The guard ends before any message or question: MissingProgram may reach AddProgram,
        // whose write guard would wait for ever for a read lock held by its own thread.
        TAllSteps::ReadGuard lines(Steps);
        at = Steps.IndexOfId(Name);
        step = Steps.Step(at);
        if (auto* p = dynamic_cast<TStepProgram*>(step)) return p;
    }
    if (step) {
        ShowLogicMessage(QStringLiteral("Step ") + Name + QStringLiteral(" is not a program!"));
        return nullptr;
    }
    if (!ReportMissing || AutoAdd == cbGrayed) return nullptr;
    // The queued work carries a weak pointer to self_, so it does nothing once the host is gone.
    if (OnHostThread()) {
        MissingProgram(Name);
    } else if (!platform::QueueOnMainThread([host = std::weak_ptr<TProgHost*>(self_), Name] {
                   if (auto alive = host.lock()) (*alive)->MissingProgram(Name);
               })) {
        // No user-interface thread to ask on: the message only.
        ShowLogicMessage(QStringLiteral("Program ") + Name + QStringLiteral(" not found!"));
    }
    return nullptr;
}

void TProgHost::MissingProgram(const QString& Name) {
    const QString text = QStringLiteral("Program ") + Name + QStringLiteral(" not found!");
    if (AutoAdd == cbUnchecked) {
        ShowLogicMessage(text);
    } else if (AutoAdd == cbChecked) {
        // Asked again on the host's thread: it may have been added meanwhile.
        if (Steps.IndexOfId(Name) >= 0) return;
        if (AskLogicQuestion(text + QStringLiteral("\n\rAdd program?"))) AddProgram(Name);
    }
}

void TProgHost::AddProgram(const QString& Name) {
    // Stays in force after the program is added; SetPaused(false) has to be called to run again.
    Steps.SetPaused(true);
    {
        TAllSteps::WriteGuard edit(Steps);
        // The true lets a comment line carry the mark.
        int at = Steps.IndexOfId(QStringLiteral("AutoAddEnd"), true);
        if (at < 0) at = Steps.Count() - 1;  // in front of the end marker
        const int comment = AvailableSteps->IndexOfKeyword(QStringLiteral("--"));
        const int program = AvailableSteps->IndexOfKeyword(QStringLiteral("Program"));
        const int repeat = AvailableSteps->IndexOfKeyword(QStringLiteral("Repeat"));
        Steps.InsertLine(at, repeat);
        Steps.InsertLine(at, program)->Step->Id = Name;
        Steps.InsertLine(at, comment);
    }
    Changed();
}

// True means the program was found, not that it runs: a start refused while all are paused is
// logged and still returns true.
bool TProgHost::StartProgram(const QString& Name, bool ReportMissing) {
    LogProgramDebug(QStringLiteral("Start: ") + Name);
    TStepProgram* program = FindProgram(Name, ReportMissing);
    if (!program) return false;
    if (!program->Start() && Steps.Paused)
        LogProgramDebug(QStringLiteral("Start refused, all programs are paused: ") + Name);
    return true;
}

bool TProgHost::StopProgram(const QString& Name) {
    LogProgramDebug(QStringLiteral("Stop: ") + Name);
    TStepProgram* program = FindProgram(Name, true);
    if (!program) return false;
    program->Stop();
    return true;
}
