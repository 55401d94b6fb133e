// The I/O driver table, the simulated I/O provider and the logical counters.
//
// Every access to machine inputs, outputs and counters goes through `IoDriver`,
// one pointer to the table of the provider in use (type TV6cIoDriver, forty
// entry points in a fixed order). Each provider is a constant table of its own
// entry points with its own data behind them; start-up chooses one, before
// any other thread exists, by pointing IoDriver at it. Afterwards it is only
// read, from any thread:
//
//     IoDriver->SetBit(12, IoTrue);
//     if (IoDriver->WaitBitConditionOn(3, platform::INFINITE, &ownEvent) == IoWaitDone) ...
//
// Start-up calls InitializeIoDriver(startDir) with the directory that was
// current when the process started (a QString); shut-down calls
// FinalizeIoDriver() after every thread that uses the table has ended. The
// table is initialised with the simulated provider already, so code that runs
// without start-up (tests of other modules) talks to the simulated machine.
//
// Types: indexes and counts are 32-bit signed; counter values, speeds and
// multipliers are double; a Boolean is a 16-bit TIoBool, 0 false and anything
// else true, and providers answer true as -1 (IoTrue). An event handle is a
// platform::Event*; null is an invalid handle, which makes a wait fail, except
// on a worker thread, where a wait given no abort event is aborted by the
// worker's stop (IoWaitAbortEvent).
//
// Logical counters: rows 0 to 200 are bound to counter slots 0 to 12, each
// slot naming one physical counter of the provider. A row's value is the
// physical reading minus the row's own offset. Slot 0 is the machine clock,
// row 1 the line counter. Every row and slot field is an atomic value: rows
// are read and written from several threads without a lock.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>

#include "platform/kernel/kernel.h"
#include "platform/kernel/threadcontext.h"

using TIoBool = int16_t;
inline constexpr TIoBool IoTrue = -1;
inline constexpr TIoBool IoFalse = 0;
inline constexpr TIoBool ToIoBool(bool b) { return b ? IoTrue : IoFalse; }
inline constexpr bool IoBoolValue(TIoBool b) { return b != 0; }

// Results of WaitBitConditionOn / WaitBitConditionOff, the same for every provider.
inline constexpr int32_t IoWaitDone = 0;         // the bit is in the asked state
inline constexpr int32_t IoWaitStopped = 10;     // SendStopEvent released the wait
inline constexpr int32_t IoWaitAborted = 100;    // the caller's AbortEvent was signalled
inline constexpr int32_t IoWaitTimedOut = 1000;  // time-out, or the wait failed

struct TV6cIoDriver {
    double (*ReadCounter)(int32_t Index);
    double (*ReadCntSpeed)(int32_t Index);
    void (*SetCounter)(int32_t Index, double Value);
    void (*SetCounterAtIndex)(int32_t Index, double Value);
    TIoBool (*SetCounterDirectionInverse)(int32_t Index, TIoBool Inverse);  // answers the previous direction
    void (*SetCounterMultiplier)(int32_t Index, double Mult);
    void (*SetCntSpeedMultiplier)(int32_t Index, double Mult);
    void (*SetCntSpeed)(int32_t Index, double Speed);
    TIoBool (*SetCounterSimulated)(int32_t Index, TIoBool Simulated);
    TIoBool (*IsCounterSimulated)(int32_t Index);
    int32_t (*GetCounterSimulatedDir)(int32_t Index);
    TIoBool (*EnableCounter)(int32_t Index, TIoBool Enable);
    TIoBool (*IsCardOK)();
    TIoBool (*EnableIO)(TIoBool Enable);
    void (*SetBit)(int32_t Index, TIoBool Value);
    TIoBool (*GetBit)(int32_t Index);  // inversion applied
    void (*SetBitInverted)(int32_t Index, TIoBool Inverted);
    TIoBool (*GetBitInverted)(int32_t Index);
    void (*SetGate)(int32_t Gate, uint8_t Value);  // bits Gate*8 .. Gate*8+7, byte bit 0 = lowest
    uint8_t (*GetGate)(int32_t Gate);
    void (*SetBitSimulated)(int32_t Index, TIoBool Simulated);
    TIoBool (*GetBitSimulated)(int32_t Index);
    int32_t (*LoadV6cIoCardChips)(int32_t A, int32_t B, int32_t C);
    TIoBool (*PossibleBitHWIRQ)(int32_t Index);
    TIoBool (*SetBitHWIRQ)(int32_t Index, TIoBool On);
    TIoBool (*GetBitHWIRQ)(int32_t Index);
    void (*SetBitInputDFilter)(int32_t Index, int32_t Filter);
    int32_t (*GetBitInputDFilter)(int32_t Index);
    // TimeoutMs may be platform::INFINITE. The time-out starts again after
    // every change of any bit. Answers one of the IoWait codes.
    int32_t (*WaitBitConditionOn)(int32_t Index, uint32_t TimeoutMs, platform::Event* AbortEvent);
    int32_t (*WaitBitConditionOff)(int32_t Index, uint32_t TimeoutMs, platform::Event* AbortEvent);
    void (*SendStopEvent)();  // every wait in progress answers IoWaitStopped
    int32_t (*GetModuleCount)();
    TIoBool (*CreateDriver)(int32_t A, int32_t B);
    void (*DeleteDriver)();
    int32_t (*GetCountOfBits)();
    int32_t (*GetCountOfBitsOnCard)(int32_t Card);
    int32_t (*GetCountOfCards)();
    int32_t (*GetCountOfFysCounters)();
    int32_t (*GetCountOfFysCountersOnCard)();
    void (*GetBitName)(int32_t Index, QString& Name);
};

// The provider in use: one pointer, read by every call.
class TIoDriverSlot {
public:
    constexpr explicit TIoDriverSlot(const TV6cIoDriver* provider) : provider_(provider) {}
    const TV6cIoDriver* operator->() const noexcept { return provider_.load(std::memory_order_acquire); }
    const TV6cIoDriver& operator*() const noexcept { return *operator->(); }
    // The table must live as long as the process (a provider's constant table).
    void Install(const TV6cIoDriver& provider) noexcept { provider_.store(&provider, std::memory_order_release); }

private:
    std::atomic<const TV6cIoDriver*> provider_;
};

extern TIoDriverSlot IoDriver;

// The abort event a provider's wait watches: the caller's, or else the stop of
// the worker the caller runs on (null elsewhere: the wait then fails).
inline platform::Event* IoWaitAbortEvent(platform::Event* given) {
    return given ? given : platform::CurrentStopEvent();
}

// The simulated provider: 21 counters (0..20) and 101 bits (0..100); an index
// outside those ranges acts on counter 20 or bit 100.
inline constexpr int32_t SimCounterCount = 21;
inline constexpr int32_t SimBitCount = 101;
inline constexpr const char* SimBitChangedEventName = "V3700_IO_SimBitChangedEvent";
inline constexpr const char* SimStopWaitEventName = "V3700_IO_SimStopWaitEvent";

extern const TV6cIoDriver SimulatedIoDriver;

// Creates the simulated provider's two events and clears every bit and counter.
void InitSimulatedIo();
// Makes the simulated provider the one in use.
void InstallSimulatedDriver();

// The provider choice at start: the simulated provider; the TwinCAT
// libraries where they are found; then the Beckhoff provider when
// "BeckhoffIOdef.ini" exists in startDir, else the card library when it
// loads; every logical counter row bound to slot 1. Libraries are looked for
// as platform/vendor/vendorlib.h says.
void InitializeIoDriver(const QString& startDir);
// Closes the provider and releases the libraries; the simulated provider
// answers any later call.
void FinalizeIoDriver();

// Logical counters.
inline constexpr int32_t CounterSlotCount = 13;
inline constexpr int32_t CounterRowCount = 201;
inline constexpr int32_t LineCounterRow = 1;
inline constexpr int32_t ClockSlot = 0;

double GetCounterValue(int32_t Row);              // 0 for a row outside 0..200
void SetCounterValue(int32_t Row, double Value);  // moves the row's offset only
void AddCounterValue(int32_t Row, double Delta);  // moves the physical counter: every row on it
int32_t GetCounterPhysIndex(int32_t Row);         // 1 for a row outside 0..200
double GetCounterSpeed(int32_t Row);
// Binds Row to Slot; a slot outside 0..12 binds slot 1. Answers Row.
int32_t SetCounterSlot(int32_t Row, int32_t Slot);
double GetMainCounterRaw();
void SetMainCounterRaw(double Value);
void SaveCounterValues();
void RestoreCounterValues();
void ResetCounterSlots();
void SetPhysCounterMultiplier(int32_t PhysIndex, double Mult);
double GetClock();  // the physical counter of slot 0, no offset

// The slot table, for the counters form: names ("Timer 1", "Counter 1" ..
// "Counter 12") and the physical counter of each slot. A slot outside 0..12
// has an empty name and physical counter -1; setting it does nothing.
QString GetCounterSlotName(int32_t Slot);
int32_t GetCounterSlotPhys(int32_t Slot);
void SetCounterSlotPhys(int32_t Slot, int32_t PhysIndex);
