/*
 * Supplies the simulated I/O provider, selects the provider in use and maps logical counter rows
 * to physical counters. Callers reach hardware or simulation through IoDriver, a slot holding the
 * current function table, so replacing the table redirects the counter functions below without
 * changing them. A row names a slot, a slot names a physical counter, and the row's offset is
 * subtracted from that counter's reading. Simulated bits, counters and rows are separate atomics
 * without a common lock. InitializeIoDriver must run before the libraries are needed, and
 * FinalizeIoDriver after their users have stopped.
 */
#include "io/v6cio.h"

#include "io/bhio.h"
#include "io/tcads.h"
#include "io/tcatio.h"
#include "io/v6ccard.h"
#include "platform/vendor/vendorlib.h"

#include <array>
#include <atomic>

using platform::Event;
using platform::EventPtr;

namespace {

// ---- simulated provider -------------------------------------------------

struct SimCounter {
    std::atomic<double> value{0.0};
    std::atomic<double> multiplier{1.0};
    std::atomic<double> direction{1.0};
    std::atomic<double> speed{0.0};
};

// Bits and counters are written by several threads without a lock; each
// field is one atomic value. A bit's value and its inversion are separate
// values, so a reader may combine a value with an inversion from just before
// a concurrent change, as the hardware would show it.
struct SimState {
    std::array<SimCounter, SimCounterCount> counters;
    std::array<std::atomic<bool>, SimBitCount> value{};
    std::array<std::atomic<bool>, SimBitCount> inverted{};
    EventPtr bitChanged = Event::Create(Event::ResetMode::Manual, false, SimBitChangedEventName);
    EventPtr stopWait = Event::Create(Event::ResetMode::Manual, false, SimStopWaitEventName);
};

SimState& Sim() {
    static SimState* state = new SimState;  // lives to the end of the process
    return *state;
}

constexpr auto kRelaxed = std::memory_order_relaxed;

// An index outside the range uses the last counter, so bad indexes share one value and never leave
// the array.
SimCounter& Counter(int32_t i) { return Sim().counters[i < 0 || i >= SimCounterCount ? SimCounterCount - 1 : i]; }

// Takes 64 bits so that gate * 8 + k cannot overflow before it is checked. An index out of range
// falls on the last bit.
int32_t BitSlot(int64_t i) { return i < 0 || i >= SimBitCount ? SimBitCount - 1 : static_cast<int32_t>(i); }

bool BitSeen(int32_t slot) {
    SimState& s = Sim();
    // The two differ exactly when the bit reads on: a stored false with inversion set is seen as
    // true.
    return s.value[slot].load(kRelaxed) != s.inverted[slot].load(kRelaxed);
}

void WriteBit(int32_t slot, bool v) {
    SimState& s = Sim();
    // Stores the raw value that makes the bit read v under the present inversion. Writing true to
    // an inverted bit stores false, which BitSeen turns back into true. The pulse follows the
    // store, so a woken waiter has something new to test.
    s.value[slot].store(v != s.inverted[slot].load(kRelaxed), kRelaxed);
    s.bitChanged->Pulse();
}

double SimReadCounter(int32_t i) { return Counter(i).value.load(kRelaxed); }
double SimReadCntSpeed(int32_t i) { return Counter(i).speed.load(kRelaxed); }
void SimSetCounter(int32_t i, double v) { Counter(i).value.store(v, kRelaxed); }

TIoBool SimSetCounterDirectionInverse(int32_t i, TIoBool inverse) {
    // The exchange sets the new direction and fetches the old one in a single step; the answer
    // tells whether the counter was inverted before.
    double before = Counter(i).direction.exchange(IoBoolValue(inverse) ? -1.0 : 1.0, kRelaxed);
    return ToIoBool(before == -1.0);
}

void SimSetCounterMultiplier(int32_t i, double m) { Counter(i).multiplier.store(m, kRelaxed); }
void SimNothingIndexDouble(int32_t, double) {}
TIoBool SimTrueIndexBool(int32_t, TIoBool) { return IoTrue; }
TIoBool SimTrueIndex(int32_t) { return IoTrue; }
TIoBool SimTrue() { return IoTrue; }
TIoBool SimTrueBool(TIoBool) { return IoTrue; }
TIoBool SimFalseIndex(int32_t) { return IoFalse; }
TIoBool SimFalseIndexBool(int32_t, TIoBool) { return IoFalse; }
int32_t SimZeroIndex(int32_t) { return 0; }

void SimSetBit(int32_t i, TIoBool v) { WriteBit(BitSlot(i), IoBoolValue(v)); }
TIoBool SimGetBit(int32_t i) { return ToIoBool(BitSeen(BitSlot(i))); }

void SimSetBitInverted(int32_t i, TIoBool inv) {
    // Changing the inversion flips what the bit reads although its stored value stays, so waiters
    // have to be woken here too.
    Sim().inverted[BitSlot(i)].store(IoBoolValue(inv), kRelaxed);
    Sim().bitChanged->Pulse();
}

TIoBool SimGetBitInverted(int32_t i) { return ToIoBool(Sim().inverted[BitSlot(i)].load(kRelaxed)); }

void SimSetGate(int32_t gate, uint8_t b) {
    // The lowest bit of b goes to the gate's first bit. Gate 2 covers bits 16 to 23, so b = 0x05
    // turns on 16 and 18 and turns off the other six. The bits are written one after another, so a
    // concurrent reader can see a partly written gate.
    for (int k = 0; k < 8; ++k) WriteBit(BitSlot(int64_t{gate} * 8 + k), (b >> k) & 1);
    Sim().bitChanged->Pulse();
}

uint8_t SimGetGate(int32_t gate) {
    uint8_t b = 0;
    for (int k = 0; k < 8; ++k)
        if (BitSeen(BitSlot(int64_t{gate} * 8 + k))) b |= static_cast<uint8_t>(1u << k);
    return b;
}

void SimSetBitSimulated(int32_t, TIoBool) {}
int32_t SimLoadV6cIoCardChips(int32_t, int32_t, int32_t) { return -1; }
void SimSetBitInputDFilter(int32_t, int32_t) {}
int32_t SimGetBitInputDFilter(int32_t) { return 1; }

// Waits until the bit reads `on`. The bit-changed event is only pulsed, so a
// change between the test and the wait would be missed; its generation is
// therefore read before each test and handed to the wait. The generations of
// the stop and abort events are taken once at the call's start: a stop or
// abort at any moment of the call ends it. Stop and abort come first in the
// list so that, signalled together with a bit change, they are answered.
int32_t SimWait(int32_t index, bool on, uint32_t timeoutMs, Event* abortEvent) {
    SimState& s = Sim();
    const int32_t slot = BitSlot(index);
    abortEvent = IoWaitAbortEvent(abortEvent);
    std::array<Event*, 3> events{s.stopWait.get(), abortEvent, s.bitChanged.get()};
    // The abort event may be null; its generation is then given as 0.
    std::array<uint64_t, 3> seen{s.stopWait->Generation(), abortEvent ? abortEvent->Generation() : 0, 0};
    for (;;) {
        seen[2] = s.bitChanged->Generation();
        // Tested before waiting, so a bit that already has the wanted state answers at once,
        // whatever the timeout.
        if (BitSeen(slot) == on) return IoWaitDone;
        platform::WaitResult r = platform::WaitForAny(events, timeoutMs, seen);
        if (!r.signalled()) return IoWaitTimedOut;
        if (r.index == 0) return IoWaitStopped;
        // Index 2 goes round the loop again: one event serves all bits, so the pulse may concern a
        // different bit.
        if (r.index == 1) return IoWaitAborted;
    }
}

int32_t SimWaitOn(int32_t i, uint32_t t, Event* abortEvent) { return SimWait(i, true, t, abortEvent); }
int32_t SimWaitOff(int32_t i, uint32_t t, Event* abortEvent) { return SimWait(i, false, t, abortEvent); }
void SimSendStopEvent() { Sim().stopWait->Pulse(); }
int32_t SimOne() { return 1; }
TIoBool SimCreateDriver(int32_t, int32_t) { return IoTrue; }
void SimDeleteDriver() {}
int32_t SimCountOfBits() { return 48; }
int32_t SimCountOfBitsOnCard(int32_t) { return 48; }
int32_t SimCountOfFysCounters() { return 4; }
void SimGetBitName(int32_t i, QString& name) { name = QStringLiteral("Bit ") + QString::number(i); }

}  // namespace

// The entries are matched by position, so their order must follow the members of TV6cIoDriver.
// Many share a signature, and the compiler would accept two of them swapped.
constexpr TV6cIoDriver SimulatedIoDriver = {
    SimReadCounter,
    SimReadCntSpeed,
    SimSetCounter,
    SimSetCounter,
    SimSetCounterDirectionInverse,
    SimSetCounterMultiplier,
    SimNothingIndexDouble,
    SimNothingIndexDouble,
    SimTrueIndexBool,
    SimTrueIndex,
    SimZeroIndex,
    SimTrueIndexBool,
    SimTrue,
    SimTrueBool,
    SimSetBit,
    SimGetBit,
    SimSetBitInverted,
    SimGetBitInverted,
    SimSetGate,
    SimGetGate,
    SimSetBitSimulated,
    SimTrueIndex,
    SimLoadV6cIoCardChips,
    SimFalseIndex,
    SimFalseIndexBool,
    SimFalseIndex,
    SimSetBitInputDFilter,
    SimGetBitInputDFilter,
    SimWaitOn,
    SimWaitOff,
    SimSendStopEvent,
    SimOne,
    SimCreateDriver,
    SimDeleteDriver,
    SimCountOfBits,
    SimCountOfBitsOnCard,
    SimOne,
    SimCountOfFysCounters,
    SimCountOfFysCounters,
    SimGetBitName,
};

// Points at the simulated table from the start, so calls made before InitializeIoDriver already
// find a complete provider.
TIoDriverSlot IoDriver{&SimulatedIoDriver};

namespace {

// ---- logical counters ---------------------------------------------------

struct CounterRow {
    std::atomic<int32_t> slot{1};
    // The part of the physical reading that does not belong to this row; it lets several rows
    // count from different zeros on one counter.
    std::atomic<double> offset{0.0};
    std::atomic<double> saved{0.0};
};

const std::array<const char*, CounterSlotCount> kSlotNames = {
    "Timer 1",   "Counter 1", "Counter 2", "Counter 3",  "Counter 4",  "Counter 5", "Counter 6",
    "Counter 7", "Counter 8", "Counter 9", "Counter 10", "Counter 11", "Counter 12"};

// Indexed by slot, giving the physical counter: slot 0 reads counter 2, slot 1 counter 1 and slot
// 5 counter 7.
std::array<std::atomic<int32_t>, CounterSlotCount> g_slotPhys = {2, 1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 15, 16};
std::array<CounterRow, CounterRowCount> g_rows;

bool ValidRow(int32_t row) { return row >= 0 && row < CounterRowCount; }

// The row must already be checked. The slot needs no check, since SetCounterSlot and
// ResetCounterSlots store valid ones only.
int32_t RowPhys(int32_t row) { return g_slotPhys[g_rows[row].slot.load(kRelaxed)].load(kRelaxed); }

}  // namespace

void InitSimulatedIo() {
    SimState& s = Sim();
    for (int i = 0; i < SimBitCount; ++i) {
        s.value[i].store(false, kRelaxed);
        s.inverted[i].store(false, kRelaxed);
    }
    for (SimCounter& c : s.counters) {
        c.value.store(0.0, kRelaxed);
        c.multiplier.store(1.0, kRelaxed);
        c.direction.store(1.0, kRelaxed);
        c.speed.store(0.0, kRelaxed);
    }
}

void InstallSimulatedDriver() { IoDriver.Install(SimulatedIoDriver); }

void InitializeIoDriver(const QString& startDir) {
    InitSimulatedIo();
    InstallSimulatedDriver();
    // Libraries only from the program directory or the one the program ini
    // names; the marker file is looked for in the start directory.
    BhIoErrorKind();
    const QStringList dirs = platform::VendorLibraryDirs(startDir);
    LoadTCatIoLibrary(dirs);
    LoadTcAdsLibrary(dirs);
    // If the card library does not load, the simulated provider installed above stays in use.
    if (BeckhoffMarkerExists(startDir))
        InstallBeckhoffDriver();
    else
        InstallV6cCardDriver(dirs);
    ResetCounterSlots();
}

void FinalizeIoDriver() {
    // Goes to the provider still in use, so it must precede the switch to the simulated table. The
    // libraries are released only after that switch, when the slot no longer points into them.
    IoDriver->DeleteDriver();
    InstallSimulatedDriver();
    ReleaseV6cCardDriver();
    UnloadTCatIoLibrary();
    UnloadTcAdsLibrary();
}

double GetCounterValue(int32_t Row) {
    if (!ValidRow(Row)) return 0.0;
    return IoDriver->ReadCounter(RowPhys(Row)) - g_rows[Row].offset.load(kRelaxed);
}

void SetCounterValue(int32_t Row, double Value) {
    if (!ValidRow(Row)) return;
    // Moves the row's offset and leaves the physical counter alone, so other rows on it keep their
    // values. With a reading of 1500 and Value 200 the offset becomes 1300; when the counter
    // reaches 1510 the row reads 210.
    g_rows[Row].offset.store(IoDriver->ReadCounter(RowPhys(Row)) - Value, kRelaxed);
    g_rows[Row].saved.store(Value, kRelaxed);
}

void AddCounterValue(int32_t Row, double Delta) {
    if (!ValidRow(Row)) return;
    int32_t phys = RowPhys(Row);
    // Unlike SetCounterValue this writes the physical counter, so every row mapped to it moves by
    // Delta.
    IoDriver->SetCounter(phys, IoDriver->ReadCounter(phys) + Delta);
}

int32_t GetCounterPhysIndex(int32_t Row) { return ValidRow(Row) ? RowPhys(Row) : 1; }

double GetCounterSpeed(int32_t Row) { return ValidRow(Row) ? IoDriver->ReadCntSpeed(RowPhys(Row)) : 0.0; }

int32_t SetCounterSlot(int32_t Row, int32_t Slot) {
    // A slot out of range becomes slot 1. The row's offset is not adapted, so its value now
    // derives from the new counter's reading and the old offset.
    if (ValidRow(Row)) g_rows[Row].slot.store(Slot < 0 || Slot >= CounterSlotCount ? 1 : Slot, kRelaxed);
    return Row;
}

// Leaves out the row's offset, so the result can differ from GetCounterValue for the same row.
double GetMainCounterRaw() { return IoDriver->ReadCounter(RowPhys(LineCounterRow)); }

void SetMainCounterRaw(double Value) { IoDriver->SetCounter(RowPhys(LineCounterRow), Value); }

void SaveCounterValues() {
    for (int32_t row = 0; row < CounterRowCount; ++row) g_rows[row].saved.store(GetCounterValue(row), kRelaxed);
}

void RestoreCounterValues() {
    // Computes each offset anew from the present reading. After a save, a change of slot and a
    // restore, the row therefore shows its saved value again and counts on from there with the new
    // counter.
    for (int32_t row = 0; row < CounterRowCount; ++row) SetCounterValue(row, g_rows[row].saved.load(kRelaxed));
}

void ResetCounterSlots() {
    // Offsets, saved values and the slot-to-counter table are kept.
    for (CounterRow& r : g_rows) r.slot.store(1, kRelaxed);
}

void SetPhysCounterMultiplier(int32_t PhysIndex, double Mult) { IoDriver->SetCounterMultiplier(PhysIndex, Mult); }

double GetClock() { return IoDriver->ReadCounter(g_slotPhys[ClockSlot].load(kRelaxed)); }

QString GetCounterSlotName(int32_t Slot) {
    return Slot >= 0 && Slot < CounterSlotCount ? QString::fromLatin1(kSlotNames[Slot]) : QString();
}

int32_t GetCounterSlotPhys(int32_t Slot) {
    return Slot >= 0 && Slot < CounterSlotCount ? g_slotPhys[Slot].load(kRelaxed) : -1;
}

void SetCounterSlotPhys(int32_t Slot, int32_t PhysIndex) {
    // Rows using this slot follow to the new counter at their next access, with their offsets
    // unchanged.
    if (Slot >= 0 && Slot < CounterSlotCount) g_slotPhys[Slot].store(PhysIndex, kRelaxed);
}
