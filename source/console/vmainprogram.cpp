#include "source/console/vmainprogram.h"

#include "io/forms/vIOForm.h"
#include "logic/forms/formprog.h"
#include "platform/ui/component.h"
#include "platform/ui/endsignals.h"
#include "platform/ui/form.h"
#include "platform/ui/singleinstance.h"
#include "source/console/V3700Tausta.h"
#include "source/console/vstartup.h"
#include "vcomp/controls/vCheckBoxIni.h"
#include "vcomp/counters/vParam.h"
#include "vcomp/dialogs/vNumerot.h"
#include "vcomp/errors/forms/vErrorWindow.h"
#include "vcomp/errors/vErrors.h"
#include "vcomp/log/vLog.h"
#include "vcomp/persist/vWidgetDialogs.h"
#include "vcomp/security/users/vUsers.h"
#include "vcomp/translator/vTM.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <csignal>

const std::vector<TCreationRow>& CreationList() {
    static const std::vector<TCreationRow> rows = {
        {1, QStringLiteral("FormV3700Tausta"), TCreationStage::BeforeLogin, QString(),
         [] {
             platform::CreateForm(FormV3700Tausta, QCoreApplication::instance());
             platform::SetApplicationMainForm(FormV3700Tausta);
         }},
        // The users table, the login and the access levels.
        {2, QStringLiteral("FormUsers"), TCreationStage::BeforeLogin, QString(),
         [] { platform::CreateForm(FormUsers, QCoreApplication::instance()); }},
        {7, QStringLiteral("FormNumerot"), TCreationStage::WithProgress, QStringLiteral("FormNumerot"),
         [] { NumberPad(); }},
        // The command-line word "tn" keeps the dictionary closed.
        {8, QStringLiteral("TM"), TCreationStage::WithProgress, QStringLiteral("TM"),
         [] { platform::CreateForm(TM, QCoreApplication::instance(), QCoreApplication::arguments().mid(1)); }},
        // The bits by name, and the counters form; the logic programs' I/O
        // steps find their bits through it, so it comes before FormProg.
        {9, QStringLiteral("FormIO"), TCreationStage::WithProgress, QStringLiteral("FormIO"),
         [] { platform::CreateForm(FormIO, QCoreApplication::instance()); }},
        // Loads the program file and starts every program whose start label
        // is not "Pause"; freed first at the end, so its threads stop before
        // anything they use goes.
        {26, QStringLiteral("FormProg"), TCreationStage::WithProgress, QStringLiteral("FormProg"),
         [] { platform::CreateForm(FormProg, QCoreApplication::instance()); }},
    };
    return rows;
}

void CreateRows(const std::vector<TCreationRow>& rows, TCreationStage stage,
                const std::function<void(const QString&)>& showProgress) {
    for (const TCreationRow& r : rows) {
        if (r.Stage != stage) continue;
        if (showProgress && !r.ProgressText.isEmpty()) showProgress(r.ProgressText);
        r.Create();
    }
}

void ShutDown() {
    // The standing forms are owned by the application object, which frees
    // them newest first.
    platform::FreeComponents(QCoreApplication::instance());
    ReleaseFirstPhase();
}

namespace {

const char* SignalName(int signal) {
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

}  // namespace

int RunMainProgram(platform::SingleInstance& instance) {
    // From here on a signal to end takes the way of closing the program: the
    // loop quits and ShutDown runs. The watcher stays until ShutDown is
    // over, so a second signal cannot cut it short.
    platform::EndSignals endSignals([](int signal) {
        const QString text = QStringLiteral("vilo3700: ended by %1").arg(QLatin1String(SignalName(signal)));
        qInfo("%s", qPrintable(text));
        WriteLog(text);
    });
    platform::SetApplicationTitle(QStringLiteral("Vilo 3700"));
    InstallWidgetDialogs();
    InstallLogicMessageBoxes();
    // Reports of every module reach the window from here on; made first, it
    // goes after the last standing form and writes what is still queued.
    MakeErrorWindow(QCoreApplication::instance());

    const auto& rows = CreationList();
    CreateRows(rows, TCreationStage::BeforeLogin);

    // A later start asks this copy to come to the front.
    instance.SetOnActivate([] {
        qInfo("vilo3700: a second start of the program activated this window");
        if (FormV3700Tausta) platform::ActivateForm(FormV3700Tausta);
    });

    // A refused or cancelled login ends the program before any other form is
    // made; the message loop never runs.
    if (FormUsers && !FormUsers->Login()) {
        ShutDown();
        return 0;
    }

    CreateRows(rows, TCreationStage::AfterLogin);
    CreateRows(rows, TCreationStage::WithProgress);

    // Wiring: the access levels on every form, then every parameter and
    // ini-bound check-box change to the "pc" channel.
    if (FormUsers) FormUsers->ApplySecurity();
    ParamChangeHook = LogParamChange;
    CheckBoxChangeHook = LogParamChange;
    if (ErrorWindow) ErrorWindow->SetAutoShow(true);
    if (FormIO && FormProg)
        FormIO->OnPauseAll = [](bool paused) {
            if (FormProg) FormProg->SetAllProgramsPaused(paused);
        };

    // A missing program of this name is not reported.
    if (FormProg) FormProg->StartProgram(QStringLiteral("BeforeApplicationRun"), false);

    platform::RunApplication();
    ShutDown();
    return 0;
}
