// The Modbus RTU master of one RS-485 line, and one slave address on it.
//
// Every register operation holds the line lock (the port's, recursive) for
// the whole exchange, retries and pacing sleeps included, so the
// user-interface thread, the watchdogs, the positioning and conveyor threads
// and the logic programs can all use the drives of one line.
//
// The exchange of one operation:
// | step     | behaviour                                                     |
// |----------|---------------------------------------------------------------|
// | attempts | 1 + the integer part of the retry source's value; a negative  |
// |          | value still makes one attempt (1 without a source)            |
// | each     | pacing WaitBefore; the frame with its CRC is sent; a sound    |
// | attempt  | send tells the watchdog the line is alive; bytes before the   |
// |          | slave byte are skipped; the function byte decides: the        |
// |          | request's function reads the rest of the answer, the function |
// |          | with bit 7 reads code and CRC (the check reports it), any     |
// |          | other byte fails the attempt; pacing AfterSend                |
// | check    | as CheckAnswer (vModbusFrame.h): only a sound answer that     |
// |          | belongs to the request gives values; otherwise they are 0     |
// Reports: "me" errors, "md" values; each reads "Modbus: <slave> <function>
// [<register>] <message> : <last answer's bytes>".
#pragma once

#include "vcomp/bus/vCom485.h"
#include "vcomp/bus/vPadBefore.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// The line's watchdog as the master sees it; the watchdog thread implements it.
class TModbusWatch {
public:
    virtual ~TModbusWatch() = default;
    virtual void Reset() = 0;
    virtual void Pause() = 0;
    virtual void Continue() = 0;
    // Inverter: the inverter control whose drive is polled next.
    virtual void SetCurrent(QObject* Inverter) = 0;
};

class TModbus : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Port READ Port)

public:
    using TSource = std::function<double()>;

    // Makes its port (the settings window's name PortName). Pacing null: a
    // plain TPadBefore. Retries: the retry parameter's value, may be empty.
    TModbus(const QString& PortName, std::unique_ptr<TPadBefore> Pacing, TSource Retries, QObject* Parent = nullptr);
    // With a port of the caller's (tests, other carriers of bytes).
    TModbus(std::unique_ptr<TCom485> Com, std::unique_ptr<TPadBefore> Pacing, TSource Retries,
            QObject* Parent = nullptr);
    ~TModbus() override;

    bool SetReg(int Slave, int Reg, int Value, QString& ErrText);
    bool SetReg2(int Slave, int Reg, int Value1, int Value2, QString& ErrText);
    bool ReadReg(int Slave, int Reg, QString& ErrText, int& Value);
    bool ReadReg2(int Slave, int Reg, QString& ErrText, int& Value1, int& Value2);

    bool Open() { return FCom->Open(); }
    bool IsOpen() const { return FCom->Opened(); }
    int Port() const { return FCom->Port(); }
    TCom485& Com() const { return *FCom; }
    TPadBefore& Pacing() const { return *FPacing; }
    platform::CriticalSection& Lock() const { return FCom->Lock(); }
    // The last answer's bytes (under the lock: a copy).
    QByteArray LastAnswer() const;

    // The line's watchdog (not owned; null: none).
    void SetWatch(TModbusWatch* Watch) { FWatch.store(Watch); }
    void WatchSetCurrent(QObject* Inverter);
    void WatchReset();
    void WatchPause();
    void WatchContinue();

private:
    bool Operation(int Slave, int Function, int Reg, int Count, int Value1, int Value2, QString& ErrText, int* Out1,
                   int* Out2);
    bool Transact(int Slave, int Function, const QByteArray& Frame, int AnswerLength);
    void Report(const char* Channel, int Slave, int Function, int Reg, const QString& Message);

    std::unique_ptr<TCom485> FCom;
    std::unique_ptr<TPadBefore> FPacing;
    TSource FRetries;
    std::atomic<TModbusWatch*> FWatch{nullptr};
    QByteArray FAnswer;
};

class TModBusSlave : public QObject {
    Q_OBJECT
    Q_PROPERTY(int slave READ slave WRITE setSlave)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool Simulated READ Simulated WRITE SetSimulated)

public:
    explicit TModBusSlave(TModbus* Modbus = nullptr, int Slave = 1, QObject* Parent = nullptr);

    TModbus* modbus() const { return FModbus.load(); }
    void setModbus(TModbus* M) { FModbus.store(M); }
    int slave() const { return FSlave.load(); }
    void setSlave(int S) { FSlave.store(S); }
    bool Enabled() const { return FEnabled.load(); }
    void SetEnabled(bool V) { FEnabled.store(V); }
    bool Simulated() const { return FSimulated.load(); }
    void SetSimulated(bool V) { FSimulated.store(V); }

    // A simulated slave makes no traffic: writes answer false, reads true
    // with the caller's value unchanged.
    bool SetReg(int Reg, int Value);
    bool SetReg2(int Reg, int Value1, int Value2);
    bool ReadReg(int Reg, int& Value);
    bool ReadReg2(int Reg, int& Value1, int& Value2);

    // A line is set; simulated, or the line's port is open; address 0 or
    // more; enabled.
    bool IsUsable() const;
    // Opens the error window of the Modbus channel "me".
    void ShowErrors() const;
    // The last error of this slave ("" after success).
    QString ErrorText() const;
    void SetErrorText(const QString& T);

private:
    std::atomic<TModbus*> FModbus;
    std::atomic<int> FSlave;
    std::atomic<bool> FEnabled{true};
    std::atomic<bool> FSimulated{false};
    mutable std::mutex FErrorLock;
    QString FError;
};
