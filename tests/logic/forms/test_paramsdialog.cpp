// The parameter grid and the number pad of the value steps.
#include "logic/calcsteps.h"
#include "logic/forms/paramsdialog.h"
#include "logic/forms/stepdialogs.h"
#include "formstest.h"
#include "logic/stepmodel.h"
#include "tests/common/testfiles.h"
#include "vcomp/dialogs/vNumerot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <functional>

namespace {

// The step types and their dialogs are registered once for the whole suite; the program list is
// read anew for each test.
class Dialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        formstest::EnsureApp();
        InitLogicSteps();
        InstallStepDialogs();
    }
    void SetUp() override {
        // The tests address these lines by index: 0 the program, 1 speed?, 2 free, 3 popped?, 4
        // the calculation, 5 the jump.
        list.ReadProgramText({"Program: P start Pause, 10", "Double: speed?=1.5 # mm/s", "Double: free=3",
                              "Double: popped?=Pop", "Calc: calc?=p speed? + 2", "Goto: jump?=P"});
    }
    testfiles::TempInstallation inst{"prog", "start"};
    TAllSteps list;
};

// Answers the next number pad once it runs.
void AnswerPad(const QString& keys, bool ok) {
    // Must be called before the action that opens the pad: that action blocks in the pad's own
    // event loop, and the timer fires inside it. The lambda copies its arguments because it runs
    // after this function has returned.
    QTimer::singleShot(0, [keys, ok] {
        ASSERT_TRUE(FormNumerot && FormNumerot->Asking());
        // Delete comes first so that the keys replace the old value: 42 typed over 1.5 has to give
        // 42.
        FormNumerot->KeyPress(Qt::Key_Delete, QString());
        for (QChar c : keys) FormNumerot->KeyPress(0, QString(c));
        (ok ? FormNumerot->ButtonOK : FormNumerot->ButtonCancel)->click();
    });
}

TEST_F(Dialogs, TheGridShowsEveryParameterNotTakenFromTheStack) {
    TFormAskParams form(list);
    QStringList ids;
    for (int r = 0; r < form.Grid->rowCount(); ++r) ids << form.Grid->item(r, 1)->text();
    // Two lines are left out: free, whose id has no question mark, and popped?, which takes its
    // value from the stack.
    EXPECT_EQ(ids, QStringList({"speed?", "calc?", "jump?"}));
    EXPECT_EQ(form.Grid->item(0, 0)->text(), "1");
    EXPECT_EQ(form.Grid->item(0, 2)->text(), "1.5");
    EXPECT_EQ(form.Grid->item(0, 3)->text(), "mm/s");
}

TEST_F(Dialogs, EditingARowTakesTheNumberPadAndMarksTheParameters) {
    TFormAskParams form(list);
    // Row 0 is speed?, which is step 1 of the list, and column 2 holds the value. An accepted
    // number has to reach both the cell and the step.
    form.Grid->setCurrentCell(0, 2);
    AnswerPad("42", true);
    form.EditCurrent();
    EXPECT_EQ(form.Grid->item(0, 2)->text(), "42");
    EXPECT_DOUBLE_EQ(list.Step(1)->GetValue(), 42);
    EXPECT_TRUE(list.ParamsModified);

    // Cleared so that the check below sees only what the cancelled edit does.
    list.ParamsModified = false;
    AnswerPad("7", false);  // cancelled: nothing changes
    form.EditCurrent();
    EXPECT_EQ(form.Grid->item(0, 2)->text(), "42");
    EXPECT_FALSE(list.ParamsModified);
}

TEST_F(Dialogs, TheCurrentCellIsKeptInTheSettings) {
    {
        // The first form is destroyed at the end of this block, so the second can only learn the
        // cell from the stored settings.
        TFormAskParams form(list);
        form.Grid->setCurrentCell(2, 3);
    }
    TFormAskParams again(list);
    EXPECT_EQ(again.Grid->currentRow(), 2);
    EXPECT_EQ(again.Grid->currentColumn(), 3);
}

// Fills the next step dialog once it runs, then presses OK or Cancel.
void AnswerDialog(std::function<void(QWidget*)> fill, bool ok) {
    // Like the pad, the dialog blocks its caller, so this has to be set up before the edit call.
    // The timer then runs in the dialog's event loop, fills the fields and presses a button to end
    // it.
    QTimer::singleShot(0, [fill, ok] {
        QWidget* dialog = nullptr;
        // The test has no pointer to the dialog, so it is looked up by object name among the
        // visible windows; a hidden one does not count.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == "FormStepDialog") dialog = w;
        ASSERT_NE(dialog, nullptr);
        fill(dialog);
        dialog->findChild<QPushButton*>(ok ? "ButtonOK" : "ButtonCancel")->click();
    });
}

template <class W>
W* Field(QWidget* dialog, const char* name) {
    // Looks up by widget class and object name together. Some object names read like labels, such
    // as the one of the value box in the formula dialog.
    W* w = dialog->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

TEST_F(Dialogs, ValueStepsTakeTheNumberPad) {
    AnswerPad("9", true);
    // EditNew asks only for the number a calculation holds; Edit on the same step opens the
    // formula dialog. For the plain value in step 1, Edit itself brings up the pad.
    EXPECT_TRUE(list.Step(4)->EditNew());  // the value of a calculation
    EXPECT_DOUBLE_EQ(list.Step(4)->GetValue(), 9);
    AnswerPad("2.5", true);
    EXPECT_TRUE(list.Step(1)->Edit());
    EXPECT_DOUBLE_EQ(list.Step(1)->GetValue(), 2.5);
}

TEST_F(Dialogs, WhereToGoSetsTargetAndProgram) {
    AnswerDialog(
        [](QWidget* d) {
            EXPECT_EQ(d->windowTitle(), "Give place where to jump");
            Field<QComboBox>(d, "EditID")->setCurrentText("Elsewhere");
            Field<QComboBox>(d, "EditProg")->setCurrentText("P");
        },
        true);
    // The list has no label Elsewhere, yet it is accepted: the dialog also takes typed targets.
    // After Cancel, Edit returns false and the earlier text stays.
    ASSERT_TRUE(list.Step(5)->Edit());
    EXPECT_EQ(list.Step(5)->ArgsText(), "Elsewhere in P");
    AnswerDialog([](QWidget* d) { Field<QComboBox>(d, "EditID")->setCurrentText("Other"); }, false);
    EXPECT_FALSE(list.Step(5)->Edit());
    EXPECT_EQ(list.Step(5)->ArgsText(), "Elsewhere in P");
}

TEST_F(Dialogs, FormulaDialogsWriteTheirArguments) {
    AnswerDialog(
        [](QWidget* d) {
            EXPECT_EQ(d->windowTitle(), "Give formula");
            Field<QComboBox>(d, "CBParam")->setCurrentText("speed?");
            // The operator is chosen by position, and entry 2 is the multiplication. The constant
            // is written with four decimals, so 2 becomes 2.0000.
            Field<QComboBox>(d, "CBOper")->setCurrentIndex(2);
            Field<QDoubleSpinBox>(d, "Value to calc to parameter")->setValue(2);
        },
        true);
    ASSERT_TRUE(list.Step(4)->Edit());
    EXPECT_EQ(list.Step(4)->ArgsText(), "p speed? * 2.0000");
}

TEST_F(Dialogs, TheProgramDialogsPauseButtonSetsTheStartLabel) {
    AnswerDialog(
        [](QWidget* d) {
            EXPECT_EQ(d->windowTitle(), "Give the program information");
            // The button is found by its caption. Pressing Run drops the start label, so "P start
            // Pause, 10" becomes "P, 25" with the new interval.
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->text() == "Run") b->click();
            Field<QDoubleSpinBox>(d, "Interval")->setValue(25);
        },
        true);
    ASSERT_TRUE(list.Step(0)->Edit());
    EXPECT_EQ(list.Step(0)->ArgsText(), "P, 25");
}

TEST_F(Dialogs, CommentAndIdOfAnyStep) {
    AnswerDialog(
        [](QWidget* d) {
            Field<QLineEdit>(d, "Edit")->setText("why");
            Field<QLineEdit>(d, "EditId")->setText("where?");
        },
        true);
    // The id is replaced as well as the comment: the step was read with the id jump?.
    ASSERT_TRUE(list.Step(5)->EditComment());
    EXPECT_EQ(list.Step(5)->Comment, "why");
    EXPECT_EQ(list.Step(5)->Id, "where?");
}

}  // namespace
