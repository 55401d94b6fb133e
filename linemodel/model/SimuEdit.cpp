/*
 * Copies an object's box, colour and motor or line settings into a plain value record and back, so
 * they can be edited apart from the object. The kind flags set on loading decide what is written
 * back.
 */
#include "linemodel/model/SimuEdit.h"

#include "linemodel/model/Motors.h"

TSimuEditValues LoadEditValues(const TaSimuObject& Object) {
    const TDBox& b = *Object.Box();
    TSimuEditValues v;
    v.PX = b.p()->x();
    v.PY = b.p()->y();
    v.DpX = b.dp()->x();
    v.DpY = b.dp()->y();
    v.OrigoX = b.Origo()->x();
    v.OrigoY = b.Origo()->y();
    v.RefX = b.OrigoRefX();
    v.RefY = b.OrigoRefY();
    v.Color = Object.Color();
    if (const auto* m = qobject_cast<const TsMotorObject*>(&Object)) {
        v.IsMotor = true;
        v.Rpm = m->Rpm();
        v.Ratio = m->Ratio();
    }
    if (const auto* l = qobject_cast<const TsLine*>(&Object)) {
        v.IsLine = true;
        v.RollCount = l->RollCount();
    }
    return v;
}

void ApplyEditValues(TaSimuObject& Object, const TSimuEditValues& Values) {
    TDBox& b = *Object.Box();
    const bool was = b.Notify();
    b.SetNotify(false);
    b.p()->SetXY(Values.PX, Values.PY);
    b.dp()->SetXY(Values.DpX, Values.DpY);
    b.Origo()->SetXY(Values.OrigoX, Values.OrigoY);
    b.SetOrigoRefX(Values.RefX);
    b.SetOrigoRefY(Values.RefY);
    // The earlier state is restored, not simply true, so a caller that had switched notification
    // off keeps it off.
    b.SetNotify(was);
    Object.SetColor(Values.Color);
    // The object and the values must both be a motor's.
    if (auto* m = qobject_cast<TsMotorObject*>(&Object); m && Values.IsMotor) {
        m->SetRpm(Values.Rpm);
        m->SetRatio(Values.Ratio);
    }
    if (auto* l = qobject_cast<TsLine*>(&Object); l && Values.IsLine) l->SetRollCount(Values.RollCount);
}
