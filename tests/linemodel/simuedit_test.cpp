/*
 * Takes an object's editable values out into a plain record, changes them there and applies them
 * in one go. Loading also notes whether the object is a motor or a line, which tells whether the
 * speed and roll fields mean anything. A counting subclass shows that several changed box values
 * cost a single bounds computation.
 */
#include "linemodel/model/Motors.h"
#include "linemodel/model/SimuEdit.h"

#include <gtest/gtest.h>

namespace {

// Counts how often the object's pixel bounds are computed (once per box change).
class Counting : public TaSimuObject {
public:
    int updates = 0;
    void UpdateBounds(bool Force) override {
        ++updates;
        TaSimuObject::UpdateBounds(Force);
    }
};

}  // namespace

TEST(EditValues, ApplyChangesTheBoxWithOneRedrawingThenTheColour) {
    TScale surface;
    Counting object;
    object.SetSurface(&surface);
    TSimuEditValues v = LoadEditValues(object);
    EXPECT_FALSE(v.IsMotor);
    EXPECT_DOUBLE_EQ(v.DpX, 20);
    v.PX = 1000;
    v.PY = -400;
    v.DpX = 5000;
    v.DpY = 300;
    v.OrigoX = 10;
    v.RefX = ldMid;
    v.RefY = ldTop;
    v.Color = 0x0000FF;
    // Attaching the surface may already have computed bounds, so counting starts here.
    object.updates = 0;
    ApplyEditValues(object, v);
    EXPECT_EQ(object.updates, 1);
    EXPECT_EQ(object.Color(), 0x0000FF);
    // Work point (1000 - 10 - 2500, -400 - 300) at 0.04 px/mm, y up.
    EXPECT_EQ(object.Bounds(), QRect(260, 88, 200, 12));
    const TSimuEditValues back = LoadEditValues(object);
    EXPECT_EQ(back.RefX, ldMid);
    EXPECT_EQ(back.RefY, ldTop);
    EXPECT_DOUBLE_EQ(back.OrigoX, 10);
}

// A line counts as a motor as well, so both flags are set and both groups of values are written
// back. A plain motor has no roll count.
TEST(EditValues, MotorsAndLinesCarryTheirOwnValues) {
    TsLine line;
    line.SetRpm(1500);
    line.SetRollCount(7);
    TSimuEditValues v = LoadEditValues(line);
    EXPECT_TRUE(v.IsMotor);
    EXPECT_TRUE(v.IsLine);
    EXPECT_DOUBLE_EQ(v.Rpm, 1500);
    EXPECT_EQ(v.RollCount, 7);
    v.Rpm = 3000;
    v.Ratio = 0.25;
    v.RollCount = 12;
    ApplyEditValues(line, v);
    EXPECT_DOUBLE_EQ(line.Rpm(), 3000);
    EXPECT_DOUBLE_EQ(line.Ratio(), 0.25);
    EXPECT_EQ(line.RollCount(), 12);

    TsMotorObject motor;
    TSimuEditValues m = LoadEditValues(motor);
    EXPECT_TRUE(m.IsMotor);
    EXPECT_FALSE(m.IsLine);
}
