// A V6 card library of our own for tests: 96 bits and 8 counters in memory.
// Built in variants: FAKE_V6C_NO_COUNTS exports none of the five count
// entries, FAKE_V6C_NO_SETBIT lacks SetBit.
#include "platform/vendor/v6cdrvapi.h"
#include "tools/fakes/fakehooks.h"

#include <array>
#include <atomic>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kBits = 96;
constexpr int kCounters = 8;
// True is -1 here, so the entries that take a V6cBool test it against zero and do not compare it
// with kTrue.
constexpr V6cBool kTrue = -1;

// The entries take no lock, so levels, counters and the create count are atomics. A bit has a raw
// level and an inversion flag, and what a caller reads is the two combined by Seen.
struct Card {
    std::array<std::atomic<bool>, kBits> value{};
    std::array<std::atomic<bool>, kBits> inverted{};
    std::array<std::atomic<double>, kCounters> counter{};
    std::atomic<int32_t> creates{0};
    const V6cHostEvents* host = nullptr;
    V6cEvent* changed = nullptr;
    V6cEvent* stop = nullptr;
};

Card g_card;

// An index out of range falls on the last bit instead of failing: both -1 and 96 give bit 95. Ctr
// does the same with counter 7.
int Bit(int32_t i) { return i < 0 || i >= kBits ? kBits - 1 : i; }
int Ctr(int32_t i) { return i < 0 || i >= kCounters ? kCounters - 1 : i; }
// Unequal means on: a raw level of true on an inverted bit reads as off.
bool Seen(int b) { return g_card.value[b].load() != g_card.inverted[b].load(); }
// Does nothing until V6cSetHostEvents has given the host, so bits can be set before that.
void Changed() {
    if (g_card.host && g_card.changed) g_card.host->Pulse(g_card.changed);
}

// Answers 0 once the bit reads as wanted, 10 after a stop, 100 after an abort, and 1000 without a
// host or when WaitAny answers anything else. A bit that already has the wanted state answers 0
// without waiting.
int32_t Wait(int32_t index, bool on, uint32_t timeoutMs, V6cEvent* abort) {
    const V6cHostEvents* h = g_card.host;
    if (!h) return 1000;
    V6cEvent* events[3] = {g_card.stop, abort, g_card.changed};
    // The stop and abort generations are taken once, before the loop, so a pulse that comes during
    // a later round still counts as new. The order must match events, since the index from WaitAny
    // chooses the answer.
    uint64_t seen[3] = {h->Generation(g_card.stop), abort ? h->Generation(abort) : 0, 0};
    for (;;) {
        // Must be read before the bit is tested. A change between the test and the wait then has a
        // newer generation than the one noted here and is not lost.
        seen[2] = h->Generation(g_card.changed);
        if (Seen(Bit(index)) == on) return 0;
        const int32_t r = h->WaitAny(events, seen, 3, timeoutMs);
        if (r == 0) return 10;
        if (r == 1) return 100;
        if (r != 2) return 1000;
    }
}

}  // namespace

FAKE_EXPORT void V6cSetHostEvents(const V6cHostEvents* host) {
    // The first host stays: a second call would replace events that running waits still use.
    if (g_card.host) return;
    g_card.host = host;
    g_card.changed = host->Create();
    g_card.stop = host->Create();
}

FAKE_EXPORT double ReadCounter(int32_t i) { return g_card.counter[Ctr(i)].load(); }
FAKE_EXPORT double ReadCntSpeed(int32_t) { return 0.0; }
FAKE_EXPORT void SetCounter(int32_t i, double v) { g_card.counter[Ctr(i)].store(v); }
FAKE_EXPORT void SetCounterAtIndex(int32_t i, double v) { g_card.counter[Ctr(i)].store(v); }
FAKE_EXPORT V6cBool SetCounterDirectionInverse(int32_t, V6cBool) { return 0; }
FAKE_EXPORT void SetCounterMultiplier(int32_t, double) {}
FAKE_EXPORT void SetCntSpeedMultiplier(int32_t, double) {}
FAKE_EXPORT void SetCntSpeed(int32_t, double) {}
FAKE_EXPORT V6cBool SetCounterSimulated(int32_t, V6cBool) { return 0; }
FAKE_EXPORT V6cBool IsCounterSimulated(int32_t) { return 0; }
FAKE_EXPORT int32_t GetCounterSimulatedDir(int32_t) { return 0; }
FAKE_EXPORT V6cBool EnableCounter(int32_t, V6cBool) { return kTrue; }
FAKE_EXPORT V6cBool IsCardOK(void) { return kTrue; }
FAKE_EXPORT V6cBool EnableIO(V6cBool) { return kTrue; }
#ifndef FAKE_V6C_NO_SETBIT
FAKE_EXPORT void SetBit(int32_t i, V6cBool v) {
    const int b = Bit(i);
    // Stores the raw level that makes the bit read as v. On an inverted bit, setting true stores
    // false, and GetBit then answers true.
    g_card.value[b].store((v != 0) != g_card.inverted[b].load());
    Changed();
}
#endif
FAKE_EXPORT V6cBool GetBit(int32_t i) { return Seen(Bit(i)) ? kTrue : 0; }
FAKE_EXPORT void SetBitInverted(int32_t i, V6cBool inv) {
    g_card.inverted[Bit(i)].store(inv != 0);
    // Turning the inversion changes what the bit reads as, though its raw level stays, so the
    // waits have to look again.
    Changed();
}
FAKE_EXPORT V6cBool GetBitInverted(int32_t i) { return g_card.inverted[Bit(i)].load() ? kTrue : 0; }
FAKE_EXPORT void SetGate(int32_t, uint8_t) {}
FAKE_EXPORT uint8_t GetGate(int32_t gate) {
    uint8_t b = 0;
    // Bit k of the answer is input gate * 8 + k: gate 2 covers bits 16 to 23, the lowest first.
    // From gate 12 on, each index is past the end and reads bit 95.
    for (int k = 0; k < 8; ++k)
        if (Seen(Bit(gate * 8 + k))) b |= uint8_t(1u << k);
    return b;
}
FAKE_EXPORT void SetBitSimulated(int32_t, V6cBool) {}
FAKE_EXPORT V6cBool GetBitSimulated(int32_t) { return 0; }
FAKE_EXPORT int32_t LoadV6cIoCardChips(int32_t, int32_t, int32_t) { return 0; }
FAKE_EXPORT V6cBool PossibleBitHWIRQ(int32_t) { return kTrue; }
FAKE_EXPORT V6cBool SetBitHWIRQ(int32_t, V6cBool) { return kTrue; }
FAKE_EXPORT V6cBool GetBitHWIRQ(int32_t) { return 0; }
FAKE_EXPORT void SetBitInputDFilter(int32_t, int32_t) {}
FAKE_EXPORT int32_t GetBitInputDFilter(int32_t) { return 3; }
FAKE_EXPORT int32_t WaitBitConditionOn(int32_t i, uint32_t t, V6cEvent* abort) { return Wait(i, true, t, abort); }
FAKE_EXPORT int32_t WaitBitConditionOff(int32_t i, uint32_t t, V6cEvent* abort) { return Wait(i, false, t, abort); }
FAKE_EXPORT void SendStopEvent(void) {
    // A pulse leaves no lasting state: it ends the waits that have already noted their generation,
    // and one begun later is not affected.
    if (g_card.host) g_card.host->Pulse(g_card.stop);
}
FAKE_EXPORT int32_t GetModuleCount(void) { return 2; }
FAKE_EXPORT V6cBool CreateDriver(int32_t, int32_t) {
    // Counted so that a test can see through FakeV6c_CreateCalls how often the driver was created.
    ++g_card.creates;
    return kTrue;
}
FAKE_EXPORT void DeleteDriver(void) {}
#ifndef FAKE_V6C_NO_COUNTS
FAKE_EXPORT int32_t GetCountOfBits(void) { return kBits; }
FAKE_EXPORT int32_t GetCountOfBitsOnCard(int32_t card) { return card >= 0 && card < 2 ? 48 : 0; }
FAKE_EXPORT int32_t GetCountOfCards(void) { return 2; }
FAKE_EXPORT int32_t GetCountOfFysCounters(void) { return kCounters; }
FAKE_EXPORT int32_t GetCountOfFysCountersOnCard(void) { return kCounters / 2; }
#endif

// Clears levels, inversions, counters and the create count. The host and its events stay, because
// V6cSetHostEvents accepts a host just once. No pulse is sent, so a running wait does not wake
// from this.
FAKE_EXPORT void FakeV6c_Reset(void) {
    for (int b = 0; b < kBits; ++b) {
        g_card.value[b].store(false);
        g_card.inverted[b].store(false);
    }
    for (auto& c : g_card.counter) c.store(0.0);
    g_card.creates.store(0);
}

FAKE_EXPORT void FakeV6c_SetField(int32_t index, int16_t value) {
    // Sets the raw level as wiring would, without regard to the inversion, unlike SetBit: 1 on an
    // inverted bit reads as off.
    g_card.value[Bit(index)].store(value != 0);
    Changed();
}

FAKE_EXPORT int32_t FakeV6c_CreateCalls(void) { return g_card.creates.load(); }
