/*
 * Maps switch numbers to a channel's flags and forwards lines and show requests to its registry,
 * if it has one.
 */
#include "vcomp/errors/vCommError.h"

#include "vcomp/errors/vErrors.h"

TCommError::TCommError(const QString& Id, const QString& Text, bool IsError, bool Show, bool Log, bool Ext)
    : FId(Id), FText(Text), FIsError(IsError), FShow(Show), FLog(Log), FExt(Ext) {}

bool TCommError::Switch(int Which) const {
    switch (Which) {
    case 0:
        return Show();
    case 1:
        return Log();
    case 2:
        return Ext();
    // A number outside 0 to 2 reads as off; SetSwitch ignores it.
    default:
        return false;
    }
}

void TCommError::SetSwitch(int Which, bool Value) {
    switch (Which) {
    case 0:
        SetShow(Value);
        break;
    case 1:
        SetLog(Value);
        break;
    case 2:
        SetExt(Value);
        break;
    default:
        break;
    }
}

void TCommError::Report(const QString& Line) {
    // The registry tests again, since Show counts there only while errors are shown.
    if (FErrors && (Show() || Log())) FErrors->Report(*this, Line);
}

void TCommError::ShowErrorWindow() {
    if (FErrors) FErrors->ShowWindow();
}
