#include "vcomp/controls/vFreeSave.h"

#include "platform/ui/component.h"

TFreeSave::TFreeSave(QObject* Control, std::function<void()> Save) : FControl(Control), FSave(std::move(Save)) {
    platform::SetOnFree(Control, [this] { Run(); });
}

void TFreeSave::Destroying() {
    // The callback would otherwise run once the control is only a QObject.
    platform::SetOnFree(FControl, {});
    Run();
}

void TFreeSave::Run() {
    if (FDone) return;
    FDone = true;
    if (FSave) FSave();
}
