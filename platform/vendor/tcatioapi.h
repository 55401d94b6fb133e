/* The TwinCAT I/O library "TCatIoDrv" as this program calls it (our own
 * declaration of its C interface; Linux: libTCatIoDrv.so).
 *
 * Results: 0 is success. A task's process images are memory of the library:
 * TCatIoGetInputPtr / TCatIoGetOutputPtr give the address of Size bytes that
 * stay valid until TCatIoClose. TCatIoInputUpdate copies the task's inputs
 * into its input image; TCatIoOutputUpdate sends its output image to the
 * task. The library expects its calls one at a time. */
#ifndef VILO_TCATIOAPI_H
#define VILO_TCATIOAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t TCatIoOpen(void);
int32_t TCatIoClose(void);
int32_t TCatIoInputUpdate(uint16_t port);
int32_t TCatIoOutputUpdate(uint16_t port);
int32_t TCatIoGetInputPtr(uint16_t port, void** image, int32_t size);
int32_t TCatIoGetOutputPtr(uint16_t port, void** image, int32_t size);
int32_t TCatIoReset(void);
int32_t TCatIoGetCpuTime(int64_t* time);
int32_t TCatIoGetCpuCounter(int64_t* counter);

#ifdef __cplusplus
}
#endif

#endif
