// The objects that make the line picture move: motors and roller lines run
// by a speed, simulated drives feeding them, encoders turned by the material,
// and the passive hair lines and mask pieces.
//
// A motor's Tick is a plain function of its state; its 20 ms timer only calls
// it, and runs exactly while the speed is not 0. Per tick a line moves its
// sheet by Speed * Ratio * Rpm world units.
//
// Encoder reading: the material leaving the roll moves towards smaller x, and
// that counts up. Turn(D) by a move of D changes the reading by -D, whether
// the encoder writes a machine counter (simulation), shows one, or has none
// (CounterNr 0 or less: it keeps its own reading); SetValue then GetValue
// answers the value set.
//
// Texts: motor = base text, Rpm (1 decimal) "," Ratio (6 decimals) "|";
// line = motor text, RollCount "|".
#pragma once

#include "linemodel/model/SimuObject.h"

#include <QPointer>
#include <QTimer>

class TsMotorObject : public TaSimuObject {
    Q_OBJECT
    Q_PROPERTY(double Speed READ Speed WRITE SetSpeed)
    Q_PROPERTY(double Rpm READ Rpm WRITE SetRpm)
    Q_PROPERTY(double Ratio READ Ratio WRITE SetRatio)

public:
    static constexpr int TickMs = 20;

    explicit TsMotorObject(QObject* Parent = nullptr);

    double Speed() const { return FSpeed; }
    // The timer runs exactly while the speed is not 0.
    virtual void SetSpeed(double V);
    double Rpm() const { return FRpm; }
    void SetRpm(double V) { FRpm = V; }
    double Ratio() const { return FRatio; }
    void SetRatio(double V) { FRatio = V; }
    // World units per tick.
    double Travel() const { return FSpeed * FRatio * FRpm; }
    bool Running() const { return FTimer.isActive(); }

    virtual void Tick() {}

    void Parse(QString& S) override;

protected:
    QString WriteText() const override;

private:
    double FSpeed = 0;
    double FRpm = 0;
    double FRatio = 0;
    QTimer FTimer;
};

// A section of roller conveyor: a motor that moves the sheet lying on it.
class TsLine : public TsMotorObject {
    Q_OBJECT
    Q_PROPERTY(TaSimuObject* Sheet READ Sheet WRITE SetSheet)
    Q_PROPERTY(int RollCount READ RollCount WRITE SetRollCount)

public:
    static constexpr int MaxRollCount = 50;

    explicit TsLine(QObject* Parent = nullptr) : TsMotorObject(Parent) {}

    TaSimuObject* Sheet() const { return FSheet.data(); }
    void SetSheet(TaSimuObject* S) { FSheet = S; }
    int RollCount() const { return FRollCount; }
    // 0 .. MaxRollCount.
    void SetRollCount(int N);

    // Moves the sheet by one tick's travel (its own Move, so it turns its
    // encoders and a strip keeps its roll end).
    void Tick() override;

    void Parse(QString& S) override;
    void Paint(QPainter& Canvas) const override;

protected:
    QString WriteText() const override;

private:
    QPointer<TaSimuObject> FSheet;
    int FRollCount = 5;
};

// A simulated drive: the frequency written to it is its motor's speed.
class TsInverter : public TaSimuObject {
    Q_OBJECT
    Q_PROPERTY(double Freq READ GetFreq WRITE SetFreq)
    Q_PROPERTY(TsMotorObject* Motor READ Motor WRITE SetMotor)

public:
    explicit TsInverter(QObject* Parent = nullptr) : TaSimuObject(Parent) {}
    double GetFreq() const { return FFreq; }
    void SetFreq(double F);
    TsMotorObject* Motor() const { return FMotor.data(); }
    void SetMotor(TsMotorObject* M) { FMotor = M; }

private:
    double FFreq = 0;
    QPointer<TsMotorObject> FMotor;
};

class TsEncoder : public TaSimuObject {
    Q_OBJECT
    Q_PROPERTY(int CounterNr READ CounterNr WRITE SetCounterNr)
    Q_PROPERTY(double Value READ GetValue WRITE SetValue)

public:
    // A circle of 250 x 250 on the line counter's row.
    explicit TsEncoder(QObject* Parent = nullptr);

    int CounterNr() const { return FCounterNr; }
    // Also makes it the active counter row.
    void SetCounterNr(int Nr);
    // The active counter row: 0 until CounterNr is set or the encoder loaded.
    int ActiveCounter() const { return FActive; }
    void Loaded() override;

    // The material moved by D under the encoder. With a counter and
    // SimulationOn the counter's physical reading goes down by D; the
    // encoder then re-reads the counter.
    void Turn(double D);
    void SetValue(double V);
    double GetValue();

private:
    bool HasCounter() const { return FCounterNr > 0; }

    int FCounterNr;
    int FActive = 0;
    // Minus the reading, as the counter's travel.
    double FValue = 0;
};

enum THairLineDirection { hldVertical, hldHorizontal, hldRaising, hldSinking };

class THairLine : public TaSimuObject {
    Q_OBJECT
    Q_PROPERTY(int LineDirection READ LineDirectionInt WRITE SetLineDirectionInt)

public:
    // A line without thickness (box height 1e-10).
    explicit THairLine(QObject* Parent = nullptr);
    THairLineDirection LineDirection() const { return FDir; }
    // Vertical and horizontal turn a line lying the other way.
    void SetLineDirection(THairLineDirection D);
    void Paint(QPainter& Canvas) const override;

private:
    int LineDirectionInt() const { return FDir; }
    void SetLineDirectionInt(int D) {
        if (D >= hldVertical && D <= hldSinking) SetLineDirection(THairLineDirection(D));
    }
    THairLineDirection FDir = hldVertical;
};

// An octagonal mask; the corner cuts are per cent of the shorter side.
class TMaskPiece : public TaSimuObject {
    Q_OBJECT
    Q_PROPERTY(bool Upwards READ Upwards WRITE SetUpwards)
    Q_PROPERTY(int xu1 READ xu1 WRITE Setxu1)
    Q_PROPERTY(int xu2 READ xu2 WRITE Setxu2)
    Q_PROPERTY(int xl1 READ xl1 WRITE Setxl1)
    Q_PROPERTY(int xl2 READ xl2 WRITE Setxl2)

public:
    explicit TMaskPiece(QObject* Parent = nullptr) : TaSimuObject(Parent) {}
    bool Upwards() const { return FUpwards; }
    void SetUpwards(bool V) { FUpwards = V, Repaint(); }
    int xu1() const { return Fxu1; }
    int xu2() const { return Fxu2; }
    int xl1() const { return Fxl1; }
    int xl2() const { return Fxl2; }
    void Setxu1(int V) { Fxu1 = V, Repaint(); }
    void Setxu2(int V) { Fxu2 = V, Repaint(); }
    void Setxl1(int V) { Fxl1 = V, Repaint(); }
    void Setxl2(int V) { Fxl2 = V, Repaint(); }

    // The octagon's corners in local pixels for a Width x Height control.
    QList<QPoint> Polygon() const;
    void Paint(QPainter& Canvas) const override;

private:
    bool FUpwards = false;
    int Fxu1 = 30, Fxu2 = 30, Fxl1 = 30, Fxl2 = 30;
};
