/*
 * Drives the blades of a cutter by calling Tick by hand and checks where they stop and which
 * messages they send. A test hooks a Recorder to a blade before it starts a stroke, ticks until a
 * message arrives or the blade stops, then compares the whole message list, so both a missing and
 * an extra message fail. Strokes begin with Work or Return, and AutoCut joins the two into one
 * cycle. The last test leaves strokes aside and checks how the blade line divides the cutter's box
 * between the two blades.
 */
#include "linemodel/model/Cutter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The messages a blade sent, in order.
struct Recorder {
    // The codes as the strokes below produce them: 4 work begins, 0 Org reached, 2 past Min, 5
    // return begins, 1 hole reached, 3 past Max, 6 reset.
    std::vector<int> msgs;
    // The hook holds this recorder's address, so the recorder has to stay in place for as long as
    // the blade may send.
    TBladeEvent Hook() {
        return [this](TBlade*, TBladeMessage m) { msgs.push_back(int(m)); };
    }
};

// Ticks until the blade stops (or a generous limit); answers the ticks run.
int RunUntilStopped(TBlade& b, int limit = 100000) {
    // The limit turns a blade that never stops into a failed expectation instead of a hanging
    // test.
    int n = 0;
    while (b.Running() && n < limit) {
        b.Tick();
        ++n;
    }
    return n;
}

}  // namespace

TEST(Blades, ANewCuttersUpperBladeWorksDownToOrgAndPastMin) {
    TCutter cutter;
    TBlade& up = *cutter.BladeUpper();
    EXPECT_DOUBLE_EQ(up.RelPosY(), 0.1);
    Recorder r;
    up.OnBlade = r.Hook();
    up.Work();
    // The stroke from the hole at 0.1 down to Org at 0 is spread over one second: 1000 / 100 ms
    // gives 10 ticks, and 0.1 / 10 is 0.01, negative because the upper blade works downwards.
    EXPECT_DOUBLE_EQ(up.Step(), -0.01);
    EXPECT_EQ(up.Timer().interval(), 100);
    int ticks = 0;
    while (r.msgs.size() < 2) {
        up.Tick();
        ++ticks;
    }
    EXPECT_EQ(r.msgs, std::vector<int>({4, 0}));
    // Ten steps of 0.01 need not add up to exactly 0.1 in floating point, so one extra tick is
    // allowed.
    EXPECT_GE(ticks, 10);
    EXPECT_LE(ticks, 11);
    // Near zero this comparison forgives practically nothing, so the blade has to be put on Org
    // itself; a rounding rest left by the added steps would fail here.
    EXPECT_DOUBLE_EQ(up.RelPosY(), 0);
    EXPECT_TRUE(up.Running());  // goes on past Org
    up.Tick();
    EXPECT_FALSE(up.Running());
    EXPECT_EQ(r.msgs, std::vector<int>({4, 0, 2}));
}

TEST(Blades, AutoCutReturnsByItselfAndStopsAtTheHole) {
    TCutter cutter;
    TBlade& up = *cutter.BladeUpper();
    up.AutoCut = true;
    Recorder r;
    up.OnBlade = r.Hook();
    up.Work();
    RunUntilStopped(up);
    // With AutoCut the blade turns round at Org, so 5 follows 0 directly and Min (2) is never
    // passed. The return then ends at the hole, without the 3 that a return without AutoCut goes
    // on to.
    EXPECT_EQ(r.msgs, std::vector<int>({4, 0, 5, 1}));
    EXPECT_DOUBLE_EQ(up.RelPosY(), 0.1);
}

TEST(Blades, ReturnAtTheHoleOrWithoutStrokeDoesNothing) {
    TCutter cutter;
    TBlade& up = *cutter.BladeUpper();
    Recorder r;
    up.OnBlade = r.Hook();
    // A new blade already stands at its hole, so there is no way back to travel and not even the
    // start message 5 may appear.
    up.Return();
    EXPECT_TRUE(r.msgs.empty());
    EXPECT_FALSE(up.Running());

    // Back from below the hole: it returns upwards, then passes Max.
    up.SetRelPosY(0.05);
    up.Return();
    RunUntilStopped(up);
    EXPECT_EQ(r.msgs, std::vector<int>({5, 1, 3}));
}

TEST(Blades, TheLowerBladeOfANewCutterIsDisabled) {
    TCutter cutter;
    Recorder lower, upper;
    cutter.SetOnBladeLower(lower.Hook());
    cutter.SetOnBladeUpper(upper.Hook());
    cutter.WorkBlades();
    EXPECT_TRUE(lower.msgs.empty());
    EXPECT_FALSE(cutter.BladeLower()->Running());
    EXPECT_EQ(upper.msgs, std::vector<int>({4}));
    cutter.StopBlades();
    EXPECT_FALSE(cutter.BladeUpper()->Running());

    // Given a direction it works upwards (a press).
    TBlade& low = *cutter.BladeLower();
    // The direction is what enables this blade. Its hole is at 0 and Org lies above it, so the
    // signs are the reverse of the upper blade's; Max lies beyond Org to leave the stroke room to
    // reach it.
    low.Direction = 1;
    low.Org = 0.1;
    low.Max = 0.2;
    low.AutoCut = true;
    cutter.WorkBlades();
    RunUntilStopped(low);
    EXPECT_EQ(lower.msgs, std::vector<int>({4, 0, 5, 1}));
    EXPECT_DOUBLE_EQ(low.RelPosY(), 0);
}

TEST(Blades, StrokeTicksWithAndWithoutFastAndWithZeroTimes) {
    struct Case {
        bool fast;
        double timeWork, timeRet;
        int interval;
        int timerMs;
        // Expected ticks are seconds * 1000 / Interval: 2 s at 100 ms gives 20, 1 s at 50 ms gives
        // 20. Fast sets the timer to 1 ms but leaves Interval as the divisor, so a 3 s return
        // still takes 30 ticks.
        int workTicks, returnTicks;  // to message 0, then from 5 to 1
    } cases[] = {
        {false, 1, 1, 100, 100, 10, 10}, {false, 2, 0.5, 100, 100, 20, 5},
        {true, 5, 1, 100, 1, 10, 10},     // Fast: the work stroke in 1000 / Interval ticks
        {true, 5, 3, 100, 1, 10, 30},     // the return keeps its time
        {false, 0, 0, 100, 100, 10, 10},  // 0: as one second
        {false, 1, 1, 50, 50, 20, 20},
    };
    for (const Case& c : cases) {
        TCutter cutter;
        TBlade& up = *cutter.BladeUpper();
        up.SetInterval(c.interval);
        cutter.SetFast(c.fast);
        up.TimeWork = c.timeWork;
        up.TimeRet = c.timeRet;
        up.AutoCut = true;
        Recorder r;
        up.OnBlade = r.Hook();
        EXPECT_EQ(up.Timer().interval(), c.timerMs);
        up.Work();
        int work = 0;
        while (r.msgs.size() < 2) up.Tick(), ++work;
        int ret = 0;
        while (up.Running()) up.Tick(), ++ret;
        // One tick of slack covers the rounding of the added steps, as in the first test.
        EXPECT_NEAR(work, c.workTicks, 1) << c.fast << " " << c.timeWork;
        EXPECT_NEAR(ret, c.returnTicks, 1) << c.fast << " " << c.timeRet;
        EXPECT_EQ(r.msgs, std::vector<int>({4, 0, 5, 1}));
    }
}

TEST(Blades, AStrokeWithoutLengthStillMovesOneUnitPerTick) {
    TCutter cutter;
    TBlade& up = *cutter.BladeUpper();
    up.Org = 0.1;  // Org on the hole: stroke 0
    // Min is moved well below the hole so that steps of one whole unit have somewhere to go before
    // the blade stops.
    up.Min = -5;
    Recorder r;
    up.OnBlade = r.Hook();
    up.Work();
    // A stroke of 0 divided over the ticks would give a step of 0, and the blade would run without
    // ever getting past Min.
    EXPECT_DOUBLE_EQ(up.Step(), -1);
    RunUntilStopped(up);
    EXPECT_EQ(r.msgs, std::vector<int>({4, 0, 2}));
}

TEST(Blades, ANewStrokeInterruptsTheRunningOne) {
    TCutter cutter;
    TBlade& up = *cutter.BladeUpper();
    Recorder r;
    up.OnBlade = r.Hook();
    up.Work();
    // Five steps of 0.01 leave the blade about halfway, at 0.05. Org is not reached, which is why
    // message 0 is missing from the list below.
    for (int i = 0; i < 5; ++i) up.Tick();
    up.Return();
    EXPECT_EQ(up.State(), TBlade::Returning);
    RunUntilStopped(up);
    EXPECT_EQ(r.msgs, std::vector<int>({4, 5, 1, 3}));
    up.Reset();
    EXPECT_EQ(r.msgs.back(), 6);
    EXPECT_DOUBLE_EQ(up.RelPosY(), up.Hole());
}

TEST(Cutter, ChangingTheBladeLineReArrangesAndResetsBothBlades) {
    // Declared before the cutter and therefore destroyed after it, so the surface outlives the
    // object placed on it.
    TScale surface;
    TCutter cutter;
    cutter.SetSurface(&surface);
    cutter.Box()->SetBox(QPointF(-100, 0), QPointF(1000, 400));
    // The reference point lies 300 from the left edge and 200 from the bottom of the 1000 x 400
    // box. It divides the length into 300 and 700, the two numbers in the table.
    cutter.Box()->Origo()->SetXY(300, 200);
    Recorder lower, upper;
    cutter.SetOnBladeLower(lower.Hook());
    cutter.SetOnBladeUpper(upper.Hook());

    struct Case {
        TBladeLine line;
        double upperLen, upperRefX, lowerLen, lowerRefX;
    } cases[] = {
        {blUpperLeft, 300, 300, 700, 0},
        {blUpperRight, 700, 0, 300, 300},
        {blOnline, 1000, 300, 1000, 300},
    };
    for (const Case& c : cases) {
        lower.msgs.clear();
        upper.msgs.clear();
        cutter.SetBladeLine(c.line);
        // One change of line resets each blade exactly once; the lists are cleared first so that
        // earlier messages don't count.
        EXPECT_EQ(lower.msgs, std::vector<int>({6}));
        EXPECT_EQ(upper.msgs, std::vector<int>({6}));
        const TDBox& u = *cutter.BladeUpper()->Shape()->Box();
        const TDBox& l = *cutter.BladeLower()->Shape()->Box();
        EXPECT_DOUBLE_EQ(u.dp()->x(), c.upperLen) << c.line;
        EXPECT_DOUBLE_EQ(u.Origo()->x(), c.upperRefX) << c.line;
        EXPECT_DOUBLE_EQ(l.dp()->x(), c.lowerLen) << c.line;
        EXPECT_DOUBLE_EQ(l.Origo()->x(), c.lowerRefX) << c.line;
        // The x of the box is that of its reference point, not of its left edge, so it stays at
        // the cutter's -100 while length and reference change.
        EXPECT_DOUBLE_EQ(u.p()->x(), -100);
        // Upper: from the hole (0.1 above the cutter's y) to the cutter's top.
        EXPECT_DOUBLE_EQ(u.dp()->y(), 400 - 200 - 0.1);
        EXPECT_DOUBLE_EQ(u.p()->y(), 0.1);
        // Lower: from the cutter's bottom up to its hole.
        EXPECT_DOUBLE_EQ(l.dp()->y(), 200);
        // The reference of the lower blade is its top edge, so the blade hangs down from the hole
        // by its full height of 200.
        EXPECT_DOUBLE_EQ(l.Origo()->y(), 200);
    }
    // Moving the cutter carries its blades; the cutter lies on top of them.
    cutter.Move(500);
    // -100 + 500: the blade follows without a call of its own.
    EXPECT_DOUBLE_EQ(cutter.BladeUpper()->Shape()->GetX(), 400);
    EXPECT_EQ(surface.Objects().last(), &cutter);
    cutter.SetVisible(false);
    EXPECT_FALSE(cutter.BladeLower()->Shape()->GetVisible());
}
