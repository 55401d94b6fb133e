/*
 * Checks the date functions, the date dialog and the wait form. JulianDay and WeekNumber are
 * compared with QDate day by day over long ranges, with a few fixed values beside them. Dialog
 * tests take a fresh form from the fixture, put a known date in with SetDate, act on one part and
 * read Date back. AskDate blocks while its dialog runs, so a zero timer queued before the call
 * does the clicking. The wait form is tested for its progress count, its cancel answer and its
 * release by the owner.
 */
#include "vcomp/dialogs/vAskDate.h"
#include "vcomp/dialogs/vCalendar.h"
#include "vcomp/dialogs/vSpinButton.h"
#include "vcomp/dialogs/vWait.h"
#include "vcomp/dialogs/vdate.h"

#include "platform/ui/form.h"

#include "tests/vcomp/widgetapp.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <memory>

namespace {

// Builds a new date dialog for each test, so no date or focus carries over. When inst is null
// after the base SetUp, no form is made and the pointer stays null.
class DateDialog : public vcomptest::ComponentTest {
protected:
    void SetUp() override {
        vcomptest::ComponentTest::SetUp();
        if (!inst) return;
        form.reset(platform::NewForm<TFormAskDate>(nullptr));
    }
    // The form is created with a null owner, so this pointer is what deletes it.
    std::unique_ptr<TFormAskDate> form;
};

// Finds a dialog that AskDate created itself and gives no access to. The lookup is by class name,
// which is what justifies the static_cast; null means that no such form exists.
TFormAskDate* RunningDateDialog() {
    const QList<platform::TForm*> forms = platform::FindForms("TFormAskDate");
    return forms.isEmpty() ? nullptr : static_cast<TFormAskDate*>(forms.first());
}

}  // namespace

TEST(VDate, JulianDayOfEveryDay) {
    EXPECT_EQ(JulianDay(1, 1, 2000), 2451545);
    // The range takes in 1900, which is no leap year, and 2000, which is one. ASSERT stops at the
    // first wrong day instead of reporting all that follow.
    for (QDate d(1900, 1, 1); d.year() < 2100; d = d.addDays(1))
        ASSERT_EQ(JulianDay(d.day(), d.month(), d.year()), d.toJulianDay()) << d.toString().toStdString();
}

TEST(VDate, WeekNumberIsTheIsoWeekOfEveryDay) {
    // An ISO week belongs to the year that holds its Thursday. Friday 1 January 2021 is therefore
    // still in week 53 of 2020, while Monday 29 December 2014 is already in week 1 of 2015.
    EXPECT_EQ(WeekNumber(1, 1, 2021), 53);
    EXPECT_EQ(WeekNumber(29, 12, 2014), 1);
    EXPECT_EQ(WeekNumber(31, 12, 2024), 1);
    EXPECT_EQ(WeekNumber(1, 1, 2016), 53);
    EXPECT_EQ(WeekNumber(3, 1, 2010), 53);
    int days = 0;
    for (QDate d(1990, 1, 1); d.year() < 2040; d = d.addDays(1), ++days)
        ASSERT_EQ(WeekNumber(d.day(), d.month(), d.year()), d.weekNumber()) << d.toString().toStdString();
    // Fifty years of 365 days give 18250, and the twelve leap years from 1992 to 2036 add the
    // rest. The count proves that the loop ran over the whole range.
    EXPECT_EQ(days, 18262);
}

// The dialog --------------------------------------------------------------------------

TEST_F(DateDialog, WeekColumnShowsTheIsoWeekOfEveryCalendarRow) {
    for (int year = 1990; year < 2040; ++year)
        for (int month = 1; month <= 12; ++month) {
            const QDate first(year, month, 1);
            form->SetDate(first);
            // Number of blank cells before the 1st, with Monday as column 0.
            const int offset = first.dayOfWeek() - 1;
            for (int row = 1; row <= 6; ++row) {
                // Stays empty for a row without days, and the week cell must then be empty too.
                QString expected;
                for (int col = 0; col < 7; ++col) {
                    // March 2024 starts on a Friday, so offset is 4: row 1, column 4 gives 0 + 4 -
                    // 4 + 1 = 1, and columns 0 to 3 give -3 to 0, which are blank. Six rows are
                    // needed because a 31-day month starting on Sunday fills 6 + 31 = 37 cells.
                    const int day = (row - 1) * 7 + col - offset + 1;
                    if (day < 1 || day > first.daysInMonth()) {
                        EXPECT_EQ(form->Cal->item(row, col)->text(), "");
                        continue;
                    }
                    EXPECT_EQ(form->Cal->item(row, col)->text(), QString::number(day));
                    const QString week = QString::number(QDate(year, month, day).weekNumber());
                    if (expected.isEmpty()) expected = week;
                    ASSERT_EQ(week, expected);  // one week per row
                }
                ASSERT_EQ(form->GridWeek->item(row, 0)->text(), expected) << year << "-" << month << " row " << row;
            }
        }
}

TEST_F(DateDialog, ShowsTheDateInEveryPart) {
    form->SetDate(QDate(2024, 3, 19));  // a Tuesday; the 1st is a Friday
    EXPECT_EQ(form->EditDay->text(), "19");
    EXPECT_EQ(form->EditMonth->text(), "3");
    EXPECT_EQ(form->EditYear->text(), "2024");
    EXPECT_EQ(form->EditWeek->text(), "12");
    // The combo box counts months from 0, so March is 2.
    EXPECT_EQ(form->CBMonth->currentIndex(), 2);
    EXPECT_EQ(form->LabelDate->text(), QLocale().toString(QDate(2024, 3, 19), QLocale::ShortFormat));
    EXPECT_EQ(form->Cal->RowOfDay(19), 4);  // (19 + 4 - 1) div 7 + 1
    EXPECT_EQ(form->GridWeek->currentRow(), 4);
    EXPECT_EQ(form->Cal->currentRow(), 4);
    // Columns start at Monday = 0, which puts Tuesday in column 1.
    EXPECT_EQ(form->Cal->currentColumn(), 1);
    EXPECT_EQ(form->Question->text(), "Give the date");
    EXPECT_EQ(form->Caption(), "Date");
}

TEST_F(DateDialog, TypedPartsChangeTheDateOnlyWhenItExists) {
    // A typed part replaces just that part, and the old date stays if the result doesn't exist;
    // the day is not shortened to fit. A typed week keeps the weekday: from Tuesday 19 March in
    // week 12, week 14 is two weeks on, Tuesday 2 April.
    struct Case {
        QDate start;
        const char* part;
        const char* text;
        QDate expected;
    } cases[] = {
        {QDate(2024, 4, 10), "day", "31", QDate(2024, 4, 10)},  // April has no 31st
        {QDate(2024, 4, 10), "day", "30", QDate(2024, 4, 30)},
        {QDate(2024, 4, 10), "day", "0", QDate(2024, 4, 10)},
        {QDate(2024, 4, 10), "day", "x", QDate(2024, 4, 10)},
        {QDate(2024, 4, 10), "day", "-3", QDate(2024, 4, 10)},
        {QDate(2024, 3, 5), "month", "5", QDate(2024, 5, 5)},
        {QDate(2024, 3, 31), "month", "4", QDate(2024, 3, 31)},
        {QDate(2024, 3, 5), "month", "13", QDate(2024, 3, 5)},
        {QDate(2024, 2, 29), "year", "2023", QDate(2024, 2, 29)},
        {QDate(2024, 2, 29), "year", "2028", QDate(2028, 2, 29)},
        {QDate(2024, 3, 19), "week", "14", QDate(2024, 4, 2)},
        {QDate(2024, 3, 19), "week", "10", QDate(2024, 3, 5)},
        {QDate(2024, 3, 19), "week", "54", QDate(2024, 3, 19)},
        {QDate(2024, 3, 19), "week", "0", QDate(2024, 3, 19)},
    };
    for (const Case& c : cases) {
        // Starting afresh keeps an accepted case from becoming the start of the next one.
        form->SetDate(c.start);
        const QString part = c.part;
        if (part == "day") form->TypedDay(c.text);
        if (part == "month") form->TypedMonth(c.text);
        if (part == "year") form->TypedYear(c.text);
        if (part == "week") form->TypedWeek(c.text);
        EXPECT_EQ(form->Date(), c.expected) << c.part << " " << c.text;
    }
}

TEST_F(DateDialog, TypingIntoTheEditsMovesTheDate) {
    form->SetDate(QDate(2024, 3, 5));
    form->EditMonth->setFocus();
    // With the old 3 selected, insert replaces it. Otherwise the 5 would be added to it and the
    // field would hold no valid month.
    form->EditMonth->selectAll();
    form->EditMonth->insert("5");  // as typed: textEdited
    EXPECT_EQ(form->Date(), QDate(2024, 5, 5));
}

TEST_F(DateDialog, MonthChosenWithoutTheDayTakesItsLastDay) {
    // Unlike a typed month, a chosen month always gives a date: a day it lacks becomes its last
    // day, so 31 January goes to 29 February in 2024, and 30 January to 28 February in 2023.
    struct Case {
        QDate start;
        int month;
        QDate expected;
    } cases[] = {
        {QDate(2024, 1, 31), 4, QDate(2024, 4, 30)},
        {QDate(2024, 1, 31), 2, QDate(2024, 2, 29)},
        {QDate(2023, 1, 30), 2, QDate(2023, 2, 28)},
        {QDate(2024, 1, 15), 12, QDate(2024, 12, 15)},
    };
    for (const Case& c : cases) {
        form->SetDate(c.start);
        form->ChooseMonth(c.month);
        EXPECT_EQ(form->Date(), c.expected);
        EXPECT_EQ(form->CBMonth->currentIndex(), c.month - 1);
    }
    form->SetDate(QDate(2024, 1, 31));
    // Setting the index from code doesn't emit activated, so the signal is raised by hand. Index 3
    // is April.
    form->CBMonth->activated(3);  // as the operator chooses it
    EXPECT_EQ(form->Date(), QDate(2024, 4, 30));
}

TEST_F(DateDialog, SpinArrowsAndKeysStepTheDate) {
    // Down means later and up means earlier, for the arrows as for the keys. Starting on 31
    // January makes the day and week steps cross a month end, and makes a month step down shorten
    // the day to 29 February.
    struct Case {
        const char* what;
        std::function<void(TFormAskDate*)> act;
        QDate expected;
    } cases[] = {
        {"day down", [](TFormAskDate* f) { f->SpinButtonDay->ClickDown(); }, QDate(2024, 2, 1)},
        {"day up", [](TFormAskDate* f) { f->SpinButtonDay->ClickUp(); }, QDate(2024, 1, 30)},
        {"week down", [](TFormAskDate* f) { f->SpinButtonWeek->ClickDown(); }, QDate(2024, 2, 7)},
        {"week up", [](TFormAskDate* f) { f->SpinButtonWeek->ClickUp(); }, QDate(2024, 1, 24)},
        {"month down", [](TFormAskDate* f) { f->SpinButtonMonth->ClickDown(); }, QDate(2024, 2, 29)},
        {"month up", [](TFormAskDate* f) { f->SpinButtonMonth->ClickUp(); }, QDate(2023, 12, 31)},
        {"year down", [](TFormAskDate* f) { f->SpinButtonYear->ClickDown(); }, QDate(2025, 1, 31)},
        {"year up", [](TFormAskDate* f) { f->SpinButtonYear->ClickUp(); }, QDate(2023, 1, 31)},
        {"page up", [](TFormAskDate* f) { f->KeyPress(Qt::Key_PageUp, {}); }, QDate(2023, 12, 31)},
        {"page down", [](TFormAskDate* f) { f->KeyPress(Qt::Key_PageDown, {}); }, QDate(2024, 2, 29)},
        {"left", [](TFormAskDate* f) { f->KeyPress(Qt::Key_Left, {}); }, QDate(2024, 1, 30)},
        {"right", [](TFormAskDate* f) { f->KeyPress(Qt::Key_Right, {}); }, QDate(2024, 2, 1)},
        {"up", [](TFormAskDate* f) { f->KeyPress(Qt::Key_Up, {}); }, QDate(2024, 1, 24)},
        {"down", [](TFormAskDate* f) { f->KeyPress(Qt::Key_Down, {}); }, QDate(2024, 2, 7)},
    };
    for (const Case& c : cases) {
        form->SetDate(QDate(2024, 1, 31));
        c.act(form.get());
        EXPECT_EQ(form->Date(), c.expected) << c.what;
    }
    EXPECT_FALSE(form->KeyPress(Qt::Key_A, "a"));  // other keys pass on
}

TEST_F(DateDialog, DotAndCommaMoveBetweenTheParts) {
    form->show();
    form->activateWindow();
    form->ButtonOK->setFocus();
    // Both characters step the same way round: month, year, day and month again. From the OK
    // button, outside the three edits, the first step lands on the month.
    QLineEdit* expected[] = {form->EditMonth, form->EditYear, form->EditDay, form->EditMonth};
    const char* keys[] = {".", ",", ".", ","};
    for (int i = 0; i < 4; ++i) {
        // The key code is 0, so the typed text alone must be enough.
        EXPECT_TRUE(form->KeyPress(0, keys[i]));
        EXPECT_EQ(form->focusWidget(), expected[i]) << i;
    }
    form->hide();
}

TEST_F(DateDialog, AskDateOpensOnTheDefaultOrToday) {
    // The fixture's form has the class name that RunningDateDialog looks for, so it has to go
    // before AskDate makes its own.
    form.reset();
    QDate opened;
    // Runs once AskDate has entered its event loop. The captured locals outlive it because AskDate
    // returns only after the click.
    QTimer::singleShot(0, [&] {
        TFormAskDate* f = RunningDateDialog();
        ASSERT_NE(f, nullptr);
        opened = f->Date();
        EXPECT_EQ(f->Question->text(), "From which day?");
        f->StepDays(1);
        f->ButtonOK->click();
    });
    QDate date;
    EXPECT_TRUE(AskDate("From which day?", date, QDate()));
    EXPECT_EQ(opened, QDate::currentDate());
    EXPECT_EQ(date, QDate::currentDate().addDays(1));
    EXPECT_EQ(RunningDateDialog(), nullptr);  // freed

    QTimer::singleShot(0, [&] {
        opened = RunningDateDialog()->Date();
        RunningDateDialog()->ButtonCancel->click();
    });
    // A date unlike the default shows two things: the dialog opens on the default, not on this
    // value, and Cancel leaves the variable untouched.
    date = QDate(2000, 1, 1);
    EXPECT_FALSE(AskDate("q", date, QDate(2021, 6, 15)));
    EXPECT_EQ(opened, QDate(2021, 6, 15));
    EXPECT_EQ(date, QDate(2000, 1, 1));
    EXPECT_EQ(RunningDateDialog(), nullptr);
}

// The wait form ---------------------------------------------------------------------

TEST_F(DateDialog, WaitFormStepsUntilCancelled) {
    auto owner = std::make_unique<platform::TForm>();
    // QPointer turns null when the form is deleted, which the last check relies on.
    QPointer<TFormWait> wait = ShowWaitForm(owner.get(), "Importing orders", 3);
    ASSERT_TRUE(wait);
    EXPECT_TRUE(wait->isVisible());
    EXPECT_EQ(wait->Caption(), "Waiting...");
    EXPECT_EQ(wait->PanelButtons->text(), "Importing orders");
    EXPECT_EQ(wait->ProgressBar->maximum(), 3);
    EXPECT_EQ(wait->ProgressBar->value(), 0);
    EXPECT_TRUE(wait->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(wait->Step());
    EXPECT_EQ(wait->ProgressBar->value(), 1);
    wait->SetValue(2);
    EXPECT_TRUE(platform::SetPropByName(wait, "MaxValue", 20));  // by name, as the forms write it
    EXPECT_EQ(wait->ProgressBar->maximum(), 20);
    // Raising the maximum left the value at 2, so this step makes it 3.
    EXPECT_TRUE(wait->Step());
    EXPECT_EQ(wait->ProgressBar->value(), 3);
    wait->Cancel->click();
    // Cancelling doesn't close the form here; the working loop learns of it from the false that
    // Step returns.
    EXPECT_FALSE(wait->Step());
    EXPECT_EQ(platform::Owner(wait), owner.get());
    owner.reset();  // the owner frees it
    EXPECT_TRUE(wait.isNull());
}

TEST_F(DateDialog, WaitFormDefaults) {
    // Made without ShowWaitForm, so the texts and the maximum are the form's own defaults.
    auto wait = std::unique_ptr<TFormWait>(platform::NewForm<TFormWait>(nullptr));
    EXPECT_EQ(wait->PanelButtons->text(), "Doing");
    EXPECT_EQ(wait->Cancel->text(), "Cancel");
    EXPECT_EQ(wait->ProgressBar->maximum(), 10);
}
