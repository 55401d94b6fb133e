/*
 * Joins the bit model to its boxes and the counters form to the line counter, and polls both while
 * the form is shown. The constructor only lays out the controls; the bit set, the grid and the
 * counters form come in DoCreate, so until then a lookup by name answers as for an unknown name.
 * After that Timer1 pulls the state through RefreshShown, while clicks go the other way, to the
 * bit set or the provider. SetCounter1Mult and the reload in DoCreate stand between
 * SaveCounterValues and RestoreCounterValues, so that the counter rows keep their values.
 */
#include "io/forms/vIOForm.h"

#include "io/forms/vAskBit.h"
#include "io/forms/vCounterForm.h"
#include "io/forms/vIoBit.h"
#include "io/forms/vIoDialogs.h"
#include "io/v6cio.h"
#include "io/vIoBits.h"
#include "platform/ui/timer.h"
#include "vcomp/controls/vCheckBoxIni.h"
#include "vcomp/counters/vParam.h"
#include "vcomp/persist/vIniSave.h"
#include "vcomp/translate/vTranslate.h"
#include "vcomp/translator/vTranslator.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QScrollArea>

TFormIO* FormIO = nullptr;

namespace {

constexpr double FirstLineMultiplier = 0.09;

QPushButton* Button(QWidget* form, const QString& name, const QString& caption, const QRect& r) {
    auto* b = platform::NewComponent<QPushButton>(form, name, form);
    b->setText(caption);
    b->setGeometry(r);
    return b;
}

}  // namespace

TFormIO::TFormIO(const QString& FileName, QWidget* Parent) : TForm(Parent), FFileName(FileName) {
    platform::SetName(this, QStringLiteral("FormIO"));
    SetCaption(QStringLiteral("Input/Output"));
    resize(640, 480);
    PanelBits = platform::NewComponent<QScrollArea>(this, QStringLiteral("PanelBits"), this);
    PanelBits->setGeometry(0, 0, 640, 400);
    ButtonClose = Button(this, QStringLiteral("ButtonClose"), QStringLiteral("&Close"), QRect(550, 440, 80, 26));
    ButtonClear = Button(this, QStringLiteral("ButtonClear"), QStringLiteral("Cl&ear"), QRect(250, 410, 80, 26));
    ButtonClearSimu =
        Button(this, QStringLiteral("ButtonClearSimu"), QStringLiteral("Clear Simu"), QRect(340, 410, 90, 26));
    ButtonCounters =
        Button(this, QStringLiteral("ButtonCounters"), QStringLiteral("Cou&nters..."), QRect(440, 410, 100, 26));
    ButtonCounters->setToolTip(QStringLiteral("Show the counter properties"));
    Counter1 = platform::NewComponent<TCounter>(this, QStringLiteral("Counter1"), this);
    Counter1->setGeometry(10, 410, 110, 22);
    Counter1->SetDesim(2);
    Counter1->Ini()->SetIniSection(QStringLiteral("-"));
    Counter1Speed = platform::NewComponent<TCounter>(this, QStringLiteral("Counter1Speed"), this);
    Counter1Speed->setGeometry(10, 440, 160, 22);
    Counter1Speed->SetDesim(8);
    Counter1Speed->Ini()->SetIniSection(QStringLiteral("-"));
    Timer1 = platform::NewComponent<platform::TTimer>(this, QStringLiteral("Timer1"), this);
    Timer1->SetInterval(500);
    Timer1->SetEnabled(false);
    Timer1->SetOnTimer([this](QObject*) { RefreshShown(); });
    SavePos = platform::NewComponent<TSavePos>(this, QStringLiteral("SavePos1"), this);
    platform::NewComponent<TvTranslator>(this, QStringLiteral("Translator"), this);

    connect(ButtonClose, &QPushButton::clicked, this, &QWidget::close);
    connect(ButtonClear, &QPushButton::clicked, this, [this] { ClearClick(); });
    // Tag 1 means that this click switches simulation on, any other tag that it switches it off;
    // SetAllBitsSimulated sets the tag together with the caption.
    connect(ButtonClearSimu, &QPushButton::clicked, this,
            [this] { SetAllBitsSimulated(platform::Tag(ButtonClearSimu) == 1); });
    connect(ButtonCounters, &QPushButton::clicked, this, [this] {
        if (FCounters) FCounters->show();
    });
}

TFormIO::~TFormIO() {
    SaveBitNames();
    // The global pointer is cleared only if it still refers to this form's set, so a set installed
    // from elsewhere stays in place.
    if (CurrentIoBits() == FBits.get()) SetCurrentIoBits(nullptr);
    // The boxes refer to the bits: they go first.
    delete FGrid;
    FGrid = nullptr;
    FBoxes.clear();
}

void TFormIO::DoCreate() {
    BuildGrid();
    FCounters = platform::CreateForm(FormCounters, this);
    TvParam* mult = GetCounter1MultParam();
    if (mult && mult->Value() == 0) SetCounter1Mult(FirstLineMultiplier);

    // The stored settings are loaded again and the counters zeroed between this save and the
    // restore below. Saved later, the rows would already be read with the new direction and
    // multiplier, or as 0.
    SaveCounterValues();
    if (TFrameCounter* f0 = FCounters->Frame(0)) f0->CBSwap->Ini()->Load();
    if (TFrameCounter* f1 = FCounters->Frame(1)) {
        f1->CBSwap->Ini()->Load();
        f1->ParamMult->Ini()->Load();
    }
    IoDriver->SetCntSpeed(GetCounterPhysIndex(LineCounterRow), 0);
    for (int s = 0; s < CounterSlotCount; ++s) IoDriver->SetCounter(GetCounterSlotPhys(s), 0);
    RestoreCounterValues();
    IoDriver->EnableIO(IoTrue);
    TForm::DoCreate();
}

void TFormIO::BuildGrid() {
    FBits = std::make_unique<TvIoBits>(FFileName.isEmpty() ? TvIoBits::DefaultFileName : FFileName);
    for (const QString& m : FBits->LoadMessages()) IoShowMessage(m);
    // Made without a parent; setWidget below hands it to the scroll area. The boxes hold
    // references into FBits, so FBits must exist before them and outlive them.
    FGrid = new QWidget;
    int right = 0, bottom = 0;
    for (TIoBit* bit : FBits->Bits()) {
        auto* box = new TvIoBit(*FBits, *bit, FGrid);
        platform::SetName(box, QStringLiteral("IoBit%1").arg(bit->BitNr()));
        box->OnProperties = [this](TvIoBit* b) { AskBit(b); };
        FBoxes << box;
        // 95 and 12 are the box size that TvIoBit sets for itself. With the rightmost bit at 200
        // and the lowest at 48, the grid becomes 305 by 70.
        right = std::max(right, bit->GridLeft + 95);
        bottom = std::max(bottom, bit->GridTop + 12);
    }
    FGrid->resize(right + 10, bottom + 10);
    PanelBits->setWidget(FGrid);
    SetCurrentIoBits(FBits.get());
}

TvIoBit* TFormIO::BitBox(int Index) const {
    for (TvIoBit* b : FBoxes)
        if (b->BitNr() == Index) return b;
    return nullptr;
}

QStringList TFormIO::GetBitNames() const { return FBits ? FBits->OrigNames() : QStringList(); }
int TFormIO::FindBit(const QString& Name) const { return FBits ? FBits->FindBit(Name, false) : 0; }
int TFormIO::FindBitOrNone(const QString& Name) const { return FBits ? FBits->FindBit(Name, true) : -1; }
bool TFormIO::GetBitByName(const QString& Name) const { return FBits && FBits->GetBitByName(Name); }
bool TFormIO::SetBitByName(const QString& Name, bool Value) const { return FBits && FBits->SetBitByName(Name, Value); }

void TFormIO::BitNumbersToNames(const QString& Numbers, const QString& Separator, QString& Names) const {
    Names.clear();
    if (FBits) FBits->BitNumbersToNames(Numbers, Separator, Names);
}

void TFormIO::SetAllBitsSimulated(bool On) {
    if (FBits) FBits->SetAllBitsSimulated(On);
    ButtonClearSimu->setText(On ? QStringLiteral("Clear simu") : QStringLiteral("Set simu"));
    platform::SetTag(ButtonClearSimu, On ? 0 : 1);
}

TvParam* TFormIO::GetCounter1MultParam() const {
    TFrameCounter* f = FCounters ? FCounters->Frame(1) : nullptr;
    return f ? f->ParamMult : nullptr;
}

double TFormIO::GetCounter1Mult() const {
    TvParam* p = GetCounter1MultParam();
    return p ? p->Value() : 0;
}

// A row's value depends on the multiplier, so the values are taken before the change and put back
// after it; otherwise the shown position would jump. Without a counters form nothing happens.
void TFormIO::SetCounter1Mult(double Mult) {
    TvParam* p = GetCounter1MultParam();
    if (!p) return;
    SaveCounterValues();
    p->SetValue(Mult);
    RestoreCounterValues();
}

void TFormIO::ClearClick() {
    if (!IoConfirm(TranslateText(QStringLiteral("Sure to clear counter!")))) return;
    if (OnPauseAll) OnPauseAll(true);
    // The settings follow the card load, and ClearCounters follows the settings, so the zeros go
    // to the physical counters that the slots then name. The outputs are enabled before the logic
    // programs resume.
    IoDriver->LoadV6cIoCardChips(-1, 0, 0);
    if (FCounters) {
        FCounters->ApplySettings();
        FCounters->ClearCounters();
    }
    IoDriver->EnableIO(IoTrue);
    if (OnPauseAll) OnPauseAll(false);
}

// Runs on close and again in the destructor; SaveIfChanged makes the second run do nothing when no
// line has changed since.
void TFormIO::SaveBitNames() {
    if (!FBits) return;
    QString error;
    if (!FBits->SaveIfChanged(&error)) IoShowMessage(error);
}

void TFormIO::RefreshShown() {
    if (FBits) {
        QString text;
        std::vector<int> codes;
        std::vector<bool> values;
        FBits->CheckStatus(text, &codes, &values);
        // Boxes and codes are matched by position, as BuildGrid made one box per bit in the order
        // of Bits(). The loop ends at the shorter list, and values needs at least as many entries
        // as codes.
        for (int k = 0; k < FBoxes.size() && size_t(k) < codes.size(); ++k)
            FBoxes[k]->Refresh(values[size_t(k)], codes[size_t(k)]);
    }
    Counter1->ShowValue(GetCounterValue(LineCounterRow));
    Counter1Speed->ShowValue(GetCounterSpeed(LineCounterRow));
}

void TFormIO::AskBit(TvIoBit* Bit) {
    // The dialog is made on first use and then kept, so each call refills it from the given bit.
    if (!FAskBit) FAskBit = platform::NewForm<TFormAskBit>(this);
    FAskBit->Edit(Bit);
}

void TFormIO::showEvent(QShowEvent* e) {
    Timer1->SetEnabled(true);
    TForm::showEvent(e);
}

void TFormIO::hideEvent(QHideEvent* e) {
    Timer1->SetEnabled(false);
    TForm::hideEvent(e);
}

void TFormIO::closeEvent(QCloseEvent* e) {
    SaveBitNames();
    TForm::closeEvent(e);
}
