// The dialogs of the I/O and counter steps.
//
// "Input/Output" (caption: the step's keyword): every line of the bit-name
// file, the step's bit selected; OK or a double-click takes the selected
// bit. "Counter" (caption: the keyword): "Counter index" (1 to 100000),
// "Counter value" (-100000 to 100000, the step's decimals), "Pop", and for
// "SetCounter" and "GetCounter" the Map box. OK stores the row, the value
// (SetValue, which marks the parameters changed), Pop and Map.
#pragma once

#include "vcomp/dialogs/vModalForm.h"

class QCheckBox;
class QDoubleSpinBox;
class QListWidget;
class QSpinBox;
class TStepBasic;
class TStepIOCond;

class TFormIOStep : public TModalForm {
    Q_OBJECT

public:
    explicit TFormIOStep(TStepIOCond& Step, QWidget* Parent = nullptr);
    // The selected bit into the step; false when none is selected.
    bool Apply();
    QListWidget* ListBits;

private:
    TStepIOCond& FStep;
};

class TFormCounterStep : public TModalForm {
    Q_OBJECT

public:
    explicit TFormCounterStep(TStepBasic& Step, QWidget* Parent = nullptr);
    void Apply();
    QSpinBox* EditRow;
    QDoubleSpinBox* EditValue;
    QCheckBox* CheckBoxPop;
    QCheckBox* CheckBoxMap;  // null for the conditions

private:
    TStepBasic& FStep;
};

// True when Step is one of these steps; then Edited tells whether OK was given.
bool EditIOStep(TStepBasic& Step, bool* Edited);
