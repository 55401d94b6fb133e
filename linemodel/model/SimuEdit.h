// What the operator's edit window of a drawing object shows and applies:
// the box's position, size, reference point and sides and the brush colour,
// and for motors and roller lines their Rpm, Ratio and roll count. The window
// only moves these values between its fields and the object.
#pragma once

#include "vcomp/geometry/vDPoint.h"

class TaSimuObject;

struct TSimuEditValues {
    double PX = 0, PY = 0;          // "x", "y"
    double DpX = 0, DpY = 0;        // "Len", "Height"
    double OrigoX = 0, OrigoY = 0;  // "Ref.x", "Ref.y"
    TLinkDirX RefX = ldLeft;
    TLinkDirY RefY = ldBottom;
    int Color = 0;
    // Motors ("RPM", "Ratio") and lines ("Roll Count") only.
    bool IsMotor = false, IsLine = false;
    double Rpm = 2000, Ratio = 0;
    int RollCount = 5;
};

TSimuEditValues LoadEditValues(const TaSimuObject& Object);
// Position, size and reference point with the box's notification held back,
// then the two reference sides, then one change (one re-drawing), then the
// colour, then the motor's and line's values.
void ApplyEditValues(TaSimuObject& Object, const TSimuEditValues& Values);
