// One Yaskawa inverter: a device parameter table whose parameters are
// Modbus registers of one slave, with the commands the machine needs.
//
// Which register does what comes from the type file's [Names] (defaults: the
// usual layout, run command r001 with run in bit 0 and reverse in bit 1,
// reset as the value 8, frequency r002, status r044 with fault bit 4000 hex).
//
// | command    | behaviour                                                    |
// |------------|--------------------------------------------------------------|
// | SetHz      | direction from the sign, frequency parameter := abs(Hz), the |
// |            | run fields set in memory, then SendRunHz                     |
// | SendRunHz  | one run register: when the frequency register follows it and |
// |            | it is the direction register, one two-register write; else   |
// |            | direction, frequency, run in that order. Separate run and    |
// |            | reverse registers: frequency (when running), then the idle   |
// |            | one := 0 and the active one                                  |
// | Stop       | run fields := 0, written to the drive at once (both layouts) |
// | Reset      | a reset sequence when set; else run and reverse := 0, reset  |
// |            | := the reset value, then reset, reverse and run := 0;        |
// |            | stops at the first bus error (false)                         |
// | IsOk       | the status register read; no bus error and no fault bit      |
// | simulated  | run, stop, frequency, reset and IsOk answer success without  |
// |            | traffic (the whole line runs simulated); the raw register    |
// |            | writes of a simulated slave still answer false               |
// | names      | a register name the table lacks is an error, never another   |
// |            | register                                                     |
// Write sequences ("n001#5;r001#0;"): entries in order, each written without
// read-back, stopping after the first that leaves a bus error; an entry
// naming no parameter is skipped and reported on "yd".
//
// Threads: the commands of one drive run one at a time (a recursive lock of
// the drive); the registers go through the line lock.
#pragma once

#include "io/params/vParams.h"
#include "vcomp/bus/vModbus.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class TYasParams;

class TYasParamValue : public TParamValue {
public:
    explicit TYasParamValue(TModBusSlave* Slave) : FSlave(Slave) {}
    int StoreRamRegister = 0;
    int StoreEEPROMRegister = 0;
    QString StoreEEPROMSequence;

    void DeviceWrite(bool NoVerify, QString& Msg, double V) override;
    void DeviceRead(QString& Msg) override;
    void AfterStoreHook() override;
    void AfterWriteHook() override;

private:
    TModBusSlave* FSlave;
};

class TYasParams : public TParams {
    Q_OBJECT
    Q_PROPERTY(int Slave READ GetSlave WRITE SetSlave)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool Simulated READ Simulated WRITE SetSimulated)
    Q_PROPERTY(int Direction READ GetDirection WRITE SetDirection)

public:
    explicit TYasParams(QObject* Owner = nullptr);
    ~TYasParams() override;

    struct TNames {
        QString NameRun = QStringLiteral("r001"), NameReverse, NameReset, NameDirection;
        QString NameHz = QStringLiteral("r002"), NameMaxHz = QStringLiteral("n012"), NameMinHz = QStringLiteral("n017");
        QString NameAccTime = QStringLiteral("n019"), NameDecTime = QStringLiteral("n020");
        QString NameOutWrite = QStringLiteral("r009"), NameOutRead = QStringLiteral("r032");
        QString NameInRead = QStringLiteral("r043"), NameInWrite = QStringLiteral("r001");
        QString NameInvStatus = QStringLiteral("r044"), NameReadHz = QStringLiteral("r036");
        QString NameMaxA = QStringLiteral("n032"), NameReadA = QStringLiteral("r039");
        QString NameMaxV = QStringLiteral("n013"), NameReadV = QStringLiteral("r040");
        QString NameFreqRef = QStringLiteral("r035");
        QString InputNames = QStringLiteral("S1,S2,S3,S4,S5,S6"), OutputNames = QStringLiteral("MA-MC,M1-M2");
        int cInvFault = 0x4000, ResetBitValue = 8;
        int InCount = 6, InReadShift = 0, InWriteShift = 4, InWriteStart = 2;
        int OutCount = 2, OutReadShift = 5, OutWriteShift = 0;
        int StoreRamRegister = 0, StoreEEPROMRegister = 0;
        QString StoreEEPROMSequence, ResetSequence;
        int cForwardRun = 1, cReverseRun = 3, cRunBit = 0, cDirectionBit = 0, cRunMask = 3, cDirectionMask = 3;
        int cRunMaskOr = 0, cDirectionMaskOr = 0;
    };
    // The [Names] of the type file (what LoadParams read).
    TNames Names() const;

    TModBusSlave* ModbusSlave() const { return FSlave; }
    TModbus* Modbus() const { return FSlave->modbus(); }
    void SetModbus(TModbus* M) { FSlave->setModbus(M); }
    bool Enabled() const { return FSlave->Enabled(); }
    void SetEnabled(bool V) { FSlave->SetEnabled(V); }
    bool Simulated() const { return FSlave->Simulated(); }
    void SetSimulated(bool V) { FSlave->SetSimulated(V); }
    bool Running() const { return FRunning.load(); }

    void LoadParams(QString& Msg) override;
    std::unique_ptr<TParamValue> NewParamValue(const QString& Name) override;
    void AfterSaveAll() override;
    void AfterStore() override;

    virtual void SetDirection(int Dir);
    virtual int GetDirection() const { return FDirection.load(); }
    virtual bool BindCommandParams();
    virtual void ReadRunHz();
    virtual bool SendRunHz();
    virtual int GetSlave() const { return FSlave->slave(); }
    virtual void SetSlave(int S) { FSlave->setSlave(S); }
    virtual bool SetHz(double Hz);
    virtual bool SetHzRun(double Hz);
    virtual double GetActualHz();
    virtual double GetMaxHz();
    virtual double GetMinHz();
    virtual double SetHzRunRead(double Hz);
    virtual double GetAccRate();
    virtual double GetDecRate();
    virtual bool IsOk();
    virtual bool Stop();
    virtual bool Reset();
    // The drive panel: a seam until the panel form exists (it installs the
    // hook).
    virtual void ShowPanel();
    virtual void ShowPanelModal();
    static inline void (*PanelHook)(TYasParams* Drive, bool Modal) = nullptr;
    // The error window at the channel "me".
    virtual void ShowComm();
    virtual void GetLastError(QString& Text);

    // Runs a write sequence; false when it stopped at a bus error.
    bool RunSequence(const QString& Sequence);

private:
    bool OneRunRegister() const { return FRun == FReverse; }
    bool BusError() const { return !FSlave->ErrorText().isEmpty(); }
    bool WriteReg(TParamValue* P, int Value);
    static void SetField(TParamValue* P, int Bit, int Mask, int Or, int X);
    void ReadNames();

    TModBusSlave* FSlave;
    mutable std::recursive_mutex FCommandLock;
    TNames FNames;
    std::atomic<bool> FRunning{false};
    std::atomic<int> FDirection{1};
    std::atomic<double> FHz{0};
    // The command parameters and the table they live in.
    std::shared_ptr<TParamList> FBound;
    TParamValue *FRun = nullptr, *FReverse = nullptr, *FReset = nullptr, *FDir = nullptr, *FHzParam = nullptr;
};
