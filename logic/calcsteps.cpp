/*
 * Runs the steps that calculate and compare, either on a parameter, which is another step of the
 * list, or on the program's value stack. ParseArgs turns the text into an index in an operator
 * table, and that index selects the case in Execute or in Compare. Enter finds the parameter and
 * leaves it in the context, so it has to run before Execute or Evaluate. Text that cannot be read
 * is kept and given back unchanged by ArgsText.
 */
#include "logic/calcsteps.h"

#include "logic/stepprogram.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

// The position in this table is the case number in TStepCalc::Execute, and ArgsText tests for 5
// and 6, so reordering entries changes what steps do. The stack count is 0 throughout because Push
// and Pop reach the stack in their own cases.
const std::vector<TCI>& CalcOperators() {
    static const std::vector<TCI> ops = {{"+", 0, true}, {"-", 0, true},     {"*", 0, true},   {"/", 0, true},
                                         {"=", 0, true}, {"Push", 0, false}, {"Pop", 0, false}};
    return ops;
}

// Must keep the same order as StackCondOperators, because both index the cases of Compare; only
// the text for equality differs, "=" here and "==" there.
const std::vector<TCI>& ParamCondOperators() {
    static const std::vector<TCI> ops = {{"<", 0, true},  {"<=", 0, true}, {"=", 0, true},
                                         {"!=", 0, true}, {">=", 0, true}, {">", 0, true}};
    return ops;
}

// Here both other fields are used: the number tells Execute how many values to pop before the
// calculation, and the flag tells ArgsText whether to write a value. Positions are the case
// numbers of TStepCalcStack::Execute.
const std::vector<TCI>& CalcStackOperators() {
    static const std::vector<TCI> ops = {
        {"+", 2, false},     {"-", 2, false},   {"*", 2, false},    {"/", 2, false},       {"+/-", 1, false},
        {"Swap", 2, false},  {"Dup", 1, false}, {"Push", 0, true},  {"PopNext", 1, false}, {"Abs", 1, false},
        {"Rotate", 0, true}, {"Pop", 1, false}, {"Time", 0, false}, {"And", 2, false},     {"Or", 2, false},
        {"Xor", 2, false},   {"Not", 1, false}, {"+=", 1, true},    {"*=", 1, true}};
    return ops;
}

const std::vector<TCI>& StackCondOperators() {
    static const std::vector<TCI> ops = {{"<", 1, true},  {"<=", 1, true}, {"==", 1, true},
                                         {"!=", 1, true}, {">=", 1, true}, {">", 1, true}};
    return ops;
}

// Case is ignored, so "push" finds "Push". The parsers keep the word as typed, and ArgsText writes
// it back that way. An unknown word gives -1.
int IndexOfOperator(const std::vector<TCI>& Operators, const QString& Text) {
    for (size_t i = 0; i < Operators.size(); ++i)
        if (Text.compare(QLatin1String(Operators[i].Text), Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

bool HasBitOperand(double X) {
    // NaN and the infinities have no integer form, and converting them would be undefined.
    if (!std::isfinite(X)) return false;
    const double r = std::nearbyint(X);
    // 2^63 is the first double outside the range.
    return r < 9223372036854775808.0 && r >= -9223372036854775808.0;
}

int64_t BitOperand(double X) {
    // Callers that must tell a real 0 from an unusable number ask HasBitOperand first. Halves go
    // to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    if (!HasBitOperand(X)) return 0;
    return static_cast<int64_t>(std::nearbyint(X));  // the default rounding: halves to even
}

// Local time as days since 30 December 1899, with the time of day as the fraction: 1 January 1900
// at 18:00 is 2.75. Date and time come from one reading, so midnight cannot fall between them.
double NowAsDayCount() {
    const QDateTime now = QDateTime::currentDateTime();
    return static_cast<double>(QDate(1899, 12, 30).daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

namespace {

// Repeated spaces count as one separator. The parsers read words with value(), which gives an
// empty string for a missing one.
QStringList Words(const QString& Text) { return Text.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// Compares exactly, without a tolerance. An operator number outside the table, such as -1, gives
// false.
bool Compare(int op, double a, double b) {
    switch (op) {
    case 0:
        return a < b;
    case 1:
        return a <= b;
    case 2:
        return a == b;
    case 3:
        return a != b;
    case 4:
        return a >= b;
    case 5:
        return a > b;
    }
    return false;
}

TStepBasic* FindParam(TAllSteps* list, const TCalcValue& value) {
    // An id without a question mark names no parameter, so the list is not searched.
    if (!list || !value.ParamId.contains(QLatin1Char('?'))) return nullptr;
    return list->Step(value.Param.Get(*list, [&] {
        for (int i = 0; i < list->Count(); ++i) {
            TStepBasic* s = list->Step(i);
            // The id must match exactly, and with duplicates the first step in the list wins.
            if (s && s->Id == value.ParamId) return i;
        }
        return -1;
    }));
}

}  // namespace

// ---- "Calc" and "ParamCond" ---------------------------------------------------

#define VILO_PARSE_PARAM_ARGS(OPS)                              \
    const QStringList w = Words(Text);                          \
    ClearUnreadable();                                          \
    CalcValue.ParamId = w.value(1);                             \
    CalcValue.Param.Reset();                                    \
    CalcValue.OpText = w.value(2);                              \
    CalcValue.Op = IndexOfOperator(OPS, CalcValue.OpText);      \
    if (CalcValue.Op < 0 || w.value(0) != QLatin1String("p")) { \
        SetUnreadable(Text);                                    \
        FromStack = false;                                      \
        Value = 0;                                              \
    } else {                                                    \
        ParseValue(w.value(3));                                 \
    }

// Expects "p", the parameter id, the operator and a value: "p ?A + 5" gives the id "?A", operator
// 0 and the value text "5". A wrong first word or unknown operator stores the whole text as
// unreadable and clears the operand, so no earlier value remains.
void TStepCalc::ParseArgs(const QString& Text) { VILO_PARSE_PARAM_ARGS(CalcOperators()) }
void TStepParamCondition::ParseArgs(const QString& Text){VILO_PARSE_PARAM_ARGS(ParamCondOperators())}
#undef VILO_PARSE_PARAM_ARGS

QString TStepCalc::ArgsText() const {
    if (unread_) return unreadable_;
    QString out = QStringLiteral("p ") + CalcValue.ParamId + QLatin1Char(' ') + CalcValue.OpText;
    // Push and Pop take no value, so none is written.
    if (CalcValue.Op != 5 && CalcValue.Op != 6) out += QLatin1Char(' ') + ValueText();
    return out;
}

QString TStepParamCondition::ArgsText() const {
    if (unread_) return unreadable_;
    return QStringLiteral("p ") + CalcValue.ParamId + QLatin1Char(' ') + CalcValue.OpText + QLatin1Char(' ') +
           ValueText();
}

void TStepCalc::Enter(TStepContext& Context) {
    TStepDouble::Enter(Context);
    // The target is kept in the context, not in the step, so it belongs to the run that entered
    // the step.
    Context.Target = FindParam(List, CalcValue);
}

void TStepParamCondition::Enter(TStepContext& Context) {
    TStepCond::Enter(Context);
    Context.Target = FindParam(List, CalcValue);
}

int TStepCalc::Execute(TStepContext& Context) {
    if (unread_) return NextIndex();
    TStepBasic* target = Context.Target;
    // A missing parameter counts as 0. The calculation still runs and sets LastCondition, but its
    // result is stored nowhere.
    const double p = target ? target->GetValue() : 0;
    const double v = Context.Value;
    double result = 0;
    switch (CalcValue.Op) {
    case 0:
        result = p + v;
        break;
    case 1:
        result = p - v;
        break;
    case 2:
        result = p * v;
        break;
    case 3:
        // Division by zero gives 0, so no infinity or NaN from it reaches the parameter.
        result = v == 0 ? 0 : p / v;
        break;
    case 4:
        result = v;
        break;
    case 5:
        // Push leaves the parameter untouched. The result stays 0, so LastCondition is false
        // afterwards.
        if (Context.Program) Context.Program->PushValue(p);
        break;
    case 6:
        // The value leaves the stack even if there is no parameter to receive it.
        result = Context.Program ? Context.Program->PopValue() : 0;
        break;
    }
    if (CalcValue.Op != 5 && target) target->SetValue(result);
    Context.LastCondition = result != 0;
    return NextIndex();
}

bool TStepParamCondition::Evaluate(TStepContext& Context) {
    // Without a parameter the condition is false for every operator, "!=" included.
    if (!Context.Target) return false;
    return Compare(CalcValue.Op, Context.Target->GetValue(), Context.Value);
}

// ---- "CalcStack" and "StackCond" ------------------------------------------------

void TStepCalcStack::ParseArgs(const QString& Text) {
    const QStringList w = Words(Text);
    ClearUnreadable();
    CalcValue.OpText = w.value(1);
    CalcValue.Op = IndexOfOperator(CalcStackOperators(), CalcValue.OpText);
    // The stack form starts with "s" and has no id, so the value is the third word, as in "s +=
    // 3". Text in the parameter form is refused here even if its second word happens to be an
    // operator.
    if (CalcValue.Op < 0 || w.value(0) != QLatin1String("s")) {
        SetUnreadable(Text);
        FromStack = false;
        Value = 0;
    } else {
        ParseValue(w.value(2));
    }
}

void TStepStackCondition::ParseArgs(const QString& Text) {
    const QStringList w = Words(Text);
    ClearUnreadable();
    CalcValue.OpText = w.value(1);
    CalcValue.Op = IndexOfOperator(StackCondOperators(), CalcValue.OpText);
    // Same form as the stack calculation, but looked up among the comparisons, for example "s ==
    // 3".
    if (CalcValue.Op < 0 || w.value(0) != QLatin1String("s")) {
        SetUnreadable(Text);
        FromStack = false;
        Value = 0;
    } else {
        ParseValue(w.value(2));
    }
}

QString TStepCalcStack::ArgsText() const {
    if (unread_) return unreadable_;
    QString out = QStringLiteral("s ") + CalcValue.OpText;
    // The index is within the table because an unknown operator was marked unreadable and returned
    // above.
    if (CalcStackOperators()[CalcValue.Op].UsesValue) out += QLatin1Char(' ') + ValueText();
    return out;
}

QString TStepStackCondition::ArgsText() const {
    if (unread_) return unreadable_;
    return QStringLiteral("s ") + CalcValue.OpText + QLatin1Char(' ') + ValueText();
}

int TStepCalcStack::Execute(TStepContext& Context) {
    TStepProgram* program = Context.Program;
    if (unread_ || !program) return NextIndex();
    const TCI& op = CalcStackOperators()[CalcValue.Op];
    double top = 0, second = 0;
    // The top comes off first, so the second value is the left operand: pushing 10, then 4, then
    // "-" gives 6.
    if (op.Takes >= 1) top = program->PopValue();
    if (op.Takes >= 2) second = program->PopValue();
    const double v = Context.Value;
    double result = 0;
    // Cases that only consume or rearrange values clear this flag, so nothing is added at the end.
    bool push = true;
    switch (CalcValue.Op) {
    case 0:
        result = second + top;
        break;
    case 1:
        result = second - top;
        break;
    case 2:
        result = second * top;
        break;
    case 3:
        result = top == 0 ? 0 : second / top;
        break;
    case 4:
        result = -top;
        break;
    case 5:
        // The old top goes back first and the second value is pushed after the switch: 1, 2 with 2
        // on top becomes 2, 1.
        program->PushValue(top);
        result = second;
        break;
    case 6:
        program->PushValue(top);
        result = top;
        break;
    case 7:
        result = v;
        break;
    case 8:
        push = false;
        result = top;
        // The popped value goes into the step directly after this one; at the end of the list it
        // is dropped.
        if (TStepBasic* next = List ? List->Step(Index + 1) : nullptr) next->SetValue(top);
        break;
    case 9:
        result = std::fabs(top);
        break;
    case 10:
        push = false;
        // Rotate pops nothing beforehand; the program rearranges its own stack by the step's
        // value.
        result = program->RotateValues(v);
        break;
    case 11:
        push = false;
        result = top;
        break;
    case 12:
        result = NowAsDayCount();
        break;
    case 13:
        // If either number has no 64-bit form, 0 is still pushed, so the stack depth does not
        // depend on the data. 6 and 3 give 2 here, 7 with Or and 5 with Xor.
        if (HasBitOperand(second) && HasBitOperand(top))
            result = static_cast<double>(BitOperand(second) & BitOperand(top));
        break;
    case 14:
        if (HasBitOperand(second) && HasBitOperand(top))
            result = static_cast<double>(BitOperand(second) | BitOperand(top));
        break;
    case 15:
        if (HasBitOperand(second) && HasBitOperand(top))
            result = static_cast<double>(BitOperand(second) ^ BitOperand(top));
        break;
    case 16:
        // This is a bitwise complement, not a logical one: 0 becomes -1 and 1 becomes -2, which
        // still counts as true in LastCondition.
        if (HasBitOperand(top)) result = static_cast<double>(~BitOperand(top));
        break;
    case 17:
        // The step's own value is the second operand, so only one number is popped and the depth
        // stays the same.
        result = top + v;
        break;
    case 18:
        result = top * v;
        break;
    }
    if (push) program->PushValue(result);
    // Set for the cases without a push too, from the value they removed or received.
    Context.LastCondition = result != 0;
    return NextIndex();
}

bool TStepStackCondition::Evaluate(TStepContext& Context) {
    if (unread_ || !Context.Program) return false;
    // Testing consumes the value. The popped number is the left side: with 5 on top, "s > 3" is
    // true.
    return Compare(CalcValue.Op, Context.Program->PopValue(), Context.Value);
}

// Hands over one instance of each kind of step, and ownership goes with it.
void RegisterCalcSteps() {
    RegisterStep(std::make_unique<TStepCalc>());
    RegisterStep(std::make_unique<TStepParamCondition>());
    RegisterStep(std::make_unique<TStepCalcStack>());
    RegisterStep(std::make_unique<TStepStackCondition>());
}
