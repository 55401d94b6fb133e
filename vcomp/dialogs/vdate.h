// Julian day numbers and ISO 8601 week numbers of Gregorian dates.
#pragma once

// The Julian day number: with m = Month + 12 * Year - 3 and y = m div 12
// (rounded down), (734 * m + 15) div 24 - 2y + y div 4 + y div 400 - y div 100
// + Day + 1721119. 1 January 2000 is 2451545; a number divisible by 7 is a
// Monday.
int JulianDay(int Day, int Month, int Year);

// The ISO 8601 week: weeks start on Monday, and week 1 is the one that holds
// the year's first Thursday (1 January 2021, a Friday, is in week 53 of 2020;
// 29 December 2014 is in week 1 of 2015).
int WeekNumber(int Day, int Month, int Year);
