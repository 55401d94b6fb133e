// The date dialog "Date": a month calendar with the ISO week of each of its
// rows beside it, and the day, month, year and week typed or stepped.
//
// Changing the date:
//   spin arrows   down later, up earlier: a day, 7 days, a month (the day
//                 held to the month's length), a year
//   keys          Page Up / Page Down a month earlier / later, Left / Right a
//                 day, Up / Down 7 days (consumed; other keys pass on)
//   EditDay, EditMonth, EditYear   a number that differs from the current
//                 part replaces it when the date exists; otherwise nothing
//   EditWeek      1 to 53, differing from the current week: 7 days per week
//                 of difference
//   CBMonth       the chosen month, day and year kept; a day the month lacks
//                 becomes its last day
//   '.' or ','    the focus moves day -> month -> year -> day (from any other
//                 control to the month)
#pragma once

#include "vcomp/dialogs/vModalForm.h"

#include <QDate>
#include <QString>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TCalendar;
class TSavePos;
class TSpinButton;

class TFormAskDate : public TModalForm {
    Q_OBJECT

public:
    explicit TFormAskDate(QWidget* Parent = nullptr);

    QDate Date() const;
    void SetDate(const QDate& Date);

    // The actions of the controls, for callers and tests.
    void StepDays(int Days);
    void StepMonths(int Months);
    void StepYears(int Years);
    void ChooseMonth(int Month);  // 1 to 12
    void TypedDay(const QString& Text);
    void TypedMonth(const QString& Text);
    void TypedYear(const QString& Text);
    void TypedWeek(const QString& Text);
    void NextPart();
    // A key as the form's preview sees it; true when consumed.
    bool KeyPress(int Key, const QString& Text);

    QLabel* Question;
    QLabel* LabelDate;
    TCalendar* Cal;
    QTableWidget* GridWeek;
    QComboBox* CBMonth;
    QLineEdit* EditDay;
    QLineEdit* EditMonth;
    QLineEdit* EditYear;
    QLineEdit* EditWeek;
    QLabel* LabelDayText;
    QLabel* LabelMonthText;
    QLabel* LabelYearText;
    QLabel* LabelWeekText;
    TSpinButton* SpinButtonDay;
    TSpinButton* SpinButtonMonth;
    TSpinButton* SpinButtonYear;
    TSpinButton* SpinButtonWeek;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;
    QAction* ActionDot;
    QAction* ActionSlash;
    TSavePos* SavePos1;

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    void ShowDate();
    void TypedPart(const QString& Text, int Part);
};

// Opens the dialog on Default (today when Default is null) with Question; on
// OK Date is the chosen date and the answer true. The dialog is freed in
// every case.
bool AskDate(const QString& Question, QDate& Date, const QDate& Default);
