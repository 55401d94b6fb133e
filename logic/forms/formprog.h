// The program host form "Logic Programs": the host of one program file with
// its buttons. The rest of the system starts and stops programs by name
// through it (StartProgram and StopProgram from any thread, see TProgHost).
//
// The main program makes FormProg on the file named in the settings; the
// service form makes a second one with CreateWithFile on "servip.prg".
// Creating it loads the file and starts every program whose start label is
// not "Pause"; freeing it writes the file when modified and stops every
// program thread. Hiding it restarts every program from its start label when
// they were paused.
//
// Not here yet: the editor's outline, its line buttons and the debugger;
// the timer-resolution parameter (the waits of this platform need none).
#pragma once

#include "logic/proghost.h"
#include "platform/ui/form.h"

#include <QString>

#include <memory>

class QListWidget;
class QPushButton;
class TCheckBoxIni;

class TFormProg : public platform::TForm {
    Q_OBJECT

public:
    // An empty FileName takes the program file named in the settings.
    explicit TFormProg(const QString& FileName = {}, QWidget* Parent = nullptr);
    ~TFormProg() override;

    // A host with its own component name and program file, made and created.
    static TFormProg* CreateWithFile(QObject* Owner, const QString& Name, const QString& FileName);

    bool StartProgram(const QString& Name, bool ReportMissing = true);
    bool StopProgram(const QString& Name);
    TStepProgram* FindProgram(const QString& Name, bool ReportMissing);
    bool SetParam(const QString& Name, double Value);
    // The "Program parameters" dialog; answers false (nothing to rebuild).
    bool EditParams();
    void SetAllProgramsPaused(bool Paused);
    TAllSteps* Steps() const { return host_ ? &host_->Steps : nullptr; }
    TProgHost* Host() const { return host_.get(); }
    QString FileName() const { return fileName_; }

    TCheckBoxIni* CBAutoAdd;
    QListWidget* ListBoxCmds;
    QPushButton* ButtonPause;
    QPushButton* ButtonRun;
    QPushButton* ButtonSave;
    QPushButton* ButtonParams;

protected:
    void DoCreate() override;
    void hideEvent(QHideEvent* e) override;

private:
    void TakeAutoAdd();

    QString fileName_;
    std::unique_ptr<TProgHost> host_;
};

extern TFormProg* FormProg;

// The operator's messages of the logic programs as message boxes, and their
// questions as Yes/No boxes, on the user-interface thread.
void InstallLogicMessageBoxes();
