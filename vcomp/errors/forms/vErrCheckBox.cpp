/*
 * Passes each click on the box to its channel's switch, if any.
 */
#include "vcomp/errors/forms/vErrCheckBox.h"

TvErrCheckBox::TvErrCheckBox(TCommError* Kind, int Which, QWidget* Parent)
    : TvCheckBox(Parent), FKind(Kind), FWhich(Which) {
    OnClick = [this](QObject*) {
        if (FKind) FKind->SetSwitch(FWhich, Checked());
    };
}
