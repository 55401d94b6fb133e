// One I/O bit of the I/O form's grid: a check box that shows a bit of the
// bit model (io/vIoBits.h) on the user-interface thread.
//
// The box never holds the bit's state: Refresh shows what the provider
// holds, without writing it back; a click by the operator writes the new
// state with SetBit. The right mouse button opens the bit's properties
// dialog. Colours by CheckMust: 4 the parent's, 2 or 3 yellow, 0 or 1 red.
#pragma once

#include "io/vIoBits.h"
#include "platform/ui/component.h"

#include <QCheckBox>

class TvIoBit : public QCheckBox, public platform::Component {
    Q_OBJECT
    Q_PROPERTY(int BitNr READ BitNr)
    Q_PROPERTY(int MustBeOn READ MustBeOn WRITE SetMustBeOn)
    Q_PROPERTY(bool Inverted READ Inverted WRITE SetInverted)
    Q_PROPERTY(int Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(bool Simulated READ Simulated WRITE SetSimulated)
    Q_PROPERTY(bool HWInterrupt READ HWInterrupt WRITE SetHWInterrupt)
    Q_PROPERTY(bool Value READ Value WRITE SetValue)
    Q_PROPERTY(QString LinkName READ LinkName)
    Q_PROPERTY(QString OrigName READ OrigName)
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)

public:
    TvIoBit(TvIoBits& Bits, TIoBit& Bit, QWidget* Parent);

    TIoBit& Bit() const { return FBit; }
    TvIoBits& Bits() const { return FBits; }
    int BitNr() const { return FBit.BitNr(); }
    int MustBeOn() const { return FBit.MustBeOn(); }
    void SetMustBeOn(int Must);
    bool Inverted() const { return FBit.Inverted(); }
    void SetInverted(bool On) { FBit.SetInverted(On); }
    int Filter() const { return FBit.Filter(); }
    void SetFilter(int Level) { FBit.SetFilter(Level); }
    bool Simulated() const { return FBit.Simulated(); }
    void SetSimulated(bool On) { FBit.SetSimulated(On); }
    bool HWInterrupt() const { return FBit.HWInterrupt(); }
    void SetHWInterrupt(bool On) { FBit.SetHWInterrupt(On); }
    bool Value() const { return FBit.Value(); }
    void SetValue(bool On);
    QString LinkName() const { return FBit.LinkName(); }
    QString OrigName() const { return FBit.OrigName(); }
    // The caption without its leading number and blank.
    QString GetCaption() const { return FBit.ShownName(); }
    void SetCaption(const QString& Name);

    // Re-captions with the current translation of the position name.
    Q_INVOKABLE void TrBitCaption();
    void UpdateHint();
    // Shows On and colours by Code without writing the bit.
    void Refresh(bool On, int Code);
    // Colours by the bit's CheckMust.
    void Recolor();

    // The right mouse button: the properties dialog (empty: none).
    std::function<void(TvIoBit* Bit)> OnProperties;

protected:
    void nextCheckState() override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void SetCode(int Code);
    TvIoBits& FBits;
    TIoBit& FBit;
    int FCode = 4;
};
