// Programs running in their threads against the simulated I/O table.
#include "logic/stepprogram.h"
#include "logictest.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace logictest;

namespace {

// Runs short program texts on their worker threads and watches them through counters declared as
// Double lines, the current line number and the waits they sit in. A test loads a text, brings a
// program to a known point, then starts, pauses or redirects it. Since the workers run beside the
// test, a check that something did not happen counts only after a wait proving that the worker got
// far enough. Lines are numbered from 0, the Program line in most texts.
class Interpreter : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestSteps();
        InitSimulatedIo();
        InstallSimulatedDriver();
    }
    // Deleting the list joins the workers, so none of them is still using the simulated I/O or the
    // capture when the next test sets up.
    void TearDown() override { list.reset(); }
    // Loads the text and resets every program, as the host does.
    void Load(const QStringList& lines) {
        list = std::make_unique<TAllSteps>();
        list->ReadProgramText(lines);
        // Programs are reset only once the whole text is read, because they refer to labels and
        // Double lines further down. A program whose start label is not Pause begins to run here,
        // without a Start.
        for (int i = 0; i < list->Count(); ++i)
            if (auto* p = dynamic_cast<TStepProgram*>(list->Step(i))) p->Reset();
    }
    TStepProgram* P(const QString& name) { return ProgramOf(*list, name); }
    double X(const QString& id) { return Param(*list, id); }
    bool Parked(const QString& name) {
        return WaitUntil([&] { return P(name)->ParkedNow(); });
    }
    // Waits until the worker has begun more passes than now (it has seen
    // whatever was done before).
    bool PassedOn(const QString& name, int passes = 2) {
        // With 7 passes begun, this waits for 9. Pass 7 may have started before the caller's
        // change, but once pass 9 begins, pass 8 has run completely after it.
        const uint64_t from = P(name)->Passes();
        return WaitUntil([&] { return P(name)->Passes() >= from + passes; });
    }
    // Waits pending in the I/O layer's bit waits.
    static int BitWaiters() { return platform::Event::Open(SimBitChangedEventName)->WaiterCount(); }
    bool BitWaitersReach(int n) {
        return WaitUntil([&] { return BitWaiters() >= n; });
    }
    // The program sits in a wait of a step (not parked).
    bool InStepWait(const QString& name) {
        // A waiter on the program's event is not proof enough, as a parked program may wait there
        // too; hence the second test.
        return WaitUntil([&] { return P(name)->Event()->WaiterCount() >= 1 && !P(name)->ParkedNow(); });
    }
    Capture capture;
    std::unique_ptr<TAllSteps> list;
};

TEST_F(Interpreter, AProgramStartingAtPauseRunsOnceWhenStarted) {
    Load({"Program: Ev start Pause, 10", "Calc: p n? + 1", "Repeat:", "Double: n?=0"});
    TStepProgram* ev = P("Ev");
    ASSERT_TRUE(Parked("Ev"));
    EXPECT_TRUE(ev->Paused());
    EXPECT_TRUE(ev->StartPaused());
    EXPECT_EQ(X("n?"), 0);
    for (int run = 1; run <= 3; ++run) {
        ASSERT_TRUE(ev->Start());
        ASSERT_TRUE(WaitUntil([&] { return X("n?") == run && ev->ParkedNow(); }));
        EXPECT_EQ(ev->CurNr(), 0);  // back on its own line, paused
    }
}

TEST_F(Interpreter, StartLabelPauseInAnyCase) {
    Load({"Program: Ev start pause, 10", "Calc: p n? + 1", "Repeat:", "Double: n?=0"});
    ASSERT_TRUE(Parked("Ev"));
    EXPECT_TRUE(P("Ev")->StartPaused());
    EXPECT_EQ(X("n?"), 0);
}

TEST_F(Interpreter, StartWhileRunningRestartsAtTheStartLabel) {
    Load({"Program: R start Begin, 10", "Calc: p before? + 1", "Label: Begin", "Calc: p a? + 1", "TestInpOn: 3",
          "Calc: p b? + 1", "Repeat:", "Double: a?=0", "Double: b?=0", "Double: before?=0"});
    ASSERT_TRUE(WaitUntil([&] { return X("a?") == 1; }));
    // Seeing a? at 1 only proves that Calc ran. Without this wait, Start could arrive before the
    // worker blocks, and the cut-short wait would go untested.
    ASSERT_TRUE(BitWaitersReach(1));
    P("R")->Start();
    ASSERT_TRUE(WaitUntil([&] { return X("a?") == 2; }));
    EXPECT_EQ(X("b?"), 0);  // the cut-short wait did not move on to the next line
    EXPECT_EQ(X("before?"), 0);
    IoDriver->SetBit(3, IoTrue);
    // At least 1, not exactly 1: the input stays on, so Repeat takes the program round again and
    // b? keeps rising.
    ASSERT_TRUE(WaitUntil([&] { return X("b?") >= 1; }));
}

// The jump on the following line turns the wait into a single test. With input 4 off the program
// goes straight on to no?, with it on to yes?.
TEST_F(Interpreter, AConditionBeforeIfTrueGotoIsSampledOnce) {
    Load({"Program: C start Pause, 5", "TestInpOn: 4", "IfTrueGoto: Yes", "Calc: p no? + 1", "Repeat:", "Label: Yes",
          "Calc: p yes? + 1", "Repeat:", "Double: no?=0", "Double: yes?=0"});
    ASSERT_TRUE(Parked("C"));
    P("C")->Start();
    ASSERT_TRUE(WaitUntil([&] { return X("no?") == 1 && P("C")->ParkedNow(); }));
    IoDriver->SetBit(4, IoTrue);
    P("C")->Start();
    ASSERT_TRUE(WaitUntil([&] { return X("yes?") == 1 && P("C")->ParkedNow(); }));
    EXPECT_EQ(X("no?"), 1);
}

TEST_F(Interpreter, AConditionWithoutAJumpHoldsUntilMet) {
    Load({"Program: H start Pause, 1", "ParamCond: p go? >= 1", "Calc: p done? + 1", "TestInpOn: 6",
          "Calc: p done? + 1", "Repeat:", "Double: go?=0", "Double: done?=0"});
    P("H")->Start();
    // Five more passes with done? still 0 show that the worker keeps testing the condition and
    // does not step past it.
    ASSERT_TRUE(PassedOn("H", 5));  // retested on every interval
    EXPECT_EQ(X("done?"), 0);
    list->SetParam("go?", 1);
    ASSERT_TRUE(WaitUntil([&] { return X("done?") == 1; }));
    ASSERT_TRUE(BitWaitersReach(1));
    EXPECT_EQ(X("done?"), 1);  // blocked on the input
    IoDriver->SetBit(6, IoTrue);
    ASSERT_TRUE(WaitUntil([&] { return X("done?") == 2 && P("H")->ParkedNow(); }));
}

TEST_F(Interpreter, PauseMovesABlockedWaitOnWithTheConditionFalse) {
    Load({"Program: W start Pause, 10", "TestInpOn: 5", "Label: After", "Calc: p after? + 1",
          "Repeat:", "Double: after?=0"});
    TStepProgram* w = P("W");
    w->Start();
    ASSERT_TRUE(BitWaitersReach(1));
    w->Pause();
    ASSERT_TRUE(Parked("W"));
    EXPECT_EQ(w->CurNr(), 2);
    EXPECT_FALSE(w->Context.LastCondition);
    EXPECT_EQ(X("after?"), 0);
    w->Continue();
    ASSERT_TRUE(WaitUntil([&] { return X("after?") == 1; }));
}

TEST_F(Interpreter, PauseAndJumpToAreNeverLost) {
    Load({"Program: L start Begin, 0", "Label: Begin", "TestInpOn: 7", "Calc: p n? + 1", "Goto: -2", "Label: Elsewhere",
          "Calc: p m? + 1", "Pause:", "Double: n?=0", "Double: m?=0"});
    TStepProgram* l = P("L");
    // Start and Pause follow each other at once, so over the rounds the pause meets the worker at
    // different points: before the wait, inside it or just leaving it. It must park every time.
    for (int i = 0; i < 200; ++i) {
        l->Start();
        l->Pause();
        ASSERT_TRUE(Parked("L")) << i;
    }
    // A cut-short wait leaves the program in front of Calc. A count here would mean that the line
    // ran before the pause was obeyed.
    EXPECT_EQ(X("n?"), 0);
    for (int i = 0; i < 50; ++i) {
        l->JumpTo(5);
        ASSERT_TRUE(WaitUntil([&] { return X("m?") == i + 1 && l->ParkedNow(); })) << i;
    }
}

// Repeat at the end of Sub returns to the line after Call, since a return line is on the stack.
// The Pause there keeps the program from reaching its own Repeat, and the stack must be empty
// again.
TEST_F(Interpreter, CallAndReturn) {
    Load({"Program: S start Pause, 10", "Call: Sub", "Calc: p after? + 1", "Pause:", "Repeat:", "Label: Sub",
          "Calc: p sub? + 1", "Repeat:", "Double: after?=0", "Double: sub?=0"});
    P("S")->Start();
    ASSERT_TRUE(WaitUntil([&] { return X("after?") == 1 && P("S")->ParkedNow(); }));
    EXPECT_EQ(X("sub?"), 1);
    EXPECT_EQ(P("S")->ReturnCount(), 0);
}

TEST_F(Interpreter, ReturnWithAnEmptyStackRestartsFromTheStartLabel) {
    Load({"Program: E start Top, 10", "Calc: p head? + 1", "Label: Top", "Calc: p n? + 1", "ParamCond: p n? < 3",
          "IfTrueGoto: Repeat", "Pause:", "Double: n?=0", "Double: head?=0"});
    ASSERT_TRUE(WaitUntil([&] { return X("n?") == 3 && P("E")->ParkedNow(); }));
    EXPECT_EQ(X("head?"), 0);
}

// Start without a name means the program itself. It must leave the current pass at once, or the
// line after it would raise never?.
TEST_F(Interpreter, AProgramThatStartsItselfRestartsAtItsStartLabel) {
    Load({"Program: S start Top, 10", "Calc: p head? + 1", "Label: Top", "Calc: p n? + 1", "ParamCond: p n? < 3",
          "IfFalseGoto: Done", "Start:", "Calc: p never? + 1", "Label: Done", "Pause:", "Double: n?=0",
          "Double: head?=0", "Double: never?=0"});
    ASSERT_TRUE(WaitUntil([&] { return X("n?") == 3 && P("S")->ParkedNow(); }));
    EXPECT_EQ(X("never?"), 0);
    EXPECT_EQ(X("head?"), 0);
}

TEST_F(Interpreter, JumpsOutOfRangeLeaveTheProgramWhereItWas) {
    Load({"Program: J start Pause, 1", "Calc: p n? + 1", "Goto: 100", "Double: n?=0"});
    P("J")->Start();
    ASSERT_TRUE(PassedOn("J", 5));
    EXPECT_EQ(P("J")->CurNr(), 2);
    EXPECT_EQ(X("n?"), 1);
}

TEST_F(Interpreter, PastTheLastLineTheProgramStaysOnTheEndMarker) {
    Load({"Program: End start Pause, 1", "Calc: p n? + 1"});
    P("End")->Start();
    ASSERT_TRUE(PassedOn("End", 5));
    EXPECT_EQ(P("End")->CurNr(), 2);
    EXPECT_EQ(X("n?"), -99999);  // no such parameter; nothing stored
}

TEST_F(Interpreter, AProgramLineWithoutACommaRetestsWithoutAFixedSleep) {
    Load({"Program: Z start Begin", "Label: Begin", "ParamCond: p go? >= 1", "Calc: p done? + 1",
          "Pause:", "Double: go?=0", "Double: done?=0"});
    EXPECT_EQ(P("Z")->StartLabel, "Begin");
    // With nothing after a comma the interval is 0, and the start label must still be read in
    // full.
    EXPECT_EQ(P("Z")->Interval, 0);
    ASSERT_TRUE(PassedOn("Z", 20));
    list->SetParam("go?", 1);
    ASSERT_TRUE(WaitUntil([&] { return X("done?") == 1; }));
}

TEST_F(Interpreter, WaitRunsToItsEndOrEndsEarlyWhenPaused) {
    Load({"Program: T start Pause, 10", "Wait: 0.05", "IfTrueGoto: Full", "Calc: p cut? + 1", "Pause:", "Label: Full",
          "Calc: p full? + 1", "Pause:", "Label: Long", "Wait: 1000", "IfFalseGoto: Cut", "Pause:", "Label: Cut",
          "Calc: p cut? + 1", "Pause:", "Double: cut?=0", "Double: full?=0"});
    // Started before the program, so the measured time includes the whole wait of 0.05 seconds and
    // cannot come out short.
    platform::Stopwatch sw;
    P("T")->Start();
    ASSERT_TRUE(WaitUntil([&] { return X("full?") == 1; }));
    EXPECT_GE(sw.Milliseconds(), 50);
    ASSERT_TRUE(Parked("T"));
    P("T")->JumpTo(list->IndexOfId("Long"));
    // Pause must find the program inside the long wait. Before it there would be nothing to cut
    // short, and the false condition that leads to Cut would not come from the wait.
    ASSERT_TRUE(InStepWait("T"));
    P("T")->Pause();
    ASSERT_TRUE(Parked("T"));
    P("T")->Continue();
    ASSERT_TRUE(WaitUntil([&] { return X("cut?") == 1; }));
}

TEST_F(Interpreter, OneProgramStartsPausesAndRedirectsAnother) {
    Load({"Program: A start Pause, 10", "Start: B", "Wait: 1000", "Repeat:", "Label: Stop", "Pause: B",
          "Pause:", "Label: Redirect", "Goto: Other in B", "Pause:", "Program: B start Pause, 10", "Calc: p b? + 1",
          "TestInpOn: 9", "Repeat:", "Label: Other", "Calc: p other? + 1", "Pause:", "Double: b?=0",
          "Double: other?=0"});
    P("A")->Start();
    ASSERT_TRUE(WaitUntil([&] { return X("b?") == 1; }));
    // A is still in its wait of 1000 here, so the jump also has to break off that wait.
    P("A")->JumpTo(list->IndexOfId("Stop"));
    ASSERT_TRUE(WaitUntil([&] { return P("B")->ParkedNow() && P("A")->ParkedNow(); }));
    // B is paused at this point, and a Goto from another program has to set it running again.
    P("A")->JumpTo(list->IndexOfId("Redirect"));
    ASSERT_TRUE(WaitUntil([&] { return X("other?") == 1; }));
}

TEST_F(Interpreter, StartAndInitAreRefusedWhileTheListIsPaused) {
    Load({"Program: P start Pause, 10", "Calc: p n? + 1", "Repeat:", "Double: n?=0"});
    list->SetPaused(true);
    // The program itself answers false when the list is paused, unlike the host's StartProgram,
    // which answers true in that state.
    EXPECT_FALSE(P("P")->Start());
    EXPECT_FALSE(P("P")->Init());
    list->SetPaused(false);
    EXPECT_TRUE(P("P")->Start());
    ASSERT_TRUE(WaitUntil([&] { return X("n?") == 1; }));
}

TEST_F(Interpreter, ShutdownEndsProgramsBlockedInEveryKindOfWait) {
    QStringList text;
    for (int i = 0; i < 100; ++i) {
        text << QString("Program: P%1, 10").arg(i);
        // The programs have no start label and run from loading. By the remainder, 34 block on an
        // input, 33 sit in a long wait and 33 keep testing a parameter that stays 0.
        switch (i % 3) {
        case 0:
            text << QString("TestInpOn: %1").arg(20 + i % 40);
            break;
        case 1:
            text << "Wait: 100000";
            break;
        case 2:
            text << "ParamCond: p never? > 1";
            break;
        }
        text << "Repeat:";
    }
    text << "Program: Parked start Pause, 10"
         << "Repeat:"
         << "Double: never?=0";
    Load(text);
    // All 34 input waits (0, 3, up to 99) and then each long wait must be in place, or some
    // workers would be stopped before they block.
    ASSERT_TRUE(BitWaitersReach(34));
    for (int i = 1; i < 100; i += 3) ASSERT_TRUE(InStepWait(QString("P%1").arg(i)));
    list.reset();  // joins every worker; a worker that missed its stop hangs here
    SUCCEED();
}

TEST_F(Interpreter, SingleStepRunsOneStepThenPauses) {
    Load(
        {"Program: S start Pause, 10", "Calc: p n? + 1", "Calc: p n? + 1", "Calc: p n? + 1", "Pause:", "Double: n?=0"});
    TStepProgram* s = P("S");
    ASSERT_TRUE(Parked("S"));
    s->StepSingle();
    // The first single step only passes the Program line, 0 to 1. The second runs the first Calc,
    // and ContinueRun the other two, so n? goes 0, 1, 3.
    ASSERT_TRUE(WaitUntil([&] { return s->ParkedNow() && s->CurNr() == 1; }));
    s->StepSingle();
    ASSERT_TRUE(WaitUntil([&] { return X("n?") == 1 && s->ParkedNow(); }));
    s->ContinueRun();
    ASSERT_TRUE(WaitUntil([&] { return X("n?") == 3 && s->ParkedNow(); }))
        << X("n?") << " at " << s->CurNr() << (s->ParkedNow() ? " parked" : " not parked");
}

TEST_F(Interpreter, ProgramsOfOneNameShareTheirEvent) {
    Load({"Program: Same start Pause, 10", "Repeat:"});
    TAllSteps other;
    other.ReadProgramText({"Program: Same start Pause, 10", "Repeat:"});
    auto* b = ProgramOf(other, "Same");
    b->Reset();
    ASSERT_NE(P("Same")->Event(), nullptr);
    // The event is found by the program's name, so a signal meant for a program in one list can
    // also wake its namesake in another.
    EXPECT_EQ(P("Same")->Event(), b->Event());
    EXPECT_EQ(P("Same")->Event()->Name(), "ProgramSameEvent");
}

}  // namespace
