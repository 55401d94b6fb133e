/*
 * Derives a lamp's status from its value, blink flag and period, and paints it by replacing key
 * colours in a shared picture. The value, flag and period setters all go through UpdateStatus to
 * SetLedStatus, which alone starts and drops the timer and sets whether the lamp is lit on a
 * change of status; the timer then flips it. Colour setters end in ColorChanged, which repaints
 * and saves the ini line, while a new period is not saved by itself.
 */
#include "vcomp/looks/vRndLed.h"

#include "platform/ini/inifile.h"
#include "platform/kernel/report.h"
#include "vcomp/looks/vBrushColor.h"
#include "vcomp/looks/vLookImages.h"
#include "vcomp/looks/vRndLedColor.h"
#include "vcomp/settings/vIniReadOrder.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace {

// Values are BGR, so 0x0000FF is red. Each entry pairs with the one at the same index below: index
// 1 is red here and maroon (0x000080) there. The order must follow the enums, whose values are
// used as indexes.
constexpr platform::TColor kOnPalette[8] = {0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                            0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
constexpr platform::TColor kOffPalette[8] = {0x000000, 0x000080, 0x008000, 0x008080,
                                             0x800000, 0x800080, 0x808000, 0x808080};
constexpr int kMaxBlinkRate = 65535;

void ReportLed(const QString& text) { platform::ReportError("round LED", text.toStdString()); }

}  // namespace

TvRndLed::TEditColors TvRndLed::EditColors;

TvRndLed::TvRndLed(QWidget* Parent) : QWidget(Parent), FLamp(LookImage(QStringLiteral("GENERICLED"))) {
    FLine.OnColor = kOnPalette[lcRed];
    FLine.OffColor = kOffPalette[lcMaroon];
    setFixedSize(FLamp.size());
}

TvRndLed::~TvRndLed() = default;

platform::TColor TvRndLed::OnPalette(int Index) { return kOnPalette[std::clamp(Index, 0, 7)]; }
platform::TColor TvRndLed::OffPalette(int Index) { return kOffPalette[std::clamp(Index, 0, 7)]; }

QSize TvRndLed::sizeHint() const { return FLamp.size(); }

// Colours -------------------------------------------------------------------------

void TvRndLed::SetLedOnColor(TLedOnColors Value) {
    FLedOnColor = Value;
    // Both enums share their numbering, so the cast picks the partner: lcBlue is 4 and gives
    // lcNavy, also 4.
    if (FAutoSelectColor) FLedOffColor = TLedOffColors(int(Value));
    FLine.OnColor = OnPalette(FLedOnColor);
    FLine.OffColor = OffPalette(FLedOffColor);
    ColorChanged();
}

void TvRndLed::SetLedOffColor(TLedOffColors Value) {
    FLedOffColor = Value;
    if (FAutoSelectColor) FLedOnColor = TLedOnColors(int(Value));
    FLine.OnColor = OnPalette(FLedOnColor);
    FLine.OffColor = OffPalette(FLedOffColor);
    ColorChanged();
}

void TvRndLed::SetLedOnRealColor(platform::TColor Value) {
    // An unchanged colour returns early, which spares a repaint and a write to the ini file.
    if (FLine.OnColor == Value) return;
    FLine.OnColor = Value;
    ColorChanged();
}

void TvRndLed::SetLedOffRealColor(platform::TColor Value) {
    if (FLine.OffColor == Value) return;
    FLine.OffColor = Value;
    ColorChanged();
}

void TvRndLed::SetLedNegRealColor(platform::TColor Value) {
    if (FLine.NegColor == Value) return;
    FLine.NegColor = Value;
    ColorChanged();
}

void TvRndLed::ColorChanged() {
    update();
    // While LoadIni runs the setters, saving would write back a line in which only some of the
    // colours are the ones just read.
    if (!FLoadingIni && !platform::IsLoading(this)) SaveIni();
}

platform::TColor TvRndLed::CurrentColor() const {
    // An unlit lamp shows the off colour whatever the sign of the value; the sign matters only
    // while it is lit.
    if (!FLit) return FLine.OffColor;
    return FValue <= 0 ? FLine.NegColor : FLine.OnColor;
}

// Status --------------------------------------------------------------------------

void TvRndLed::SetBlinkRate(int Value) {
    FBlinkRate = std::clamp(Value, 0, kMaxBlinkRate);
    // The status goes first: at a period of 0 it drops the timer, so the line below can't set an
    // interval of 0 on a running one.
    UpdateStatus();
    if (FTimer) FTimer->setInterval(FBlinkRate);
}

void TvRndLed::SetLedOn(bool Value) {
    // A value of -3 counts as on, so switching on leaves it at -3 and the lamp keeps its negative
    // colour.
    if (Value == LedOn()) return;
    SetValue(Value ? 1 : 0);
}

void TvRndLed::SetValue(int Value) {
    FValue = Value;
    UpdateStatus();
    update();
}

void TvRndLed::SetBlinking(bool Value) {
    FBlinking = Value;
    UpdateStatus();
}

void TvRndLed::SetIntBlinkRate(int N) {
    // The sign carries the flag and the size the period: -500 stores 500 ms without blinking, 500
    // blinks at 500 ms, and 70000 blinks at the limit of 65535.
    FBlinking = N > 0;
    // |INT_MIN| does not fit an int; any period that large is the longest.
    SetBlinkRate(N == INT_MIN ? kMaxBlinkRate : std::abs(N));
}

void TvRndLed::UpdateStatus() {
    TLedStatus status = FValue != 0 ? lsOn : lsOff;
    if (FBlinking && FValue != 0 && FBlinkRate > 0) status = lsBlink;
    SetLedStatus(status);
}

void TvRndLed::SetLedStatus(TLedStatus Value) {
    if (Value == lsBlink && FBlinkRate <= 0) Value = lsOn;
    const bool wasBlinking = FStatus == lsBlink;
    FStatus = Value;
    if (Value == lsBlink) {
        // A lamp that already blinks keeps its phase and its running timer, so setting another
        // nonzero value doesn't restart the blink. A new blink starts lit.
        if (!wasBlinking || !FTimer) {
            FLit = true;
            if (!FTimer) {
                FTimer = new QTimer(this);
                connect(FTimer, &QTimer::timeout, this, [this] {
                    FLit = !FLit;
                    update();
                });
            }
            FTimer->start(FBlinkRate);
        }
    } else {
        delete FTimer;
        FTimer = nullptr;
        FLit = Value == lsOn;
    }
    update();
}

// Settings ------------------------------------------------------------------------

QString TvRndLed::IniFile() const {
    if (FIniName == QStringLiteral("-")) return {};
    return IniFileName(FIniName, QStringLiteral(".ini"));
}

TLedLine TvRndLed::Line() const {
    TLedLine line = FLine;
    line.IntBlinkRate = IntBlinkRate();
    return line;
}

void TvRndLed::LoadIni() {
    const QString file = IniFile();
    // The name is the key in the section, so an LED without one has no line to read.
    if (file.isEmpty() || platform::Name(this).isEmpty()) return;
    platform::IniFile ini(file);
    const QString text = ini.ReadString(FIniSection, platform::Name(this), QString());
    const TLedLine read = ReadLedLine(text, Line());
    FLoadingIni = true;
    SetIntBlinkRate(read.IntBlinkRate);
    SetLedOnRealColor(read.OnColor);
    SetLedOffRealColor(read.OffColor);
    SetLedNegRealColor(read.NegColor);
    FLoadingIni = false;
    update();
}

void TvRndLed::SaveIni() {
    const QString file = IniFile();
    if (file.isEmpty() || platform::Name(this).isEmpty()) return;
    platform::IniFile ini(file);
    if (!ini.WriteString(FIniSection, platform::Name(this), LedLineText(Line())))
        ReportLed(QStringLiteral("The colours of %1 were not saved: %2").arg(platform::Name(this), ini.LastError()));
}

void TvRndLed::Loaded() { LoadIni(); }

// Painting and mouse ------------------------------------------------------------------

void TvRndLed::paintEvent(QPaintEvent*) {
    // Works on a converted copy, so FLamp keeps its key colours for the next paint, and RGB32 lets
    // each pixel be compared as one QRgb.
    QImage image = FLamp.convertToFormat(QImage::Format_RGB32);
    const QRgb background = platform::ToQColor(BrushColor(parentWidget())).rgb();
    const QRgb colour = platform::ToQColor(CurrentColor()).rgb();
    const QRgb backgroundKey = platform::ToQColor(LedBackgroundKey).rgb();
    const QRgb colourKey = platform::ToQColor(LedColorKey).rgb();
    // Covers x and y from 5 to 9. The lamp's key colour is replaced only in here, the background
    // key anywhere.
    const QRect centre(5, 5, 5, 5);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == backgroundKey) {
                line[x] = background;
            } else if (line[x] == colourKey && centre.contains(x, y)) {
                line[x] = colour;
            }
        }
    }
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

void TvRndLed::mousePressEvent(QMouseEvent* Event) {
    const QPoint at = Event->position().toPoint();
    FPressed = Event->button() == Qt::LeftButton;
    if (OnMouseDown) OnMouseDown(this, Event->button(), Event->modifiers(), at.x(), at.y());
}

void TvRndLed::mouseReleaseEvent(QMouseEvent* Event) {
    const QPoint at = Event->position().toPoint();
    // With editing allowed, a right release opens the dialog and is not passed on to OnMouseUp,
    // although OnMouseDown has already had the press.
    if (Event->button() == Qt::RightButton && FAllowEdit) {
        if (EditColors) {
            EditColors(this);
        } else {
            TFormRndLedColor dialog;
            dialog.Edit(this);
            dialog.ShowModal();
        }
        return;
    }
    if (OnMouseUp) OnMouseUp(this, Event->button(), Event->modifiers(), at.x(), at.y());
    // A click needs the left button pressed on the lamp and released within its bounds; dragging
    // off before the release cancels it.
    if (Event->button() == Qt::LeftButton && FPressed && rect().contains(at) && OnClick) OnClick(this);
    FPressed = false;
}

void TvRndLed::mouseDoubleClickEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
    // Qt sends the double click in place of the second press. Handling it as a press too sets
    // FPressed, so the second release also counts as a click.
    mousePressEvent(Event);
}
