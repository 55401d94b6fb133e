// The mouse events the picture controls publish. X and Y are in the control's
// own coordinates.
#pragma once

#include <QObject>

#include <functional>

using TLookMouseEvent =
    std::function<void(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TLookMouseMoveEvent = std::function<void(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;
