/*
 * Shows one bit of the model and passes the operator's clicks to it. Writes go to FBit first and
 * the box then shows what FBit reports, so a refused change does not stay visible; Refresh only
 * shows, with signals blocked.
 */
#include "io/forms/vIoBit.h"

#include <QMouseEvent>

#include <QSignalBlocker>

TvIoBit::TvIoBit(TvIoBits& Bits, TIoBit& Bit, QWidget* Parent) : QCheckBox(Parent), FBits(Bits), FBit(Bit) {
    setGeometry(Bit.GridLeft, Bit.GridTop, 95, 12);
    TrBitCaption();
    QSignalBlocker block(this);
    setChecked(Bit.Value());
}

void TvIoBit::SetMustBeOn(int Must) {
    FBit.SetMustBeOn(Must >= mustOff && Must <= mustWarnOn ? TeMust(Must) : mustDoC);
    Recolor();
}

void TvIoBit::SetValue(bool On) {
    FBit.SetValue(On);
    Refresh(FBit.Value(), FBit.CheckMust());
}

void TvIoBit::SetCaption(const QString& Name) {
    FBit.SetCaption(Name);
    TrBitCaption();
}

void TvIoBit::TrBitCaption() {
    setText(FBit.DisplayText());
    UpdateHint();
}

void TvIoBit::UpdateHint() { setToolTip(FBit.HintText()); }

void TvIoBit::Refresh(bool On, int Code) {
    if (isChecked() != On) {
        QSignalBlocker block(this);
        setChecked(On);
    }
    SetCode(Code);
}

void TvIoBit::Recolor() { SetCode(FBit.CheckMust()); }

void TvIoBit::SetCode(int Code) {
    // FCode starts at 4, the uncoloured state of a new box, so an unchanged code costs no
    // restyling at each refresh.
    if (Code == FCode) return;
    FCode = Code;
    if (Code >= 4) {
        setAutoFillBackground(false);
        setPalette(QPalette());
        return;
    }
    QPalette p = palette();
    p.setColor(QPalette::Window, Code >= 2 ? QColor(Qt::yellow) : QColor(Qt::red));
    setPalette(p);
    setAutoFillBackground(true);
}

// Qt calls this before the box has toggled, so isChecked() is still the old state and its negation
// the wanted one.
void TvIoBit::nextCheckState() {
    // The operator's click: the new state goes to the machine, the box shows
    // what the machine then holds.
    FBit.SetValue(!isChecked());
    setChecked(FBit.Value());
    Recolor();
}

void TvIoBit::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        if (OnProperties) OnProperties(this);
        return;
    }
    QCheckBox::mousePressEvent(e);
}
