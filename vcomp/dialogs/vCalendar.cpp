/*
 * Shows the month of one stored date as a table and turns clicks into date changes. A click and a
 * call from outside both end in SetDate, which stores the date, rebuilds the cells and then
 * reports the change. The cell and day calculations share the weekday offset of the 1st, so they
 * must stay consistent with one another.
 */
#include "vcomp/dialogs/vCalendar.h"

#include <QHeaderView>
#include <QLocale>

TCalendar::TCalendar(QWidget* Parent) : QTableWidget(7, 7, Parent), FDate(QDate::currentDate()) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    const QLocale locale;
    for (int c = 0; c < 7; ++c) {
        auto* item = new QTableWidgetItem(locale.dayName(c + 1, QLocale::ShortFormat));
        item->setFlags(Qt::ItemIsEnabled);
        item->setTextAlignment(Qt::AlignCenter);
        setItem(0, c, item);
    }
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (FFilling || row < 1) return;
        // Inverse of RowOfDay: with the 1st on a Wednesday the offset is 2, so row 2, column 0
        // gives 7 + 0 - 2 + 1 = 6.
        const int day = (row - 1) * 7 + column - Offset() + 1;
        if (day >= 1 && day <= FDate.daysInMonth()) SetDate(QDate(FDate.year(), FDate.month(), day));
    });
    Fill();
}

void TCalendar::SetDate(const QDate& Date) {
    if (!Date.isValid() || Date == FDate) return;
    FDate = Date;
    Fill();
    if (OnChange) OnChange(this);
}

int TCalendar::Offset() const { return QDate(FDate.year(), FDate.month(), 1).dayOfWeek() - 1; }

int TCalendar::RowOfDay(int Day) const { return (Day + Offset() - 1) / 7 + 1; }

bool TCalendar::RowEmpty(int Row) const { return !FirstDateInRow(Row).isValid(); }

QDate TCalendar::FirstDateInRow(int Row) const {
    if (Row < 1 || Row > 6) return {};
    // Row 1 can begin before the 1st, so the result is raised to 1: with offset 2 it would be -1.
    const int first = qMax((Row - 1) * 7 - Offset() + 1, 1);
    if (first > FDate.daysInMonth()) return {};
    return QDate(FDate.year(), FDate.month(), first);
}

void TCalendar::Fill() {
    FFilling = true;
    const int offset = Offset(), days = FDate.daysInMonth();
    for (int r = 1; r <= 6; ++r)
        for (int c = 0; c < 7; ++c) {
            const int day = (r - 1) * 7 + c - offset + 1;
            auto* item = new QTableWidgetItem(day >= 1 && day <= days ? QString::number(day) : QString());
            item->setTextAlignment(Qt::AlignCenter);
            item->setFlags(day >= 1 && day <= days ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
            // The table takes ownership and deletes the item it replaces.
            setItem(r, c, item);
        }
    setCurrentCell(RowOfDay(FDate.day()), (FDate.day() + offset - 1) % 7);
    FFilling = false;
}
