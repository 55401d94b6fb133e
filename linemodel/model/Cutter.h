// An animated cutter, press or punch: a dotted outline with an upper and a
// lower blade, each moving between its rest position (Hole) and its working
// position (Org) on its own timer.
//
// A blade's Tick is a plain function of its state (the timer only calls it);
// every start, end and overrun of a stroke is told through OnBlade:
//   0 work stroke reached Org         4 work stroke started
//   1 return stroke reached Hole      5 return stroke started
//   2 passed a limit in or after the work stroke, stopped
//   3 passed a limit in the return stroke, stopped
//   6 reset to Hole
// A stroke's step per tick is Interval * Direction * |Hole - Org| / T / 1000
// with T the stroke's time (TimeWork or TimeRet), or 1 when that time is 0
// (and for the work stroke while Fast); a step of 0 becomes one world unit.
#pragma once

#include "linemodel/model/SimuObject.h"

#include <QTimer>

#include <functional>

class TCutter;
class TBlade;

enum TBladeMessage {
    bmWorkDone = 0,
    bmReturnDone = 1,
    bmWorkOverrun = 2,
    bmReturnOverrun = 3,
    bmWorkStarted = 4,
    bmReturnStarted = 5,
    bmReset = 6,
};

using TBladeEvent = std::function<void(TBlade* Blade, TBladeMessage Msg)>;

enum TBladeLine { blOnline, blUpperLeft, blUpperRight };

class TBlade : public QObject {
    Q_OBJECT
    Q_PROPERTY(double Min MEMBER Min)
    Q_PROPERTY(double Max MEMBER Max)
    Q_PROPERTY(double Org MEMBER Org)
    Q_PROPERTY(double Hole READ Hole WRITE SetHole)
    Q_PROPERTY(double TimeWork MEMBER TimeWork)
    Q_PROPERTY(double TimeRet MEMBER TimeRet)
    Q_PROPERTY(int Direction MEMBER Direction)
    Q_PROPERTY(bool AutoCut MEMBER AutoCut)
    Q_PROPERTY(int Interval READ GetInterval WRITE SetInterval)
    Q_PROPERTY(double RelPosY READ RelPosY WRITE SetRelPosY)

public:
    enum TState { Idle, Working, Returning };

    explicit TBlade(TCutter* Cutter);

    double Min = 0;
    double Max = 0;
    double Org = 0;
    double TimeWork = 1.0;
    double TimeRet = 1.0;
    // +1: the work stroke goes up; -1: down; 0: the blade does not move.
    int Direction = -1;
    bool AutoCut = false;
    TBladeEvent OnBlade;

    double Hole() const { return FHole; }
    // Re-arranges the cutter and resets the blade.
    void SetHole(double V);
    double RelPosY() const { return FRelPosY; }
    // Places the blade's shape at the cutter's y + V.
    void SetRelPosY(double V);
    int GetInterval() const { return FInterval; }
    void SetInterval(int V);
    bool Fast() const { return FFast; }
    void SetFast(bool V);

    // The cutter the blade belongs to (its Tag names the tool).
    TCutter* Cutter() const { return FCutter; }
    TaSimuObject* Shape() const { return FShape; }
    QTimer& Timer() { return FTimer; }
    TState State() const { return FState; }
    bool Running() const { return FTimer.isActive(); }
    double Step() const { return FStep; }
    double Stroke() const { return FStroke; }

    void UpdateStroke();
    bool AtHole() const;
    void Work();
    void Return();
    // Stop, at Hole, message 6.
    void Reset();
    // The timer stops.
    void Stop();
    // One timer tick of the running stroke.
    void Tick();

private:
    void WorkTick();
    void ReturnTick();
    void Report(TBladeMessage Msg) {
        if (OnBlade) OnBlade(this, Msg);
    }

    TCutter* FCutter;
    TaSimuObject* FShape;
    QTimer FTimer;
    double FHole = 0;
    double FRelPosY = 0;
    int FInterval = 100;
    bool FFast = false;
    double FStroke = 0;
    double FStep = 0;
    double FTarget = 0;
    TState FState = Idle;
};

class TCutter : public TaSimuObject {
    Q_OBJECT
    Q_PROPERTY(TBlade* BladeUpper READ BladeUpper)
    Q_PROPERTY(TBlade* BladeLower READ BladeLower)
    Q_PROPERTY(int BladeLine READ BladeLineInt WRITE SetBladeLineInt)
    Q_PROPERTY(bool Fast READ GetFast WRITE SetFast)

public:
    explicit TCutter(QObject* Parent = nullptr);
    ~TCutter() override;

    TBlade* BladeUpper() const { return FUpper; }
    TBlade* BladeLower() const { return FLower; }
    TBladeLine BladeLine() const { return FBladeLine; }
    // Arrange, then ResetBlades.
    void SetBladeLine(TBladeLine V);
    bool GetFast() const { return FUpper->Fast(); }
    void SetFast(bool V);
    void SetOnBladeUpper(TBladeEvent E) { FUpper->OnBlade = std::move(E); }
    void SetOnBladeLower(TBladeEvent E) { FLower->OnBlade = std::move(E); }

    // The blades' shapes share the cutter's surface; the cutter is on top.
    void SetSurface(TScale* Surface) override;
    void SetVisible(bool V) override;
    // Re-computing the cutter's bounds (a move, a new box) arranges the blades.
    void UpdateBounds(bool Force) override;

    // Places both blades' shapes from the cutter's box and the blade line.
    void Arrange();
    // Each on the lower blade, then the upper.
    void ResetBlades();
    void WorkBlades();
    void ReturnBlades();
    void StopBlades();

    void Paint(QPainter& Canvas) const override;

private:
    int BladeLineInt() const { return FBladeLine; }
    void SetBladeLineInt(int V) {
        if (V >= blOnline && V <= blUpperRight) SetBladeLine(TBladeLine(V));
    }

    TBlade* FUpper = nullptr;
    TBlade* FLower = nullptr;
    TBladeLine FBladeLine = blOnline;
};
