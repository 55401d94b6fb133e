/*
 * Lets the user pick a date by calendar, month list, typed numbers, spin arrows or keys. The
 * calendar control holds the only copy of the date; the other controls are views of it. Typed and
 * stepped changes compute a new date and pass it to SetDate, which stores it in the calendar and
 * has ShowDate refresh the views. Keys reach the form through an event filter on its child
 * widgets, before the focused control sees them. AskDate wraps the form's whole life, from
 * creation to release.
 */
#include "vcomp/dialogs/vAskDate.h"

#include "platform/ui/component.h"
#include "vcomp/dialogs/vCalendar.h"
#include "vcomp/dialogs/vSpinButton.h"
#include "vcomp/dialogs/vdate.h"
#include "vcomp/persist/vIniSave.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>

using platform::NewComponent;

namespace {

// Tells TypedPart which of the three date parts a typed number replaces.
enum { PartDay, PartMonth, PartYear };

// A non-negative number, or -1.
int TypedNumber(const QString& Text) {
    bool ok = false;
    const int n = Text.trimmed().toInt(&ok);
    return ok && n >= 0 ? n : -1;
}

// Typing "05" for day 5 stays "05", since both read as 5. An empty or unreadable text counts as -1
// and is therefore replaced at the next refresh.
void SetNumberText(QLineEdit* e, int n) {
    // The text is left alone while it already says the number, so typing is
    // not disturbed by the refresh that follows it.
    if (TypedNumber(e->text()) != n) e->setText(QString::number(n));
}

}  // namespace

TFormAskDate::TFormAskDate(QWidget* Parent) : TModalForm(Parent) {
    platform::SetName(this, QStringLiteral("FormAskDate"));
    SetCaption(QStringLiteral("Date"));
    auto* grid = new QGridLayout(this);

    Question = NewComponent<QLabel>(this, QStringLiteral("Question"), this);
    Question->setText(QStringLiteral("Give the date"));
    grid->addWidget(Question, 0, 0, 1, 6);
    LabelDate = NewComponent<QLabel>(this, QStringLiteral("LabelDate"), this);
    grid->addWidget(LabelDate, 1, 0, 1, 6);

    GridWeek = NewComponent<QTableWidget>(this, QStringLiteral("GridWeek"), 7, 1, this);
    GridWeek->horizontalHeader()->hide();
    GridWeek->verticalHeader()->hide();
    GridWeek->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    GridWeek->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    GridWeek->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridWeek->setFocusPolicy(Qt::NoFocus);
    GridWeek->setMaximumWidth(40);
    // Every row needs its item here, because ShowDate calls setText on the items of rows 1 to 6
    // without checking for null. Row 0 gets no week number.
    for (int r = 0; r < 7; ++r) {
        auto* item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        GridWeek->setItem(r, 0, item);
    }
    grid->addWidget(GridWeek, 2, 0);
    Cal = NewComponent<TCalendar>(this, QStringLiteral("Cal"), this);
    // ShowDate writes to the month list and the edits, which are created further down, so the
    // calendar's date must not be changed before the constructor has made them.
    Cal->OnChange = [this](QObject*) { ShowDate(); };
    grid->addWidget(Cal, 2, 1, 1, 5);

    CBMonth = NewComponent<QComboBox>(this, QStringLiteral("CBMonth"), this);
    const QLocale locale;
    for (int m = 1; m <= 12; ++m) CBMonth->addItem(locale.monthName(m, QLocale::LongFormat));
    // The activated signal comes only from a choice by the user, so the setCurrentIndex in
    // ShowDate does not lead back here. The list counts from 0, ChooseMonth from 1.
    connect(CBMonth, &QComboBox::activated, this, [this](int index) { ChooseMonth(index + 1); });
    grid->addWidget(CBMonth, 3, 0, 1, 6);

    // The label, edit and spin members are references to the form's own pointers, so the loop
    // below fills in the form's fields while it builds one grid row per part.
    struct Part {
        QLabel*& label;
        const char* labelName;
        const char* text;
        QLineEdit*& edit;
        const char* editName;
        TSpinButton*& spin;
        const char* spinName;
    } parts[] = {
        {LabelDayText, "LabelDayText", "Day", EditDay, "EditDay", SpinButtonDay, "SpinButtonDay"},
        {LabelMonthText, "LabelMonthText", "Month", EditMonth, "EditMonth", SpinButtonMonth, "SpinButtonMonth"},
        {LabelYearText, "LabelYearText", "Year", EditYear, "EditYear", SpinButtonYear, "SpinButtonYear"},
        {LabelWeekText, "LabelWeekText", "Week", EditWeek, "EditWeek", SpinButtonWeek, "SpinButtonWeek"},
    };
    int row = 4;
    for (Part& p : parts) {
        p.label = NewComponent<QLabel>(this, QString::fromLatin1(p.labelName), this);
        p.label->setText(QString::fromLatin1(p.text));
        p.edit = NewComponent<QLineEdit>(this, QString::fromLatin1(p.editName), this);
        p.spin = NewComponent<TSpinButton>(this, QString::fromLatin1(p.spinName), this);
        grid->addWidget(p.label, row, 0, 1, 2);
        grid->addWidget(p.edit, row, 2, 1, 3);
        grid->addWidget(p.spin, row, 5);
        ++row;
    }
    // Unlike textChanged, textEdited is not emitted by setText, so the refresh in ShowDate cannot
    // be mistaken for typing.
    connect(EditDay, &QLineEdit::textEdited, this, &TFormAskDate::TypedDay);
    connect(EditMonth, &QLineEdit::textEdited, this, &TFormAskDate::TypedMonth);
    connect(EditYear, &QLineEdit::textEdited, this, &TFormAskDate::TypedYear);
    connect(EditWeek, &QLineEdit::textEdited, this, &TFormAskDate::TypedWeek);
    // The down arrow moves later, the up arrow earlier.
    SpinButtonDay->OnDownClick = [this](QObject*) { StepDays(1); };
    SpinButtonDay->OnUpClick = [this](QObject*) { StepDays(-1); };
    SpinButtonWeek->OnDownClick = [this](QObject*) { StepDays(7); };
    SpinButtonWeek->OnUpClick = [this](QObject*) { StepDays(-7); };
    SpinButtonMonth->OnDownClick = [this](QObject*) { StepMonths(1); };
    SpinButtonMonth->OnUpClick = [this](QObject*) { StepMonths(-1); };
    SpinButtonYear->OnDownClick = [this](QObject*) { StepYears(1); };
    SpinButtonYear->OnUpClick = [this](QObject*) { StepYears(-1); };

    ButtonOK = NewComponent<QPushButton>(this, QStringLiteral("ButtonOK"), this);
    ButtonOK->setText(QStringLiteral("OK"));
    ButtonOK->setDefault(true);
    SetButtonResult(ButtonOK, mrOk);
    ButtonCancel = NewComponent<QPushButton>(this, QStringLiteral("ButtonCancel"), this);
    ButtonCancel->setText(QStringLiteral("Cancel"));
    SetButtonResult(ButtonCancel, mrCancel);
    grid->addWidget(ButtonOK, row, 0, 1, 3);
    grid->addWidget(ButtonCancel, row, 3, 1, 3);

    // The form's key preview triggers them; their shortcuts name the keys.
    ActionDot = NewComponent<QAction>(this, QStringLiteral("ActionDot"), this);
    ActionDot->setShortcut(QKeySequence(QStringLiteral(".")));
    ActionSlash = NewComponent<QAction>(this, QStringLiteral("ActionSlash"), this);
    ActionSlash->setShortcut(QKeySequence(QStringLiteral(",")));
    // Both keys do the same: move on to the next part of the date.
    for (QAction* a : {ActionDot, ActionSlash}) connect(a, &QAction::triggered, this, &TFormAskDate::NextPart);

    SavePos1 = NewComponent<TSavePos>(this, QStringLiteral("SavePos1"), this);

    // Has to follow the creation of the controls: a widget added later would not be watched, and
    // its arrow and page keys would not step the date.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    // Fills the views from the calendar's initial date, now that all of them exist.
    ShowDate();
}

QDate TFormAskDate::Date() const { return Cal->Date(); }

void TFormAskDate::SetDate(const QDate& Date) {
    Cal->SetDate(Date);
    ShowDate();
}

// Copies the calendar's date into the other controls and changes no date itself. It runs after
// SetDate and whenever the calendar reports a change.
void TFormAskDate::ShowDate() {
    const QDate d = Date();
    CBMonth->setCurrentIndex(d.month() - 1);
    LabelDate->setText(QLocale().toString(d, QLocale::ShortFormat));
    SetNumberText(EditYear, d.year());
    SetNumberText(EditMonth, d.month());
    SetNumberText(EditDay, d.day());
    SetNumberText(EditWeek, WeekNumber(d.day(), d.month(), d.year()));
    // Each calendar row's ISO week, from a day of the month in that row.
    for (int r = 1; r <= 6; ++r) {
        const QDate first = Cal->FirstDateInRow(r);
        GridWeek->item(r, 0)->setText(
            first.isValid() ? QString::number(WeekNumber(first.day(), first.month(), first.year())) : QString());
    }
    // Marks the week of the current date, using the same row numbering as the loop above.
    GridWeek->setCurrentCell(Cal->RowOfDay(d.day()), 0);
}

void TFormAskDate::StepDays(int Days) { SetDate(Date().addDays(Days)); }

// addMonths shortens the day where needed, and the lost days do not come back: 31 March plus one
// month is 30 April, and one month back from there is 30 March.
void TFormAskDate::StepMonths(int Months) { SetDate(Date().addMonths(Months)); }

// From 29 February, a step to a year that is not a leap year gives 28 February.
void TFormAskDate::StepYears(int Years) { SetDate(Date().addYears(Years)); }

void TFormAskDate::ChooseMonth(int Month) {
    const QDate d = Date();
    // Day 1 exists in every month, so this date is invalid only for a bad month number, and its
    // daysInMonth can limit the day. Choosing April on 31 March gives min(31, 30) = 30 April.
    const QDate first(d.year(), Month, 1);
    if (!first.isValid()) return;
    SetDate(QDate(d.year(), Month, qMin(d.day(), first.daysInMonth())));
}

void TFormAskDate::TypedPart(const QString& Text, int Part) {
    const int n = TypedNumber(Text);
    if (n < 0) return;
    const QDate d = Date();
    int day = d.day(), month = d.month(), year = d.year();
    // A reference to the chosen local, so that assigning n changes one part and leaves the other
    // two as they are in the current date.
    int& part = Part == PartDay ? day : Part == PartMonth ? month : year;
    if (n == part) return;
    part = n;
    const QDate next(year, month, day);
    // Each keystroke is applied at once. Typing 12 as the month on 15 March first gives 15
    // January, then 15 December. A combination that does not exist, such as day 0 or 31 April,
    // leaves the calendar's date unchanged.
    if (next.isValid()) SetDate(next);
}

void TFormAskDate::TypedDay(const QString& Text) { TypedPart(Text, PartDay); }

void TFormAskDate::TypedMonth(const QString& Text) { TypedPart(Text, PartMonth); }

void TFormAskDate::TypedYear(const QString& Text) { TypedPart(Text, PartYear); }

void TFormAskDate::TypedWeek(const QString& Text) {
    const int n = TypedNumber(Text);
    if (n < 1 || n > 53) return;
    const QDate d = Date();
    const int current = WeekNumber(d.day(), d.month(), d.year());
    // Whole weeks keep the weekday. Typing 12 in week 10 first reads 1 and moves 7 * (1 - 10) =
    // -63 days, then reads 12 and moves 7 * (12 - 1) = 77, which makes 14 days in total.
    if (n != current) StepDays(7 * (n - current));
}

void TFormAskDate::NextPart() {
    QWidget* f = focusWidget();
    QLineEdit* next = f == EditDay ? EditMonth : f == EditMonth ? EditYear : f == EditYear ? EditDay : EditMonth;
    next->setFocus();
    // With the old number selected, the next digit typed replaces it instead of being added to it.
    next->selectAll();
}

// The navigation keys are consumed whichever control has the focus, so inside an edit Left and
// Right change the date rather than move the text cursor.
bool TFormAskDate::KeyPress(int Key, const QString& Text) {
    switch (Key) {
    case Qt::Key_PageUp:
        StepMonths(-1);
        return true;
    case Qt::Key_PageDown:
        StepMonths(1);
        return true;
    case Qt::Key_Left:
        StepDays(-1);
        return true;
    case Qt::Key_Right:
        StepDays(1);
        return true;
    case Qt::Key_Up:
        StepDays(-7);
        return true;
    case Qt::Key_Down:
        StepDays(7);
        return true;
    default:
        break;
    }
    // Compares the character produced, not the key code, so any key that yields a dot or comma
    // works, including one on the numeric keypad.
    if (Text == QLatin1String(".")) {
        ActionDot->trigger();
        return true;
    }
    if (Text == QLatin1String(",")) {
        ActionSlash->trigger();
        return true;
    }
    return false;
}

bool TFormAskDate::eventFilter(QObject* Watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Returning true keeps the key from the watched control, so a dot or comma that moves the
        // focus is not also entered in the edit.
        if (KeyPress(k->key(), k->text())) return true;
    }
    return TModalForm::eventFilter(Watched, e);
}

bool AskDate(const QString& QuestionText, QDate& Date, const QDate& Default) {
    auto* form = platform::NewForm<TFormAskDate>(QCoreApplication::instance());
    form->SetDate(Default.isValid() ? Default : QDate::currentDate());
    form->Question->setText(QuestionText);
    const bool ok = form->ShowModal() == mrOk;
    // Date is written only on OK, so after a cancel the caller's value is unchanged. It has to be
    // read before Free, because the calendar holding it belongs to the form.
    if (ok) Date = form->Date();
    platform::Free(form);
    return ok;
}
