// "Program parameters": every step whose Id contains "?" and whose value is
// not taken from the stack, one row each: line index, Id, value, comment.
// A double-click or "Edit value" edits the row's step with its EditNew (the
// number pad); a changed value shows in the cell and marks the parameters
// changed, and is in effect for the programs at once. OK writes the
// parameters file. The current row and column are kept in the program's ini
// file, section "FormAskParams", keys "Row" and "Col".
#pragma once

#include "vcomp/dialogs/vModalForm.h"

class QTableWidget;
class QPushButton;
class TAllSteps;

class TFormAskParams : public TModalForm {
    Q_OBJECT

public:
    explicit TFormAskParams(TAllSteps& Steps, QWidget* Parent = nullptr);
    ~TFormAskParams() override;

    // Edits the parameter of the current row.
    void EditCurrent();

    QTableWidget* Grid;
    QPushButton* ButtonEdit;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;

private:
    void Fill();
    TAllSteps& steps_;
};

// Shows the dialog for the list; the values edited stay in effect also when
// it is cancelled. Answers false: nothing has to be rebuilt.
bool EditProgramParams(TAllSteps& Steps);
