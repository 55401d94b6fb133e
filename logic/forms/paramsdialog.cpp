/*
 * Shows the parameter steps of a step list in a read-only grid and edits their values through the
 * steps themselves. Fill copies index, Id, value and comment into text cells, and EditCurrent goes
 * back from the Id cell to the live step, so the grid is a view and the step holds the value.
 * Moving the current cell also makes the list show that step. EditProgramParams runs the dialog
 * and on OK has only the file left to write.
 */
#include "logic/forms/paramsdialog.h"

#include "logic/stepmodel.h"
#include "platform/ini/inifile.h"
#include "vcomp/settings/vIniReadOrder.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("FormAskParams");

QString IniName() { return IniFileName(QString(), QStringLiteral(".ini")); }

}  // namespace

TFormAskParams::TFormAskParams(TAllSteps& Steps, QWidget* Parent) : TModalForm(Parent), steps_(Steps) {
    setObjectName(kSection);
    SetCaption(QStringLiteral("Program parameters"));
    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setColumnCount(4);
    Grid->setHorizontalHeaderLabels(
        {QStringLiteral("nr"), QStringLiteral("id"), QStringLiteral("value"), QStringLiteral("comment")});
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->horizontalHeader()->setStretchLastSection(true);
    ButtonEdit = new QPushButton(QStringLiteral("Edit value"), this);
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetButtonResult(ButtonOK, mrOk);
    SetButtonResult(ButtonCancel, mrCancel);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonEdit);
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid);
    layout->addLayout(buttons);
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this] { EditCurrent(); });
    connect(ButtonEdit, &QPushButton::clicked, this, [this] { EditCurrent(); });
    // Connected before the position is restored below, so the first setCurrentCell also moves the
    // list to that step. Without a current cell the row is -1 and the list stays where it is.
    connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        const QTableWidgetItem* nr = row >= 0 ? Grid->item(row, 0) : nullptr;
        if (nr && nr->text().toInt() > 0) steps_.ShowIndex(nr->text().toInt());
    });
    Fill();
    platform::IniFile ini(IniName());
    // Has to follow Fill, since before it there are no cells to select. A saved row beyond the
    // end, say 9 in a grid of 4 rows, selects nothing, and EditCurrent then returns at once.
    Grid->setCurrentCell(ini.ReadInteger(kSection, QStringLiteral("Row"), 0),
                         ini.ReadInteger(kSection, QStringLiteral("Col"), 0));
}

TFormAskParams::~TFormAskParams() {
    platform::IniFile ini(IniName());
    ini.WriteInteger(kSection, QStringLiteral("Row"), Grid->currentRow());
    ini.WriteInteger(kSection, QStringLiteral("Col"), Grid->currentColumn());
}

void TFormAskParams::Fill() {
    Grid->setRowCount(0);
    for (int i = 0; i < steps_.Count(); ++i) {
        const TStepBasic* s = steps_.Step(i);
        // Skipped steps make grid rows and step indexes differ: parameters at 3 and 8 land in rows
        // 0 and 1. Column 0 therefore keeps i for the jump to the step.
        if (!s || !s->Id.contains(QLatin1Char('?')) || s->IsPop()) continue;
        const int row = Grid->rowCount();
        Grid->insertRow(row);
        Grid->setItem(row, 0, new QTableWidgetItem(QString::number(i)));
        Grid->setItem(row, 1, new QTableWidgetItem(s->Id));
        Grid->setItem(row, 2, new QTableWidgetItem(QString::number(s->GetValue())));
        Grid->setItem(row, 3, new QTableWidgetItem(s->Comment));
    }
}

void TFormAskParams::EditCurrent() {
    const int row = Grid->currentRow();
    if (row < 0 || !Grid->item(row, 1)) return;
    // The step is found by its Id text, not by the row. A cancelled EditNew leaves here before the
    // cell or ParamsModified is touched.
    TStepBasic* s = steps_.Step(steps_.IndexOfId(Grid->item(row, 1)->text()));
    if (!s || !s->EditNew()) return;
    const QString shown = QString::number(s->GetValue());
    if (shown != Grid->item(row, 2)->text()) {
        Grid->item(row, 2)->setText(shown);
        steps_.ParamsModified = true;
    }
}

bool EditProgramParams(TAllSteps& Steps) {
    TFormAskParams form(Steps);
    if (form.ShowModal() == mrOk) Steps.WriteProgramParams();
    return false;
}
