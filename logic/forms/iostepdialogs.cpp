/*
 * Edits input/output steps in modal dialogs. EditIOStep picks the dialog by the step's type; the
 * dialog fills its fields from the step and holds a reference to it, so the step must outlive the
 * dialog. Nothing is written to the step until OK, or a double click in the bit list, calls Apply;
 * Cancel leaves it as it was.
 */
#include "logic/forms/iostepdialogs.h"

#include "io/vIoBits.h"
#include "logic/forms/stepdialogs.h"
#include "logic/iosteps.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Cancel gets its result here, but OK does not: the caller connects it through the pointer handed
// out, so that Apply can run before the dialog closes.
QHBoxLayout* OkCancel(TModalForm* form, QPushButton** ok) {
    *ok = new QPushButton(QStringLiteral("OK"), form);
    (*ok)->setObjectName(QStringLiteral("ButtonOK"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), form);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    form->SetButtonResult(cancel, mrCancel);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(*ok);
    row->addWidget(cancel);
    return row;
}

// A template because it serves both counter step types, each reached through its own cast, with
// the same three assignments.
template <class Step>
void Take(Step& s, int Row, double Value, bool Pop) {
    s.CounterRow = Row;
    s.SetValue(Value);
    s.SetPop(Pop);
}

}  // namespace

TFormIOStep::TFormIOStep(TStepIOCond& Step, QWidget* Parent) : TModalForm(Parent), FStep(Step) {
    setObjectName(QStringLiteral("FormIOStep"));
    SetCaption(Step.Keyword());
    resize(300, 400);
    ListBits = new QListWidget(this);
    ListBits->setObjectName(QStringLiteral("ListBits"));
    // The names go in by bit order, so a row number is also the bit index. With no current bits
    // the list stays empty and Apply refuses.
    if (const TvIoBits* bits = CurrentIoBits()) ListBits->addItems(bits->OrigNames());
    // An index outside the list, such as one from a larger set of bits, is not selected.
    if (Step.BitIndex >= 0 && Step.BitIndex < ListBits->count()) ListBits->setCurrentRow(Step.BitIndex);
    QPushButton* ok = nullptr;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListBits);
    layout->addLayout(OkCancel(this, &ok));
    // Shared by OK and double click. When Apply refuses, no result is set and the dialog stays
    // open for another choice.
    auto take = [this] {
        if (Apply()) SetModalResult(mrOk);
    };
    connect(ok, &QPushButton::clicked, this, take);
    connect(ListBits, &QListWidget::itemDoubleClicked, this, take);
}

bool TFormIOStep::Apply() {
    const int row = ListBits->currentRow();
    // The bits are fetched anew instead of kept from the constructor, and the row is checked
    // against them before the step is changed.
    const TvIoBits* bits = CurrentIoBits();
    if (row < 0 || !bits || !bits->Bit(row)) return false;
    FStep.SetBitIndex(row);
    return true;
}

TFormCounterStep::TFormCounterStep(TStepBasic& Step, QWidget* Parent) : TModalForm(Parent), FStep(Step) {
    setObjectName(QStringLiteral("FormCounterStep"));
    SetCaption(Step.Keyword());
    auto* fields = new QFormLayout;
    EditRow = new QSpinBox(this);
    EditRow->setObjectName(QStringLiteral("EditRow"));
    // The spin box clamps to its range, so a stored row of -1 would show as 0 and be written back
    // as 0 on OK.
    EditRow->setRange(0, 100000);
    EditValue = new QDoubleSpinBox(this);
    EditValue->setObjectName(QStringLiteral("EditValue"));
    EditValue->setRange(-100000, 100000);
    CheckBoxPop = new QCheckBox(QStringLiteral("Pop"), this);
    CheckBoxPop->setObjectName(QStringLiteral("CheckBoxPop"));
    // Stays null for a counter condition, which has no mapping; Apply tests for that.
    CheckBoxMap = nullptr;
    fields->addRow(QStringLiteral("Counter index"), EditRow);
    fields->addRow(QStringLiteral("Counter value"), EditValue);
    fields->addRow(CheckBoxPop);
    if (auto* s = dynamic_cast<TStepSetCnt*>(&Step)) {
        CheckBoxMap = new QCheckBox(QStringLiteral("Map this if you want to map virtual to physical"), this);
        CheckBoxMap->setObjectName(QStringLiteral("CheckBoxMap"));
        CheckBoxMap->setToolTip(QStringLiteral("Map Round(value) => virtual counter index"));
        CheckBoxMap->setChecked(s->Map);
        fields->addRow(CheckBoxMap);
        EditRow->setValue(s->CounterRow);
        EditValue->setDecimals(s->Decimals());
    } else if (auto* c = dynamic_cast<TStepCounterCond*>(&Step)) {
        EditRow->setValue(c->CounterRow);
        EditValue->setDecimals(c->Decimals());
    }
    // Set only after the decimals, because the spin box rounds to the decimals it has at that
    // moment: with its default of 2, 1.234 would become 1.23.
    EditValue->setValue(Step.GetValue());
    CheckBoxPop->setChecked(Step.IsPop());
    QPushButton* ok = nullptr;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(OkCancel(this, &ok));
    // Unlike the bit dialog, this one closes on every OK, since the spin boxes cannot hold a value
    // outside their ranges.
    connect(ok, &QPushButton::clicked, this, [this] {
        Apply();
        SetModalResult(mrOk);
    });
}

void TFormCounterStep::Apply() {
    if (auto* s = dynamic_cast<TStepSetCnt*>(&FStep)) {
        Take(*s, EditRow->value(), EditValue->value(), CheckBoxPop->isChecked());
        s->Map = CheckBoxMap && CheckBoxMap->isChecked();
    } else if (auto* c = dynamic_cast<TStepCounterCond*>(&FStep)) {
        Take(*c, EditRow->value(), EditValue->value(), CheckBoxPop->isChecked());
    }
}

// The return value tells whether the step's type is handled here, not whether it was changed.
// Edited is written only when the answer is true, so the caller must not read it after false. A
// cancelled dialog gives true with Edited false.
bool EditIOStep(TStepBasic& Step, bool* Edited) {
    if (auto* io = dynamic_cast<TStepIOCond*>(&Step)) {
        TFormIOStep dialog(*io);
        *Edited = dialog.ShowModal() == mrOk;
        return true;
    }
    // Both counter types share one dialog, which sorts out again by cast which of them it holds.
    if (dynamic_cast<TStepSetCnt*>(&Step) || dynamic_cast<TStepCounterCond*>(&Step)) {
        TFormCounterStep dialog(Step);
        *Edited = dialog.ShowModal() == mrOk;
        return true;
    }
    if (dynamic_cast<TStepSetPrio*>(&Step)) {
        *Edited = EditStepValue(Step);  // as "Double"
        return true;
    }
    return false;
}
