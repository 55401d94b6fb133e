/*
 * Lets a plug-in use the error registry through plain C calls, turning its texts into QString
 * first; a null text becomes an empty one. Registration hands out the channel's address as the
 * handle that reporting later looks up.
 */
#include "vcomp/errors/vErrorsC.h"

#include "platform/text/text.h"
#include "vcomp/errors/vErrors.h"

#include <QByteArray>

namespace {

QString FromC(const char* Text) { return Text ? platform::DecodeText(QByteArray(Text)) : QString(); }

}  // namespace

extern "C" int CommRegisterErrorKind(void** Kind, const char* Id, const char* Text, int IsError, int Show, int Log) {
    if (!Kind || !Id) return -1;
    TCommError* kind = nullptr;
    const bool made = RegisterErrorKind(kind, FromC(Id), FromC(Text), IsError != 0, Show != 0, Log != 0);
    *Kind = kind;
    return made ? 1 : 0;
}

extern "C" void CommReportError(void* Kind, const char* Line) {
    if (!Kind) return;
    // The handle comes from another library: only a channel of ours is used.
    for (TCommError* k : ErrorChannels().Kinds()) {
        // Addresses are compared before anything is read through Kind, so an unknown handle is
        // never dereferenced.
        if (k == Kind) {
            if (k->Active()) k->Report(FromC(Line));
            return;
        }
    }
}
