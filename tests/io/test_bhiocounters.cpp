#include "io/bhiocounters.h"

#include <gtest/gtest.h>

namespace {

// A time base the test moves by hand.
struct ManualTime {
    double now = 100.0;
    TBhIoTimeBase Base() {
        return [this] { return now; };
    }
};

}  // namespace

// A simulated counter's reading grows by speed x time, however often it is
// read: one counter read every 0.4 ms, one every 3 ms and one only at the end
// all read alike.
TEST(BhIoCounters, ASimulatedCounterAccumulatesSpeedTimesTimeWhateverTheReadRate) {
    ManualTime t;
    TBhIoCounter often(t.Base()), seldom(t.Base()), once(t.Base());
    for (TBhIoCounter* c : {&often, &seldom, &once}) c->Speed = 250.0;  // units per second
    for (int step = 1; step <= 2500; ++step) {
        t.now += 0.0004;
        often.ReadValue(true);
        if (step % 8 == 0) seldom.ReadValue(true);
    }
    t.now += 0.002;  // past the 1 ms sample gap for all three
    const double expected = 250.0 * (2500 * 0.0004 + 0.002);
    EXPECT_NEAR(often.ReadValue(true), expected, 1e-6);
    EXPECT_NEAR(seldom.ReadValue(true), expected, 1e-6);
    EXPECT_NEAR(once.ReadValue(true), expected, 1e-6);
}

TEST(BhIoCounters, ValueIsRawTimesMultiplierTimesDirectionPlusOffset) {
    ManualTime t;
    TBhIoCounter c(t.Base());
    c.Raw = 10.0;
    c.Multiplier = 0.5;
    c.Direction = -1.0;
    c.Offset = 3.0;
    EXPECT_EQ(c.ReadValue(true), -2.0);
    c.SetValue(7.0, true);
    EXPECT_EQ(c.ReadValue(true), 7.0);
    EXPECT_EQ(c.Raw, 10.0) << "SetValue moves the offset only";
}

TEST(BhIoCounters, SpeedMultiplierScalesTheSimulatedStepAndTheSpeedRead) {
    ManualTime t;
    TBhIoCounter c(t.Base());
    c.Speed = 100.0;
    c.SpeedMultiplier = 2.0;
    t.now += 1.0;
    EXPECT_EQ(c.ReadSpeed(false), 200.0);
    EXPECT_EQ(c.Raw, 50.0);
    c.SpeedMultiplier = 0.0;  // no division by zero: the count stands
    t.now += 1.0;
    EXPECT_EQ(c.ReadValue(false), 50.0);
}

TEST(BhIoCounters, TheClockCountsTenThousandPerSecond) {
    ManualTime t;
    TBhIoClock clock(t.Base());
    clock.Multiplier = 0.0001;
    const double t0 = clock.ReadValue(false);
    t.now += 2.5;
    EXPECT_NEAR(clock.ReadValue(false) - t0, 2.5, 1e-9);
    clock.Simulated = false;
    t.now += 1.0;
    EXPECT_NEAR(clock.ReadValue(true) - t0, 3.5, 1e-9) << "the same whether simulated or not";
}

TEST(BhIoCounters, AnEncoderWithoutItsImageReadsWhatItHad) {
    ManualTime t;
    TBhIo16BitCounter e(t.Base(), nullptr, 0);
    EXPECT_FALSE(e.Simulated);
    e.Raw = 42.0;
    e.Poll();
    EXPECT_EQ(e.ReadValue(true), 42.0);
}
