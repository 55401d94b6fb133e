/*
 * Tests the simulated provider, a table of functions that keeps bits, inversions and counters in
 * memory and lets callers wait for a bit. A bit write pulses a named event; a blocked wait wakes,
 * tests its bit again and goes on, unless a stop, an abort or the time-out ends it. Pulses are not
 * kept, so the tests start a wait on another thread, let it block and only then signal. State is
 * shared by the whole process and is cleared before each test and each table case.
 */
#include "io/v6cio.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

using platform::Event;
using platform::EventPtr;
using platform::INFINITE;
using platform::Stopwatch;

namespace {

class SimulatedIo : public ::testing::Test {
protected:
    void SetUp() override {
        InitSimulatedIo();
        InstallSimulatedDriver();
    }
    Event& BitChanged() { return *Event::Open(SimBitChangedEventName); }
    Event& StopWait() { return *Event::Open(SimStopWaitEventName); }
};

// Runs a wait on another thread. When it has not answered within a generous
// limit the test fails and the wait is released by the stop event, so a lost
// wake-up shows as a failure instead of a hang.
class PendingWait {
public:
    // The async policy forces a thread of its own. A deferred task would never report ready to the
    // polling in Result.
    explicit PendingWait(std::function<int32_t()> wait) : result_(std::async(std::launch::async, std::move(wait))) {}
    // Collects a result nobody asked for, so the wait has ended before the events its lambda
    // refers to are destroyed. Declare those events before this object.
    ~PendingWait() {
        if (result_.valid()) Result();
    }
    // Polls every 50 ms. Past 20 seconds it sends the stop again on each round, because a stop
    // reaches only the waits blocked at that moment. Taking the result empties the future, so this
    // can be called once; the destructor tests for that.
    int32_t Result() {
        for (Stopwatch sw; result_.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready;) {
            if (sw.Seconds() > 20.0) {
                ADD_FAILURE() << "the wait never returned";
                IoDriver->SendStopEvent();
            }
        }
        return result_.get();
    }

private:
    std::future<int32_t> result_;
};

// Needed before any signal: a pulse sent too early is lost, and a bit set too early would let the
// wait answer without blocking. The assertion leaves just this helper, so the calling test carries
// on after a failure.
void AwaitWaiter(Event& e) {
    Stopwatch sw;
    while (e.WaiterCount() < 1) {
        ASSERT_LT(sw.Seconds(), 20.0) << "the wait never blocked";
        std::this_thread::yield();
    }
}

}  // namespace

TEST_F(SimulatedIo, StartUpInstallsTheSimulatedProviderInEveryEntry) {
    QTemporaryDir startDir;  // no "BeckhoffIOdef.ini" in it
    ASSERT_TRUE(startDir.isValid());
    InitializeIoDriver(startDir.path());
    static_assert(sizeof(TV6cIoDriver) == 40 * sizeof(void*), "forty entries");
    std::array<void*, 40> entries;
    // Copies the function pointers as raw bytes, so all entries can be tested for null in one loop
    // without naming them.
    std::memcpy(entries.data(), &*IoDriver, sizeof entries);
    // The addresses are equal, so installing refers to the given table and does not copy it. A
    // table must therefore outlive its installation.
    EXPECT_EQ(&*IoDriver, &SimulatedIoDriver);
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_NE(entries[i], nullptr) << "entry " << i + 1;
    EXPECT_EQ(IoDriver->GetCountOfBits(), 48);
    EXPECT_EQ(IoDriver->GetCountOfFysCounters(), 4);
    EXPECT_EQ(IoDriver->IsCounterSimulated(0), IoTrue);
    for (int32_t row : {0, 1, 100, 200})
        EXPECT_EQ(GetCounterPhysIndex(row), GetCounterSlotPhys(1)) << "row " << row << " is bound to slot 1";
    FinalizeIoDriver();
    EXPECT_EQ(IoDriver->GetCountOfBits(), 48) << "late calls after shut-down still answer";
}

TEST_F(SimulatedIo, Behaviour) {
    const TV6cIoDriver& d = *IoDriver;
    // Turns numbers and provider Booleans into text. True shows as -1 and false as 0 in the
    // expected strings.
    auto n = [](auto v) { return QString::number(v); };
    struct Case {
        const char* what;
        std::function<QString()> act;
        QString expected;
    };
    const Case cases[] = {
        {"fixed answers",
         [&] {
             // Calls inside braces run from left to right, so the answers come in the order
             // written.
             return QStringList{n(d.GetCountOfBitsOnCard(3)),
                                n(d.GetCountOfCards()),
                                n(d.GetCountOfFysCountersOnCard()),
                                n(d.GetModuleCount()),
                                n(d.CreateDriver(0, 0)),
                                n(d.IsCardOK()),
                                n(d.EnableIO(IoTrue)),
                                n(d.LoadV6cIoCardChips(-1, 0, 0)),
                                n(d.SetCounterSimulated(1, IoFalse)),
                                n(d.EnableCounter(1, IoFalse)),
                                n(d.GetCounterSimulatedDir(1)),
                                n(d.GetBitSimulated(4))}
                 .join(' ');
         },
         "48 1 4 1 -1 -1 -1 -1 -1 -1 0 -1"},
        {"no hardware interrupts, filter level 1",
         [&] {
             // The level 7 is accepted but not kept, and the level read back stays 1.
             d.SetBitInputDFilter(3, 7);
             return QStringList{n(d.PossibleBitHWIRQ(3)), n(d.SetBitHWIRQ(3, IoTrue)), n(d.GetBitHWIRQ(3)),
                                n(d.GetBitInputDFilter(3))}
                 .join(' ');
         },
         "0 0 0 1"},
        {"set true under inversion reads true, stored false shows when the inversion clears",
         [&] {
             // The bit seen is the stored bit flipped by the inversion. Setting true under
             // inversion stores false, which appears once the inversion is cleared.
             d.SetBitInverted(5, IoTrue);
             d.SetBit(5, IoTrue);
             QString seen = n(d.GetBit(5)) + ' ' + n(d.GetBitInverted(5));
             d.SetBitInverted(5, IoFalse);
             return seen + ' ' + n(d.GetBit(5));
         },
         "-1 -1 0"},
        {"changing the inversion flips the bit seen",
         [&] {
             d.SetBit(4, IoTrue);
             d.SetBitInverted(4, IoTrue);
             return n(d.GetBit(4));
         },
         "0"},
        {"any non-zero Boolean is true",
         [&] {
             d.SetBit(6, 1);
             return n(d.GetBit(6));
         },
         "-1"},
        {"bit indexes outside 0..100 act on bit 100",
         [&] {
             // 250, -7 and -1 all land on bit 100. Bit 99 is read to show that the neighbour stays
             // untouched.
             d.SetBit(250, IoTrue);
             QString seen = n(d.GetBit(100)) + ' ' + n(d.GetBit(-7));
             d.SetBit(-1, IoFalse);
             return seen + ' ' + n(d.GetBit(100)) + ' ' + n(d.GetBit(99));
         },
         "-1 -1 0 0"},
        {"counter indexes outside 0..20 act on counter 20",
         [&] {
             d.SetCounter(20, 7.5);
             QString seen = n(d.ReadCounter(-3));
             d.SetCounter(99, 3.25);
             return seen + ' ' + n(d.ReadCounter(20));
         },
         "7.5 3.25"},
        {"a gate writes and reads eight bits, bit 0 of the byte lowest",
         [&] {
             // Loads the opposite of 0x81, with bits 9 to 14 on and 8 and 15 off, so the gate
             // write has to both set and clear. The string runs from bit 7 to bit 16 to show that
             // the neighbours of the gate keep their value.
             for (int b = 8; b < 16; ++b) d.SetBit(b, ToIoBool(b != 8 && b != 15));
             d.SetGate(1, 0x81);
             QString bits;
             for (int b = 7; b <= 16; ++b) bits += d.GetBit(b) ? '1' : '0';
             return bits + ' ' + n(d.GetGate(1));
         },
         "0100000010 129"},
        {"direction inverse answers the previous direction",
         [&] {
             // The order of the calls matters, as each answers what the one before it left: the
             // first finds 0, the second and third find -1, the fourth finds 0 again.
             return QStringList{n(d.SetCounterDirectionInverse(3, IoTrue)), n(d.SetCounterDirectionInverse(3, IoTrue)),
                                n(d.SetCounterDirectionInverse(3, IoFalse)),
                                n(d.SetCounterDirectionInverse(3, IoFalse))}
                 .join(' ');
         },
         "0 -1 -1 0"},
        {"the speed always reads 0",
         [&] {
             // Setting a speed and a multiplier must not make the simulated counter appear to
             // move.
             d.SetCntSpeed(1, 50.0);
             d.SetCntSpeedMultiplier(1, 2.0);
             return n(d.ReadCntSpeed(1));
         },
         "0"},
        {"multiplier and direction leave the value alone",
         [&] {
             d.SetCounterMultiplier(1, 2.0);
             d.SetCounterDirectionInverse(1, IoTrue);
             d.SetCounterAtIndex(1, 10.0);
             return n(d.ReadCounter(1));
         },
         "10"},
        {"default bit names",
         [&] {
             QString a, b;
             d.GetBitName(7, a);
             d.GetBitName(123, b);
             return a + '|' + b;
         },
         "Bit 7|Bit 123"},
        {"a bit write pulses the bit-changed event once, a gate nine times",
         [&] {
             uint64_t g0 = BitChanged().Generation();
             d.SetBit(2, IoTrue);
             uint64_t g1 = BitChanged().Generation();
             // The gate write pulses for each of its eight bits and once more for the gate. The
             // event reads as not set afterwards, because a pulse leaves nothing behind.
             d.SetGate(2, 0xFF);
             return n(g1 - g0) + ' ' + n(BitChanged().Generation() - g1) + ' ' + n(BitChanged().IsSet());
         },
         "1 9 0"},
        {"start-up clears every bit, inversion and counter",
         [&] {
             d.SetBit(3, IoTrue);
             d.SetBitInverted(9, IoTrue);
             d.SetCounter(4, 8.0);
             // Runs in the middle of the case, with a bit, an inversion and a counter all changed,
             // to show that it clears the three kinds of state.
             InitSimulatedIo();
             return n(d.GetBit(3)) + ' ' + n(d.GetBitInverted(9)) + ' ' + n(d.ReadCounter(4));
         },
         "0 0 0"},
    };
    for (const Case& c : cases) {
        InitSimulatedIo();
        EXPECT_EQ(c.act(), c.expected) << c.what;
    }
    for (const char* name : {SimBitChangedEventName, SimStopWaitEventName}) {
        EventPtr e = Event::Open(name);
        ASSERT_NE(e, nullptr) << name;
        // With a manual event one pulse releases all waiters; an automatic one would let a single
        // wait through.
        EXPECT_EQ(e->Mode(), Event::ResetMode::Manual) << name;
    }
}

TEST_F(SimulatedIo, WaitForAStateAlreadyReachedAnswersAtOnce) {
    IoDriver->SetBit(7, IoTrue);
    // The state is tested before the abort handle, so null does no harm here. With the bit off the
    // same call would fail.
    EXPECT_EQ(IoDriver->WaitBitConditionOn(7, INFINITE, nullptr), IoWaitDone) << "no wait, so no handle is checked";
    EXPECT_EQ(IoDriver->WaitBitConditionOff(8, INFINITE, nullptr), IoWaitDone);
}

TEST_F(SimulatedIo, WaitAnswersWhenTheBitChanges) {
    auto own = Event::Create(Event::ResetMode::Automatic);
    PendingWait on([&] { return IoDriver->WaitBitConditionOn(7, INFINITE, own.get()); });
    // Makes sure the wait is really blocked. Otherwise it could find bit 7 already on and the
    // wake-up would go untested.
    AwaitWaiter(BitChanged());
    IoDriver->SetBit(8, IoTrue);  // another bit: the wait tests again and goes on
    IoDriver->SetBit(7, IoTrue);
    EXPECT_EQ(on.Result(), IoWaitDone);

    // Bit 7 is still on from the first half, so this wait has to block.
    PendingWait off([&] { return IoDriver->WaitBitConditionOff(7, INFINITE, own.get()); });
    AwaitWaiter(BitChanged());
    // Changing the inversion must wake waits too, since it changes the bit seen without a bit
    // write.
    IoDriver->SetBitInverted(7, IoTrue);  // the bit seen turns off
    EXPECT_EQ(off.Result(), IoWaitDone);
}

TEST_F(SimulatedIo, WaitTimesOutAboutAsAsked) {
    auto own = Event::Create(Event::ResetMode::Automatic);
    Stopwatch sw;
    EXPECT_EQ(IoDriver->WaitBitConditionOn(11, 50, own.get()), IoWaitTimedOut);
    // Slightly below the 50 ms asked for, to allow for timer rounding. The upper limit is wide so
    // that a busy machine does not fail the test.
    EXPECT_GE(sw.Milliseconds(), 45.0);
    EXPECT_LT(sw.Seconds(), 10.0);
}

// The time-out runs from the last bit change, not from the call.
TEST_F(SimulatedIo, WaitTimeOutStartsAgainAfterEveryBitChange) {
    auto own = Event::Create(Event::ResetMode::Automatic);
    // Writes another bit every 10 ms for a second, far more often than the 500 ms limit, so the
    // limit cannot run out in between.
    std::thread other([&] {
        for (Stopwatch sw; sw.Seconds() < 1.0;) {
            IoDriver->SetBit(12, ToIoBool(!IoDriver->GetBit(12)));
            platform::SleepMs(10);
        }
    });
    Stopwatch sw;
    int32_t r = IoDriver->WaitBitConditionOn(11, 500, own.get());
    double waited = sw.Seconds();
    // Joined before the checks, as a thread object destroyed while still joinable ends the
    // program.
    other.join();
    EXPECT_EQ(r, IoWaitTimedOut);
    // Without the restart the wait would end after 0.5 s. With it, the last change comes at about
    // 1 s and the wait ends near 1.5 s.
    EXPECT_GE(waited, 1.0);
}

TEST_F(SimulatedIo, StopReleasesEveryPendingWait) {
    auto own = Event::Create(Event::ResetMode::Automatic);
    // Turned on so that the wait for off below has something to wait for.
    IoDriver->SetBit(21, IoTrue);
    PendingWait a([&] { return IoDriver->WaitBitConditionOn(20, INFINITE, own.get()); });
    PendingWait b([&] { return IoDriver->WaitBitConditionOff(21, INFINITE, own.get()); });
    // Counts waiters on the stop event, not on the bit event, as that is the one about to be
    // pulsed. Both waits must be there, or the pulse would miss one.
    for (Stopwatch sw; StopWait().WaiterCount() < 2;) {
        ASSERT_LT(sw.Seconds(), 20.0) << "the waits never blocked";
        std::this_thread::yield();
    }
    IoDriver->SendStopEvent();
    EXPECT_EQ(a.Result(), IoWaitStopped);
    EXPECT_EQ(b.Result(), IoWaitStopped);
    // A time-out of 0 tests once and does not block, so a stop left over from before would show
    // here as the stopped code.
    EXPECT_EQ(IoDriver->WaitBitConditionOn(20, 0, own.get()), IoWaitTimedOut) << "a stop is not kept for later waits";
}

TEST_F(SimulatedIo, WaitCodes) {
    struct Case {
        const char* what;
        bool manualAbort;
        // Gets the abort event of its own case; some signals use it and others go through the
        // provider.
        std::function<void(Event& abort)> signal;  // runs once the wait blocks
        int32_t expected;
    };
    const Case cases[] = {
        {"stop-wait event pulsed", true, [](Event&) { IoDriver->SendStopEvent(); }, IoWaitStopped},
        {"abort event set", true, [](Event& e) { e.Set(); }, IoWaitAborted},
        {"automatic abort event set", false, [](Event& e) { e.Set(); }, IoWaitAborted},
        {"abort event pulsed", true, [](Event& e) { e.Pulse(); }, IoWaitAborted},
        {"bit set", true, [](Event&) { IoDriver->SetBit(30, IoTrue); }, IoWaitDone},
    };
    for (const Case& c : cases) {
        InitSimulatedIo();
        // Created before the pending wait, so it is destroyed after the wait has ended.
        auto abort = Event::Create(c.manualAbort ? Event::ResetMode::Manual : Event::ResetMode::Automatic);
        PendingWait w([&] { return IoDriver->WaitBitConditionOn(30, INFINITE, abort.get()); });
        // Watches the abort event to learn that the wait has blocked. A pulse of that event would
        // otherwise be lost.
        AwaitWaiter(*abort);
        c.signal(*abort);
        EXPECT_EQ(w.Result(), c.expected) << c.what;
    }
    InitSimulatedIo();
    // The bit is off, so the handle is needed, and the null one ends the call with the time-out
    // code although the limit is infinite.
    EXPECT_EQ(IoDriver->WaitBitConditionOn(30, INFINITE, nullptr), IoWaitTimedOut)
        << "an invalid handle fails the wait";
    // Index -5 acts on bit 100, which is off after the start-up, so the state is already reached
    // and the null handle plays no part.
    EXPECT_EQ(IoDriver->WaitBitConditionOff(-5, 0, nullptr), IoWaitDone) << "bit 100 is off";
}

TEST_F(SimulatedIo, AnAbortAlreadySetAnswersWithoutWaiting) {
    // The last argument creates the event already set. Bit 31 is off, so the answer can come only
    // from the abort.
    auto abort = Event::Create(Event::ResetMode::Manual, true);
    EXPECT_EQ(IoDriver->WaitBitConditionOn(31, INFINITE, abort.get()), IoWaitAborted);
}

// A worker that waits without an abort event of its own is still released
// when it is told to stop; elsewhere the missing handle fails the wait.
TEST_F(SimulatedIo, AWaitWithoutAbortEventEndsOnTheWorkersStop) {
    auto stop = Event::Create(Event::ResetMode::Manual);
    PendingWait w([&] {
        // The stop event belongs to the calling thread, so it has to be set inside the lambda, on
        // the thread that waits. It is taken back before the lambda ends, so no pointer to the
        // test's event stays behind.
        platform::SetCurrentStopEvent(stop.get());
        const int32_t r = IoDriver->WaitBitConditionOn(32, INFINITE, nullptr);
        platform::SetCurrentStopEvent(nullptr);
        return r;
    });
    // A waiter on this event proves that the wait picked up the worker's stop event in place of
    // the missing handle.
    AwaitWaiter(*stop);
    stop->Set();
    EXPECT_EQ(w.Result(), IoWaitAborted);
    // The stop event is still set, yet this thread never registered it, so the call fails as a
    // wait without a handle.
    EXPECT_EQ(IoDriver->WaitBitConditionOn(32, INFINITE, nullptr), IoWaitTimedOut) << "not a worker: no handle";
}
