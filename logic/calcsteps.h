// The calculation steps: "Calc" and "ParamCond" work on a program parameter
// (a step whose Id contains "?"), "CalcStack" and "StackCond" on the
// program's value stack.
//
// Arguments, split at blanks; operators match without regard to case:
// | keyword   | argument               | operators                                  |
// |-----------|------------------------|--------------------------------------------|
// | Calc      | p <param> <op> [value] | + - * / = Push Pop (Push and Pop: no value) |
// | ParamCond | p <param> <op> value   | < <= = != >= >                             |
// | CalcStack | s <op> [value]         | the table of CalcStackOperators()          |
// | StackCond | s <op> value           | < <= == != >= >                            |
// The value is a number or "Pop" (taken from the value stack on entering).
// An operator not in the list, or a first word other than "p" or "s", makes
// the step unreadable: it is reported at
// load, written back exactly as read, and does nothing when run (a
// condition on it is false).
//
// Division by zero gives 0. And, Or, Xor and Not round to the nearest 64-bit
// integer (halves to even); with a NaN, an infinity or a value beyond the
// 64-bit range among their operands they give 0.
#pragma once

#include "logic/stepmodel.h"

#include <vector>

// An operator of "CalcStack" or "StackCond": the values it pops first, and
// whether it uses the step's value.
struct TCI {
    const char* Text;
    int Takes;
    bool UsesValue;
};

const std::vector<TCI>& CalcOperators();       // "Calc"
const std::vector<TCI>& ParamCondOperators();  // "ParamCond"
const std::vector<TCI>& CalcStackOperators();  // "CalcStack"
const std::vector<TCI>& StackCondOperators();  // "StackCond"
// The index of Text in the list, ignoring case; -1 when it is not there.
int IndexOfOperator(const std::vector<TCI>& Operators, const QString& Text);

// The operand of "Calc" and "ParamCond".
struct TCalcValue {
    QString ParamId;
    QString OpText;
    int Op = -1;
    TLineCache Param;  // the line of the parameter
};

// The operand of "CalcStack" and "StackCond".
struct TCalcSValue {
    QString OpText;
    int Op = -1;
};

class TStepCalc : public TStepDouble {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepCalc>(); }
    QString Keyword() const override { return QStringLiteral("Calc"); }
    QString Explanation() const override { return QStringLiteral("Operates to the parameter"); }
    void ParseArgs(const QString& Text) override;
    QString ArgsText() const override;
    void Enter(TStepContext& Context) override;
    int Execute(TStepContext& Context) override;

    TCalcValue CalcValue;
};

class TStepParamCondition : public TStepCond {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepParamCondition>(); }
    // Written with 4 decimals, as the calculations are (0, the conditions'
    // own, would round the value in the file).
    int Decimals() const override { return 4; }
    QString Keyword() const override { return QStringLiteral("ParamCond"); }
    QString Explanation() const override { return QStringLiteral("Condition for parameter"); }
    void ParseArgs(const QString& Text) override;
    QString ArgsText() const override;
    void Enter(TStepContext& Context) override;
    bool Evaluate(TStepContext& Context) override;

    TCalcValue CalcValue;
};

class TStepCalcStack : public TStepDouble {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepCalcStack>(); }
    QString Keyword() const override { return QStringLiteral("CalcStack"); }
    QString Explanation() const override { return QStringLiteral("Operates to the stack"); }
    void ParseArgs(const QString& Text) override;
    QString ArgsText() const override;
    int Execute(TStepContext& Context) override;

    TCalcSValue CalcValue;
};

class TStepStackCondition : public TStepCond {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepStackCondition>(); }
    // Written with 4 decimals, as the calculations are (0, the conditions'
    // own, would round the value in the file).
    int Decimals() const override { return 4; }
    QString Keyword() const override { return QStringLiteral("StackCond"); }
    QString Explanation() const override { return QStringLiteral("Condition for stack"); }
    void ParseArgs(const QString& Text) override;
    QString ArgsText() const override;
    bool Evaluate(TStepContext& Context) override;

    TCalcSValue CalcValue;
};

// The whole number a bit operation works on: nearest, halves to even; 0 for
// a NaN, an infinity or a value outside the 64-bit range (which
// HasBitOperand refuses).
bool HasBitOperand(double X);
int64_t BitOperand(double X);
// The date and time now as a day count: days since 30 December 1899, the
// time of day as the fraction.
double NowAsDayCount();

// Registers "Calc" to "StackCond" (kinds 35 to 38 once every family is in).
void RegisterCalcSteps();
