// The steps through which programs touch the machine: inputs tested, outputs
// and bit simulation set (through the I/O driver table), the logical counter
// rows tested, set and read, and the priority of the program's own thread.
//
// | keyword              | argument                  | action                                   |
// |----------------------|---------------------------|------------------------------------------|
// | CondAInpOn / Off     | a bit name                | condition: the bit is on / off           |
// | DoAOutOn / Off       | a bit name                | SetBit on / off                          |
// | IOSimuOn / Off       | a bit name                | SetBitSimulated true / false             |
// | CondMeas> / <        | value ";" row             | condition: row's reading > / < value     |
// | CondMove             | value ";" row             | condition: moved more than value since   |
// |                      |                           | the step was entered (negative: back)    |
// | SetCounter           | value ";" row [";m"]      | row := value; with m: row -> slot        |
// | GetCounter           | value ";" row [";m"]      | pushes the row's reading                 |
// | SetPriority          | 0..6 or "Pop"             | the program thread's priority            |
//
// Values are numbers or "Pop"; the row defaults to 1. "Rounded" is halves to
// even: the slot of SetCounter with m and the priority.
//
// Bit names are looked up in the I/O form's bit set (CurrentIoBits) when the
// step is read; a name may be given by number ("12"), by name, or both ("12
// cut is down"), the name winning. A name that names no bit (or a program
// read before the bit set exists) is never taken for bit 0: the step keeps
// the text it was read with, is reported at load as not understood, writes
// that text back unchanged, and does nothing when run (as a condition it is
// false). A known bit is written as its line of the bit-name file, which
// begins with its number.
//
// An input condition that holds its program blocks in the I/O layer's wait
// (with the program's abort event, so a pause, stop or jump ends it: false,
// next line); one followed by "IfTrueGoto"/"IfFalseGoto" is sampled once.
// A priority outside 0..6 is brought into it and reported once per step.
#pragma once

#include "logic/stepmodel.h"

#include <atomic>

class TStepIOCond : public TStepCond {
public:
    void ParseArgs(const QString& Text) override;
    QString ArgsText() const override;
    // The bit chosen in the dialog: a known bit from now on.
    void SetBitIndex(int Index);
    // The bit: its index in the bit set, -1 when the name names none.
    int BitIndex = -1;
};

class TStepCondAInpOn : public TStepIOCond {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepCondAInpOn>(); }
    QString Keyword() const override { return QStringLiteral("CondAInpOn"); }
    QString Explanation() const override { return QStringLiteral("True when selected input is on  (state)."); }
    bool Evaluate(TStepContext& Context) override;
    bool CanBlock() const override { return true; }
    bool BlockUntil(TStepContext& Context) override;

protected:
    virtual bool WantOn() const { return true; }
};

class TStepCondAInpOff : public TStepCondAInpOn {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepCondAInpOff>(); }
    QString Keyword() const override { return QStringLiteral("CondAInpOff"); }
    QString Explanation() const override { return QStringLiteral("True when selected input is off (state)."); }

protected:
    bool WantOn() const override { return false; }
};

class TStepDoAOutOn : public TStepIOCond {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepDoAOutOn>(); }
    QString Keyword() const override { return QStringLiteral("DoAOutOn"); }
    QString Explanation() const override { return QStringLiteral("Set selected output on (perm)."); }
    bool IsCondition() const override { return false; }
    void Enter(TStepContext& Context) override { TStepDouble::Enter(Context); }
    int Execute(TStepContext& Context) override;

protected:
    virtual void Act() const;
};

class TStepDoAOutOff : public TStepDoAOutOn {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepDoAOutOff>(); }
    QString Keyword() const override { return QStringLiteral("DoAOutOff"); }
    QString Explanation() const override { return QStringLiteral("Set selected output off (perm)."); }

protected:
    void Act() const override;
};

class TStepIOSimuOn : public TStepDoAOutOn {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepIOSimuOn>(); }
    QString Keyword() const override { return QStringLiteral("IOSimuOn"); }
    QString Explanation() const override { return QStringLiteral("Set IO-bit simulated."); }

protected:
    void Act() const override;
};

class TStepIOSimuOff : public TStepDoAOutOn {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepIOSimuOff>(); }
    QString Keyword() const override { return QStringLiteral("IOSimuOff"); }
    QString Explanation() const override { return QStringLiteral("Set IO-bit not-simulated."); }

protected:
    void Act() const override;
};

class TStepCounterCond : public TStepCond {
public:
    int Decimals() const override { return 1; }
    void ParseArgs(const QString& Text) override;
    QString ArgsText() const override;
    int CounterRow = 1;
};

class TStepCondMeasureGT : public TStepCounterCond {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepCondMeasureGT>(); }
    QString Keyword() const override { return QStringLiteral("CondMeas>"); }
    QString Explanation() const override { return QStringLiteral("True when measure is > chosen value"); }
    bool Evaluate(TStepContext& Context) override;
};

class TStepCondMeasureLT : public TStepCounterCond {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepCondMeasureLT>(); }
    QString Keyword() const override { return QStringLiteral("CondMeas<"); }
    QString Explanation() const override { return QStringLiteral("True when measure is < chosen value"); }
    bool Evaluate(TStepContext& Context) override;
};

// The start reading is kept in the context (D1) when the step is entered.
class TStepCondMove : public TStepCounterCond {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepCondMove>(); }
    QString Keyword() const override { return QStringLiteral("CondMove"); }
    QString Explanation() const override {
        return QStringLiteral("True when line has gone this much forward(+) or backward(-)");
    }
    void Enter(TStepContext& Context) override;
    bool Evaluate(TStepContext& Context) override;
};

class TStepSetCnt : public TStepDouble {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepSetCnt>(); }
    int Decimals() const override { return 1; }
    QString Keyword() const override { return QStringLiteral("SetCounter"); }
    QString Explanation() const override { return QStringLiteral("Set virtual counter value"); }
    void ParseArgs(const QString& Text) override;
    QString ArgsText() const override;
    int Execute(TStepContext& Context) override;
    int CounterRow = 1;
    bool Map = false;
};

class TStepGetCnt : public TStepSetCnt {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepGetCnt>(); }
    QString Keyword() const override { return QStringLiteral("GetCounter"); }
    QString Explanation() const override { return QStringLiteral("Get virtual counter value"); }
    int Execute(TStepContext& Context) override;
};

class TStepSetPrio : public TStepDouble {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepSetPrio>(); }
    int Decimals() const override { return 0; }
    QString Keyword() const override { return QStringLiteral("SetPriority"); }
    QString Explanation() const override {
        return QStringLiteral("Thread priority, 0=idle, 3 = normal, 6=TimeCritical");
    }
    int Execute(TStepContext& Context) override;

private:
    std::atomic<bool> reported_{false};
};

// The slot of "SetCounter" with m, and the priority: nearest, halves to
// even, held in [Lo, Hi] (a NaN gives Lo).
int RoundedInRange(double X, int Lo, int Hi);

// Registers "CondAInpOn" to "SetPriority".
void RegisterIOSteps();
