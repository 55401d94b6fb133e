// The questions and messages of the I/O forms, as message boxes on the
// user-interface thread. Tests replace them.
#pragma once

#include <QString>

#include <functional>

// A warning with OK and Cancel; true on OK.
using TIoConfirm = std::function<bool(const QString& Text)>;
// A message with OK.
using TIoMessage = std::function<void(const QString& Text)>;

bool IoConfirm(const QString& Text);
void IoShowMessage(const QString& Text);
// Empty: the message boxes again.
void SetIoConfirm(TIoConfirm Confirm);
void SetIoMessage(TIoMessage Message);
