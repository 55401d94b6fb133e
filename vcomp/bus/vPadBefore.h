// Pacing of a Modbus line: a minimum quiet time before each send.
//
// TPadBefore does nothing. TPadBeforeByTime waits before a send until MinDt
// seconds have passed since the last send (0.01 s without a MinDt source);
// to the slave of the last send MinDtSame applies instead when it is given
// and 0 or more. A pause of 1e-9 s or less, and a gap of more than 3 s since
// the last send, need no wait. Times come from the machine clock.
//
// The line lock is held around WaitBefore and AfterSend, so they need no lock
// of their own beyond what makes the times whole (atomics).
#pragma once

#include <QString>

#include <atomic>
#include <functional>

class TPadBefore {
public:
    virtual ~TPadBefore() = default;
    virtual void WaitBefore(int Slave);
    virtual void AfterSend(int Slave);
    virtual QString StateText();
};

class TPadBeforeByTime : public TPadBefore {
public:
    // A parameter's current value (seconds); empty when there is none.
    using TSource = std::function<double()>;
    using TClock = std::function<double()>;
    using TSleep = std::function<void(unsigned Ms)>;

    TPadBeforeByTime(TSource MinDt = {}, TSource MinDtSame = {});
    // Tests give a clock and a sleep of their own; by default the monotonic
    // clock and a sleep that ends when the calling worker is told to stop.
    void SetClock(TClock Now, TSleep Sleep);

    void WaitBefore(int Slave) override;
    void AfterSend(int Slave) override;
    QString StateText() override;
    // The wait WaitBefore would make now, in ms (truncated).
    unsigned PauseMs(int Slave) const;

private:
    TSource FMinDt, FMinDtSame;
    TClock FNow;
    TSleep FSleep;
    std::atomic<double> FLastSend{-1e9};
    std::atomic<int> FLastSlave{-1};
};
