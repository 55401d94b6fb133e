// The LED colour dialog ("Led Color"): the off, on and negative colours and
// the blink period of one round LED, chosen from a palette of lamps or the
// full colour dialog, with a preview that blinks as the LED will.
//
// | lamp          | tag       | shows                                      |
// |---------------|-----------|--------------------------------------------|
// | vRndLedOff    | 0         | the off colour                             |
// | vRndLedOn     | 1         | the on colour                              |
// | vRndLedNeg    | -1        | the negative colour                        |
// | vRndLedBlink  | 2         | the preview: all three and the period      |
// | palette       | i + 100 r | column i (0-7) of the palettes, row r 0 lit|
// |               |           | (on colours), row 1 unlit (off colours)    |
//
// Clicking the off, on or negative lamp or the preview makes it the target;
// clicking a palette lamp colours the target (the preview takes the palette
// entry's on and off colours). Double-clicking the off, on or negative lamp
// asks the full colour dialog. "OK" gives the LED the preview's period and
// colours and saves its line. None of the dialog's lamps saves anything.
#pragma once

#include "vcomp/dialogs/vModalForm.h"
#include "vcomp/looks/vRndLed.h"

#include <QList>
#include <QPointer>

class QLineEdit;
class QPushButton;

class TFormRndLedColor : public TModalForm {
    Q_OBJECT

public:
    explicit TFormRndLedColor(QWidget* Parent = nullptr);
    ~TFormRndLedColor() override;

    // Takes the LED's period and colours into the preview and the lamps.
    void Edit(TvRndLed* Led);
    // The LED takes the preview's period and colours and saves its line.
    void Apply();

    TvRndLed* vRndLedOff;
    TvRndLed* vRndLedOn;
    TvRndLed* vRndLedNeg;
    TvRndLed* vRndLedBlink;
    QLineEdit* EditRate;
    QPushButton* ButtonOK;

    TvRndLed* Target() const { return FTarget; }
    // The palette lamps, made when the dialog is first shown.
    const QList<TvRndLed*>& PaletteLamps() const { return FPalette; }
    void MakePalette();

    void SelectTarget(TvRndLed* Lamp);
    void PaletteClicked(TvRndLed* Lamp);
    void LampDoubleClicked(TvRndLed* Lamp);
    void RateEdited();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    TvRndLed* NewLamp(const QString& Name, int Tag, int X, int Y);
    void SetPreviewRole(int Tag, platform::TColor Color);
    static void SetLampColor(TvRndLed* Lamp, platform::TColor Color);
    static platform::TColor LampColor(const TvRndLed* Lamp);

    QPointer<TvRndLed> FLed;
    TvRndLed* FTarget = nullptr;
    QList<TvRndLed*> FPalette;
};
