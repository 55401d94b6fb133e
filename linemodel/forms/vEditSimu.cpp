/*
 * Builds the edit windows of drawing objects and carries values between their fields and the
 * object. Values travel in through LoadFrom and ShowValues and out through Values and ApplyTo; the
 * motor and line windows extend ShowValues and Values by calling their base first. Field edits,
 * radio clicks and colour picks meet in Changed, which does nothing while FCopying is set or no
 * object is bound. EditSimuObject brings up a window already open for the object, or makes one,
 * binds and fills it, and shows it modally or not.
 */
#include "linemodel/forms/vEditSimu.h"

#include "linemodel/model/Motors.h"
#include "linemodel/model/SimuPaint.h"
#include "vcomp/controls/vCheckBoxIni.h"
#include "vcomp/counters/vParam.h"
#include "vcomp/persist/vIniSave.h"

#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using platform::NewComponent;

namespace {

// Each button's id is its place in Items, so Values can cast the checked id straight to the
// reference side. Items must not be empty: button 0 is checked without a test.
QButtonGroup* RadioGroup(QWidget* Form, const QString& Name, const QStringList& Items, QGridLayout* Grid, int Row) {
    auto* box = new QGroupBox(Form);
    auto* row = new QHBoxLayout(box);
    auto* group = NewComponent<QButtonGroup>(Form, Name, Form);
    for (int i = 0; i < Items.size(); ++i) {
        auto* b = new QRadioButton(Items[i], box);
        row->addWidget(b);
        group->addButton(b, i);
    }
    group->button(0)->setChecked(true);
    Grid->addWidget(box, Row, 1);
    return group;
}

}  // namespace

TFormEditSimuObject::TFormEditSimuObject(QWidget* Parent) : platform::TForm(Parent) {
    platform::SetName(this, QStringLiteral("FormEditSimuObject"));
    // Loading lasts past this constructor and those of the derived windows; NewEditForm ends it.
    platform::SetLoading(this, true);
    SetCaption(QStringLiteral("Edit Simu Object"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* grid = new QGridLayout(this);
    CBAutoApply = NewComponent<TvCheckBox>(this, QStringLiteral("CBAutoApply"), this);
    CBAutoApply->SetCaption(QStringLiteral("Auto apply"));
    CBAutoApply->SetChecked(true);
    grid->addWidget(CBAutoApply, 0, 0);
    ButtonColor = NewComponent<QPushButton>(this, QStringLiteral("ButtonColor"), QStringLiteral("&Color"), this);
    PanelColor = NewComponent<QLabel>(this, QStringLiteral("PanelColor"), this);
    PanelColor->setAutoFillBackground(true);
    PanelColor->setAlignment(Qt::AlignCenter);
    grid->addWidget(ButtonColor, 1, 0);
    grid->addWidget(PanelColor, 1, 1);
    ParamPX = AddParam(QStringLiteral("ParamPX"), QStringLiteral("x"), 1, -1e9, 1e9);
    ParamPY = AddParam(QStringLiteral("ParamPY"), QStringLiteral("y"), 1, -1e9, 1e9);
    ParamDpX = AddParam(QStringLiteral("ParamDpX"), QStringLiteral("Len"), 1, -1e9, 1e9);
    ParamDpY = AddParam(QStringLiteral("ParamDpY"), QStringLiteral("Height"), 1, -1e9, 1e9);
    ParamOrigoX = AddParam(QStringLiteral("ParamOrigoX"), QStringLiteral("Ref.x"), 1, -1e9, 1e9);
    rgRefX = RadioGroup(this, QStringLiteral("rgRefX"),
                        {QStringLiteral("Left"), QStringLiteral("Middle"), QStringLiteral("Right")}, grid, 10);
    ParamOrigoY = AddParam(QStringLiteral("ParamOrigoY"), QStringLiteral("Ref.y"), 1, -1e9, 1e9);
    rgRefY = RadioGroup(this, QStringLiteral("rgRefY"),
                        {QStringLiteral("Bottom"), QStringLiteral("Centre"), QStringLiteral("Top")}, grid, 11);
    grid->addWidget(ParamPX, 2, 0, 1, 2);
    grid->addWidget(ParamPY, 3, 0, 1, 2);
    grid->addWidget(ParamDpX, 4, 0, 1, 2);
    grid->addWidget(ParamDpY, 5, 0, 1, 2);
    grid->addWidget(ParamOrigoX, 10, 0);
    grid->addWidget(ParamOrigoY, 11, 0);
    ButtonOK = NewComponent<QPushButton>(this, QStringLiteral("ButtonOK"), QStringLiteral("O&K"), this);
    ButtonCancel = NewComponent<QPushButton>(this, QStringLiteral("ButtonCancel"), QStringLiteral("Cancel"), this);
    grid->addWidget(ButtonOK, 20, 0);
    grid->addWidget(ButtonCancel, 20, 1);
    SavePos = NewComponent<TSavePos>(this, QStringLiteral("SavePos"), this);

    // idClicked reports clicks only, not setChecked, so ShowValues can check a button without
    // coming back through Changed.
    connect(rgRefX, &QButtonGroup::idClicked, this, [this](int) { Changed(); });
    connect(rgRefY, &QButtonGroup::idClicked, this, [this](int) { Changed(); });
    // Checking the box applies the values already in the fields at once; unchecking it writes
    // nothing to the object.
    CBAutoApply->OnClick = [this](QObject*) { Changed(); };
    connect(ButtonColor, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(BgrColor(FColor), this);
        // A cancelled colour dialog gives an invalid colour, and the old one stays.
        if (!c.isValid()) return;
        // Red goes into the low byte and blue into the third: red 255, green 128, blue 0 gives 255
        // + 32768 = 33023, hexadecimal 0080FF.
        ShowColor(c.red() | (c.green() << 8) | (c.blue() << 16));
        Changed();
    });
}

// Makes a field but leaves its place in the grid to the caller. AfterChange is wired here, before
// an object is bound, so starting values set in a constructor reach no object: Changed returns
// while FObject is null.
TvParam* TFormEditSimuObject::AddParam(const QString& Name, const QString& Caption, int Desim, double Min, double Max) {
    auto* p = NewComponent<TvParam>(this, Name, this);
    p->Ini()->SetIniSection(QStringLiteral("-"));  // the fields are not saved
    p->SetCaption(Caption);
    p->SetDesim(Desim);
    p->SetMinValue(Min);
    p->SetMaxValue(Max);
    // A counter has no size of its own to offer the layout.
    p->setMinimumSize(160, 24);
    p->SetLabelWidth(72);
    p->AfterChange = [this](QObject*, double) { Changed(); };
    return p;
}

// The unique connection keeps a second call with the same object from closing the window twice.
// When the object is freed under a modal window, the close also ends the waiting loop in
// EditSimuObject.
void TFormEditSimuObject::SetObject(TaSimuObject* Object) {
    FObject = Object;
    if (Object) connect(Object, &QObject::destroyed, this, &QWidget::close, Qt::UniqueConnection);
}

bool TFormEditSimuObject::AutoApply() const { return CBAutoApply->Checked(); }

void TFormEditSimuObject::ShowColor(int Color) {
    // FColor is what Values hands out; the panel only displays it.
    FColor = Color;
    QPalette pal = PanelColor->palette();
    pal.setColor(QPalette::Window, BgrColor(Color));
    PanelColor->setPalette(pal);
    PanelColor->setText(ColorText(Color, 6).mid(1));
}

TSimuEditValues TFormEditSimuObject::Values() const {
    TSimuEditValues v;
    // Starting from the object's present values keeps those this window has no field for. A plain
    // window thus writes a motor's speed back as it found it.
    if (FObject) v = LoadEditValues(*FObject);
    v.PX = ParamPX->Value();
    v.PY = ParamPY->Value();
    v.DpX = ParamDpX->Value();
    v.DpY = ParamDpY->Value();
    v.OrigoX = ParamOrigoX->Value();
    v.OrigoY = ParamOrigoY->Value();
    // checkedId is -1 when no button is checked; that counts as the first button, id 0.
    v.RefX = TLinkDirX(std::max(rgRefX->checkedId(), 0));
    v.RefY = TLinkDirY(std::max(rgRefY->checkedId(), 0));
    v.Color = FColor;
    return v;
}

// Does not guard against Changed itself; LoadFrom does that around the call. RefX and RefY must be
// ids of existing buttons, as button() answers null for others.
void TFormEditSimuObject::ShowValues(const TSimuEditValues& V) {
    ParamPX->SetValue(V.PX);
    ParamPY->SetValue(V.PY);
    ParamDpX->SetValue(V.DpX);
    ParamDpY->SetValue(V.DpY);
    ParamOrigoX->SetValue(V.OrigoX);
    ParamOrigoY->SetValue(V.OrigoY);
    rgRefX->button(V.RefX)->setChecked(true);
    rgRefY->button(V.RefY)->setChecked(true);
    ShowColor(V.Color);
}

void TFormEditSimuObject::LoadFrom(const TaSimuObject& Object) {
    // Without this flag, a field reporting its new value would let Auto apply write a half-loaded
    // mix, say the new x with the old y, back to the object.
    FCopying = true;
    ShowValues(LoadEditValues(Object));
    FCopying = false;
}

// Values is virtual, so the motor and line fields are applied from here too.
void TFormEditSimuObject::ApplyTo(TaSimuObject& Object) { ApplyEditValues(Object, Values()); }

void TFormEditSimuObject::Changed() {
    // OnAfterChange below runs with Auto apply off as well, when the object does not yet hold the
    // edited values.
    if (FCopying || !FObject) return;
    if (AutoApply()) ApplyTo(*FObject);
    // FObject is tested again because it is weak and applying may have run code that frees the
    // object.
    if (FObject && FObject->OnAfterChange) FObject->OnAfterChange(FObject);
}

TFormEditVSimMot::TFormEditVSimMot(QWidget* Parent) : TFormEditSimuObject(Parent) {
    platform::SetName(this, QStringLiteral("FormEditVSimMot"));
    SetCaption(QStringLiteral("Edit motor"));
    // The cast relies on the base constructor having installed a QGridLayout. Rows 12 and 13 lie
    // between the reference rows and the buttons in row 20; the line window adds row 14.
    auto* grid = static_cast<QGridLayout*>(layout());
    ParamRpm = AddParam(QStringLiteral("ParamRpm"), QStringLiteral("RPM"), 1, -100000, 100000);
    ParamRpm->SetValue(2000);
    ParamRatio = AddParam(QStringLiteral("ParamRatio"), QStringLiteral("Ratio"), 6, -100000, 100000);
    grid->addWidget(ParamRpm, 12, 0, 1, 2);
    grid->addWidget(ParamRatio, 13, 0, 1, 2);
}

TSimuEditValues TFormEditVSimMot::Values() const {
    TSimuEditValues v = TFormEditSimuObject::Values();
    v.Rpm = ParamRpm->Value();
    v.Ratio = ParamRatio->Value();
    return v;
}

void TFormEditVSimMot::ShowValues(const TSimuEditValues& V) {
    TFormEditSimuObject::ShowValues(V);
    ParamRpm->SetValue(V.Rpm);
    ParamRatio->SetValue(V.Ratio);
}

TFormEditVSimLine::TFormEditVSimLine(QWidget* Parent) : TFormEditVSimMot(Parent) {
    platform::SetName(this, QStringLiteral("FormEditVSimLine"));
    SetCaption(QStringLiteral("Edit Line"));
    ParamRollCount =
        AddParam(QStringLiteral("ParamRollCount"), QStringLiteral("Roll Count"), 0, 0, TsLine::MaxRollCount);
    ParamRollCount->SetValue(5);
    static_cast<QGridLayout*>(layout())->addWidget(ParamRollCount, 14, 0, 1, 2);
}

TSimuEditValues TFormEditVSimLine::Values() const {
    TSimuEditValues v = TFormEditVSimMot::Values();
    // The cast drops a fraction: 4.9 would become 4.
    v.RollCount = int(ParamRollCount->Value());
    return v;
}

void TFormEditVSimLine::ShowValues(const TSimuEditValues& V) {
    TFormEditVSimMot::ShowValues(V);
    ParamRollCount->SetValue(V.RollCount);
}

TFormEditSimuObject* NewEditForm(const TaSimuObject& Object) {
    TFormEditSimuObject* form = nullptr;
    // Lines are tested before motors, so an object that matches both gets the window with the roll
    // count.
    if (qobject_cast<const TsLine*>(&Object))
        form = new TFormEditVSimLine;
    else if (qobject_cast<const TsMotorObject*>(&Object))
        form = new TFormEditVSimMot;
    else
        form = new TFormEditSimuObject;
    // Runs after the whole constructor chain, when the fields of the derived class exist too.
    platform::FinishCreation(form);
    platform::SetLoading(form, false);
    return form;
}

TFormEditSimuObject* EditSimuObject(TaSimuObject* Object) {
    if (!Object) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TFormEditSimuObject*>(w); f && f->Object() == Object) {
            // An open window is only brought to the front; its fields are not loaded again.
            f->show();
            f->raise();
            f->activateWindow();
            return f;
        }
    TFormEditSimuObject* form = NewEditForm(*Object);
    // The new window is bound first and filled second; FCopying keeps the filling from being
    // applied back.
    form->SetObject(Object);
    form->LoadFrom(*Object);
    form->SetCaption(QStringLiteral("Edit ") + platform::Name(Object));
    // The box is read once, here, to choose the mode. Without modality, edits have already been
    // applied, so OK and Cancel both just close, and closing frees the window.
    if (form->AutoApply()) {
        form->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(form->ButtonOK, &QPushButton::clicked, form, &QWidget::close);
        QObject::connect(form->ButtonCancel, &QPushButton::clicked, form, &QWidget::close);
        form->show();
        return form;
    }
    // Modal: OK applies; the object hears of the end whatever the answer.
    QPointer<TaSimuObject> object = Object;
    // The handler below holds this local by reference. That works because the form, and the
    // connection with it, is deleted before this function returns.
    bool ok = false;
    form->setWindowModality(Qt::ApplicationModal);
    QObject::connect(form->ButtonOK, &QPushButton::clicked, form, [&] { ok = true, form->close(); });
    QObject::connect(form->ButtonCancel, &QPushButton::clicked, form, &QWidget::close);
    form->show();
    // Closing the window in any way ends the modal run.
    while (form->isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The waiting loop runs other events, which may free the object; the weak pointer is then null
    // and nothing is applied.
    if (ok && object) {
        form->ApplyTo(*object);
        // The object's text is saved when the form that owns it gave it a
        // settings binding that saves by itself.
        if (auto* ini = object->findChild<TIniSave*>(QString(), Qt::FindDirectChildrenOnly); ini && ini->AutoSave())
            ini->Save();
    }
    // The window goes before OnAfterEdit runs, so a handler that edits the same object again gets
    // a new window instead of finding this one.
    delete form;
    if (object && object->OnAfterEdit) object->OnAfterEdit(object);
    return nullptr;
}
