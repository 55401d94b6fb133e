// Time stamps of the local clock.
#pragma once

#include <QDateTime>
#include <QString>

// "yymmdd hhnnss.cc" (cc the hundredths of the second): always 16 characters.
QString ShortTimeStamp();
QString ShortTimeStamp(const QDateTime& When);
// "yyyymmdd hhnnss.cc": 18 characters; the text of the production records' time column.
QString LongTimeStamp();
QString LongTimeStamp(const QDateTime& When);
// Milliseconds since local midnight.
double TimeOfDayMs();
double TimeOfDayMs(const QTime& When);
