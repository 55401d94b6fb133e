/*
 * Turns what the operator sets in a row into calls on the I/O provider and shows the provider's
 * readings in the same row. A frame's constructor fills the controls first and attaches the
 * handlers last, so the starting values do not run them; later DoCreate calls EndLoading on each
 * frame to fill in what was never stored. Handlers and Apply methods look up the physical counter
 * through Phys() at the moment of the call, so a slot that is given another counter uses it from
 * the next call on. Timer1 fetches the readings, and only while the form is shown.
 */
#include "io/forms/vCounterForm.h"

#include "io/v6cio.h"
#include "platform/ui/timer.h"
#include "vcomp/controls/vCheckBoxIni.h"
#include "vcomp/counters/vParam.h"
#include "vcomp/persist/vIniSave.h"
#include "vcomp/translator/vTranslator.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

TFormCounters* FormCounters = nullptr;

namespace {

constexpr double ZeroMultiplier = 0.00001;  // a multiplier of 0 would stop the counter for good
constexpr platform::TColor clRed = 0x0000FF;

// The state is set before a click handler exists, so the grayed box causes no provider call. It
// stays grayed until a stored value is loaded or EndLoading picks a default.
TCheckBoxIni* NewBox(QWidget* frame, const QString& name, int left) {
    auto* b = platform::NewComponent<TCheckBoxIni>(frame, name, frame);
    b->setGeometry(left, 4, 20, 18);
    b->SetCaption(QString());
    b->Ini()->SetAutoSave(true);
    // Grayed: never stored (the constructor is the only one to set it).
    b->SetAllowGrayed(false);
    b->SetState(TCheckBoxIni::cbGrayed);
    return b;
}

bool NeverStored(const TCheckBoxIni* b) { return b->State() == TCheckBoxIni::cbGrayed; }

}  // namespace

// TFrameCounter ---------------------------------------------------------------

TFrameCounter::TFrameCounter(int Slot, bool Used, QWidget* Parent) : QFrame(Parent), FSlot(Slot), FUsed(Used) {
    // Loading until the form's loaded step reaches the frame: what this
    // constructor sets is no change to store.
    platform::SetLoading(this, true);
    platform::SetTag(this, Slot);
    resize(640, 26);
    ParamIndex = platform::NewComponent<TvParam>(this, QStringLiteral("ParamIndex"), this);
    ParamIndex->setGeometry(0, 2, 150, 22);
    ParamIndex->SetCaption(GetCounterSlotName(Slot));
    ParamIndex->SetLabelWidth(100);
    ParamIndex->SetMaxValue(20);
    ParamIndex->Ini()->SetAutoSave(true);
    // A slot that names a counter above 20 is shown as 20, the field's maximum; the slot itself
    // keeps its counter, as no AfterChange handler is attached yet.
    ParamIndex->SetValue(std::min(GetCounterSlotPhys(Slot), 20));
    CBEnabled = NewBox(this, QStringLiteral("CBEnabled"), 155);
    ParamMult = platform::NewComponent<TvParam>(this, QStringLiteral("ParamMult"), this);
    ParamMult->setGeometry(180, 2, 150, 22);
    ParamMult->SetPrompt(QStringLiteral("Multiplier%1").arg(Slot));
    ParamMult->SetDesim(8);
    ParamMult->SetIniDesim(1);
    ParamMult->SetMinValue(-100000);
    ParamMult->SetMaxValue(100000);
    ParamMult->setToolTip(QStringLiteral("= OldFactor * ( Measured / Counter )"));
    ParamMult->Ini()->SetAutoSave(true);
    ParamMult->SetValue(1);
    CBSwap = NewBox(this, QStringLiteral("CBSwap"), 335);
    Counter = platform::NewComponent<TvParam>(this, QStringLiteral("Counter"), this);
    Counter->setGeometry(360, 2, 120, 22);
    Counter->SetPrompt(QStringLiteral("Counter value"));
    Counter->SetDesim(5);
    Counter->SetMinValue(-1000000);
    Counter->SetMaxValue(1000000);
    Counter->Ini()->SetIniSection(QStringLiteral("-"));
    CBSimulate = NewBox(this, QStringLiteral("CBSimulate"), 485);
    CounterSpeed = platform::NewComponent<TCounter>(this, QStringLiteral("CounterSpeed"), this);
    CounterSpeed->setGeometry(510, 2, 120, 22);
    CounterSpeed->SetDesim(5);
    CounterSpeed->Ini()->SetIniSection(QStringLiteral("-"));

    ParamIndex->AfterChange = [this](QObject*, double) {
        if (FUsed) ApplyIndex();
    };
    ParamMult->AfterChange = [this](QObject*, double m) {
        // A 0 is let through while loading, because frame 1 uses it to mark a multiplier that was
        // never stored. Afterwards the nested SetValue runs this handler again with 0.00001, and
        // the return keeps the outer call from applying a second time.
        if (m == 0 && !platform::IsLoading(ParamMult)) {
            ParamMult->SetValue(ZeroMultiplier);  // applied by the change it makes
            return;
        }
        if (FUsed) ApplyMult();
    };
    Counter->AfterSet = [this](QObject*, double v) {
        if (FUsed) IoDriver->SetCounter(Phys(), v);
        return true;
    };
    // A grayed box holds no decision yet, so nothing is sent for it; the same test guards swap and
    // simulation.
    CBEnabled->OnClick = [this](QObject*) {
        if (FUsed && !NeverStored(CBEnabled)) ApplyEnabled();
    };
    CBSwap->OnClick = [this](QObject*) {
        if (FUsed && !NeverStored(CBSwap)) IoDriver->SetCounterDirectionInverse(Phys(), ToIoBool(CBSwap->Checked()));
    };
    CBSimulate->OnClick = [this](QObject*) {
        if (!FUsed || NeverStored(CBSimulate)) return;
        IoDriver->SetCounterSimulated(Phys(), ToIoBool(CBSimulate->Checked()));
        UpdateCounterColor();
    };
}

int TFrameCounter::Phys() const { return GetCounterSlotPhys(FSlot); }

bool TFrameCounter::IsEnabled() const { return CBEnabled->Checked(); }
void TFrameCounter::SetEnabled(bool On) { CBEnabled->SetChecked(On); }
bool TFrameCounter::IsSimulated() const { return CBSimulate->Checked(); }

void TFrameCounter::SetSimulated(bool On) {
    CBSimulate->SetChecked(On);
    if (!FUsed) return;
    // The box shows what the provider took.
    const bool held = IoBoolValue(IoDriver->IsCounterSimulated(Phys()));
    if (held != On) CBSimulate->SetChecked(held);
}

void TFrameCounter::SetSwap(bool On) { CBSwap->SetChecked(On); }

void TFrameCounter::ApplyEnabled() {
    if (FUsed) IoDriver->EnableCounter(Phys(), ToIoBool(CBEnabled->Checked()));
}

// Each box default is taken only while the box is still grayed, so a stored choice survives.
// SetSimulated is given the provider's own state and so asks for no change there; a stored box
// just needs its colour.
void TFrameCounter::EndLoading() {
    if (!FUsed) return;
    if (NeverStored(CBEnabled)) SetEnabled(true);
    if (NeverStored(CBSimulate))
        SetSimulated(IoBoolValue(IoDriver->IsCounterSimulated(Phys())));
    else
        UpdateCounterColor();
    if (NeverStored(CBSwap)) SetSwap(FSlot != 0);
    // A stored 0 too; the line counter's is the I/O form's to replace.
    if (FSlot != 1 && ParamMult->Value() == 0) ParamMult->SetValue(ZeroMultiplier);
}

void TFrameCounter::ApplyIndex() {
    if (FSlot < 0 || FSlot >= CounterSlotCount) return;
    // The clamp keeps the index inside the field's range before it is rounded: 25 becomes 20, 2.5
    // becomes 2 and 3.5 becomes 4.
    const double index = std::clamp(ParamIndex->Value(), 0.0, 20.0);
    SetCounterSlotPhys(FSlot, int32_t(std::nearbyint(index)));  // halves to even
}

// The same factor goes to the counter side and to the provider's speed side; changing one without
// the other would scale value and speed differently.
void TFrameCounter::ApplyMult() {
    if (!FUsed) return;
    const double m = ParamMult->Value();
    SetPhysCounterMultiplier(Phys(), m);
    IoDriver->SetCntSpeedMultiplier(Phys(), m);
}

void TFrameCounter::ShowReadings() {
    if (!FUsed) return;
    Counter->ShowValue(IoDriver->ReadCounter(Phys()));
    CounterSpeed->ShowValue(IoDriver->ReadCntSpeed(Phys()));
}

void TFrameCounter::ClearCounter() {
    if (!FUsed) return;
    Counter->ShowValue(0);
    IoDriver->SetCounter(Phys(), 0);
}

void TFrameCounter::UpdateCounterColor() { Counter->SetColor(CBSimulate->Checked() ? clRed : CounterSpeed->Color()); }

// TFormCounters -----------------------------------------------------------------

TFormCounters::TFormCounters(QWidget* Parent) : TForm(Parent) {
    platform::SetName(this, QStringLiteral("FormCounters"));
    SetCaption(QStringLiteral("Counters"));
    resize(650, 40 + 30 * FrameCount + 40);
    const char* const columns[] = {"Name      index", "enb", "Multiplier", "Swap", "Value", "sim", "Speed"};
    const int columnLeft[] = {0, 152, 200, 330, 380, 482, 530};
    for (int k = 0; k < 7; ++k) {
        auto* l = platform::NewComponent<QLabel>(this, QStringLiteral("LabelColumn%1").arg(k), this);
        l->setText(QString::fromUtf8(columns[k]));
        l->setGeometry(5 + columnLeft[k], 8, 100, 16);
    }
    // Slot 0 is counted in besides the provider's counters, hence the + 1: a count of 4 gives 5
    // used frames, tags 0 to 4; a count of 9 is cut to 7, and -1 gives none.
    FUsedCount = std::clamp(int(IoDriver->GetCountOfFysCounters()) + 1, 0, FrameCount);
    for (int s = 0; s < FrameCount; ++s) {
        auto* f = platform::NewComponent<TFrameCounter>(this, QStringLiteral("FrameCounter%1").arg(s), s,
                                                        s < FUsedCount, this);
        f->move(5, 30 + 30 * s);
        // Frames are appended in slot order, so the index in FFrames is the slot number; the
        // lookups by slot rely on that.
        FFrames << f;
    }
    // Frame 1 is the line counter: its direction and multiplier are the I/O form's.
    TFrameCounter* line = FFrames[1];
    // Section and key are redirected here, before the stored values are read, so both controls
    // load from and save to the I/O form's entries.
    line->CBSwap->Ini()->SetIniSection(QStringLiteral("FormIO-Params"));
    line->CBSwap->Ini()->SetSaveName(QStringLiteral("CBSwapEncoder"));
    line->ParamMult->Ini()->SetIniSection(QStringLiteral("FormIO-Params"));
    line->ParamMult->Ini()->SetSaveName(QStringLiteral("Mult"));
    // Replaces the 1 from the frame's constructor by 0. If nothing stored overrides it, the 0 is
    // still there after loading: EndLoading leaves it alone for slot 1, and TFormIO::DoCreate
    // recognises the first start by it.
    line->ParamMult->ShowValue(0);

    ButtonClose = platform::NewComponent<QPushButton>(this, QStringLiteral("ButtonClose"), this);
    ButtonClose->setText(QStringLiteral("&Close"));
    ButtonClose->setGeometry(280, 40 + 30 * FrameCount, 80, 26);
    connect(ButtonClose, &QPushButton::clicked, this, &QWidget::close);
    Timer1 = platform::NewComponent<platform::TTimer>(this, QStringLiteral("Timer1"), this);
    Timer1->SetInterval(400);
    Timer1->SetEnabled(false);
    Timer1->SetOnTimer([this](QObject*) {
        for (TFrameCounter* f : FFrames) f->ShowReadings();
    });
    SavePos = platform::NewComponent<TSavePos>(this, QStringLiteral("SavePos1"), this);
    platform::NewComponent<TvTranslator>(this, QStringLiteral("Translator"), this);
}

void TFormCounters::DoCreate() {
    for (TFrameCounter* f : FFrames) f->EndLoading();
    TForm::DoCreate();
}

void TFormCounters::SetCounterMult(int Slot, double Mult) {
    if (Slot < 0 || Slot >= FUsedCount) return;
    FFrames[Slot]->ParamMult->SetValue(Mult);
}

double TFormCounters::GetCounterMult(int Slot) const {
    if (Slot < 0 || Slot >= FUsedCount) return 0;
    return FFrames[Slot]->ParamMult->Value();
}

// Every used slot gets its physical counter before any multiplier or enable is applied, because
// ApplyMult and ApplyEnabled find their counter through Phys() and would otherwise reach the one
// from before.
void TFormCounters::ApplySettings() {
    for (int s = 0; s < FUsedCount; ++s) FFrames[s]->ApplyIndex();
    for (int s = 0; s < FUsedCount; ++s) {
        FFrames[s]->ApplyMult();
        FFrames[s]->ApplyEnabled();
    }
}

void TFormCounters::ClearCounters() {
    for (int s = 0; s < FUsedCount; ++s) FFrames[s]->ClearCounter();
}

void TFormCounters::showEvent(QShowEvent* e) {
    Timer1->SetEnabled(true);
    TForm::showEvent(e);
}

void TFormCounters::hideEvent(QHideEvent* e) {
    Timer1->SetEnabled(false);
    TForm::hideEvent(e);
}
