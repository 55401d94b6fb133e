/*
 * Edits an LED's three colours and its blink period on a preview lamp, and copies them to the LED
 * only when OK is pressed. Edit loads the LED into the preview and three single-colour lamps, and
 * must come before Apply has anything to write to. Clicking one of these lamps makes it the
 * target; a palette click then recolours the target and the matching role in the preview. The
 * preview holds the whole pending state, and the other lamps only mirror it.
 */
#include "vcomp/looks/vRndLedColor.h"

#include "vcomp/looks/vAskColor.h"
#include "vcomp/text/vini.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int kLampX = 40;
constexpr int kOnY = 20;
constexpr int kOffY = 60;
constexpr int kNegY = 100;
constexpr int kPreviewX = 80;
constexpr int kPaletteX = 20;
constexpr int kPaletteY = 140;
constexpr int kPaletteStep = 22;

}  // namespace

TFormRndLedColor::TFormRndLedColor(QWidget* Parent) : TModalForm(Parent) {
    platform::SetName(this, QStringLiteral("FormRndLedColor"));
    SetCaption(QStringLiteral("Led Color"));
    // Room for eight palette columns and two rows: 2 * 20 + 8 * 22 + 10 = 226 wide and 140 + 2 *
    // 22 + 50 = 234 high.
    resize(2 * kPaletteX + 8 * kPaletteStep + 10, kPaletteY + 2 * kPaletteStep + 50);
    // The second argument is both the lamp's tag and its value: 1 stands for the on colour, 0 for
    // off and -1 for negative, while 2 marks the preview. The code below tells the roles apart by
    // these numbers.
    vRndLedOn = NewLamp(QStringLiteral("vRndLedOn"), 1, kLampX, kOnY);
    vRndLedOff = NewLamp(QStringLiteral("vRndLedOff"), 0, kLampX, kOffY);
    vRndLedNeg = NewLamp(QStringLiteral("vRndLedNeg"), -1, kLampX, kNegY);
    vRndLedBlink = NewLamp(QStringLiteral("vRndLedBlink"), 2, kPreviewX, (kOnY + kOffY) / 2);
    const std::pair<TvRndLed*, QString> labels[] = {
        {vRndLedOn, QStringLiteral("on")}, {vRndLedOff, QStringLiteral("off")}, {vRndLedNeg, QStringLiteral("neg")}};
    for (const auto& [lamp, text] : labels) {
        auto* label = new QLabel(text, this);
        label->move(10, lamp->y());
    }
    auto* rateLabel = new QLabel(QStringLiteral("&Blinkrate"), this);
    rateLabel->move(120, kOnY);
    EditRate = platform::NewComponent<QLineEdit>(this, QStringLiteral("EditRate"), this);
    EditRate->setGeometry(120, kOnY + 20, 60, 22);
    EditRate->setText(QStringLiteral("1000"));
    rateLabel->setBuddy(EditRate);
    // textEdited fires for typing only, so the setText calls here and in Edit don't run
    // RateEdited.
    connect(EditRate, &QLineEdit::textEdited, this, [this] { RateEdited(); });
    ButtonOK = platform::NewComponent<QPushButton>(this, QStringLiteral("ButtonOK"), QStringLiteral("OK"), this);
    ButtonOK->setDefault(true);
    ButtonOK->move(120, kNegY);
    connect(ButtonOK, &QPushButton::clicked, this, [this] {
        // Applied before the result is set, so the LED already has its new settings when the
        // dialog ends.
        Apply();
        SetModalResult(mrOk);
    });
    FTarget = vRndLedBlink;
}

TFormRndLedColor::~TFormRndLedColor() = default;

TvRndLed* TFormRndLedColor::NewLamp(const QString& Name, int Tag, int X, int Y) {
    auto* lamp = platform::NewComponent<TvRndLed>(this, Name, this);
    platform::SetTag(lamp, Tag);
    // The name "-" keeps the dialog's own lamps out of the ini file, though their colour setters
    // would otherwise save.
    lamp->SetIniName(QStringLiteral("-"));
    // Without this a right click on a lamp would open another colour dialog on top of this one.
    lamp->SetAllowEdit(false);
    lamp->move(X, Y);
    lamp->SetValue(Tag);
    lamp->OnClick = [this](QObject* s) { SelectTarget(static_cast<TvRndLed*>(s)); };
    // The preview shows several colours at once, so there is no single one a double click could
    // edit.
    if (Tag != 2) lamp->OnDblClick = [this](QObject* s) { LampDoubleClicked(static_cast<TvRndLed*>(s)); };
    return lamp;
}

void TFormRndLedColor::SetLampColor(TvRndLed* Lamp, platform::TColor Color) {
    // Giving all three roles the same colour makes the lamp show it whatever its value is, and
    // lets LampColor read it back from the current colour.
    Lamp->SetLedOnRealColor(Color);
    Lamp->SetLedOffRealColor(Color);
    Lamp->SetLedNegRealColor(Color);
}

platform::TColor TFormRndLedColor::LampColor(const TvRndLed* Lamp) { return Lamp->CurrentColor(); }

void TFormRndLedColor::Edit(TvRndLed* Led) {
    FLed = Led;
    if (!Led) return;
    vRndLedBlink->SetIntBlinkRate(Led->IntBlinkRate());
    // The field shows the signed period, so an LED that has 1000 ms but doesn't blink appears as
    // -1000.
    EditRate->setText(QString::number(Led->IntBlinkRate()));
    vRndLedBlink->SetLedOnRealColor(Led->LedOnRealColor());
    vRndLedBlink->SetLedOffRealColor(Led->LedOffRealColor());
    vRndLedBlink->SetLedNegRealColor(Led->LedNegRealColor());
    SetLampColor(vRndLedOff, Led->LedOffRealColor());
    SetLampColor(vRndLedOn, Led->LedOnRealColor());
    SetLampColor(vRndLedNeg, Led->LedNegRealColor());
}

void TFormRndLedColor::Apply() {
    if (!FLed) return;
    // The period goes first because each changed colour below saves the whole line, which then
    // already holds the new period.
    FLed->SetIntBlinkRate(vRndLedBlink->IntBlinkRate());
    FLed->SetLedOnRealColor(vRndLedBlink->LedOnRealColor());
    FLed->SetLedOffRealColor(vRndLedBlink->LedOffRealColor());
    FLed->SetLedNegRealColor(vRndLedBlink->LedNegRealColor());
    // The period alone changes no colour, and is kept all the same.
    FLed->SaveIni();
}

void TFormRndLedColor::showEvent(QShowEvent* Event) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    MakePalette();
    // Each showing starts with the preview as target, so a first palette click sets the on and off
    // colours together.
    SelectTarget(vRndLedBlink);
    TModalForm::showEvent(Event);
}

void TFormRndLedColor::MakePalette() {
    // The palette is built at the first showing and kept, so showing the form again adds no second
    // set of lamps.
    if (!FPalette.isEmpty()) return;
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 8; ++i) {
            auto* lamp = new TvRndLed(this);
            platform::SetOwner(lamp, this);
            // The tag packs row and column: the fourth lamp of the lower row has 3 + 100 = 103,
            // which PaletteClicked splits into index 3 and the off row.
            platform::SetTag(lamp, i + 100 * row);
            lamp->SetIniName(QStringLiteral("-"));
            lamp->SetAllowEdit(false);
            lamp->SetLedOnRealColor(TvRndLed::OnPalette(i));
            lamp->SetLedOffRealColor(TvRndLed::OffPalette(i));
            // Value 1 lights the upper row in its on colours; 0 leaves the lower row showing its
            // off colours.
            lamp->SetValue(row == 0 ? 1 : 0);
            lamp->move(kPaletteX + i * kPaletteStep, kPaletteY + row * kPaletteStep);
            lamp->OnClick = [this](QObject* s) { PaletteClicked(static_cast<TvRndLed*>(s)); };
            lamp->show();
            FPalette << lamp;
        }
    }
}

void TFormRndLedColor::SelectTarget(TvRndLed* Lamp) {
    if (!Lamp) return;
    FTarget = Lamp;
    const int tag = int(platform::Tag(Lamp));
    // Taking the target's tag as its value makes the preview act out that role: 0 shows the off
    // colour steadily, and -1 the negative colour, alternating with off if blinking is set.
    vRndLedBlink->SetValue(tag);
    // The preview moves beside the chosen lamp; as its own target it sits midway between on and
    // off, at (20 + 60) / 2 = 40.
    const int y = Lamp == vRndLedBlink ? (vRndLedOn->y() + vRndLedOff->y()) / 2 : Lamp->y();
    vRndLedBlink->move(vRndLedBlink->x(), y);
}

// The preview's colour of the role a lamp's tag names.
void TFormRndLedColor::SetPreviewRole(int Tag, platform::TColor Color) {
    if (Tag == 1) vRndLedBlink->SetLedOnRealColor(Color);
    if (Tag == 0) vRndLedBlink->SetLedOffRealColor(Color);
    if (Tag == -1) vRndLedBlink->SetLedNegRealColor(Color);
}

void TFormRndLedColor::PaletteClicked(TvRndLed* Lamp) {
    if (!Lamp || !FTarget) return;
    const int tag = int(platform::Tag(Lamp));
    const int index = tag % 100;
    const bool onRow = tag < 100;
    // With the preview as target either row sets the pair: tags 3 and 103 both give the on and off
    // colours of index 3. The negative colour stays as it is.
    if (FTarget == vRndLedBlink) {
        vRndLedBlink->SetLedOnRealColor(TvRndLed::OnPalette(index));
        vRndLedBlink->SetLedOffRealColor(TvRndLed::OffPalette(index));
        SetLampColor(vRndLedOn, TvRndLed::OnPalette(index));
        SetLampColor(vRndLedOff, TvRndLed::OffPalette(index));
        return;
    }
    const platform::TColor colour = onRow ? TvRndLed::OnPalette(index) : TvRndLed::OffPalette(index);
    SetLampColor(FTarget, colour);
    SetPreviewRole(int(platform::Tag(FTarget)), colour);
}

void TFormRndLedColor::LampDoubleClicked(TvRndLed* Lamp) {
    if (!Lamp || Lamp == vRndLedBlink) return;
    platform::TColor colour = LampColor(Lamp);
    // The lamp's present colour is handed in; on a false answer neither the lamp nor the preview
    // is changed.
    if (!RunAskColor(this, colour)) return;
    SetLampColor(Lamp, colour);
    SetPreviewRole(int(platform::Tag(Lamp)), colour);
}

void TFormRndLedColor::RateEdited() {
    // A text that is no number is 0: no blinking.
    vRndLedBlink->SetIntBlinkRate(IniStrToInt(EditRate->text(), 0));
}
