// The I/O and counter steps against the simulated I/O table and a bit set
// read from a bit-name file.
#include "io/vIoBits.h"
#include "logic/iosteps.h"
#include "logic/stepprogram.h"
#include "logictest.h"
#include "platform/text/text.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <future>

using namespace logictest;

namespace {

// Checks the I/O and counter steps one by one against a simulated table and 48 bit names read from
// a file. Most tests load a text, make a context as a worker would, and call Enter and then
// Execute themselves; Execute returns the next line and leaves its result in LastCondition. Steps
// expected to block run on a second thread through Blocked. The current bit set is a global
// pointer to an object the fixture owns, so it must be in place before a text is loaded.
class IoSteps : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestSteps();
        InitSimulatedIo();
        InstallSimulatedDriver();
        ResetCounterSlots();
        ASSERT_TRUE(dir.isValid());
        QStringList names;
        // Entry k describes bit k, so bits without a name of their own carry just their number.
        // The three named ones are replaced below.
        for (int k = 0; k < 48; ++k) names << QString::number(k);
        names[3] = "3 cut is down=iW";
        names[5] = "5 start";
        names[7] = "7 lamp";
        ASSERT_TRUE(platform::WriteTextLines(dir.filePath("ionames.txt"), names));
        bits = std::make_unique<TvIoBits>(dir.filePath("ionames.txt"), dir.filePath("posnames.txt"));
        SetCurrentIoBits(bits.get());
    }
    void TearDown() override {
        // The list goes first, ending any workers, while its steps can still use the bit set. The
        // global pointer is then cleared before the set itself is destroyed.
        list.reset();
        SetCurrentIoBits(nullptr);
    }
    void Load(const QStringList& lines, bool reset = false) {
        list = std::make_unique<TAllSteps>();
        list->ReadProgramText(lines, &report);
        // Without a reset the test executes the steps itself; with it the programs' own workers
        // do.
        if (!reset) return;
        for (int i = 0; i < list->Count(); ++i)
            if (auto* p = dynamic_cast<TStepProgram*>(list->Step(i))) p->Reset();
    }
    TStepProgram* P(const QString& name) { return ProgramOf(*list, name); }
    // A context of the program on line 0, as its worker would have it.
    TStepContext Ctx() {
        TStepContext c;
        c.ProgramIndex = 0;
        c.Program = dynamic_cast<TStepProgram*>(list->Step(0));
        return c;
    }
    static int BitWaiters() { return platform::Event::Open(SimBitChangedEventName)->WaiterCount(); }
    static bool Bit(int i) { return IoBoolValue(IoDriver->GetBit(i)); }

    QTemporaryDir dir;
    std::unique_ptr<TvIoBits> bits;
    std::unique_ptr<TAllSteps> list;
    TProgFileReport report;
    Capture capture;
};

// Runs a blocking step on another thread, as a program's worker does.
struct Blocked {
    std::future<std::pair<int, bool>> result;
    // The thread works on its own copy of the context, so the caller's LastCondition does not
    // change and the result comes back as a pair. A future from std::async waits in its
    // destructor, so the thread is done before TearDown deletes the step.
    Blocked(TStepBasic* step, TStepContext ctx)
        : result(std::async(std::launch::async, [step, ctx]() mutable {
              step->Enter(ctx);
              const int next = step->Execute(ctx);
              return std::make_pair(next, ctx.LastCondition);
          })) {}
    std::pair<int, bool> Get() {
        // A wait that never ends becomes a test failure: after 20 seconds the stop event is sent
        // so that get() below can return. Get can be called once, as it empties the future.
        if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the wait never returned";
            IoDriver->SendStopEvent();
        }
        return result.get();
    }
};

}  // namespace

TEST_F(IoSteps, ArgumentsRoundTrip) {
    // The expected text is the normal form: a bit gets its number and full name, a limit one
    // decimal (12.34 becomes 12.3), a missing counter becomes 1, and an unknown third argument is
    // dropped.
    struct {
        const char* line;
        const char* args;
    } cases[] = {
        {"CondAInpOn: start", "5 start"},
        {"CondAInpOff: 5", "5 start"},
        {"DoAOutOn: 3 cut is down", "3 cut is down=iW"},
        {"DoAOutOff: 40 lamp", "7 lamp"},  // the name wins over the number
        {"IOSimuOn: 12", "12 "},
        {"IOSimuOff: lamp", "7 lamp"},
        {"CondMeas>: 12.34;3", "12.3;3"},
        {"CondMeas<: Pop;2", "Pop;2"},
        {"CondMove: -5", "-5.0;1"},
        {"SetCounter: 2.6;4;m", "2.6;4;m"},
        {"SetCounter: 7;4;x", "7.0;4"},
        {"GetCounter: 0;9", "0.0;9"},
        {"SetPriority: 3", "3"},
        {"SetPriority: Pop", "Pop"},
    };
    for (const auto& c : cases) {
        Load({c.line});
        EXPECT_EQ(list->Step(0)->ArgsText(), c.args) << c.line;
        // Loads the written form again under the same keyword. It must come out unchanged, or a
        // program file would alter each time it is saved.
        Load({QString(c.line).section(':', 0, 0) + ": " + c.args});
        EXPECT_EQ(list->Step(0)->ArgsText(), c.args) << "read back: " << c.line;
    }
    EXPECT_TRUE(report.UnreadableSteps.isEmpty());
}

TEST_F(IoSteps, AnUnknownBitNameIsReportedInertAndWrittenBackUnchanged) {
    const QString file = dir.filePath("p.prg");
    ASSERT_TRUE(platform::WriteTextLines(
        file, {"Program: P start Pause, 10", "DoAOutOn: no such bit", "CondAInpOn: nothing", "Repeat:"}));
    list = std::make_unique<TAllSteps>();
    list->ReadProgramFile(file, &report);
    EXPECT_EQ(report.UnreadableSteps, QStringList({"DoAOutOn: no such bit", "CondAInpOn: nothing"}));
    // Two steps are unreadable, but the user gets one message for the whole file.
    ASSERT_EQ(capture.Messages().size(), 1);
    EXPECT_TRUE(capture.Messages()[0].contains("DoAOutOn: no such bit"));

    auto& changed = *platform::Event::Open(SimBitChangedEventName);
    const auto generation = changed.Generation();
    TStepContext ctx = Ctx();
    TStepBasic* out = list->Step(1);
    out->Enter(ctx);
    EXPECT_EQ(out->Execute(ctx), 2);
    TStepBasic* cond = list->Step(2);
    cond->Enter(ctx);
    // Preset to true, so that the false below must have been written by the step.
    ctx.LastCondition = true;
    EXPECT_EQ(cond->Execute(ctx), 3) << "no wait";
    EXPECT_FALSE(ctx.LastCondition);
    EXPECT_EQ(changed.Generation(), generation) << "nothing was written";
    // An unknown name must not end up as bit 0.
    EXPECT_FALSE(Bit(0));

    const QStringList text = list->ProgramText();
    EXPECT_EQ(text[1].simplified(), "DoAOutOn: no such bit");
    EXPECT_EQ(text[2].simplified(), "CondAInpOn: nothing");
}

TEST_F(IoSteps, WithoutABitSetEveryBitNameIsUnknown) {
    SetCurrentIoBits(nullptr);
    Load({"DoAOutOn: 5"});
    // Even a plain number needs the bit set to be resolved. The step keeps the text it was given,
    // so nothing is lost on writing.
    EXPECT_TRUE(list->Step(0)->IsUnreadable());
    EXPECT_EQ(list->Step(0)->ArgsText(), "5");
}

TEST_F(IoSteps, OutputsAndSimulationAreSet) {
    Load({"Program: P start Pause, 10", "DoAOutOn: lamp", "DoAOutOff: lamp", "IOSimuOn: lamp"});
    TStepContext ctx = Ctx();
    list->Step(1)->Enter(ctx);
    EXPECT_EQ(list->Step(1)->Execute(ctx), 2);
    EXPECT_TRUE(Bit(7));
    EXPECT_FALSE(list->Step(1)->IsCondition());
    list->Step(2)->Enter(ctx);
    EXPECT_EQ(list->Step(2)->Execute(ctx), 3);
    EXPECT_FALSE(Bit(7));
}

TEST_F(IoSteps, ABlockingInputWaitIsWokenByABitSetElsewhere) {
    Load({"Program: P start Pause, 10", "CondAInpOn: start", "Repeat:"});
    Blocked wait(list->Step(1), Ctx());
    // The bit may be set only once the step is waiting. Otherwise the step could find it on at
    // entry, and the wake-up would not be tested.
    ASSERT_TRUE(WaitUntil([] { return BitWaiters() >= 1; }));
    std::thread([] { IoDriver->SetBit(5, IoTrue); }).join();
    const auto [next, met] = wait.Get();
    EXPECT_EQ(next, 2);
    EXPECT_TRUE(met);
}

TEST_F(IoSteps, AnAbortOrAStopWaitEndsTheWaitFalseOnTheNextLine) {
    Load({"Program: P start Pause, 10", "CondAInpOff: start", "Repeat:"});
    IoDriver->SetBit(5, IoTrue);
    for (bool abort : {true, false}) {
        SCOPED_TRACE(abort ? "abort" : "stop-wait");
        TStepContext ctx = Ctx();
        // The first round leaves the abort event set by the test. Without this reset it could end
        // the second wait before the stop event does.
        ctx.Program->AbortEvent()->Reset();
        Blocked wait(list->Step(1), ctx);
        ASSERT_TRUE(WaitUntil([] { return BitWaiters() >= 1; }));
        if (abort)
            ctx.Program->AbortEvent()->Set();
        else
            IoDriver->SendStopEvent();
        const auto [next, met] = wait.Get();
        EXPECT_EQ(next, 2);
        EXPECT_FALSE(met);
    }
}

TEST_F(IoSteps, BeforeAJumpTheConditionIsSampledOnce) {
    Load({"Program: P start Pause, 10", "CondAInpOn: start", "IfFalseGoto: P", "Repeat:"});
    TStepContext ctx = Ctx();
    TStepBasic* cond = list->Step(1);
    cond->Enter(ctx);
    EXPECT_EQ(cond->Execute(ctx), 2);
    EXPECT_FALSE(ctx.LastCondition);
    EXPECT_EQ(BitWaiters(), 0);
    IoDriver->SetBit(5, IoTrue);
    cond->Enter(ctx);
    EXPECT_EQ(cond->Execute(ctx), 2);
    EXPECT_TRUE(ctx.LastCondition);
}

TEST_F(IoSteps, AProgramPausedInAnInputWaitGoesOnWhenContinued) {
    // Set before loading: the program runs from the reset, and CondAInpOff blocks only while the
    // input is on.
    IoDriver->SetBit(5, IoTrue);
    // The loop at End keeps the program away from its first lines, so n? stays at 1 once it is
    // counted.
    Load({"Program: P, 10", "CondAInpOff: start", "Calc: p n? + 1", "Label: End", "Wait: 0.1", "Goto: End",
          "Double: n?=0"},
         true);
    ASSERT_TRUE(WaitUntil([] { return BitWaiters() >= 1; }));
    P("P")->Pause();
    ASSERT_TRUE(WaitUntil([&] { return P("P")->ParkedNow(); }));
    EXPECT_EQ(Param(*list, "n?"), 0);
    P("P")->Continue();
    EXPECT_TRUE(WaitUntil([&] { return Param(*list, "n?") == 1; }));
    EXPECT_TRUE(Bit(5)) << "the input never went off";
}

TEST_F(IoSteps, CounterConditions) {
    Load({"Program: P start Pause, 10", "CondMeas>: 10;5", "CondMeas<: 10;5", "CondMove: 10;5", "CondMove: -10;5",
          "CondMove: 0;5"});
    TStepContext ctx = Ctx();
    auto eval = [&](int line) {
        auto* c = dynamic_cast<TStepCond*>(list->Step(line));
        c->Enter(ctx);
        return c->Evaluate(ctx);
    };
    IoDriver->SetCounter(1, 10.0);
    SetCounterValue(5, 10.0);
    EXPECT_FALSE(eval(1)) << "equal is not more";
    EXPECT_FALSE(eval(2)) << "equal is not less";
    // Driver counter 1 stands behind counter 5 here, which was set to 10 while the driver was at
    // 10. Moving the driver by 0.5 brings it to 10.5, just over the limit.
    IoDriver->SetCounter(1, 10.5);
    EXPECT_TRUE(eval(1));

    struct {
        int line;
        double to;
        bool met;
    } moves[] = {
        {3, 20.0, false}, {3, 20.5, true}, {3, -50.0, false},  // forward more than 10
        {4, 0.0, false},  {4, -0.5, true}, {4, 50.0, false},   // backward more than 10
        {5, 10.1, true},  {5, 9.9, false},                     // value 0: the first change forward
    };
    for (const auto& m : moves) {
        IoDriver->SetCounter(1, 10.0);
        auto* c = dynamic_cast<TStepCond*>(list->Step(m.line));
        c->Enter(ctx);
        IoDriver->SetCounter(1, m.to);
        EXPECT_EQ(c->Evaluate(ctx), m.met) << "line " << m.line << " to " << m.to;
    }
}

TEST_F(IoSteps, SetCounterSetsOrMapsAndGetCounterPushes) {
    // With m the first argument chooses a slot, otherwise it is the value to set. 2.6 rounds to
    // slot 3, and 1e30 fits no slot and falls back to 1.
    Load({"Program: P start Pause, 10", "SetCounter: 2.6;7;m", "SetCounter: 2.5;8;m", "SetCounter: 42;7",
          "GetCounter: 99;7", "SetCounter: 1e30;9;m"});
    TStepContext ctx = Ctx();
    auto run = [&](int line) {
        list->Step(line)->Enter(ctx);
        return list->Step(line)->Execute(ctx);
    };
    EXPECT_EQ(run(1), 2);
    EXPECT_EQ(GetCounterPhysIndex(7), GetCounterSlotPhys(3));
    run(2);
    EXPECT_EQ(GetCounterPhysIndex(8), GetCounterSlotPhys(2)) << "halves to even";
    run(3);
    EXPECT_DOUBLE_EQ(GetCounterValue(7), 42.0);
    run(4);
    // Counter 7 holds 42 from the line before; the 99 in the step has no part in what is pushed.
    EXPECT_DOUBLE_EQ(ctx.Program->PopValue(), 42.0);
    run(5);
    EXPECT_EQ(GetCounterPhysIndex(9), GetCounterSlotPhys(1)) << "beyond the slots: slot 1";
}

TEST_F(IoSteps, PriorityOutsideTheRangeIsHeldAndReportedOnce) {
    Load({"SetPriority: 7"});
    TStepContext ctx;  // no program: nothing to set
    // The step runs three times but may report only once, or a looping program would flood the
    // user with messages.
    for (int k = 0; k < 3; ++k) {
        list->Step(0)->Enter(ctx);
        list->Step(0)->Execute(ctx);
    }
    ASSERT_EQ(capture.Messages().size(), 1);
    EXPECT_EQ(capture.Messages()[0], "SetPriority 7.00: outside 0..6, 6 taken");
    struct {
        double v;
        int level;
    } cases[] = {{-3, 0}, {0, 0}, {2.5, 2}, {3.5, 4}, {6.4, 6}, {99, 6}, {std::nan(""), 0}};
    for (const auto& c : cases) EXPECT_EQ(RoundedInRange(c.v, 0, 6), c.level) << c.v;
}
