/* The TwinCAT ADS library "TcAdsDll" as this program calls it (our own
 * declaration of its C interface; Linux: libTcAdsDll.so).
 *
 * Results: 0 is success for every call but AdsPortOpen, which answers the
 * port it opened or 0. The library keeps one port per process open at a time.
 *
 * A task's symbols: AdsSyncReadReq at the task's port of the local address,
 * index group 0xF00C offset 0, 8 bytes: the number of symbols and the length
 * of the table in bytes (two little-endian 32-bit values); then index group
 * 0xF00B offset 0 with that length: the table, entries one after another:
 *
 *   offset  size  field
 *   0       4     entry length in bytes (to the next entry)
 *   4       4     index group
 *   8       4     index offset (bits for a BIT symbol of an I/O task, else bytes)
 *   12      4     size in bytes
 *   16      4     data type
 *   20      4     flags
 *   24      2     name length (without its terminating zero)
 *   26      2     type length
 *   28      2     comment length
 *   30      ..    name, 0, type, 0, comment, 0
 *
 * All numbers little-endian. */
#ifndef VILO_TCADSAPI_H
#define VILO_TCADSAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TcAmsNetId {
    uint8_t b[6];
} TcAmsNetId;

typedef struct TcAmsAddr {
    TcAmsNetId netId;
    uint16_t port;
} TcAmsAddr;

enum { TcAdsIgSymbolTable = 0xF00B, TcAdsIgSymbolInfo = 0xF00C, TcAdsSymbolEntryHeader = 30 };

int32_t AdsPortOpen(void);
int32_t AdsPortClose(void);
int32_t AdsGetLocalAddress(TcAmsAddr* addr);
int32_t AdsSyncReadReq(TcAmsAddr* addr, uint32_t indexGroup, uint32_t indexOffset, uint32_t length, void* data);

#ifdef __cplusplus
}
#endif

#endif
