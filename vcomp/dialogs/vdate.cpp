#include "vcomp/dialogs/vdate.h"

namespace {

// Division rounded down, also for a negative numerator.
int FloorDiv(int A, int B) {
    const int q = A / B;
    return (A % B != 0 && ((A < 0) != (B < 0))) ? q - 1 : q;
}

}  // namespace

int JulianDay(int Day, int Month, int Year) {
    const int m = Month + 12 * Year - 3;
    const int y = FloorDiv(m, 12);
    return FloorDiv(734 * m + 15, 24) - 2 * y + FloorDiv(y, 4) + FloorDiv(y, 400) - FloorDiv(y, 100) + Day + 1721119;
}

int WeekNumber(int Day, int Month, int Year) {
    // The Monday of the date's week; its distance from 1 January of the year
    // the week belongs to (tried from the next year backwards) gives the week.
    const int monday = FloorDiv(JulianDay(Day, Month, Year), 7) * 7;
    int week = 0;
    for (int y = Year + 1; y >= Year - 1; --y) {
        week = FloorDiv(monday - JulianDay(1, 1, y) + 10, 7);
        if (week > 0) break;
    }
    return week;
}
