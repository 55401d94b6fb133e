/*
 * Runs the steps that test and set I/O bits, compare and move counter readings, and set the thread
 * priority. ParseArgs turns a step's text into a bit index or a value with a row, and ArgsText
 * writes it back in the form that ParseArgs reads. At run time Enter prepares the context, after
 * which conditions answer through Evaluate or BlockUntil and actions through Execute, which
 * returns the next line. Bits go through IoDriver, counters through the counter functions.
 */
#include "logic/iosteps.h"

#include "io/v6cio.h"
#include "io/vIoBits.h"
#include "logic/logicreport.h"
#include "logic/stepprogram.h"
#include "vcomp/text/vdouble.h"

#include <cmath>

// ---- bits ---------------------------------------------------------------------

void TStepIOCond::ParseArgs(const QString& Text) {
    // Clears what an earlier text left behind, so that a step read again with a good name works
    // again.
    ClearUnreadable();
    const TvIoBits* bits = CurrentIoBits();
    BitIndex = bits ? bits->FindBit(Text, true) : -1;
    if (BitIndex < 0) SetUnreadable(Text);
}

QString TStepIOCond::ArgsText() const {
    // The text as it was read comes first, so saving a program does not lose a bit name that could
    // not be resolved.
    if (unread_) return unreadable_;
    const TvIoBits* bits = CurrentIoBits();
    const TIoBit* bit = bits ? bits->Bit(BitIndex) : nullptr;
    return bit ? bit->LineText() : QString::number(BitIndex);
}

void TStepIOCond::SetBitIndex(int Index) {
    const TvIoBits* bits = CurrentIoBits();
    // An index the bit set does not know changes nothing, so an unreadable step keeps its text.
    // Only a known bit clears that state.
    if (!bits || !bits->Bit(Index)) return;
    ClearUnreadable();
    BitIndex = Index;
}

bool TStepCondAInpOn::Evaluate(TStepContext&) {
    if (unread_ || BitIndex < 0) return false;
    // The driver's value is brought to a bool before the comparison. The "off" step overrides only
    // WantOn and shares the rest.
    return IoBoolValue(IoDriver->GetBit(BitIndex)) == WantOn();
}

bool TStepCondAInpOn::BlockUntil(TStepContext& Context) {
    if (unread_ || BitIndex < 0) return false;
    // Context.Program may be null, and then the wait gets no abort event of a program. The wait
    // itself has no time limit.
    platform::Event* abort = IoWaitAbortEvent(Context.Program ? Context.Program->AbortEvent() : nullptr);
    const int32_t r = WantOn() ? IoDriver->WaitBitConditionOn(BitIndex, platform::INFINITE, abort)
                               : IoDriver->WaitBitConditionOff(BitIndex, platform::INFINITE, abort);
    return r == IoWaitDone;
}

int TStepDoAOutOn::Execute(TStepContext&) {
    // A step without a usable bit is passed over, but the program still moves on. Derived steps
    // replace only Act and so inherit this check.
    if (!unread_ && BitIndex >= 0) Act();
    return NextIndex();
}

void TStepDoAOutOn::Act() const { IoDriver->SetBit(BitIndex, IoTrue); }
void TStepDoAOutOff::Act() const { IoDriver->SetBit(BitIndex, IoFalse); }
void TStepIOSimuOn::Act() const { IoDriver->SetBitSimulated(BitIndex, IoTrue); }
void TStepIOSimuOff::Act() const { IoDriver->SetBitSimulated(BitIndex, IoFalse); }

// ---- counters -------------------------------------------------------------------

int RoundedInRange(double X, int Lo, int Hi) {
    // NaN needs its own test because it fails both comparisons below and would reach the
    // conversion, which is undefined for it. The limits are tested before converting for the same
    // reason: 1e300 does not fit an int. Within the range 2.5 gives 2 and 3.5 gives 4.
    if (std::isnan(X)) return Lo;
    if (X <= Lo) return Lo;
    if (X >= Hi) return Hi;
    return int(std::nearbyint(X));  // the default rounding mode: halves to even
}

namespace {

const QString kSep = QStringLiteral(";");

// Value ";" row: the value as "Double" reads it, the row an integer (1).
template <class Step>
void ParseValueRow(Step& s, QString& rest, QString& valueText) {
    // Both calls cut from the front of rest, so their order is the order in the text. "12.5;3;m"
    // gives value "12.5" and row 3 and leaves "m" for TStepSetCnt.
    valueText = CutToken(rest, kSep, QString());
    s.CounterRow = CutInt(rest, kSep, 1);
}

}  // namespace

void TStepCounterCond::ParseArgs(const QString& Text) {
    QString rest = Text, value;
    ParseValueRow(*this, rest, value);
    ParseValue(value.trimmed());
}

QString TStepCounterCond::ArgsText() const { return ValueText() + kSep + QString::number(CounterRow); }

bool TStepCondMeasureGT::Evaluate(TStepContext& Context) { return GetCounterValue(CounterRow) > Context.Value; }
bool TStepCondMeasureLT::Evaluate(TStepContext& Context) { return GetCounterValue(CounterRow) < Context.Value; }

void TStepCondMove::Enter(TStepContext& Context) {
    TStepCounterCond::Enter(Context);
    // Each entry takes a new start reading, so the distance counts from the latest entry.
    Context.D1 = GetCounterValue(CounterRow);
}

bool TStepCondMove::Evaluate(TStepContext& Context) {
    const double moved = GetCounterValue(CounterRow) - Context.D1;
    const double v = Context.Value;
    // Both signs are compared strictly. With -5 and a start at 100, a reading of 95 is still false
    // and 94 is true, as 6 > 5. With 0, any forward movement is enough.
    return v >= 0 ? moved > v : -moved > -v;
}

void TStepSetCnt::ParseArgs(const QString& Text) {
    QString rest = Text, value;
    ParseValueRow(*this, rest, value);
    ParseValue(value.trimmed());
    // Assigned on each read, so a text without the third part switches Map off again.
    Map = CutToken(rest, kSep, QString()) == QLatin1String("m");
}

QString TStepSetCnt::ArgsText() const {
    QString out = ValueText() + kSep + QString::number(CounterRow);
    if (Map) out += QStringLiteral(";m");
    return out;
}

int TStepSetCnt::Execute(TStepContext& Context) {
    // A slot beyond the table binds slot 1 (SetCounterSlot); the range here
    // only keeps the conversion to an integer defined.
    if (Map)
        SetCounterSlot(CounterRow, RoundedInRange(Context.Value, -1, CounterSlotCount));
    else
        SetCounterValue(CounterRow, Context.Value);
    return NextIndex();
}

int TStepGetCnt::Execute(TStepContext& Context) {
    // Only the row is used here; the value and Map are read and written back but have no effect.
    // Without a program there is no stack to push to.
    if (Context.Program) Context.Program->PushValue(GetCounterValue(CounterRow));
    return NextIndex();
}

// ---- priority -------------------------------------------------------------------

int TStepSetPrio::Execute(TStepContext& Context) {
    const double v = Context.Value;
    const int level = RoundedInRange(v, 0, 6);
    // Compares the rounded value with the level taken, so 7 is reported as 6 but 6.4 is not, since
    // it rounds to 6. The exchange comes last, so valid values do not use up the one report, and
    // being atomic it lets only one thread show it.
    if ((std::isnan(v) || std::nearbyint(v) != level) && !reported_.exchange(true))
        ShowLogicMessage(QStringLiteral("SetPriority %1: outside 0..6, %2 taken").arg(RealToStr(2, v)).arg(level));
    if (Context.Program) Context.Program->SetThreadPriority(level);
    return NextIndex();
}

// Hands over one instance of each step class, whose Keyword and Create are virtual. A new step
// class needs its line here too.
void RegisterIOSteps() {
    RegisterStep(std::make_unique<TStepCondAInpOn>());
    RegisterStep(std::make_unique<TStepCondAInpOff>());
    RegisterStep(std::make_unique<TStepDoAOutOn>());
    RegisterStep(std::make_unique<TStepDoAOutOff>());
    RegisterStep(std::make_unique<TStepIOSimuOn>());
    RegisterStep(std::make_unique<TStepIOSimuOff>());
    RegisterStep(std::make_unique<TStepCondMeasureGT>());
    RegisterStep(std::make_unique<TStepCondMeasureLT>());
    RegisterStep(std::make_unique<TStepCondMove>());
    RegisterStep(std::make_unique<TStepSetCnt>());
    RegisterStep(std::make_unique<TStepGetCnt>());
    RegisterStep(std::make_unique<TStepSetPrio>());
}
