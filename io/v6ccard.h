// The V6 I/O card library as a provider of the driver table.
//
// The library "v6cdrv" (libv6cdrv.so, looked for as platform/vendor says) is
// loaded when "BeckhoffIOdef.ini" is absent. Its table starts as a copy of
// the simulated provider's and takes:
//
// | entries                                | from the library                     |
// |----------------------------------------|--------------------------------------|
// | 1 to 34, ReadCounter to DeleteDriver    | each one it exports; a missing one   |
// |                                        | keeps the simulated entry            |
// | the waits (29, 30)                     | only when it also takes the host's   |
// |                                        | events (V6cSetHostEvents)            |
// | 35 to 39, the counts                   | only when it exports GetCountOfBits, |
// |                                        | then each one it exports             |
// | 40, GetBitName                         | never: "Vilo i/o " and the index     |
//
// The library stays loaded until ReleaseV6cCardDriver, at the end.
#pragma once

#include <QStringList>

#include "io/v6cio.h"

// Loads the library and makes its table the one in use; false (the table in
// use unchanged) when it does not load.
bool InstallV6cCardDriver(const QStringList& dirs);
// Puts the simulated provider back when the card's table is in use, then
// releases the library. After every thread that uses the table has ended.
void ReleaseV6cCardDriver();
