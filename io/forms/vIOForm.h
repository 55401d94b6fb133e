// "Input/Output": the grid of all I/O bits, the line counter with its speed,
// clearing the counters, bit simulation on and off, and the counters form.
//
// The form owns the bit set (io/vIoBits.h); other modules reach bits by name
// through it, or through CurrentIoBits() where they cannot reach the form.
// Building the set writes every bit's initial value (on for the required
// states "on" and "wait on", else off), so outputs may switch when the form
// is made. The bit-name file is saved, when a line changed, as the form
// closes and when it is destroyed.
//
// Creation: the bit set in PanelBits; the counters form; frame 1's multiplier
// 0 (a first start) becomes 0.09; then, with the counter values kept around
// it, the stored swaps and multiplier are loaded again, counter 1's speed
// preset and the physical counter of each of the 13 slots cleared; the
// outputs enabled.
//
// "Cl&ear" asks "Sure to clear counter!"; on OK the logic programs are paused
// around reloading the card, applying the counters form's settings and
// clearing its counters (OnPauseAll true, then false).
#pragma once

#include "platform/ui/form.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPushButton;
class QScrollArea;
class TCounter;
class TFormAskBit;
class TFormCounters;
class TSavePos;
class TvIoBit;
class TvIoBits;
class TvParam;

namespace platform {
class TTimer;
}

class TFormIO : public platform::TForm {
    Q_OBJECT

public:
    // FileName: the bit-name file (empty: "ionames.txt").
    explicit TFormIO(const QString& FileName = QString(), QWidget* Parent = nullptr);
    ~TFormIO() override;

    TvIoBits* Bits() const { return FBits.get(); }
    TFormCounters* Counters() const { return FCounters; }
    TvIoBit* BitBox(int Index) const;

    // The lines of the bit-name file.
    QStringList GetBitNames() const;
    // The bit named by Name; 0 when there is none.
    int FindBit(const QString& Name) const;
    // The same, -1 when there is none: for every caller that acts on the bit.
    int FindBitOrNone(const QString& Name) const;
    bool GetBitByName(const QString& Name) const;
    bool SetBitByName(const QString& Name, bool Value) const;
    void BitNumbersToNames(const QString& Numbers, const QString& Separator, QString& Names) const;
    // Every bit simulated or not; the button then offers the other.
    void SetAllBitsSimulated(bool On);

    double GetCounter1Mult() const;
    TvParam* GetCounter1MultParam() const;
    // The line counter's multiplier; every logical row keeps its value.
    void SetCounter1Mult(double Mult);

    // Set by the main program: pause (true) or resume all logic programs.
    std::function<void(bool Paused)> OnPauseAll;

    // "Cl&ear": the question, then the clearing.
    void ClearClick();
    // Saves the bit-name file when a line changed; a failure is shown.
    void SaveBitNames();
    // One tick of Timer1: the status of every bit and the line counter.
    void RefreshShown();

    QPushButton* ButtonClose;
    TCounter* Counter1;
    TCounter* Counter1Speed;
    QPushButton* ButtonClear;
    QPushButton* ButtonClearSimu;
    QPushButton* ButtonCounters;
    QScrollArea* PanelBits;
    platform::TTimer* Timer1;
    TSavePos* SavePos;

protected:
    void DoCreate() override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildGrid();
    void AskBit(TvIoBit* Bit);
    QString FFileName;
    std::unique_ptr<TvIoBits> FBits;
    QWidget* FGrid = nullptr;
    QList<TvIoBit*> FBoxes;
    TFormCounters* FCounters = nullptr;
    TFormAskBit* FAskBit = nullptr;
};

extern TFormIO* FormIO;
