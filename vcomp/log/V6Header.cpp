/*
 * Builds the log header text from the time stamp, the shortened machine clock and the line
 * counter.
 */
#include "vcomp/log/V6Header.h"

#include "io/v6cio.h"
#include "vcomp/text/vdouble.h"
#include "vcomp/text/vstring.h"

QString MachineClockText(double Seconds) {
    QString s = RealToStr(4, Seconds);
    const int point = s.indexOf(QLatin1Char('.'));
    const int sign = s.startsWith(QLatin1Char('-')) ? 1 : 0;
    // "-1234.5678" has sign 1 and point 5, so three characters go from index 1 and "-4.5678" is
    // left.
    if (point > sign + 1) s.remove(sign, point - 1 - sign);
    return s;
}

void MachineLogHeader(QString& S) {
    S = NowStamp() + QLatin1Char(' ') + MachineClockText(GetClock()) + QLatin1Char('\t') +
        RealToStrWidth(6, 1, GetCounterValue(LineCounterRow));
}
