// "Counters": one row (TFrameCounter) per counter slot: the slot's physical
// counter, enable, multiplier, direction, simulation, the raw value and the
// speed. Only the frames with tags 0 to the provider's GetCountOfFysCounters
// are used; the others stay idle and never call the provider.
//
// Frame s works on the physical counter p that slot s names
// (GetCounterSlotPhys). A state that was never stored (a first start) is
// told apart by the box's grayed state, which only the constructor sets; at
// the end of loading such a frame is enabled, takes IsCounterSimulated(p),
// and (all but frame 0) counts backwards.
//
// Frame 1's swap and multiplier are the I/O form's: section "FormIO-Params",
// keys "CBSwapEncoder" and "Mult"; its multiplier starts at 0, which the I/O
// form replaces by 0.09 on a first start.
#pragma once

#include "platform/ui/form.h"

#include <QFrame>
#include <QList>

class QPushButton;
class TCheckBoxIni;
class TCounter;
class TSavePos;
class TvParam;

namespace platform {
class TTimer;
}

class TFrameCounter : public QFrame, public platform::Component {
    Q_OBJECT

public:
    // Slot: 0 to 12, also the frame's Tag. Used: the provider has the counter.
    TFrameCounter(int Slot, bool Used, QWidget* Parent);

    int Slot() const { return FSlot; }
    bool Used() const { return FUsed; }
    int Phys() const;

    TvParam* ParamIndex;
    TCheckBoxIni* CBEnabled;
    TvParam* ParamMult;
    TCheckBoxIni* CBSwap;
    TvParam* Counter;
    TCounter* CounterSpeed;
    TCheckBoxIni* CBSimulate;

    virtual bool IsEnabled() const;
    virtual void SetEnabled(bool On);
    virtual bool IsSimulated() const;
    virtual void SetSimulated(bool On);
    virtual void SetSwap(bool On);
    virtual void ApplyEnabled();

    // The defaults for what was never stored (see above).
    void EndLoading();
    // The slot's physical counter := ParamIndex.
    void ApplyIndex();
    // SetPhysCounterMultiplier and SetCntSpeedMultiplier with ParamMult.
    void ApplyMult();
    // Shows the raw reading and speed of p (the form's timer).
    void ShowReadings();
    void ClearCounter();

private:
    void UpdateCounterColor();
    const int FSlot;
    const bool FUsed;
};

class TFormCounters : public platform::TForm {
    Q_OBJECT

public:
    static constexpr int FrameCount = 7;  // "Timer 1", "Counter 1" .. "Counter 6"

    explicit TFormCounters(QWidget* Parent = nullptr);

    TFrameCounter* Frame(int Slot) const { return Slot >= 0 && Slot < FFrames.size() ? FFrames[Slot] : nullptr; }
    // The frames with tags 0 to GetCountOfFysCounters, at most FrameCount.
    int UsedCount() const { return FUsedCount; }

    // Nothing outside 0 to the counter count.
    void SetCounterMult(int Slot, double Mult);
    double GetCounterMult(int Slot) const;  // 0 outside
    // For each used frame: the slot's counter := ParamIndex; then each used
    // frame's multipliers and enable.
    void ApplySettings();
    // Every used frame's counter to 0.
    void ClearCounters();

    QPushButton* ButtonClose;
    platform::TTimer* Timer1;
    TSavePos* SavePos;

protected:
    void DoCreate() override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QList<TFrameCounter*> FFrames;
    int FUsedCount = 0;
};

extern TFormCounters* FormCounters;
