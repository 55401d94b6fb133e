// The value stacks, the calculation steps and jump-target resolution, run
// step by step on a program that has no thread.
#include "logic/calcsteps.h"
#include "logic/flowsteps.h"
#include "logic/stepprogram.h"
#include "logic/valuestacks.h"
#include "logictest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace logictest;

namespace {

TEST(ValueStacks, CapacityGrowsByTheRuleAndNeverShrinks) {
    TDoubleStack s;
    std::vector<int> seen;
    for (int i = 0; i < 30; ++i) {
        s.Push(i);
        // Notes a capacity only when it changes, so the list shows the growth steps and not all 30
        // pushes.
        if (seen.empty() || seen.back() != s.Capacity()) seen.push_back(s.Capacity());
    }
    // From 8 on, a full stack grows by half, rounded down: 8, 12, 18, 27, then 27 + 13 = 40. The
    // small sizes go to 4 and then 8, which is why the stack made with 1 below has 4 places after
    // its second push.
    EXPECT_EQ(seen, std::vector<int>({4, 8, 12, 18, 27, 40}));
    s.Clear();
    EXPECT_EQ(s.Capacity(), 40);
    TIntStack one(1);
    one.Push(1);
    one.Push(2);
    EXPECT_EQ(one.Capacity(), 4);
}

TEST(ValueStacks, AnEmptyStackAnswersZeroAndReadsNothingOutside) {
    TDoubleStack d;
    EXPECT_EQ(d.Pop(), 0);
    EXPECT_EQ(d.Top(), 0);
    EXPECT_EQ(d.Item(3), 0);
    EXPECT_EQ(d.Rotate(3), 0);
    // Writing to a place that does not exist is ignored and does not add a value.
    d.PutItem(0, 5);
    EXPECT_TRUE(d.Empty());
    TIntStack i;
    EXPECT_EQ(i.Pop(), 0);
    EXPECT_EQ(i.PopDef(-7), -7);
    EXPECT_EQ(i.TopDef(9), 9);
    d.Push(1);
    // Index 0 is the top, so with one value both -1 and 1 lie outside and answer 0.
    EXPECT_EQ(d.Item(-1), 0);
    EXPECT_EQ(d.Item(1), 0);
}

TEST(ValueStacks, RotateMovesTheTopDownOrADeepValueUp) {
    struct Case {
        int n;
        const char* after;
        double top;
    } cases[] = {{3, "3 1 2", 2}, {-3, "2 3 1", 1}, {2, "1 3 2", 2}, {9, "3 1 2", 2}, {1, "1 2 3", 3}, {0, "1 2 3", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        TDoubleStack s;
        for (double v : {1.0, 2.0, 3.0}) s.Push(v);
        EXPECT_EQ(s.Rotate(c.n), c.top);
        QStringList parts;
        // Item counts from the top, so going down to 0 lists the values bottom first.
        for (int i = s.Count() - 1; i >= 0; --i) parts << QString::number(s.Item(i));
        EXPECT_EQ(parts.join(' '), c.after);
    }
}

TEST(ValueStacks, IntStackRemovesEveryOccurrenceInOrder) {
    TIntStack s;
    for (int v : {1, 2, 1, 3, 1}) s.Push(v);
    // True means that at least one value was removed; the others keep their order.
    EXPECT_TRUE(s.RemoveValue(1));
    EXPECT_EQ(s.AsText(","), "2,3");
    EXPECT_FALSE(s.RemoveValue(7));
}

TEST(BitOperands, RoundHalvesToEvenAndRefuseWhatHasNoInteger) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        int64_t v;
    } cases[] = {{6.4, 6}, {2.5, 2},  {3.5, 4},  {-2.5, -2},   {std::nan(""), 0},
                 {inf, 0}, {-inf, 0}, {1e19, 0}, {-9.3e18, 0}, {9.0e18, 9000000000000000000LL}};
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. A signed 64-bit integer ends
    // near 9.22e18, so 9.0e18 still converts while -9.3e18, 1e19, infinity and NaN give 0.
    for (const Case& c : cases) EXPECT_EQ(BitOperand(c.x), c.v) << c.x;
}

// One program "T" with the step under test at line 1 and a parameter x? at
// line 2; each case starts from the given stack (bottom first).
class StepRun : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestSteps(); }
    void Load(const QString& step, double x = 0) {
        list = std::make_unique<TAllSteps>();
        list->ReadProgramText({"Program: T, 0", step, "Double: x?=" + QString::number(x)});
        program = ProgramOf(*list, "T");
        // No thread runs the program, so the context is filled in by hand. Both pointers lead into
        // the list, so every new list needs them set again.
        ctx = &program->Context;
        ctx->Program = program;
        ctx->ProgramIndex = 0;
    }
    int Run(std::initializer_list<double> stack) {
        for (double v : stack) program->PushValue(v);
        TStepBasic* s = list->Step(1);
        s->Enter(*ctx);
        return s->Execute(*ctx);
    }
    std::unique_ptr<TAllSteps> list;
    TStepProgram* program = nullptr;
    TStepContext* ctx = nullptr;
};

struct StackCase {
    const char* step;
    std::initializer_list<double> before;
    const char* after;  // bottom first, blank-separated
    bool condition;
};

// The top is the right-hand operand: 1 2 3 with minus gives 2 - 3 = -1 above the 1. The condition
// tells whether the value left on top is nonzero. Division by zero leaves 0. For the bit
// operators, one operand without an integer makes the whole result 0: 1e300 Or 1 gives 0 and not
// 1, and Not of infinity gives 0 and not -1.
TEST_F(StepRun, CalcStackOperators) {
    const StackCase cases[] = {
        {"CalcStack: s +", {1, 2, 3}, "1 5", true},
        {"CalcStack: s -", {1, 2, 3}, "1 -1", true},
        {"CalcStack: s *", {2, 3}, "6", true},
        {"CalcStack: s /", {6, 3}, "2", true},
        {"CalcStack: s /", {6, 0}, "0", false},
        {"CalcStack: s +/-", {4}, "-4", true},
        {"CalcStack: s Swap", {1, 2}, "2 1", true},
        {"CalcStack: s Dup", {7}, "7 7", true},
        {"CalcStack: s Push 2.5", {}, "2.5", true},
        {"CalcStack: s push 0", {}, "0", false},
        {"CalcStack: s Abs", {-3}, "3", true},
        {"CalcStack: s Rotate 3", {1, 2, 3}, "3 1 2", true},
        {"CalcStack: s Rotate -3", {1, 2, 3}, "2 3 1", true},
        {"CalcStack: s Pop", {1, 2}, "1", true},
        {"CalcStack: s And", {6.4, 3}, "2", true},
        {"CalcStack: s Or", {4, 1}, "5", true},
        {"CalcStack: s Xor", {6, 3}, "5", true},
        {"CalcStack: s Not", {0}, "-1", true},
        {"CalcStack: s And", {std::nan(""), 3}, "0", false},
        {"CalcStack: s Or", {1e300, 1}, "0", false},
        {"CalcStack: s Not", {std::numeric_limits<double>::infinity()}, "0", false},
        {"CalcStack: s Xor", {-9.3e18, 1}, "0", false},
        {"CalcStack: s +=", {4}, "4", true},
        {"CalcStack: s += 1.5", {4}, "5.5", true},
        {"CalcStack: s *= 2", {4}, "8", true},
        {"CalcStack: s + ", {}, "0", false},  // nothing to pop counts as 0
        {"CalcStack: s Push Pop", {9}, "9", true},
    };
    for (const StackCase& c : cases) {
        SCOPED_TRACE(c.step);
        Load(c.step);
        EXPECT_EQ(Run(c.before), 2);
        // Values come off from the top, so each is put in front to get the bottom-first text.
        QStringList parts;
        while (program->ValueCount()) parts.prepend(QString::number(program->PopValue()));
        EXPECT_EQ(parts.join(' '), c.after);
        EXPECT_EQ(ctx->LastCondition, c.condition);
    }
}

TEST_F(StepRun, PopNextGivesTheNextStepItsValue) {
    Load("CalcStack: s PopNext");
    Run({1, 42});
    // The popped 42 lands in the parameter on the line after the step, which also marks the
    // parameters as modified; the 1 below it stays on the stack.
    EXPECT_DOUBLE_EQ(Param(*list, "x?"), 42);
    EXPECT_EQ(program->ValuesText(), "1.0000");
    EXPECT_TRUE(list->ParamsModified);
}

TEST_F(StepRun, TimeIsTheDayCountOfNow) {
    Load("CalcStack: s Time");
    Run({});
    const double t = program->PopValue();
    EXPECT_GT(t, 45000);  // after 2023
    EXPECT_LT(t, 80000);
    // One second is 1/86400 of a day, so the two readings may lie five seconds apart.
    EXPECT_NEAR(t, NowAsDayCount(), 1.0 / 86400.0 * 5);
}

struct CondCase {
    const char* step;
    double x;
    std::initializer_list<double> stack;
    bool condition;
    // Number of values left on the stack, which shows whether the operand was consumed.
    int stackAfter;
};

// A stack condition pops the value it tests. With Pop as the right side, that is taken first: from
// 5 3 comes 5 > 3. The single equals sign is known to ParamCond but not to StackCond, and an
// unknown parameter makes the condition false.
TEST_F(StepRun, ConditionOperators) {
    const CondCase cases[] = {
        {"StackCond: s < 2", 0, {1}, true, 0},      {"StackCond: s < 2", 0, {2}, false, 0},
        {"StackCond: s <= 2", 0, {2}, true, 0},     {"StackCond: s == 2", 0, {2}, true, 0},
        {"StackCond: s != 2", 0, {2}, false, 0},    {"StackCond: s >= 2", 0, {1}, false, 0},
        {"StackCond: s > 2", 0, {3}, true, 0},      {"StackCond: s > Pop", 0, {5, 3}, true, 0},
        {"StackCond: s = 2", 0, {2}, false, 1},  // unknown operator: false, nothing popped
        {"ParamCond: p x? < 3", 2, {}, true, 0},    {"ParamCond: p x? = 3", 3, {}, true, 0},
        {"ParamCond: p x? != 3", 3, {}, false, 0},  {"ParamCond: p x? >= 3", 2, {}, false, 0},
        {"ParamCond: p y? < 3", 2, {}, false, 0},  // no such parameter
        {"ParamCond: p x? > Pop", 2, {1}, true, 0},
    };
    for (const CondCase& c : cases) {
        SCOPED_TRACE(c.step);
        // Followed by IfTrueGoto, a condition is sampled once and moves on.
        list = std::make_unique<TAllSteps>();
        list->ReadProgramText({"Program: T, 0", c.step, "IfTrueGoto: 0", "Double: x?=" + QString::number(c.x)});
        program = ProgramOf(*list, "T");
        ctx = &program->Context;
        ctx->Program = program;
        ctx->ProgramIndex = 0;
        // The next line is 2 even for a false condition, since the jump step there has to see the
        // result.
        EXPECT_EQ(Run(c.stack), 2);
        EXPECT_EQ(ctx->LastCondition, c.condition);
        EXPECT_EQ(program->ValueCount(), c.stackAfter);
    }
}

TEST_F(StepRun, AConditionThatIsNotMetHoldsItsLineUnlessAJumpFollows) {
    Load("ParamCond: p x? > 5", 1);
    // The step returns its own index, so the program would run the same line again. It samples the
    // parameter on each Execute: once x? is 6, it moves on to 2.
    EXPECT_EQ(Run({}), 1);  // stays
    list->SetParam("x?", 6);
    EXPECT_EQ(list->Step(1)->Execute(*ctx), 2);
}

struct CalcCase {
    const char* step;
    double x;
    std::initializer_list<double> stack;
    // Value of x? after the step; for the unknown y? it must still be the 3 it started with.
    double xAfter;
    const char* stackAfter;
    bool condition;
};

// For the arithmetic on x?, the condition tells whether the result is nonzero: 3 - 3 gives false,
// and so does a division by zero, which stores 0. Push copies x? to the stack and leaves the
// condition false although the value is 3.
TEST_F(StepRun, CalcOperators) {
    const CalcCase cases[] = {
        {"Calc: p x? + 2", 3, {}, 5, "", true},
        {"Calc: p x? - 3", 3, {}, 0, "", false},
        {"Calc: p x? * 2", 3, {}, 6, "", true},
        {"Calc: p x? / 2", 3, {}, 1.5, "", true},
        {"Calc: p x? / 0", 3, {}, 0, "", false},
        {"Calc: p x? = 7", 3, {}, 7, "", true},
        {"Calc: p x? = Pop", 3, {1, 9}, 9, "1.0000", true},
        {"Calc: p x? Push", 3, {}, 3, "3.0000", false},
        {"Calc: p x? Pop", 3, {4}, 4, "", true},
        {"Calc: p y? + 2", 3, {}, 3, "", true},
    };
    for (const CalcCase& c : cases) {
        SCOPED_TRACE(c.step);
        Load(c.step, c.x);
        EXPECT_EQ(Run(c.stack), 2);
        EXPECT_DOUBLE_EQ(Param(*list, "x?"), c.xAfter);
        EXPECT_EQ(program->ValuesText(), c.stackAfter);
        EXPECT_EQ(ctx->LastCondition, c.condition);
    }
}

// Jump targets, resolved on the program "P" (line 0) with the jump at line 2.
struct JumpCase {
    const char* step;
    // The index that Execute returns. Repeat gives -1, which is not a line.
    int next;
};

TEST_F(StepRun, GotoTargets) {
    const JumpCase cases[] = {
        {"Goto: Here", 1},
        {"Goto: 2", 4},
        {"Goto: -2", 0},
        {"Goto: 0", 2},
        {"Goto: 1.9", 3},
        {"Goto: 12345", 3} /* a label Id, not an offset */,
        {"Goto: 100", 9},
        {"Goto: -100", -2},
        {"Goto: Nowhere", 3},
        {"Goto: repeat", -1},
        {"Goto: Here in P", 1},
        {"Goto: Here in Q", 3},
        {"Goto: Repeat in Q", 3},
        {"Goto: Here in Nope", 3},
        {"Goto: Note", 3},
        {"Repeat:", -1},
        {"Pause:", 3},
        {"Run: Q", 3},
        {"Goto: Lbl12345", 3},
    };
    for (const JumpCase& c : cases) {
        SCOPED_TRACE(c.step);
        TAllSteps l;
        l.ReadProgramText({"Program: P, 0", "Label: Here", c.step, "Label: 12345", "-: Note=comment", "Program: Q, 0",
                           "Label: There", "Repeat:"});
        auto* p = ProgramOf(l, "P");
        TStepContext& context = p->Context;
        context.Program = p;
        context.ProgramIndex = 0;
        TStepBasic* s = l.Step(2);
        s->Enter(context);
        const int next = s->Execute(context);
        EXPECT_EQ(next, c.next);
    }
}

TEST_F(StepRun, IfGotoFollowsTheLastCondition) {
    for (bool cond : {false, true}) {
        TAllSteps l;
        l.ReadProgramText({"Program: P, 0", "Label: A", "IfTrueGoto: A", "IfFalseGoto: A"});
        auto* p = ProgramOf(l, "P");
        p->Context.Program = p;
        p->Context.LastCondition = cond;
        EXPECT_EQ(l.Step(2)->Execute(p->Context), cond ? 1 : 3);
        EXPECT_EQ(l.Step(3)->Execute(p->Context), cond ? 4 : 1);
    }
}

TEST_F(StepRun, CallPushesTheLineAfterItAndRepeatReturnsThere) {
    TAllSteps l;
    l.ReadProgramText({"Program: P, 0", "Call: Sub", "Goto: 0", "Label: Sub", "Repeat:"});
    auto* p = ProgramOf(l, "P");
    p->Context.Program = p;
    p->Context.ProgramIndex = 0;
    EXPECT_EQ(l.Step(1)->Execute(p->Context), 3);
    EXPECT_EQ(p->ReturnCount(), 1);
    EXPECT_TRUE(p->GotoIndex(l.Step(4)->Execute(p->Context)));
    EXPECT_EQ(p->CurNr(), 2);
    EXPECT_EQ(p->ReturnCount(), 0);
}

}  // namespace
