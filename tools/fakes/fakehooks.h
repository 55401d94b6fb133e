/* What tests and benchmarks script in the fake vendor libraries: entry
 * points that only the fakes export, looked up by name in the loaded fake.
 *
 * fake "v6cdrv": a card of 96 bits (two cards of 48) and 8 counters.
 * fake "TcAdsDll": symbol tables per task port, failures per step.
 * fake "TCatIoDrv": per port an input image (copied from the field inputs at
 * each input update) and an output image (copied to the sent outputs at each
 * output update), 64 KB each. */
#ifndef VILO_FAKEHOOKS_H
#define VILO_FAKEHOOKS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* v6cdrv */
void FakeV6c_Reset(void);
/* The card's input changes (as the field sets it): wakes the waits. */
void FakeV6c_SetField(int32_t index, int16_t value);
int32_t FakeV6c_CreateCalls(void);

/* TcAdsDll */
void FakeAds_Reset(void);
/* The symbol table of the task at port; count is what the symbol
 * information answers (it may differ from the entries in the table). */
void FakeAds_SetSymbols(uint16_t port, const void* table, uint32_t length, uint32_t count);
/* step: "open", "address", "info", "table"; code 0 stops failing. */
void FakeAds_Fail(const char* step, int32_t code);
int32_t FakeAds_OpenPorts(void);

/* TCatIoDrv */
void FakeTcatIo_Reset(void);
void FakeTcatIo_FailOpen(int32_t code);
void FakeTcatIo_SetField(uint16_t port, int32_t offset, const void* data, int32_t length);
void FakeTcatIo_GetSent(uint16_t port, int32_t offset, void* data, int32_t length);
int32_t FakeTcatIo_OpenCalls(void);
int32_t FakeTcatIo_CloseCalls(void);
int32_t FakeTcatIo_IsOpen(void);
/* Input updates of port so far, and the steady-clock nanoseconds of the last
 * up to max of them, oldest first; answers how many were written. */
int64_t FakeTcatIo_InputUpdates(uint16_t port);
int32_t FakeTcatIo_InputUpdateTimes(uint16_t port, int64_t* ns, int32_t max);

#ifdef __cplusplus
}
#endif

#endif
