/*
 * Puts buttons and a command list in front of a program host and passes clicks and calls by name
 * on to it. The constructor only builds the widgets; DoCreate makes the host, so until then, and
 * once the destructor has released it, calls find no host and do nothing or answer false or null.
 * The host reports pauses back through a callback that switches the Pause and Run buttons. Message
 * and question handlers are installed separately and do not depend on a form.
 */
#include "logic/forms/formprog.h"

#include "logic/forms/paramsdialog.h"
#include "logic/logicreport.h"
#include "logic/stepprogram.h"
#include "platform/ui/uithread.h"
#include "vcomp/controls/vCheckBoxIni.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

TFormProg* FormProg = nullptr;

TFormProg::TFormProg(const QString& FileName, QWidget* Parent) : platform::TForm(Parent), fileName_(FileName) {
    setObjectName(QStringLiteral("FormProg"));
    SetCaption(QStringLiteral("Logic Programs"));
    CBAutoAdd = new TCheckBoxIni(this);
    platform::SetOwner(CBAutoAdd, this);
    CBAutoAdd->setObjectName(QStringLiteral("CBAutoAdd"));
    CBAutoAdd->setText(QStringLiteral("AutoAdd"));
    CBAutoAdd->setToolTip(QStringLiteral("Add automatically missing programs above AutoAddEnd"));
    // The third, grayed state is a setting of its own, which TakeAutoAdd passes to the host.
    CBAutoAdd->SetAllowGrayed(true);
    CBAutoAdd->OnClick = [this](QObject*) { TakeAutoAdd(); };
    ListBoxCmds = new QListWidget(this);
    ListBoxCmds->setObjectName(QStringLiteral("ListBoxCmds"));
    ListBoxCmds->setToolTip(QStringLiteral("Available commands"));
    ButtonPause = new QPushButton(QStringLiteral("Pause"), this);
    ButtonPause->setToolTip(QStringLiteral("Pause all programs"));
    ButtonRun = new QPushButton(QStringLiteral("Run"), this);
    ButtonRun->setToolTip(QStringLiteral("Start all progams from begin (pause if start from Pause)"));
    ButtonSave = new QPushButton(QStringLiteral("Save"), this);
    ButtonSave->setToolTip(QStringLiteral("Save the program to the disk"));
    ButtonParams = new QPushButton(QStringLiteral("Params"), this);
    ButtonParams->setToolTip(QStringLiteral("Edit program paramteres (= those which has id ending to ?)"));
    auto* buttons = new QHBoxLayout;
    for (QWidget* w :
         {static_cast<QWidget*>(CBAutoAdd), static_cast<QWidget*>(ButtonParams), static_cast<QWidget*>(ButtonPause),
          static_cast<QWidget*>(ButtonRun), static_cast<QWidget*>(ButtonSave)})
        buttons->addWidget(w);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(ListBoxCmds);
    // The host is tested at the click, not when connecting, because it does not exist yet while
    // the constructor runs.
    connect(ButtonPause, &QPushButton::clicked, this, [this] {
        if (host_) host_->PauseClick();
    });
    connect(ButtonRun, &QPushButton::clicked, this, [this] {
        if (host_) host_->RunClick();
    });
    connect(ButtonSave, &QPushButton::clicked, this, [this] {
        // The button goes gray only after a successful save; when saving fails it stays enabled
        // and can be pressed again.
        if (host_ && host_->Save()) ButtonSave->setEnabled(false);
    });
    connect(ButtonParams, &QPushButton::clicked, this, [this] { EditParams(); });
}

TFormProg::~TFormProg() {
    // Released here, while the buttons used by the host's pause callback still exist and FormProg
    // still points to this form.
    host_.reset();  // writes the file when modified, stops every program thread
    // A second form may exist beside the main one; freeing that one must leave FormProg alone.
    if (FormProg == this) FormProg = nullptr;
}

// Gives the form its name and owner before creation is finished. The result is not stored in
// FormProg; the caller keeps the pointer.
TFormProg* TFormProg::CreateWithFile(QObject* Owner, const QString& Name, const QString& FileName) {
    auto* f = new TFormProg(FileName);
    f->setObjectName(Name);
    platform::SetOwner(f, Owner);
    platform::FinishCreation(f);
    return f;
}

void TFormProg::DoCreate() {
    if (fileName_.isEmpty()) fileName_ = TProgHost::DefaultProgramFileName();
    // The steps must be set up before AvailableSteps is read for the list and before the host
    // loads a file made of them.
    InitLogicSteps();
    ListBoxCmds->addItems(AvailableSteps->Keywords());
    host_ = std::make_unique<TProgHost>(fileName_);
    // The call is needed here because any earlier one returned without effect for lack of a host.
    TakeAutoAdd();
    // Keeps one of the two buttons enabled at a time: Run while paused, Pause otherwise. The
    // callback holds this form, so the host must not outlive it.
    host_->Steps.OnPausedChanged = [this](bool paused) {
        ButtonPause->setEnabled(!paused);
        ButtonRun->setEnabled(paused);
    };
    ButtonSave->setEnabled(false);
    SetCaption(QStringLiteral("Logic Programs - ") + QFileInfo(fileName_).fileName());
    platform::TForm::DoCreate();
}

void TFormProg::TakeAutoAdd() {
    if (!host_) return;
    // The check box and the host have separate enumerations, so the state is translated case by
    // case instead of cast.
    switch (CBAutoAdd->State()) {
    case TCheckBoxIni::cbUnchecked:
        host_->AutoAdd = cbUnchecked;
        break;
    case TCheckBoxIni::cbChecked:
        host_->AutoAdd = cbChecked;
        break;
    case TCheckBoxIni::cbGrayed:
        host_->AutoAdd = cbGrayed;
        break;
    }
}

void TFormProg::hideEvent(QHideEvent* e) {
    platform::TForm::hideEvent(e);
    // The form can be hidden before DoCreate has made the host, hence the test.
    if (host_) host_->Hidden();
}

bool TFormProg::StartProgram(const QString& Name, bool ReportMissing) {
    return host_ ? host_->StartProgram(Name, ReportMissing) : false;
}

bool TFormProg::StopProgram(const QString& Name) { return host_ ? host_->StopProgram(Name) : false; }

TStepProgram* TFormProg::FindProgram(const QString& Name, bool ReportMissing) {
    return host_ ? host_->FindProgram(Name, ReportMissing) : nullptr;
}

bool TFormProg::SetParam(const QString& Name, double Value) { return host_ ? host_->SetParam(Name, Value) : false; }

// Answers false whether or not the dialog changed a parameter, so the result cannot tell the
// caller about an edit.
bool TFormProg::EditParams() {
    if (host_) EditProgramParams(host_->Steps);
    return false;
}

void TFormProg::SetAllProgramsPaused(bool Paused) {
    if (host_) host_->SetAllProgramsPaused(Paused);
}

void InstallLogicMessageBoxes() {
    SetLogicMessageHandler([](const QString& text) {
        // The text is captured by copy because a queued box opens after the handler has returned,
        // when the caller's string may be gone. On the user-interface thread the box holds the
        // caller until it is closed; other threads go on at once.
        auto show = [text] { QMessageBox::information(nullptr, QStringLiteral("Logic Programs"), text); };
        if (platform::IsUiThread())
            show();
        else
            platform::QueueOnUiThread(show);
    });
    SetLogicQuestionHandler([](const QString& text) {
        // Asked on the user-interface thread only; elsewhere nothing is confirmed.
        if (!platform::IsUiThread()) return false;
        // The caller needs the answer at once, so unlike a message a question cannot be queued.
        // Anything but Yes counts as no.
        return QMessageBox::question(nullptr, QStringLiteral("Logic Programs"), text) == QMessageBox::Yes;
    });
}
