/*
 * Modal dialog that edits the properties of one I/O bit. ShowBit copies the bit's state into the
 * controls and remembers the bit; nothing is written back until OK runs Apply, which checks the
 * name first and then stores the settings and refreshes the bit's display. Edit ties the two
 * together and tells the caller whether changes were accepted.
 */
#include "io/forms/vAskBit.h"

#include "io/forms/vIoBit.h"
#include "io/forms/vIoDialogs.h"
#include "io/v6cio.h"
#include "vcomp/persist/vIniSave.h"
#include "vcomp/translate/vTranslate.h"
#include "vcomp/translator/vTranslator.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// In TeMust order.
const char* const kStateLabels[] = {"O&ff", "&On", "W&ait off", "&Wait on", "&Don't care", "Wa&rn not on"};
// The position in this array is the button id and so the filter number handed to SetFilter; the
// digit in each label must stay equal to it.
const char* const kFilterLabels[] = {"0= no filter", "1=   0.01 ms", "2=   0.05 ms", "3=   0.1  ms", "4=   0.5  ms",
                                     "5=   1.0  ms", "6=   5.0  ms", "7=  10.0  ms", "8=  50.0  ms", "9=100.0  ms"};

// Builds a titled box of radio buttons whose ids are their label indexes, so checkedId can be used
// directly as the stored value. The button group is no widget, so the box gets its own name, the
// group's name plus "Box", by which the constructor finds it again to set a tool tip.
QButtonGroup* RadioGroup(QWidget* form, const QString& name, const QString& caption, const char* const* labels,
                         int count, const QRect& r) {
    auto* box = platform::NewComponent<QGroupBox>(form, name + "Box", form);
    box->setTitle(caption);
    box->setGeometry(r);
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(0);
    auto* group = platform::NewComponent<QButtonGroup>(form, name, form);
    for (int k = 0; k < count; ++k) {
        auto* b = new QRadioButton(QString::fromUtf8(labels[k]), box);
        layout->addWidget(b);
        group->addButton(b, k);
    }
    return group;
}

}  // namespace

TFormAskBit::TFormAskBit(QWidget* Parent) : TModalForm(Parent) {
    platform::SetName(this, QStringLiteral("FormAskBit"));
    SetCaption(QStringLiteral("Bit properties"));
    resize(360, 330);
    EditName = platform::NewComponent<QComboBox>(this, QStringLiteral("EditName"), this);
    EditName->setEditable(true);
    EditName->setGeometry(10, 10, 250, 22);
    LabelNr = platform::NewComponent<QLabel>(this, QStringLiteral("LabelNr"), this);
    LabelNr->setGeometry(270, 10, 80, 22);
    LabelLinkNameStr = platform::NewComponent<QLabel>(this, QStringLiteral("LabelLinkNameStr"), this);
    LabelLinkNameStr->setGeometry(10, 36, 340, 18);
    CheckBoxInverted = platform::NewComponent<QCheckBox>(this, QStringLiteral("CheckBoxInverted"), this);
    CheckBoxInverted->setText(QStringLiteral("&Inverted"));
    CheckBoxInverted->setGeometry(10, 60, 150, 20);
    CheckBoxSimulated = platform::NewComponent<QCheckBox>(this, QStringLiteral("CheckBoxSimulated"), this);
    CheckBoxSimulated->setText(QStringLiteral("&Simulated"));
    CheckBoxSimulated->setToolTip(QStringLiteral("Is bit just simulated, not read form real hardware"));
    CheckBoxSimulated->setGeometry(10, 82, 150, 20);
    CheckBoxHWInterrupt = platform::NewComponent<QCheckBox>(this, QStringLiteral("CheckBoxHWInterrupt"), this);
    CheckBoxHWInterrupt->setText(QStringLiteral("&HW Interrupt"));
    CheckBoxHWInterrupt->setGeometry(10, 104, 150, 20);
    RGState = RadioGroup(this, QStringLiteral("RGState"), QStringLiteral("Normal State"), kStateLabels, 6,
                         QRect(10, 130, 160, 150));
    qobject_cast<QWidget*>(platform::FindComponent(this, QStringLiteral("RGStateBox")))
        ->setToolTip(QStringLiteral(
            "State where the IObit should normally be.  If wait on/off, does not stop process, just waits."));
    RGFilter = RadioGroup(this, QStringLiteral("RGFilter"), QStringLiteral("Filter time"), kFilterLabels, 10,
                          QRect(180, 60, 170, 220));
    ButtonOK = platform::NewComponent<QPushButton>(this, QStringLiteral("ButtonOK"), this);
    ButtonOK->setText(QStringLiteral("OK"));
    ButtonOK->setGeometry(100, 292, 75, 26);
    ButtonCancel = platform::NewComponent<QPushButton>(this, QStringLiteral("ButtonCancel"), this);
    ButtonCancel->setText(QStringLiteral("Cancel"));
    ButtonCancel->setGeometry(185, 292, 75, 26);
    SetButtonResult(ButtonCancel, mrCancel);
    // OK gets no fixed button result as Cancel does: the dialog closes only when Apply succeeds,
    // so a refused name leaves it open for correction.
    connect(ButtonOK, &QPushButton::clicked, this, [this] {
        if (Apply()) SetModalResult(mrOk);
    });
    SavePos = platform::NewComponent<TSavePos>(this, QStringLiteral("SavePos1"), this);
    platform::NewComponent<TvTranslator>(this, QStringLiteral("Translator"), this);
}

// Fills the controls from Bit. With null the controls keep their content, and Apply then refuses
// because FBit is null.
void TFormAskBit::ShowBit(TvIoBit* Bit) {
    FBit = Bit;
    if (!Bit) return;
    const TIoBit& b = Bit->Bit();
    EditName->clear();
    // Items are translated but keep the order of PosNames, so an item's index is also the position
    // index that Apply stores.
    for (const QString& p : Bit->Bits().PosNames()) EditName->addItem(TranslateText(p));
    const int pos = b.PosIndex();
    if (pos >= 0)
        EditName->setCurrentIndex(pos);
    else
        EditName->setCurrentIndex(-1);
    // A bit without a position index shows its own name as free text, which need not be in the
    // list.
    EditName->setEditText(pos >= 0 ? EditName->itemText(pos) : b.Name());
    LabelNr->setText(b.NumberText());
    LabelLinkNameStr->setText(QStringLiteral("  ->") + b.LinkName());
    CheckBoxInverted->setChecked(b.Inverted());
    // The group returns null for an id it does not have; the earlier selection then stays as it
    // was.
    if (auto* r = RGState->button(b.MustBeOn())) r->setChecked(true);
    CheckBoxSimulated->setChecked(b.Simulated());
    if (auto* r = RGFilter->button(b.Filter())) r->setChecked(true);
    CheckBoxHWInterrupt->setChecked(b.HWInterrupt());
    // The driver decides per bit whether a hardware interrupt is possible; Apply relies on this
    // enabled state.
    CheckBoxHWInterrupt->setEnabled(IoBoolValue(IoDriver->PossibleBitHWIRQ(b.BitNr())));
}

// Writes the controls back to the bit. The name check comes before the first setter, so a false
// return leaves the bit unchanged.
bool TFormAskBit::Apply() {
    if (!FBit) return false;
    TIoBit& b = FBit->Bit();
    const QString text = EditName->currentText();
    // The text is looked up instead of taking the current index, since the user may have typed
    // over the selected entry; a typed text that equals an entry counts as that position.
    const int pos = EditName->findText(text, Qt::MatchExactly);
    const QStringList posNames = FBit->Bits().PosNames();
    // The name that goes to the file: the position name, or the text itself.
    const QString stored = pos >= 0 && pos < posNames.size() ? posNames[pos] : text;
    // The untranslated name is checked, not the one on screen: if the third entry is picked,
    // posNames[2] is tested whatever its translation looks like.
    const QString problem = IoBitNameProblem(stored);
    if (!problem.isEmpty()) {
        IoShowMessage(TranslateText(problem));
        return false;
    }
    b.SetCaption(text);
    if (pos >= 0) b.SetPosIndex(pos);
    b.SetInverted(CheckBoxInverted->isChecked());
    // checkedId is -1 when no button is selected; the bit then keeps its present state, and the
    // filter below is treated the same way.
    if (RGState->checkedId() >= 0) b.SetMustBeOn(TeMust(RGState->checkedId()));
    b.SetSimulated(CheckBoxSimulated->isChecked());
    if (RGFilter->checkedId() >= 0) b.SetFilter(RGFilter->checkedId());
    // A disabled box means the driver offers no interrupt for this bit, so the stored setting is
    // left untouched.
    if (CheckBoxHWInterrupt->isEnabled()) b.SetHWInterrupt(CheckBoxHWInterrupt->isChecked());
    // The views are refreshed last, because they have to show the values set above.
    FBit->TrBitCaption();
    FBit->Recolor();
    FBit->Bits().UpdateLine(b.BitNr());
    return true;
}

// True only after an OK that Apply accepted; by then the bit already holds the new settings, so
// the caller need not copy anything.
bool TFormAskBit::Edit(TvIoBit* Bit) {
    ShowBit(Bit);
    return ShowModal() == mrOk;
}
