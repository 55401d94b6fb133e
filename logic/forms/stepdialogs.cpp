/*
 * Builds a small modal form for a step, runs it and changes the step only when the entries are
 * accepted. InstallStepDialogs registers one callback, which goes by edit kind to
 * EditCommentAndId, the number pad or EditStep, and EditStep picks the form by the step's class.
 * Plain fields are assigned directly. Jumps and formulas are put together as argument text and
 * handed to the step's own ParseArgs, so these forms and that parser must agree on the syntax. A
 * false answer means the step was left as it was.
 */
#include "logic/forms/stepdialogs.h"

#include "logic/calcsteps.h"
#include "logic/flowsteps.h"
#include "logic/stepmodel.h"
#include "logic/stepprogram.h"
#include "vcomp/dialogs/vModalForm.h"
#include "vcomp/dialogs/vNumerot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <typeinfo>

namespace {

// A modal dialog of named fields with OK and Cancel.
class TStepDialog : public TModalForm {
public:
    explicit TStepDialog(const QString& Caption) {
        setObjectName(QStringLiteral("FormStepDialog"));
        SetCaption(Caption);
        form_ = new QFormLayout;
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("ButtonOK"));
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(QStringLiteral("ButtonCancel"));
        SetButtonResult(ok, mrOk);
        SetButtonResult(cancel, mrCancel);
        buttons_ = new QHBoxLayout;
        buttons_->addStretch();
        buttons_->addWidget(ok);
        buttons_->addWidget(cancel);
        auto* layout = new QVBoxLayout(this);
        // The form must stay item 0 of this layout: EditComment and EditStackFormula fetch it with
        // itemAt(0) and cast it to QFormLayout to add rows of their own.
        layout->addLayout(form_);
        layout->addLayout(buttons_);
    }
    QLineEdit* Edit(const QString& Name, const QString& Label, const QString& Text, int Width = 0) {
        auto* e = new QLineEdit(Text, this);
        e->setObjectName(Name);
        // Width 0 keeps Qt's own minimum width.
        if (Width) e->setMinimumWidth(Width);
        form_->addRow(Label, e);
        return e;
    }
    QComboBox* Combo(const QString& Name, const QString& Label, const QStringList& Items, const QString& Text) {
        auto* c = new QComboBox(this);
        c->setObjectName(Name);
        // Editable, so a text that is not among Items is still shown and can be typed, such as a
        // jump target that has no label yet. Callers that need a fixed choice switch this off
        // afterwards.
        c->setEditable(true);
        c->addItems(Items);
        c->setCurrentText(Text);
        form_->addRow(Label, c);
        return c;
    }
    QDoubleSpinBox* Number(const QString& Name, const QString& Label, double Value, int Decimals, double Min,
                           double Max) {
        auto* n = new QDoubleSpinBox(this);
        n->setObjectName(Name);
        // Decimals and range come before the value, because setValue rounds and clamps to what is
        // set at that moment. With Qt's default range of 0 to 99.99 a value of 250 would turn into
        // 99.99.
        n->setDecimals(Decimals);
        n->setRange(Min, Max);
        n->setValue(Value);
        form_->addRow(Label, n);
        return n;
    }
    QCheckBox* Check(const QString& Name, const QString& Caption, bool On) {
        auto* c = new QCheckBox(Caption, this);
        c->setObjectName(Name);
        c->setChecked(On);
        form_->addRow(QString(), c);
        return c;
    }
    QPushButton* Button(const QString& Caption) {
        auto* b = new QPushButton(Caption, this);
        // Each new button goes to the far left, so the last one added comes first: adding "Pause"
        // and then "Run" gives Run, Pause, the stretch, OK, Cancel.
        buttons_->insertWidget(0, b);
        return b;
    }
    bool Run() { return ShowModal() == mrOk; }

private:
    QFormLayout* form_;
    QHBoxLayout* buttons_;
};

// Ids of the label steps, offered as jump targets. A step that belongs to no list gets an empty
// choice, and the target can still be typed.
QStringList JumpTargets(const TAllSteps* list) {
    if (!list) return {};
    return list->IdsOf([](const TStepBasic& s) { return s.IsLabel(); });
}

QStringList ProgramNames(const TAllSteps* list) {
    if (!list) return {};
    return list->IdsOf([](const TStepBasic& s) { return dynamic_cast<const TStepProgram*>(&s) != nullptr; });
}

// Words offered beside the labels wherever a jump target or a start label is chosen.
const QStringList kWords = {QStringLiteral("Pause"), QStringLiteral("Repeat"), QStringLiteral("Run"),
                            QStringLiteral("Start")};

bool EditLabel(TStepLabel& s) {
    TStepDialog d(QStringLiteral("Give name for the label"));
    QLineEdit* id = d.Edit(QStringLiteral("EditId"), QStringLiteral("Name"), s.Id, 80);
    if (!d.Run()) return false;
    s.Id = id->text().trimmed();
    return true;
}

bool EditComment(TStepComment& s) {
    // Null unless the step is a block comment. The same pointer later decides whether the level
    // field exists and whether it is read back, so level is used only where it was created.
    auto* block = dynamic_cast<TStepBlockComment*>(&s);
    const QString caption = block                                 ? QStringLiteral("Give the block comment")
                            : dynamic_cast<TStepProgComment*>(&s) ? QStringLiteral("Give the program comment")
                                                                  : QStringLiteral("Give the comment");
    TStepDialog d(caption);
    QLineEdit* text = d.Edit(QStringLiteral("EditId"), QStringLiteral("Comment"), s.Text, 200);
    QSpinBox* level = nullptr;
    if (block) {
        level = new QSpinBox(&d);
        level->setObjectName(QStringLiteral("Level"));
        level->setRange(-1000, 1000);
        level->setValue(block->CommentLevel);
        // The level is an integer box, which TStepDialog has no helper for, so its row is added to
        // the form by hand, below the comment text.
        static_cast<QFormLayout*>(d.layout()->itemAt(0)->layout())->addRow(QStringLiteral("Level"), level);
    }
    if (!d.Run()) return false;
    s.Text = text->text().trimmed();
    if (block) block->CommentLevel = level->value();
    return true;
}

bool EditJump(TStepGoto& s) {
    TStepDialog d(dynamic_cast<TStepCall*>(&s) ? QStringLiteral("Give place where to go as subroutine")
                                               : QStringLiteral("Give place where to jump"));
    QComboBox* target =
        d.Combo(QStringLiteral("EditID"), QStringLiteral("Where"), JumpTargets(s.List) + kWords, s.Target);
    // The empty entry stands for no program name, which leaves the " in " part out of the
    // arguments below.
    QComboBox* program =
        d.Combo(QStringLiteral("EditProg"), QStringLiteral("In prog:"), ProgramNames(s.List) << QString(), s.InProgram);
    // An empty target is treated like Cancel: the step keeps its old target and program.
    if (!d.Run() || target->currentText().trimmed().isEmpty()) return false;
    // The entries go through the parser instead of into the fields. Target "L1" with program "P2"
    // becomes "L1 in P2", and with an empty program just "L1".
    s.ParseArgs(program->currentText().trimmed().isEmpty()
                    ? target->currentText().trimmed()
                    : target->currentText().trimmed() + QStringLiteral(" in ") + program->currentText().trimmed());
    return true;
}

bool EditProgram(TStepProgram& s) {
    TStepDialog d(QStringLiteral("Give the program information"));
    QLineEdit* name = d.Edit(QStringLiteral("EditProg"), QStringLiteral("Name"), s.Id, 120);
    // The empty entry between the labels and the words is a valid start label. It is the same
    // choice that the "Run" button makes.
    QComboBox* start = d.Combo(QStringLiteral("EditId"), QStringLiteral("Start"),
                               JumpTargets(s.List) << QString() << kWords, s.StartLabel);
    QDoubleSpinBox* interval =
        d.Number(QStringLiteral("Interval"), QStringLiteral("Interval"), s.Interval, 0, 0, 1000000);
    // The two buttons only change the text of the start box. Nothing reaches the step until OK, so
    // Cancel still undoes them.
    QObject::connect(d.Button(QStringLiteral("Pause")), &QPushButton::clicked, &d,
                     [start] { start->setCurrentText(QStringLiteral("Pause")); });
    QObject::connect(d.Button(QStringLiteral("Run")), &QPushButton::clicked, &d,
                     [start] { start->setCurrentText({}); });
    // A program without a name is refused in the same way as Cancel, before any of the three
    // fields is assigned.
    if (!d.Run() || name->text().trimmed().isEmpty()) return false;
    s.Id = name->text().trimmed();
    s.StartLabel = start->currentText().trimmed();
    s.Interval = interval->value();
    return true;
}

// "Calc" and "ParamCond".
template <class Step>
bool EditParamFormula(Step& s, const QString& Caption, const std::vector<TCI>& Ops) {
    // Shared by two step classes that have no common type here; the template needs List,
    // CalcValue, GetValue, IsPop and ParseArgs from Step. Ops must be the operator table that
    // CalcValue.Op indexes, since the combo lists it in the same order.
    TStepDialog d(Caption);
    QComboBox* param = d.Combo(QStringLiteral("CBParam"), QStringLiteral("Parameter"),
                               s.List ? s.List->IdsOfParams() : QStringList(), s.CalcValue.ParamId);
    QStringList ops;
    for (const TCI& o : Ops) ops << QString::fromLatin1(o.Text);
    QComboBox* op = d.Combo(QStringLiteral("CBOper"), QStringLiteral("Operator"), ops, s.CalcValue.OpText);
    op->setEditable(false);
    // A negative Op, meaning no operator in the table, shows the first one. Index -1 would leave
    // the box empty and the text built below without an operator.
    op->setCurrentIndex(std::max(0, s.CalcValue.Op));
    QDoubleSpinBox* value = d.Number(QStringLiteral("Value to calc to parameter"), QStringLiteral("Value"),
                                     s.GetValue(), 3, -1000000, 10000000);
    value->setToolTip(QStringLiteral("Value to calculate to parameter"));
    QCheckBox* pop = d.Check(QStringLiteral("Pop"), QStringLiteral("Pop"), s.IsPop());
    pop->setToolTip(QStringLiteral("Pop from stack"));
    if (!d.Run()) return false;
    // Gives "p", the parameter, the operator and the value, separated by blanks: parameter A,
    // operator OP and 2.5 become "p A OP 2.5", or "p A OP Pop" with the box checked, whatever the
    // number field holds. The 15 digits matter, because the default of 6 would turn 1234567.5 into
    // 1.23457e+06.
    s.ParseArgs(QStringLiteral("p ") + param->currentText().trimmed() + QLatin1Char(' ') + op->currentText() +
                QLatin1Char(' ') +
                (pop->isChecked() ? QStringLiteral("Pop") : QString::number(value->value(), 'g', 15)));
    return true;
}

// "CalcStack" and "StackCond".
template <class Step>
bool EditStackFormula(Step& s, const QString& Caption, const std::vector<TCI>& Ops) {
    // Differs from EditParamFormula in that there is no parameter to choose, and the operator
    // decides whether a value is needed at all. Ops must not be empty, since refresh reads an
    // entry of it straight away.
    TStepDialog d(Caption);
    QStringList ops;
    for (const TCI& o : Ops) ops << QString::fromLatin1(o.Text);
    QComboBox* op = d.Combo(QStringLiteral("CBOper"), QStringLiteral("Operator"), ops, s.CalcValue.OpText);
    op->setEditable(false);
    op->setCurrentIndex(std::max(0, s.CalcValue.Op));
    auto* takes = new QLabel(&d);
    takes->setObjectName(QStringLiteral("Takes from stack"));
    QDoubleSpinBox* value = d.Number(QStringLiteral("Value to calc to parameter"), QStringLiteral("Value"),
                                     s.GetValue(), 3, -1000000, 10000000);
    QCheckBox* pop = d.Check(QStringLiteral("Pop"), QStringLiteral("Pop"), s.IsPop());
    // Captures the local pointers by reference, so it may run only while this function does; its
    // connections end with d. The value box shows only for an operator that uses a value which is
    // not popped from the stack.
    auto refresh = [&] {
        const TCI& o = Ops[std::max(0, op->currentIndex())];
        takes->setText(QStringLiteral("Takes from stack: ") + QString::number(o.Takes));
        value->setVisible(o.UsesValue && !pop->isChecked());
    };
    static_cast<QFormLayout*>(d.layout()->itemAt(0)->layout())->addRow(takes);
    QObject::connect(op, &QComboBox::currentIndexChanged, &d, refresh);
    QObject::connect(pop, &QCheckBox::toggled, &d, refresh);
    // The operator and the check box were set before the signals were connected, so the first
    // state has to be worked out by hand.
    refresh();
    if (!d.Run()) return false;
    QString args = QStringLiteral("s ") + op->currentText();
    // An operator that uses no value gets no third word, even with Pop checked: the text is then
    // just "s OP". Otherwise the number or "Pop" follows.
    if (Ops[op->currentIndex()].UsesValue)
        args +=
            QLatin1Char(' ') + (pop->isChecked() ? QStringLiteral("Pop") : QString::number(value->value(), 'g', 15));
    s.ParseArgs(args);
    return true;
}

// Works for any step, since Comment and Id belong to the base class. A "?" in the Id makes the
// step a candidate for the program parameters grid.
bool EditCommentAndId(TStepBasic& s) {
    TStepDialog d(QStringLiteral("Give the comment and Id"));
    QLineEdit* comment = d.Edit(QStringLiteral("Edit"), QStringLiteral("Comment"), s.Comment, 200);
    comment->setToolTip(QStringLiteral("Give any comment to describe the current step"));
    QLineEdit* id = d.Edit(QStringLiteral("EditId"), QStringLiteral("Id"), s.Id, 120);
    id->setToolTip(QStringLiteral("Give the id for the step.  If ? at the end. then step is a parameter"));
    if (!d.Run()) return false;
    s.Comment = comment->text().trimmed();
    s.Id = id->text().trimmed();
    return true;
}

// Tries the classes from top to bottom and the first match wins, so a class derived from another
// one in this chain must be tested before its base.
bool EditStep(TStepBasic& s) {
    if (auto* p = dynamic_cast<TStepProgram*>(&s)) return EditProgram(*p);
    if (auto* l = dynamic_cast<TStepLabel*>(&s)) return EditLabel(*l);
    if (auto* c = dynamic_cast<TStepComment*>(&s)) return EditComment(*c);
    if (auto* g = dynamic_cast<TStepGoto*>(&s)) return EditJump(*g);
    if (auto* c = dynamic_cast<TStepCalc*>(&s)) return EditParamFormula(*c, "Give formula", CalcOperators());
    if (auto* c = dynamic_cast<TStepParamCondition*>(&s))
        return EditParamFormula(*c, "Give condition for parameter", ParamCondOperators());
    if (auto* c = dynamic_cast<TStepCalcStack*>(&s))
        return EditStackFormula(*c, "Stack calc formula", CalcStackOperators());
    if (auto* c = dynamic_cast<TStepStackCondition*>(&s))
        return EditStackFormula(*c, "Stack calc formula", StackCondOperators());
    // Compares the exact type, because other steps derive from TStepDouble too, the counter steps
    // among them. A dynamic_cast would give those the bare number pad and hide that they have more
    // to edit.
    if (typeid(s) == typeid(TStepDouble) || typeid(s) == typeid(TStepWait)) return EditStepValue(s);
    // A step that has no dialog counts as edited, as there is nothing to ask. One that claims a
    // dialog not handled above answers false.
    return !s.HasDialog();  // a kind whose dialog is not here
}

}  // namespace

bool EditStepValue(TStepBasic& Step) {
    auto* value = dynamic_cast<TStepDouble*>(&Step);
    if (!value) return false;
    // AskNumber works on this copy, and SetValue is reached only after OK, so a cancelled pad
    // changes neither the value nor the changed mark.
    double v = value->GetValue();
    if (!AskNumber(value->Keyword() + QStringLiteral(" = ") + value->Explanation(), v, value->Decimals(), -100000,
                   100000, false))
        return false;
    value->SetValue(v);
    return true;
}

void InstallStepDialogs() {
    SetStepEditor([](TStepBasic& step, TStepEditKind kind) {
        switch (kind) {
        case TStepEditKind::EditComment:
            return EditCommentAndId(step);
        case TStepEditKind::EditNew:
            // Here the cast is meant to catch derived classes as well: whatever holds a value gets
            // the quick number pad, while Edit opens the full form for the same step. Steps
            // without a value fall back to that form.
            if (dynamic_cast<TStepDouble*>(&step)) return EditStepValue(step);
            return EditStep(step);
        case TStepEditKind::Edit:
            return EditStep(step);
        }
        return false;
    });
}
