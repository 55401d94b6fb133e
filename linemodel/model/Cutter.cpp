/*
 * Animates a cutter with two blades, each a small state machine driven by its own timer. Work
 * moves a blade from its hole position to Org and Return moves it back; each tick adds FStep to
 * the position relative to the cutter and reports when a goal or limit is passed. The cutter lays
 * out both blade shapes around its reference point and repeats this whenever its bounds, blade
 * line or holes change.
 */
#include "linemodel/model/Cutter.h"

#include <cmath>

// TBlade ------------------------------------------------------------------------

TBlade::TBlade(TCutter* Cutter) : QObject(Cutter), FCutter(Cutter) {
    // The shape is a child of the blade and the blade of the cutter, so each is freed with its
    // parent.
    FShape = new TaSimuObject(this);
    FShape->Box()->dp()->SetXY(20, 20);
    FTimer.setInterval(FInterval);
    connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
}

// Arrange comes first because the blade heights and the stroke depend on the hole. Reset then
// stops any movement and puts the blade at the new hole.
void TBlade::SetHole(double V) {
    FHole = V;
    if (FCutter) FCutter->Arrange();
    Reset();
}

void TBlade::SetRelPosY(double V) {
    FRelPosY = V;
    if (FCutter) FShape->Box()->p()->Sety(FCutter->Y() + V);
}

void TBlade::SetInterval(int V) {
    FInterval = V;
    // In fast mode the new interval is only kept; SetFast(false) puts it to use.
    if (!FFast) FTimer.setInterval(V);
}

void TBlade::SetFast(bool V) {
    FFast = V;
    // Only the tick rate changes here. FStep is still computed from FInterval, so the blade takes
    // steps of the same kind far more often.
    FTimer.setInterval(V ? 1 : FInterval);
}

void TBlade::UpdateStroke() { FStroke = std::abs(FHole - Org); }

// Past the hole on the resting side counts as being there.
bool TBlade::AtHole() const { return Direction > 0 ? FRelPosY <= FHole : FRelPosY >= FHole; }

void TBlade::Stop() {
    FTimer.stop();
    FState = Idle;
}

void TBlade::Reset() {
    // Stopping leaves the state Idle, so a listener to the report finds the blade at rest in its
    // hole.
    Stop();
    SetRelPosY(FHole);
    Report(bmReset);
}

void TBlade::Work() {
    // Direction 0 marks a fixed blade: Work and Return neither move it nor report.
    if (Direction == 0) return;
    Report(bmWorkStarted);
    UpdateStroke();
    FTarget = Org;
    const double d = (TimeWork == 0 || FFast) ? 1 : TimeWork;
    // Interval in milliseconds, time in seconds: a stroke of 0.1, an interval of 50 and a TimeWork
    // of 2 give steps of 0.0025, so 40 ticks cover the stroke in 2 seconds. A zero time counts as
    // 1.
    FStep = FInterval * Direction * FStroke / d / 1000;
    // With no stroke the step would be 0 and the goal never passed; a whole unit passes it on the
    // first tick.
    if (FStep == 0) FStep = Direction;
    FState = Working;
    FTimer.start();
}

void TBlade::Return() {
    // A blade without a stroke, or already at its hole, has no way back to make, and nothing is
    // reported.
    if (Direction == 0 || FStroke == 0 || AtHole()) return;
    Report(bmReturnStarted);
    UpdateStroke();
    FTarget = FHole;
    const double d = TimeRet == 0 ? 1 : TimeRet;
    FStep = FInterval * -Direction * FStroke / d / 1000;
    if (FStep == 0) FStep = -Direction;
    FState = Returning;
    FTimer.start();
}

void TBlade::Tick() {
    if (FState == Working)
        WorkTick();
    else if (FState == Returning)
        ReturnTick();
}

void TBlade::WorkTick() {
    SetRelPosY(FRelPosY + FStep);
    if (Direction > 0) {
        if (FRelPosY > FTarget) {
            SetRelPosY(Org);
            // The goal is put out of reach so that bmWorkDone comes once per stroke. This must
            // precede Return, which sets the hole as the new goal. Without AutoCut the blade runs
            // on until it passes Max.
            FTarget = 100000;
            Report(bmWorkDone);
            if (AutoCut) Return();
        }
        if (FRelPosY > Max) {
            Stop();
            Report(bmWorkOverrun);
        }
    } else {
        // The mirror image for a blade that works downwards, with Min as the limit.
        if (FRelPosY < FTarget) {
            SetRelPosY(Org);
            FTarget = -100000;
            Report(bmWorkDone);
            if (AutoCut) Return();
        }
        if (FRelPosY < Min) {
            Stop();
            Report(bmWorkOverrun);
        }
    }
}

void TBlade::ReturnTick() {
    SetRelPosY(FRelPosY + FStep);
    if (Direction > 0) {
        if (FRelPosY <= FTarget) {
            SetRelPosY(FHole);
            FTarget = -1000000;
            // Stops before the report, so a listener that starts the next stroke is not stopped
            // again. Without AutoCut the blade moves on to the limit.
            if (AutoCut) Stop();
            Report(bmReturnDone);
        }
        if (FRelPosY <= Min) {
            Stop();
            Report(bmReturnOverrun);
        }
    } else {
        if (FRelPosY >= FTarget) {
            SetRelPosY(FHole);
            FTarget = 1000000;
            if (AutoCut) Stop();
            Report(bmReturnDone);
        }
        if (FRelPosY >= Max) {
            Stop();
            Report(bmReturnOverrun);
        }
    }
}

// TCutter --------------------------------------------------------------------------

TCutter::TCutter(QObject* Parent) : TaSimuObject(Parent) {
    Brush().Clear = true;
    Pen().Style = Qt::DotLine;
    FUpper = new TBlade(this);
    FLower = new TBlade(this);
    FUpper->Max = 0.2;
    // The upper blade works downwards from hole 0.1 and overruns its return at 0.2; the lower one
    // has direction 0 and stays still.
    FUpper->Direction = -1;
    FLower->Min = -0.2;
    FLower->Direction = 0;
    // SetHole arranges both blades, so it follows the making of both.
    FUpper->SetHole(0.1);
    FLower->SetHole(0);
}

TCutter::~TCutter() {
    // The blades go with the cutter; stop their callbacks first.
    FUpper->OnBlade = nullptr;
    FLower->OnBlade = nullptr;
}

void TCutter::SetBladeLine(TBladeLine V) {
    FBladeLine = V;
    Arrange();
    ResetBlades();
}

void TCutter::SetFast(bool V) {
    FUpper->SetFast(V);
    FLower->SetFast(V);
}

void TCutter::SetSurface(TScale* Surface) {
    TaSimuObject::SetSurface(Surface);
    if (FUpper) FUpper->Shape()->SetSurface(Surface);
    if (FLower) FLower->Shape()->SetSurface(Surface);
    // Comes last, after the blades have been given the surface.
    if (Surface) Surface->BringToFront(this);
}

void TCutter::SetVisible(bool V) {
    TaSimuObject::SetVisible(V);
    if (FUpper) FUpper->Shape()->SetVisible(V);
    if (FLower) FLower->Shape()->SetVisible(V);
}

void TCutter::UpdateBounds(bool Force) {
    TaSimuObject::UpdateBounds(Force);
    Arrange();
}

void TCutter::Arrange() {
    // The layout needs both blades, so calls before both exist do nothing.
    if (!FUpper || !FLower) return;
    const TDBox& c = *Box();
    const double cpx = c.p()->x(), cdx = c.dp()->x(), cdy = c.dp()->y();
    const double cox = c.Origo()->x(), coy = c.Origo()->y();
    const auto place = [&](TBlade* blade, double len, double refX, double height, double refY) {
        TDBox& b = *blade->Shape()->Box();
        const bool was = b.Notify();
        // Notification is off while the box passes through half-set states; the former setting
        // returns at the end.
        b.SetNotify(false);
        b.dp()->SetXY(len, height);
        b.Origo()->SetXY(refX, refY);
        b.p()->Setx(cpx);
        blade->UpdateStroke();
        // Setting the same offset again recomputes the shape's y from the cutter's present
        // position.
        blade->SetRelPosY(blade->RelPosY());
        b.SetNotify(was);
    };
    // With height 2, reference y 0.5 and hole 0.1 the upper blade is 1.4 high: 0.1 + 1.4 reaches
    // the 1.5 the cutter has beyond its reference.
    const double upperHeight = cdy - coy - FUpper->Hole();
    switch (FBladeLine) {
    case blOnline:
        place(FUpper, cdx, cox, upperHeight, 0);
        break;
    case blUpperLeft:
        // The blades share the width at the reference point: width 10 with reference x 4 gives the
        // upper blade 4 and the lower 6. blUpperRight swaps the parts; blOnline gives both the
        // full 10.
        place(FUpper, cox, cox, upperHeight, 0);
        break;
    case blUpperRight:
        place(FUpper, cdx - cox, 0, upperHeight, 0);
        break;
    }
    const double lowerHeight = coy + FLower->Hole();
    switch (FBladeLine) {
    case blOnline:
        place(FLower, cdx, cox, lowerHeight, lowerHeight);
        break;
    case blUpperLeft:
        place(FLower, cdx - cox, 0, lowerHeight, lowerHeight);
        break;
    case blUpperRight:
        place(FLower, cox, cox, lowerHeight, lowerHeight);
        break;
    }
}

void TCutter::ResetBlades() {
    FLower->Reset();
    FUpper->Reset();
}

void TCutter::WorkBlades() {
    FLower->Work();
    FUpper->Work();
}

void TCutter::ReturnBlades() {
    FLower->Return();
    FUpper->Return();
}

// Leaves the blades where they are and reports nothing, unlike ResetBlades.
void TCutter::StopBlades() {
    FLower->Stop();
    FUpper->Stop();
}
