// One switch of one channel on the error options form: 0 Show, 1 Log, 2 Ext.
// Clicking it (or setting it in code) sets the channel's switch; it keeps its
// state under its name in the options form's section, as every ini-bound
// check box does. The channel belongs to the registry, which outlives it.
#pragma once

#include "vcomp/controls/vCheckBoxIni.h"
#include "vcomp/errors/vCommError.h"

class TvErrCheckBox : public TvCheckBox {
    Q_OBJECT

public:
    TvErrCheckBox(TCommError* Kind, int Which, QWidget* Parent = nullptr);
    TCommError* Kind() const { return FKind; }
    int Which() const { return FWhich; }

private:
    TCommError* const FKind;
    const int FWhich;
};
