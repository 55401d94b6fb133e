// The host of one program file, without its window: it loads the file,
// starts the programs, keeps the step list for the program threads, and
// starts and stops programs by name for the rest of the system. The program
// form wraps one host and adds the editor; the service form makes a second
// host on its own file.
//
// | call                     | from              | dialogs and messages                 |
// |--------------------------|-------------------|--------------------------------------|
// | StartProgram, StopProgram| any thread        | on the host's thread as they come;   |
// |  FindProgram             |                   | from another thread queued to the    |
// |                          |                   | user-interface thread, never waited  |
// |                          |                   | for (the caller gets "not found")    |
// | SetParam                 | any thread        | none                                 |
// | the rest                 | the host's thread |                                      |
//
// Missing program, by AutoAdd: unchecked: the message "Program <name> not
// found!"; checked: the question "...Add program?", Yes adds the program (with
// its "--" and "Repeat" lines) in front of the line "AutoAddEnd" after
// pausing all programs; grayed: nothing.
#pragma once

#include "logic/stepmodel.h"

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class TStepProgram;

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TProgHost {
public:
    // Loads the file and resets every program: those whose start label is not
    // "Pause" run from now on.
    explicit TProgHost(const QString& FileName);
    // Writes the file when modified; stops every program thread.
    virtual ~TProgHost();
    TProgHost(const TProgHost&) = delete;
    TProgHost& operator=(const TProgHost&) = delete;

    // The program file named in the settings: key "PrgFileName" of section
    // "Logic Programs" of the program's ini file, by default that file's name
    // with ".prg".
    static QString DefaultProgramFileName();

    bool StartProgram(const QString& Name, bool ReportMissing = true);
    bool StopProgram(const QString& Name);
    TStepProgram* FindProgram(const QString& Name, bool ReportMissing);
    bool SetParam(const QString& Name, double Value);
    void SetAllProgramsPaused(bool Paused);

    // The editor's buttons and its window.
    void PauseClick() { Steps.SetPaused(true); }
    void RunClick() { Steps.SetPaused(false); }
    void Hidden() { Steps.SetPaused(false); }
    bool Save(QString* Error = nullptr);
    // Every change made in the editor: every program reset, the list modified.
    void Changed();
    void ResetAll();

    // Read by StartProgram on any thread; the host form keeps it in step
    // with its "AutoAdd" box.
    std::atomic<TCheckBoxState> AutoAdd{cbUnchecked};
    TAllSteps Steps;

private:
    void MissingProgram(const QString& Name);
    void AddProgram(const QString& Name);
    bool OnHostThread() const { return std::this_thread::get_id() == hostThread_; }

    std::thread::id hostThread_;
    // Work queued to the user-interface thread runs only while the host lives.
    std::shared_ptr<TProgHost*> self_;
};
