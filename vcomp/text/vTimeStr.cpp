/*
 * Formats a date and time as a text stamp or as milliseconds of the day; the forms without an
 * argument read the local clock and pass it on.
 */
#include "vcomp/text/vTimeStr.h"

namespace {

QString Stamp(const QDateTime& When, const QString& DateFormat) {
    const QTime t = When.time();
    // Integer division drops the last digit of the milliseconds: 999 gives "99", so the hundredths
    // stay at two digits.
    return When.toString(DateFormat + QStringLiteral(" hhmmss")) + QLatin1Char('.') +
           QStringLiteral("%1").arg(t.msec() / 10, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString ShortTimeStamp() { return ShortTimeStamp(QDateTime::currentDateTime()); }
QString ShortTimeStamp(const QDateTime& When) { return Stamp(When, QStringLiteral("yyMMdd")); }

QString LongTimeStamp() { return LongTimeStamp(QDateTime::currentDateTime()); }
QString LongTimeStamp(const QDateTime& When) { return Stamp(When, QStringLiteral("yyyyMMdd")); }

double TimeOfDayMs() { return TimeOfDayMs(QTime::currentTime()); }
double TimeOfDayMs(const QTime& When) {
    return (double(When.hour()) * 3600.0 + When.minute() * 60.0 + When.second()) * 1000.0 + When.msec();
}
