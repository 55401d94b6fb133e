// The machine header of the log lines: where the machine was when the event
// happened. Start-up installs it with SetLogHeader(MachineLogHeader) once the
// I/O driver table and its logical counters exist; from then on the general
// log and the error log carry it.
#pragma once

#include <QString>

// NowStamp, a blank, the machine clock in seconds with four decimals and one
// digit before the point (1234.5678 s shows as "4.5678"), a tab, and the line
// counter (logical counter row 1) right-aligned in six characters with one
// decimal in the locale's form ("  12.3").
void MachineLogHeader(QString& S);

// The clock part alone: Seconds written with four decimals, every digit
// before the last integer digit removed (a sign stays).
QString MachineClockText(double Seconds);
