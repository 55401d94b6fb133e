// A small round lamp that shows a state: off, on, or blinking, in an on
// colour, an off colour and a colour for negative values.
//
// | Value | status                         | colour            |
// |-------|--------------------------------|-------------------|
// | > 0   | lsOn, lsBlink when Blinking    | on (lit), off     |
// | < 0   | lsOn, lsBlink when Blinking    | negative, off     |
// | 0     | lsOff                          | off               |
//
// Blinking needs a blink period above 0: a period of 0 lights the lamp
// steadily, and no timer ever runs with an interval of 0.
//
// The colours and period are kept per LED, and the operator changes them
// with a right click (the colour dialog, vRndLedColor.h) when AllowEdit is on:
//   file     IniFileName(IniName, ".ini"), the program's ini when IniName is
//            empty; nothing is read or written when IniName is "-"
//   section  IniSection ("Leds"), key the LED's Name
//   value    "IntBlinkRate,$on,$off,$neg" (vini.h, TLedLine)
// The line is read in the loaded step and written when a colour changes.
// Colours are the form library's BGR values.
#pragma once

#include "platform/ui/color.h"
#include "platform/ui/component.h"
#include "vcomp/looks/vMouseEvent.h"
#include "vcomp/text/vini.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QTimer;

class TvRndLed : public QWidget, public platform::Component {
    Q_OBJECT

public:
    // The palettes: an on colour and its off colour share an index.
    enum TLedOnColors { lcSilver, lcRed, lcLime, lcYellow, lcBlue, lcFuchsia, lcAqua, lcWhite };
    Q_ENUM(TLedOnColors)
    enum TLedOffColors { lcBlack, lcMaroon, lcGreen, lcOlive, lcNavy, lcPurple, lcTeal, lcGray };
    Q_ENUM(TLedOffColors)
    enum TLedStatus { lsOff, lsOn, lsBlink };
    Q_ENUM(TLedStatus)

private:
    Q_PROPERTY(bool AllowEdit READ AllowEdit WRITE SetAllowEdit)
    Q_PROPERTY(bool AutoSelectColor READ AutoSelectColor WRITE SetAutoSelectColor)
    Q_PROPERTY(TLedOnColors LedOnColor READ LedOnColor WRITE SetLedOnColor)
    Q_PROPERTY(TLedOffColors LedOffColor READ LedOffColor WRITE SetLedOffColor)
    Q_PROPERTY(int LedOnRealColor READ LedOnRealColor WRITE SetLedOnRealColor)
    Q_PROPERTY(int LedOffRealColor READ LedOffRealColor WRITE SetLedOffRealColor)
    Q_PROPERTY(int LedNegRealColor READ LedNegRealColor WRITE SetLedNegRealColor)
    Q_PROPERTY(int BlinkRate READ BlinkRate WRITE SetBlinkRate)
    Q_PROPERTY(TLedStatus LedStatus READ LedStatus WRITE SetLedStatus)
    Q_PROPERTY(QString IniName READ IniName WRITE SetIniName)
    Q_PROPERTY(QString IniSection READ IniSection WRITE SetIniSection)
    Q_PROPERTY(bool LedOn READ LedOn WRITE SetLedOn)
    Q_PROPERTY(int Value READ Value WRITE SetValue)
    Q_PROPERTY(bool Blinking READ Blinking WRITE SetBlinking)
    Q_PROPERTY(int IntBlinkRate READ IntBlinkRate WRITE SetIntBlinkRate)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)

public:
    explicit TvRndLed(QWidget* Parent = nullptr);
    ~TvRndLed() override;

    static platform::TColor OnPalette(int Index);
    static platform::TColor OffPalette(int Index);

    bool AllowEdit() const { return FAllowEdit; }
    void SetAllowEdit(bool Value) { FAllowEdit = Value; }
    bool AutoSelectColor() const { return FAutoSelectColor; }
    void SetAutoSelectColor(bool Value) { FAutoSelectColor = Value; }
    // Store the index (into both with AutoSelectColor) and set the on and
    // off colours from the palettes.
    TLedOnColors LedOnColor() const { return FLedOnColor; }
    void SetLedOnColor(TLedOnColors Value);
    TLedOffColors LedOffColor() const { return FLedOffColor; }
    void SetLedOffColor(TLedOffColors Value);
    platform::TColor LedOnRealColor() const { return FLine.OnColor; }
    void SetLedOnRealColor(platform::TColor Value);
    platform::TColor LedOffRealColor() const { return FLine.OffColor; }
    void SetLedOffRealColor(platform::TColor Value);
    platform::TColor LedNegRealColor() const { return FLine.NegColor; }
    void SetLedNegRealColor(platform::TColor Value);
    // Milliseconds, 0 to 65535; a running blink takes a new period at once.
    int BlinkRate() const { return FBlinkRate; }
    void SetBlinkRate(int Value);
    TLedStatus LedStatus() const { return FStatus; }
    void SetLedStatus(TLedStatus Value);
    QString IniName() const { return FIniName; }
    void SetIniName(const QString& Value) { FIniName = Value; }
    QString IniSection() const { return FIniSection; }
    void SetIniSection(const QString& Value) { FIniSection = Value; }
    bool LedOn() const { return FValue != 0; }
    // On keeps a value that is already on; off makes it 0.
    void SetLedOn(bool Value);
    int Value() const { return FValue; }
    void SetValue(int Value);
    bool Blinking() const { return FBlinking; }
    void SetBlinking(bool Value);
    // The blink period while blinking, its negative while not.
    int IntBlinkRate() const { return FBlinking ? FBlinkRate : -FBlinkRate; }
    // Blinking := N > 0, BlinkRate := |N|.
    void SetIntBlinkRate(int N);
    bool Visible() const { return !isHidden(); }

    // The lamp shows its lit colour.
    bool Lit() const { return FLit; }
    // The colour the lamp's centre has now.
    platform::TColor CurrentColor() const;

    // The settings line (vini.h) of this LED's period and colours.
    TLedLine Line() const;
    void LoadIni();
    void SaveIni();
    void Loaded() override;

    platform::TNotifyEvent OnClick;
    platform::TNotifyEvent OnDblClick;
    TLookMouseEvent OnMouseDown;
    TLookMouseEvent OnMouseUp;

    // Opens the colour dialog for an LED; replaceable for tests. The default
    // shows TFormRndLedColor modally.
    using TEditColors = std::function<void(TvRndLed* Led)>;
    static TEditColors EditColors;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;

private:
    void UpdateStatus();
    void ColorChanged();
    QString IniFile() const;

    bool FAllowEdit = true;
    bool FAutoSelectColor = true;
    TLedOnColors FLedOnColor = lcRed;
    TLedOffColors FLedOffColor = lcMaroon;
    TLedLine FLine;
    int FBlinkRate = 1000;
    bool FBlinking = false;
    int FValue = 0;
    TLedStatus FStatus = lsOff;
    bool FLit = false;
    QString FIniName;
    QString FIniSection = QStringLiteral("Leds");
    bool FLoadingIni = false;
    bool FPressed = false;
    QTimer* FTimer = nullptr;
    QImage FLamp;
};
