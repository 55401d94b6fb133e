// A month calendar: a grid of 7 columns, Monday first, with the day names in
// row 0 and the days of the shown month in rows 1 to 6 (the 1st in row 1,
// under its weekday); cells outside the month are empty. Clicking a day
// selects it.
#pragma once

#include "platform/ui/component.h"

#include <QDate>
#include <QTableWidget>

class TCalendar : public QTableWidget {
    Q_OBJECT

public:
    explicit TCalendar(QWidget* Parent = nullptr);

    QDate Date() const { return FDate; }
    // An invalid date is ignored. Fires OnChange when the date changed.
    void SetDate(const QDate& Date);
    platform::TNotifyEvent OnChange;

    // The weekday of the 1st of the shown month, Monday 0 .. Sunday 6.
    int Offset() const;
    // The grid row (1 to 6) of a day of the shown month.
    int RowOfDay(int Day) const;
    // True when row (1 to 6) holds no day of the shown month.
    bool RowEmpty(int Row) const;
    // The first day of the shown month in row (1 to 6); invalid when none.
    QDate FirstDateInRow(int Row) const;

private:
    void Fill();
    QDate FDate;
    bool FFilling = false;
};
