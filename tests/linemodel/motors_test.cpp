/*
 * Checks the moving parts of the simulated line and two drawn shapes. An inverter passes its
 * frequency to a motor as speed, a line's tick moves its sheet, and an encoder turns movement into
 * a counter value. Ticks and turns are called directly, so the results don't depend on real time.
 * The encoder tests share the simulated counters of the process, which is why their fixture sets
 * those up anew each time; the other tests need no I/O. The shape tests cover turning hairlines
 * and cutting the corners of mask pieces.
 */
#include "io/v6cio.h"
#include "linemodel/model/Motors.h"
#include "linemodel/model/Sheets.h"

#include <gtest/gtest.h>

namespace {

class Encoders : public ::testing::Test {
protected:
    void SetUp() override {
        // Counter values outlive a single test, so the simulation, its driver and the slots are
        // set up first and the rows then zeroed; otherwise one test would start with the counts of
        // another.
        InitSimulatedIo();
        InstallSimulatedDriver();
        ResetCounterSlots();
        for (int row : {1, 5}) SetCounterValue(row, 0);
    }
};

}  // namespace

TEST(Motors, SpeedRunsTheTimerAndAnInverterFeedsIt) {
    TsLine line;
    EXPECT_FALSE(line.Running());
    TsInverter inverter;
    inverter.SetMotor(&line);
    inverter.SetFreq(10);
    EXPECT_TRUE(line.Running());
    EXPECT_DOUBLE_EQ(line.Speed(), 10);
    // A frequency of 0 stops the motor's timer; a line runs just while its speed isn't zero.
    inverter.SetFreq(0);
    EXPECT_FALSE(line.Running());
    EXPECT_DOUBLE_EQ(inverter.GetFreq(), 0);

    // A freed motor is none: the inverter keeps its frequency only.
    auto* motor = new TsMotorObject;
    inverter.SetMotor(motor);
    // The inverter doesn't own its motor and has to notice that it is gone, or the next SetFreq
    // would reach into freed memory.
    delete motor;
    inverter.SetFreq(25);
    EXPECT_EQ(inverter.Motor(), nullptr);
    EXPECT_DOUBLE_EQ(inverter.GetFreq(), 25);
}

TEST(Motors, ALineTickMovesItsSheetBySpeedRatioRpm) {
    struct Case {
        // One tick moves the sheet by speed * ratio * rpm: 50 * 0.01 * 2000 = 1000, and 10 * -0.5
        // * 3 = -15. The sign of speed or ratio gives the direction.
        double speed, ratio, rpm, moved;
    } cases[] = {{50, 0.01, 2000, 1000}, {-50, 0.01, 2000, -1000}, {0, 0.01, 2000, 0}, {10, -0.5, 3, -15}};
    for (const Case& c : cases) {
        TsLine line;
        TSheet sheet;
        line.SetSheet(&sheet);
        line.SetSpeed(c.speed);
        line.SetRatio(c.ratio);
        line.SetRpm(c.rpm);
        line.Tick();
        EXPECT_DOUBLE_EQ(sheet.GetX(), c.moved) << c.speed << " " << c.ratio << " " << c.rpm;
    }
    TsLine line;
    auto* sheet = new TSheet;
    line.SetSheet(sheet);
    delete sheet;
    line.SetSpeed(1);
    line.Tick();  // the freed sheet is none
    EXPECT_EQ(line.Sheet(), nullptr);
}

TEST(Motors, TextsOfTheMotorAndTheLine) {
    TsMotorObject motor;
    motor.SetColor(0x00FF00);
    motor.SetRpm(2000);
    motor.SetRatio(0.01);
    // The shape's own fields come up to the first '|', then rpm and ratio; a line adds its roll
    // count as a further part.
    EXPECT_EQ(motor.GetAsString(), QStringLiteral("$00FF00;0.00,0.00;20.00,20.00;0.00,0.00;0,0;|2000.0,0.010000|"));

    TsLine line;
    line.SetAsString(QStringLiteral("$FF;1,2;300,4;0,0;0,0;|1500,0.02|7|"));
    EXPECT_EQ(line.GetAsString(), QStringLiteral("$0000FF;1.00,2.00;300.00,4.00;0.00,0.00;0,0;|1500.0,0.020000|7|"));
    // An empty rpm before the comma and a missing roll count part are no zeros, so 1500 and 7 from
    // the text before remain.
    line.SetAsString(QStringLiteral("$FF;|,0.5|"));  // missing fields keep their values
    EXPECT_DOUBLE_EQ(line.Rpm(), 1500);
    EXPECT_DOUBLE_EQ(line.Ratio(), 0.5);
    EXPECT_EQ(line.RollCount(), 7);
    line.SetAsString(QStringLiteral("$FF;|1,1|2000000000|"));  // a stored count cannot run away
    EXPECT_EQ(line.RollCount(), TsLine::MaxRollCount);
}

TEST_F(Encoders, ASimulatingEncoderWritesItsCounterAndADisplayOneOnlyReads) {
    TsEncoder enc;
    EXPECT_EQ(enc.CounterNr(), LineCounterRow);
    // The row is known from the start but not in use until it is set or the encoder has been
    // loaded.
    EXPECT_EQ(enc.ActiveCounter(), 0);
    enc.SetCounterNr(1);
    enc.SetSimulationOn(true);
    enc.Turn(-25);
    // The counter runs against the turn: -25 counts up by 25.
    EXPECT_DOUBLE_EQ(GetCounterValue(1), 25);
    EXPECT_DOUBLE_EQ(enc.GetValue(), 25);

    enc.SetSimulationOn(false);
    // With simulation off the counter belongs to someone else, so a turn must not change it, and
    // GetValue goes on reading it.
    enc.Turn(-1000);
    EXPECT_DOUBLE_EQ(GetCounterValue(1), 25);
    EXPECT_DOUBLE_EQ(enc.GetValue(), 25);

    // Setting a value writes the counter even with simulation off; only turning is held back.
    enc.SetValue(100);
    EXPECT_DOUBLE_EQ(GetCounterValue(1), 100);
    EXPECT_DOUBLE_EQ(enc.GetValue(), 100);
}

TEST_F(Encoders, WithoutACounterTheEncoderKeepsItsOwnReadingWithTheSameSign) {
    TsEncoder enc;
    enc.SetCounterNr(0);
    struct Step {
        double turn;
        // The reading after each turn, added up with the sign reversed: 25, 25 + 10 = 35, 35 - 35
        // = 0, 0 - 5 = -5. The steps build on each other, so their order matters.
        double reading;
    } steps[] = {{-25, 25}, {-10, 35}, {35, 0}, {5, -5}};
    for (const Step& s : steps) {
        enc.Turn(s.turn);
        EXPECT_DOUBLE_EQ(enc.GetValue(), s.reading) << s.turn;
    }
    enc.SetValue(1234);
    EXPECT_DOUBLE_EQ(enc.GetValue(), 1234);  // a value set reads back
    // Turning goes on from the value set: 1234 + 6 = 1240.
    enc.Turn(-6);
    EXPECT_DOUBLE_EQ(enc.GetValue(), 1240);
    EXPECT_DOUBLE_EQ(GetCounterValue(1), 0);  // no counter touched
}

TEST_F(Encoders, ALoadedEncoderTakesItsCounterRow) {
    TsEncoder enc;
    // Imitates loading from a stored form: the encoder is marked as loading, and Loaded then takes
    // up the counter row.
    enc.SetLoading(true);
    enc.Loaded();
    EXPECT_EQ(enc.ActiveCounter(), 1);
    EXPECT_DOUBLE_EQ(enc.GetLen(), 250);
    EXPECT_EQ(enc.Shape(), stCircle);
}

TEST(HairLines, VerticalAndHorizontalTurnALineLyingTheOtherWay) {
    struct Case {
        // 1e-10 stands for no thickness without being zero. Only a line lying the other way is
        // turned, its length changing sides; a real box keeps the side along the new direction, so
        // 50 x 200 made vertical stays 200 high.
        QPointF size;
        THairLineDirection dir;
        QPointF result;
    } cases[] = {
        {{300, 1e-10}, hldVertical, {1e-10, 300}},    // horizontal line turns
        {{50, 200}, hldVertical, {1e-10, 200}},       // a box becomes a vertical line
        {{1e-10, 300}, hldHorizontal, {300, 1e-10}},  // vertical line turns
        {{50, 200}, hldHorizontal, {50, 1e-10}},     {{50, 200}, hldRaising, {50, 200}},  // slanted lines keep the box
        {{50, 200}, hldSinking, {50, 200}},
    };
    for (const Case& c : cases) {
        THairLine line;
        line.Box()->SetBox(QPointF(7, 8), c.size);
        line.SetLineDirection(c.dir);
        EXPECT_DOUBLE_EQ(line.Box()->dp()->x(), c.result.x()) << int(c.dir);
        EXPECT_DOUBLE_EQ(line.Box()->dp()->y(), c.result.y()) << int(c.dir);
        // Turning changes the size only, not the position.
        EXPECT_DOUBLE_EQ(line.GetX(), 7);
    }
    EXPECT_DOUBLE_EQ(THairLine().BoxHeight(), 1e-10);
}

TEST(MaskPieces, CornerCutsArePerCentOfTheShorterSideAndMirrorByDirection) {
    TScale s;
    s.Fac()->SetXY(1, 1);
    TMaskPiece mask;
    mask.SetSurface(&s);
    mask.Box()->SetBox(QPointF(0, 0), QPointF(100, 60));
    // The points below hold for just this pixel size, so a different scaling ends the test here.
    ASSERT_EQ(mask.Width(), 100);
    ASSERT_EQ(mask.Height(), 60);
    // A = 59, B = 99, cut = 59 * 30 / 100 = 17.
    const QList<QPoint> down{{17, 0}, {82, 0}, {99, 17}, {99, 42}, {82, 59}, {17, 59}, {0, 42}, {0, 17}};
    EXPECT_EQ(mask.Polygon(), down);
    mask.Setxu1(0);
    mask.Setxl2(50);
    // With 0 per cent the corner at 0,0 is not cut, but both its points stay in the list, so there
    // are still eight. With 50 per cent the opposite corner is cut by 59 * 50 / 100 = 29 in whole
    // numbers, giving 59 - 29 = 30 and 99 - 29 = 70.
    const QList<QPoint> uneven{{0, 0}, {82, 0}, {99, 17}, {99, 30}, {70, 59}, {17, 59}, {0, 42}, {0, 0}};
    EXPECT_EQ(mask.Polygon(), uneven);
    mask.SetUpwards(true);  // mirrored on a left-to-right surface
    QList<QPoint> mirrored = uneven;
    // Mirrors x within 0 to 99 and leaves the sequence of the points alone, as the comparison
    // includes their order.
    for (QPoint& p : mirrored) p.setX(99 - p.x());
    EXPECT_EQ(mask.Polygon(), mirrored);
    s.Fac()->Setx(-1);  // and back again on a right-to-left one
    EXPECT_EQ(mask.Polygon(), uneven);
}
