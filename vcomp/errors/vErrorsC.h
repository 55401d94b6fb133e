// The two plain calls handed to a plug-in library, which may be built by
// another compiler: register a channel and report a line on it, with
// zero-terminated texts (UTF-8, or Windows-1252 when not valid UTF-8).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// *Kind becomes the channel of Id (an opaque handle); answers 1 when the
// channel was made now, 0 when it existed, -1 when Kind or Id is null.
typedef int (*TCommRegisterErrorKind)(void** Kind, const char* Id, const char* Text, int IsError, int Show, int Log);
// Reports Line on the channel; a handle that is not a channel of the program
// is ignored.
typedef void (*TCommReportError)(void* Kind, const char* Line);

int CommRegisterErrorKind(void** Kind, const char* Id, const char* Text, int IsError, int Show, int Log);
void CommReportError(void* Kind, const char* Line);

#ifdef __cplusplus
}
#endif
