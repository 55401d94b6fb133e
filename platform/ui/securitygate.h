// The security gate: the access control's allowance, kept beside the
// program's own Enabled and Visible of a widget. A widget is enabled only while
// both the program and the gate allow it, and shown only while both do.
//
// | the program last set | the gate   | the widget                        |
// |----------------------|------------|-----------------------------------|
// | enabled              | allows     | enabled (as its parents let it)   |
// | enabled              | forbids    | disabled                          |
// | disabled             | either     | disabled                          |
// | shown                | allows     | shown (as its parents let it)     |
// | shown                | forbids    | hidden                            |
// | hidden               | either     | hidden                            |
//
// "The program" is every other writer: setEnabled, setVisible, show, hide,
// and the Enabled and Visible properties written by name. While the gate
// forbids, what the program sets is kept and not shown; when the gate allows
// again, the widget gets the program's last state back. A stop control never
// takes part: the gate of one always allows.
//
// User-interface thread only. A widget without a gate behaves as Qt's own.
#pragma once

#include <QObject>

namespace platform {

// Either flag false forbids. No effect on a stop control (answers false) or a
// null one; otherwise true.
bool SetSecurityAllowed(QObject* c, bool enabled, bool visible);
bool SecurityEnabledAllowed(const QObject* c);
bool SecurityVisibleAllowed(const QObject* c);
// The state the program asked for, whatever the gate shows.
bool ProgramEnabled(const QObject* c);
bool ProgramVisible(const QObject* c);
// True when c is a widget (the gate works on widgets only).
bool HasSecurityGate(const QObject* c);

// A control that stops the machine: no security level may ever disable or
// hide it. Marking one lifts a gate it already had.
void MarkAsStopControl(QObject* c);
bool IsStopControl(const QObject* c);

}  // namespace platform
