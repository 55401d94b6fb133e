/* The V6 I/O card library "v6cdrv" as this program calls it (our own
 * declaration of its C interface; Linux: libv6cdrv.so).
 *
 * Booleans are 16-bit, 0 false and anything else true; the library answers
 * true as -1. Indexes and counts are 32-bit signed; counter values, speeds and
 * multipliers are double. Wait results: 0 the bit is in the asked state, 10
 * the library's stop (SendStopEvent), 100 the caller's abort event, 1000
 * time-out or failure.
 *
 * Waits block on events of the host program: before anything else the host
 * calls V6cSetHostEvents with its event services, and the library makes its
 * own change and stop events through them, so that one wait can watch the
 * card, the stop and the caller's abort event together. A library that does
 * not export V6cSetHostEvents has no waits the host can use. */
#ifndef VILO_V6CDRVAPI_H
#define VILO_V6CDRVAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int16_t V6cBool;
typedef struct V6cEvent V6cEvent; /* an event of the host, opaque to the library */

typedef struct V6cHostEvents {
    uint32_t Size;             /* sizeof(V6cHostEvents) */
    V6cEvent* (*Create)(void); /* manual reset, clear; null on failure */
    void (*Destroy)(V6cEvent* event);
    void (*Pulse)(V6cEvent* event); /* releases every wait pending on it */
    /* Counts every pulse: read it before testing a condition and pass it to
     * WaitAny, so a pulse between the test and the wait is not lost. */
    uint64_t (*Generation)(const V6cEvent* event);
    /* Index of the event that fired (the lowest of several), -1 on time-out,
     * -2 when the wait failed (a null event). timeoutMs 0xFFFFFFFF waits for
     * ever. */
    int32_t (*WaitAny)(V6cEvent* const* events, const uint64_t* seenGenerations, int32_t count, uint32_t timeoutMs);
} V6cHostEvents;

void V6cSetHostEvents(const V6cHostEvents* host);

double ReadCounter(int32_t Index);
double ReadCntSpeed(int32_t Index);
void SetCounter(int32_t Index, double Value);
void SetCounterAtIndex(int32_t Index, double Value);
V6cBool SetCounterDirectionInverse(int32_t Index, V6cBool Inverse);
void SetCounterMultiplier(int32_t Index, double Mult);
void SetCntSpeedMultiplier(int32_t Index, double Mult);
void SetCntSpeed(int32_t Index, double Speed);
V6cBool SetCounterSimulated(int32_t Index, V6cBool Simulated);
V6cBool IsCounterSimulated(int32_t Index);
int32_t GetCounterSimulatedDir(int32_t Index);
V6cBool EnableCounter(int32_t Index, V6cBool Enable);
V6cBool IsCardOK(void);
V6cBool EnableIO(V6cBool Enable);
void SetBit(int32_t Index, V6cBool Value);
V6cBool GetBit(int32_t Index);
void SetBitInverted(int32_t Index, V6cBool Inverted);
V6cBool GetBitInverted(int32_t Index);
void SetGate(int32_t Gate, uint8_t Value);
uint8_t GetGate(int32_t Gate);
void SetBitSimulated(int32_t Index, V6cBool Simulated);
V6cBool GetBitSimulated(int32_t Index);
int32_t LoadV6cIoCardChips(int32_t A, int32_t B, int32_t C);
V6cBool PossibleBitHWIRQ(int32_t Index);
V6cBool SetBitHWIRQ(int32_t Index, V6cBool On);
V6cBool GetBitHWIRQ(int32_t Index);
void SetBitInputDFilter(int32_t Index, int32_t Filter);
int32_t GetBitInputDFilter(int32_t Index);
int32_t WaitBitConditionOn(int32_t Index, uint32_t TimeoutMs, V6cEvent* AbortEvent);
int32_t WaitBitConditionOff(int32_t Index, uint32_t TimeoutMs, V6cEvent* AbortEvent);
void SendStopEvent(void);
int32_t GetModuleCount(void);
V6cBool CreateDriver(int32_t A, int32_t B);
void DeleteDriver(void);
int32_t GetCountOfBits(void);
int32_t GetCountOfBitsOnCard(int32_t Card); /* Card 0 = the first */
int32_t GetCountOfCards(void);
int32_t GetCountOfFysCounters(void);
int32_t GetCountOfFysCountersOnCard(void);

#ifdef __cplusplus
}
#endif

#endif
