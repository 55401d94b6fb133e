/*
 * Sends each text change to the store and then to OnChange. The window watch and FinalSave save
 * through SaveOnce, but only once the stored text was loaded.
 */
#include "vcomp/controls/vEditIni.h"

#include "vcomp/controls/vWindowWatch.h"

TEditIni::TEditIni(QWidget* Parent) : QLineEdit(Parent), FIni(new TIniSave(this)) {
    FIni->SetAutoSave(true);
    FIni->SetPropName(QStringLiteral("Text"));
    connect(this, &QLineEdit::textChanged, this, [this] {
        FIni->SaveIfChanged();
        if (OnChange) OnChange(this);
    });
    FWatch = new TWindowWatch(
        this,
        [this] {
            if (FIni->IsLoaded()) FIni->SaveOnce();
        },
        [this] { FIni->ResetSaveOnce(); });
}

TEditIni::~TEditIni() {
    // The last save uses FIni, so it comes before the deletes.
    FFreeSave.Destroying();
    // Nothing the window does from now on reaches the going control.
    delete FWatch;
    delete FIni;
    FIni = nullptr;
}

void TEditIni::Loaded() {
    FIni->SetGenName(FIni->GenName());
    FIni->Loaded();
}

void TEditIni::FinalSave() {
    if (FIni->IsLoaded()) FIni->SaveOnce();
}
