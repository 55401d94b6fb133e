// "Bit properties": the modal dialog of one I/O bit (the right mouse button on
// a bit of the I/O form). OK takes every field into the bit, recolours it and
// updates its line of the bit-name file; a name that the file could not read
// back (vIoBitLine.h, IoBitNameProblem) is refused with a message and the
// dialog stays open.
#pragma once

#include "vcomp/dialogs/vModalForm.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TSavePos;
class TvIoBit;

class TFormAskBit : public TModalForm {
    Q_OBJECT

public:
    explicit TFormAskBit(QWidget* Parent = nullptr);

    // Fills the fields from the bit.
    void ShowBit(TvIoBit* Bit);
    // OK: true when the fields were taken into the bit.
    bool Apply();
    // ShowBit, ShowModal; answers whether the bit was changed.
    bool Edit(TvIoBit* Bit);

    QComboBox* EditName;
    QLabel* LabelNr;
    QLabel* LabelLinkNameStr;
    QCheckBox* CheckBoxInverted;
    QButtonGroup* RGState;
    QCheckBox* CheckBoxSimulated;
    QButtonGroup* RGFilter;
    QCheckBox* CheckBoxHWInterrupt;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;
    TSavePos* SavePos;

private:
    TvIoBit* FBit = nullptr;
};
