/*
 * Turns a written speed into motion: SetSpeed starts a motor's timer, each timeout calls Tick, and
 * a line's Tick hands its travel to the sheet's Move. An inverter feeds its frequency into the
 * same SetSpeed. Encoders keep minus their reading in FValue and refresh it from the machine
 * counter where one is used. Each Parse reads the base part first, then cuts its own part off the
 * text, in the order WriteText wrote it.
 */
#include "linemodel/model/Motors.h"

#include "io/v6cio.h"
#include "vcomp/text/vdouble.h"

#include <algorithm>
#include <cmath>

TsMotorObject::TsMotorObject(QObject* Parent) : TaSimuObject(Parent) {
    FTimer.setInterval(TickMs);
    connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
}

void TsMotorObject::SetSpeed(double V) {
    FSpeed = V;
    // A running timer is left alone: start() would begin the 20 ms anew, so speeds written faster
    // than that would hold back every tick.
    if (V != 0 && !FTimer.isActive())
        FTimer.start();
    else if (V == 0)
        FTimer.stop();
}

QString TsMotorObject::WriteText() const {
    return TaSimuObject::WriteText() + RealToStr(1, FRpm) + QLatin1Char(',') + RealToStr(6, FRatio) + QLatin1Char('|');
}

namespace {
double CutFinite(QString& S, const QString& Delims, double Default) {
    const double v = CutReal(S, Delims, Default);
    return std::isfinite(v) ? v : Default;
}
}  // namespace

void TsMotorObject::Parse(QString& S) {
    TaSimuObject::Parse(S);
    QString part = CutToken(S, QStringLiteral("|"), QString());
    FRpm = CutFinite(part, QStringLiteral(","), FRpm);
    FRatio = CutFinite(part, QStringLiteral(","), FRatio);
}

void TsLine::SetRollCount(int N) {
    // A stored text cannot make a paint draw millions of rolls.
    FRollCount = std::clamp(N, 0, MaxRollCount);
    Repaint();
}

void TsLine::Tick() {
    if (FSheet) FSheet->Move(Travel());
}

QString TsLine::WriteText() const {
    return TsMotorObject::WriteText() + QString::number(FRollCount) + QLatin1Char('|');
}

void TsLine::Parse(QString& S) {
    TsMotorObject::Parse(S);
    QString part = CutToken(S, QStringLiteral("|"), QString());
    SetRollCount(CutInt(part, QStringLiteral(","), FRollCount));
}

void TsInverter::SetFreq(double F) {
    FFreq = F;
    // Only this call passes the frequency on; a motor set afterwards gets it with the next
    // SetFreq.
    if (FMotor) FMotor->SetSpeed(F);
}

TsEncoder::TsEncoder(QObject* Parent) : TaSimuObject(Parent), FCounterNr(LineCounterRow) {
    SetShape(stCircle);
    Box()->dp()->SetXY(250, 250);
}

void TsEncoder::SetCounterNr(int Nr) {
    FCounterNr = Nr;
    FActive = Nr;
}

void TsEncoder::Loaded() {
    FActive = FCounterNr;
    TaSimuObject::Loaded();
}

void TsEncoder::Turn(double D) {
    if (!HasCounter()) {
        // Without a counter, Turn(-30) from 0 makes FValue -30, and GetValue answers 30.
        FValue += D;
        return;
    }
    if (SimulationOn()) {
        const int32_t phys = GetCounterPhysIndex(FCounterNr);
        IoDriver->SetCounter(phys, IoDriver->ReadCounter(phys) - D);
    }
    FValue = -GetCounterValue(FCounterNr);
}

void TsEncoder::SetValue(double V) {
    FValue = -V;
    if (FActive > 0) SetCounterValue(FActive, V);
}

double TsEncoder::GetValue() {
    if (FActive <= 0) return -FValue;
    const double v = GetCounterValue(FActive);
    FValue = -v;
    return v;
}

THairLine::THairLine(QObject* Parent) : TaSimuObject(Parent) { Box()->dp()->Sety(1e-10); }

void THairLine::SetLineDirection(THairLineDirection D) {
    FDir = D;
    TDPoint* dp = Box()->dp();
    if (D == hldVertical) {
        // A box of 500 x 1e-10 lies flat and becomes 1e-10 x 500; a box that has a height only
        // loses its width.
        if (dp->y() <= 2e-10)
            dp->SetXY(1e-10, dp->x());
        else
            dp->Setx(1e-10);
    } else if (D == hldHorizontal) {
        if (dp->x() <= 2e-10)
            dp->SetXY(dp->y(), 1e-10);
        else
            dp->Sety(1e-10);
    }
    Repaint();
}

QList<QPoint> TMaskPiece::Polygon() const {
    // The last pixel is size - 1, so 101 x 51 gives b = 100, a = 50, m = 50, and a cut of 30 per
    // cent is 15 pixels.
    const int a = Height() - 1, b = Width() - 1, m = std::min(a, b);
    const int cu1 = m * Fxu1 / 100, cu2 = m * Fxu2 / 100, cl1 = m * Fxl1 / 100, cl2 = m * Fxl2 / 100;
    QList<QPoint> p{{cu1, 0}, {b - cu2, 0}, {b, cu2}, {b, a - cl2}, {b - cl2, a}, {cl1, a}, {0, a - cl1}, {0, cu1}};
    const bool facXNegative = Scale() && Scale()->FacX() < 0;
    // Upwards and a negative x factor each mirror the octagon left to right; together they cancel
    // out.
    if (FUpwards != facXNegative)
        for (QPoint& q : p) q.setX(b - q.x());
    return p;
}
