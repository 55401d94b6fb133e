/*
 * Builds a driver table from the V6 I/O card library and puts it in use. The table begins as a
 * copy of the simulated one, and exports found by name replace its entries, so it has no gaps when
 * a library exports less. In the other direction, the library receives a set of host functions
 * through which it creates, pulses and waits on the host's own events. Installing and releasing
 * rewrite shared globals without a lock, so no other thread may be using the card's table at that
 * time.
 */
#include "io/v6ccard.h"

#include "platform/vendor/v6cdrvapi.h"
#include "platform/vendor/vendorlib.h"

#include <map>
#include <span>
#include <memory>
#include <mutex>
#include <vector>

using platform::Event;

namespace {

std::unique_ptr<platform::VendorLibrary> g_lib;
TV6cIoDriver g_card = SimulatedIoDriver;  // filled before it is installed, then only read
decltype(&WaitBitConditionOn) g_waitOn = nullptr;
decltype(&WaitBitConditionOff) g_waitOff = nullptr;

// ---- the host's events, lent to the library ------------------------------

std::mutex g_eventsLock;
// Holds a reference to every event the library has created and not yet destroyed, keyed by its raw
// pointer. The map itself is never deleted, so it is still there if the library destroys an event
// during process exit.
std::map<Event*, platform::EventPtr>& HostEventsMade() {
    static auto* made = new std::map<Event*, platform::EventPtr>;
    return *made;
}

Event* AsEvent(const V6cEvent* e) { return reinterpret_cast<Event*>(const_cast<V6cEvent*>(e)); }

V6cEvent* HostCreate() {
    platform::EventPtr e = Event::Create(Event::ResetMode::Manual);
    std::lock_guard l(g_eventsLock);
    // The library gets only a raw pointer; this entry keeps the event alive once the local
    // reference is gone.
    HostEventsMade()[e.get()] = e;
    return reinterpret_cast<V6cEvent*>(e.get());
}

void HostDestroy(V6cEvent* e) {
    std::lock_guard l(g_eventsLock);
    // Erasing by key makes a null or unknown pointer a no-op.
    HostEventsMade().erase(AsEvent(e));
}

void HostPulse(V6cEvent* e) {
    if (e) AsEvent(e)->Pulse();
}

uint64_t HostGeneration(const V6cEvent* e) { return e ? AsEvent(e)->Generation() : 0; }

// Answers the position of the signalled event, -1 on a timeout and -2 for bad arguments or any
// other outcome. With three events and the second signalled, the answer is 1. Without seen, the
// wait gets an empty list of generations.
int32_t HostWaitAny(V6cEvent* const* events, const uint64_t* seen, int32_t count, uint32_t timeoutMs) {
    if (!events || count <= 0) return -2;
    std::vector<Event*> list(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) list[size_t(i)] = AsEvent(events[i]);
    std::span<const uint64_t> generations;
    if (seen) generations = std::span<const uint64_t>(seen, size_t(count));
    platform::WaitResult r = platform::WaitForAny(list, timeoutMs, generations);
    if (r.signalled()) return r.index;
    return r.kind == platform::WaitResult::Timeout ? -1 : -2;
}

const V6cHostEvents kHostEvents = {sizeof(V6cHostEvents), HostCreate, HostDestroy, HostPulse,
                                   HostGeneration,        HostWaitAny};

// ---- entries the card provider answers itself ---------------------------

int32_t CardWaitOn(int32_t i, uint32_t t, Event* abortEvent) {
    return g_waitOn(i, t, reinterpret_cast<V6cEvent*>(IoWaitAbortEvent(abortEvent)));
}
int32_t CardWaitOff(int32_t i, uint32_t t, Event* abortEvent) {
    return g_waitOff(i, t, reinterpret_cast<V6cEvent*>(IoWaitAbortEvent(abortEvent)));
}
void CardGetBitName(int32_t i, QString& name) { name = QStringLiteral("Vilo i/o ") + QString::number(i); }

// Sets the entry to the library's export of that name when it has one.
template <class F>
void Take(F& entry, const char* name) {
    // The cast cannot check the signature, so the name must belong to exactly this entry.
    if (void* p = g_lib->Entry(name)) entry = reinterpret_cast<F>(p);
}

}  // namespace

bool InstallV6cCardDriver(const QStringList& dirs) {
    // The table in use may be g_card itself, which is rewritten below, so it is taken out of use
    // first.
    ReleaseV6cCardDriver();
    g_lib = platform::VendorLibrary::Load(QStringLiteral("v6cdrv"), dirs);
    if (!g_lib) return false;
    TV6cIoDriver& t = g_card;
    // Starting afresh drops pointers into a library that was loaded earlier.
    t = SimulatedIoDriver;
    Take(t.ReadCounter, "ReadCounter");
    Take(t.ReadCntSpeed, "ReadCntSpeed");
    Take(t.SetCounter, "SetCounter");
    Take(t.SetCounterAtIndex, "SetCounterAtIndex");
    Take(t.SetCounterDirectionInverse, "SetCounterDirectionInverse");
    Take(t.SetCounterMultiplier, "SetCounterMultiplier");
    Take(t.SetCntSpeedMultiplier, "SetCntSpeedMultiplier");
    Take(t.SetCntSpeed, "SetCntSpeed");
    Take(t.SetCounterSimulated, "SetCounterSimulated");
    Take(t.IsCounterSimulated, "IsCounterSimulated");
    Take(t.GetCounterSimulatedDir, "GetCounterSimulatedDir");
    Take(t.EnableCounter, "EnableCounter");
    Take(t.IsCardOK, "IsCardOK");
    Take(t.EnableIO, "EnableIO");
    Take(t.SetBit, "SetBit");
    Take(t.GetBit, "GetBit");
    Take(t.SetBitInverted, "SetBitInverted");
    Take(t.GetBitInverted, "GetBitInverted");
    Take(t.SetGate, "SetGate");
    Take(t.GetGate, "GetGate");
    Take(t.SetBitSimulated, "SetBitSimulated");
    Take(t.GetBitSimulated, "GetBitSimulated");
    Take(t.LoadV6cIoCardChips, "LoadV6cIoCardChips");
    Take(t.PossibleBitHWIRQ, "PossibleBitHWIRQ");
    Take(t.SetBitHWIRQ, "SetBitHWIRQ");
    Take(t.GetBitHWIRQ, "GetBitHWIRQ");
    Take(t.SetBitInputDFilter, "SetBitInputDFilter");
    Take(t.GetBitInputDFilter, "GetBitInputDFilter");
    // A wait needs the host's events to watch the caller's abort event.
    auto setHost = g_lib->EntryAs<decltype(&V6cSetHostEvents)>("V6cSetHostEvents");
    g_waitOn = g_lib->EntryAs<decltype(&WaitBitConditionOn)>("WaitBitConditionOn");
    g_waitOff = g_lib->EntryAs<decltype(&WaitBitConditionOff)>("WaitBitConditionOff");
    // Without the host's events both waits stay simulated, even if the library exports them.
    if (setHost) {
        setHost(&kHostEvents);
        if (g_waitOn) t.WaitBitConditionOn = CardWaitOn;
        if (g_waitOff) t.WaitBitConditionOff = CardWaitOff;
    }
    Take(t.SendStopEvent, "SendStopEvent");
    Take(t.GetModuleCount, "GetModuleCount");
    Take(t.CreateDriver, "CreateDriver");
    Take(t.DeleteDriver, "DeleteDriver");
    if (g_lib->Entry("GetCountOfBits")) {
        Take(t.GetCountOfBits, "GetCountOfBits");
        Take(t.GetCountOfBitsOnCard, "GetCountOfBitsOnCard");
        Take(t.GetCountOfCards, "GetCountOfCards");
        Take(t.GetCountOfFysCounters, "GetCountOfFysCounters");
        Take(t.GetCountOfFysCountersOnCard, "GetCountOfFysCountersOnCard");
    }
    t.GetBitName = CardGetBitName;
    // Installed last, so users of the driver slot never see a half-filled table.
    IoDriver.Install(g_card);
    return true;
}

void ReleaseV6cCardDriver() {
    if (!g_lib) return;
    // Must come before the library is released, as the table points into its code. A different
    // provider's table is left in use.
    if (&*IoDriver == &g_card) InstallSimulatedDriver();
    g_lib.reset();
    g_waitOn = g_waitOff = nullptr;
}
