/*
 * Exercises counter rows, which reach a physical counter in two steps: a row is bound to a slot,
 * and the slot table names that slot's physical counter. A row reads as the physical counter less
 * the row's own offset, so a preset changes the offset, while an addition moves the counter under
 * all rows bound to it. Rows, slot table and installed provider are global, so the fixture puts
 * them back before a test starts. The last two tests swap in a fake provider and let several
 * threads use the rows at once.
 */
#include "io/v6cio.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace {

// The index is the slot, the value its physical counter: slot 0 leads to 2, slot 5 to 7. The
// numbers 6, 10 and 14 are left out. Slot 1 is the one place where both numbers agree, so mixing
// up slot and counter shows everywhere else.
const std::array<int32_t, CounterSlotCount> kDefaultPhys = {2, 1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 15, 16};

class Counters : public ::testing::Test {
protected:
    // The order matters. A preset works from the counter its row is bound to, so the counters are
    // cleared and the rows bound to slot 1 before the last loop; presetting 0 while the counter
    // stands at 0 then leaves no offset behind.
    void SetUp() override {
        InitSimulatedIo();
        InstallSimulatedDriver();
        for (int32_t slot = 0; slot < CounterSlotCount; ++slot) SetCounterSlotPhys(slot, kDefaultPhys[slot]);
        ResetCounterSlots();
        for (int32_t row = 0; row < CounterRowCount; ++row) SetCounterValue(row, 0.0);
    }
    // The provider outlives the fixture, so a fake table must not stay in place for the next test.
    void TearDown() override { InstallSimulatedDriver(); }
};

}  // namespace

TEST_F(Counters, SlotTableDefaults) {
    EXPECT_EQ(GetCounterSlotName(0), "Timer 1");
    for (int32_t slot = 1; slot < CounterSlotCount; ++slot)
        EXPECT_EQ(GetCounterSlotName(slot), QStringLiteral("Counter %1").arg(slot));
    for (int32_t slot = 0; slot < CounterSlotCount; ++slot) {
        EXPECT_EQ(GetCounterSlotPhys(slot), kDefaultPhys[slot]) << "slot " << slot;
        // SetCounterSlot answers the row it was given, which lets binding and lookup share one
        // expression.
        EXPECT_EQ(GetCounterPhysIndex(SetCounterSlot(10, slot)), kDefaultPhys[slot]) << "slot " << slot;
    }
    EXPECT_EQ(GetCounterSlotName(13), QString());
    EXPECT_EQ(GetCounterSlotPhys(-1), -1);
    SetCounterSlotPhys(13, 5);  // nothing
    // Remapping a slot changes what rows bound to it reach: slot 2 led to counter 3 and now leads
    // to 6.
    SetCounterSlotPhys(2, 6);
    EXPECT_EQ(GetCounterPhysIndex(SetCounterSlot(10, 2)), 6);
}

TEST_F(Counters, Behaviour) {
    const TV6cIoDriver& d = *IoDriver;
    struct Case {
        const char* what;
        std::function<std::vector<double>()> act;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"presetting a row moves its offset only",
         [&] {
             d.SetCounter(1, 100.0);
             // Row 5 takes the offset 100 - 0 = 100 and row 1 has none, so one counter reads as 0
             // and as 100.
             SetCounterValue(5, 0.0);
             return std::vector{GetCounterValue(5), GetCounterValue(1), d.ReadCounter(1)};
         },
         {0.0, 100.0, 100.0}},
        {"adding moves the physical counter and every row on it",
         [&] {
             d.SetCounter(1, 100.0);
             SetCounterValue(5, 0.0);
             AddCounterValue(5, 10.0);
             return std::vector{GetCounterValue(5), GetCounterValue(1), d.ReadCounter(1)};
         },
         {10.0, 110.0, 110.0}},
        {"rows outside 0..200 read 0 and physical counter 1",
         [&] {
             d.SetCounter(1, 5.0);
             return std::vector{GetCounterValue(201), GetCounterValue(-1), double(GetCounterPhysIndex(300)),
                                double(GetCounterPhysIndex(-2)), GetCounterSpeed(500)};
         },
         {0.0, 0.0, 1.0, 1.0, 0.0}},
        {"writes to rows outside 0..200 do nothing",
         [&] {
             d.SetCounter(1, 5.0);
             SetCounterValue(201, 9.0);
             AddCounterValue(-1, 9.0);
             // The row number comes back as given, 300, although nothing was bound. Row 200 is the
             // last valid one and still leads to counter 1.
             return std::vector{d.ReadCounter(1), double(SetCounterSlot(300, 2)), double(GetCounterPhysIndex(200))};
         },
         {5.0, 300.0, 1.0}},
        {"a negative slot or one above 12 binds slot 1",
         [&] {
             SetCounterSlot(3, 2);
             double bound = GetCounterPhysIndex(3);
             SetCounterSlot(3, -4);
             double negative = GetCounterPhysIndex(3);
             // Without going back to slot 2 first, the row would already be on slot 1 and the next
             // check would prove nothing.
             SetCounterSlot(3, 2);
             SetCounterSlot(3, 13);
             return std::vector{bound, negative, double(GetCounterPhysIndex(3)), double(SetCounterSlot(3, 99))};
         },
         {3.0, 1.0, 1.0, 3.0}},
        {"the clock reads slot 0's physical counter, no row, no offset",
         [&] {
             // Slot 0 leads to physical counter 2, hence the index here.
             d.SetCounter(2, 12.5);
             SetCounterSlot(0, 0);
             SetCounterValue(0, 0.0);
             return std::vector{GetClock(), GetCounterValue(0)};
         },
         {12.5, 0.0}},
        {"save, change the counter, restore: every row reads as before",
         [&] {
             d.SetCounter(1, 50.0);
             // The offset becomes 50 - 7 = 43. Once the counter jumps to 1000 the row would read
             // 957 if the restore did not bring back 7.
             SetCounterValue(1, 7.0);
             SetCounterValue(2, -3.0);
             SetCounterSlot(4, 2);
             d.SetCounter(3, 8.0);
             SaveCounterValues();
             d.SetCounter(1, 1000.0);
             d.SetCounter(3, 0.0);
             RestoreCounterValues();
             return std::vector{GetCounterValue(1), GetCounterValue(2), GetCounterValue(4), GetCounterValue(9)};
         },
         {7.0, -3.0, 8.0, 50.0}},
        {"a preset is what a later restore brings back",
         [&] {
             d.SetCounter(1, 10.0);
             SaveCounterValues();
             // The save holds 10 for row 7. The preset has to replace that saved value as well, or
             // the restore would bring back 10.
             SetCounterValue(7, 42.0);
             d.SetCounter(1, -5.0);
             RestoreCounterValues();
             return std::vector{GetCounterValue(7)};
         },
         {42.0}},
        {"the main counter raw ignores the line row's offset",
         [&] {
             d.SetCounter(1, 50.0);
             SetCounterValue(LineCounterRow, 0.0);
             double raw = GetMainCounterRaw();
             // The counter goes to 70 while the row keeps its offset of 50, so the row reads 20.
             SetMainCounterRaw(70.0);
             return std::vector{raw, d.ReadCounter(1), GetCounterValue(LineCounterRow)};
         },
         {50.0, 70.0, 20.0}},
        {"resetting the slots binds every row to slot 1 again",
         [&] {
             SetCounterSlot(0, 0);
             SetCounterSlot(200, 5);
             ResetCounterSlots();
             return std::vector{double(GetCounterPhysIndex(0)), double(GetCounterPhysIndex(200))};
         },
         {1.0, 1.0}},
    };
    for (const Case& c : cases) {
        // The cases share the global rows, so the fixture's set-up is run by hand before each one.
        // The doubles are compared exactly, which works because these values have exact binary
        // forms.
        SetUp();
        EXPECT_EQ(c.act(), c.expected) << c.what;
    }
}

// The rows read and write through whatever provider is installed.
TEST_F(Counters, GoThroughTheInstalledProvider) {
    // Provider entries are plain function pointers, so the lambdas cannot capture and record their
    // arguments in statics.
    static std::atomic<int32_t> lastMultIndex{-1};
    static std::atomic<double> lastMult{0.0};
    static TV6cIoDriver fake = *IoDriver;  // a provider table lives on
    fake.ReadCounter = [](int32_t i) { return i * 10.0; };
    fake.ReadCntSpeed = [](int32_t i) { return i + 0.5; };
    fake.SetCounterMultiplier = [](int32_t i, double m) {
        lastMultIndex = i;
        lastMult = m;
    };
    IoDriver.Install(fake);
    // Slot 5 leads to counter 7, so the fake answers 7 * 10 and 7 + 0.5. The clock goes through
    // slot 0 to counter 2 and gets 20.
    SetCounterSlot(6, 5);
    EXPECT_EQ(GetCounterValue(6), 70.0);
    EXPECT_EQ(GetCounterSpeed(6), 7.5);
    EXPECT_EQ(GetClock(), 20.0);
    // This call takes a physical number, not a slot: slot 11 would have arrived as 15.
    SetPhysCounterMultiplier(11, 0.25);
    EXPECT_EQ(lastMultIndex.load(), 11);
    EXPECT_EQ(lastMult.load(), 0.25);
}

// Rows are shared by the user-interface thread and workers without a lock;
// under the thread sanitizer this shows that no access races.
TEST_F(Counters, RowsAreSharedBetweenThreadsWithoutTearing) {
    std::atomic<bool> run{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; run.load(); ++i) {
                SetCounterValue(t, i);
                AddCounterValue(10 + t, 1.0);
                // The remainder reaches 13, one past the last slot, so the fallback to slot 1 runs
                // under contention too.
                SetCounterSlot(20 + t, i % 14);
                IoDriver->SetCounter(t + 1, i);
            }
        });
    double sum = 0;
    for (int i = 0; i < 20000; ++i) {
        // Rows 0 to 24 span the ones the writers preset, add to and rebind.
        for (int32_t row = 0; row < 25; ++row) sum += GetCounterValue(row) + GetCounterPhysIndex(row);
        SaveCounterValues();
    }
    run = false;
    for (auto& t : threads) t.join();
    // The sum depends on timing, so no exact value can be asked for.
    EXPECT_TRUE(std::isfinite(sum));
}
