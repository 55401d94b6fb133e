// One serial port driven as a half-duplex RS-485 line for the Modbus master.
//
// | operation  | behaviour                                                     |
// |------------|---------------------------------------------------------------|
// | Open       | closes, then opens "COM" + Port (the device DevicePathOf      |
// |            | names) exclusively with the settings; a failed open asks      |
// |            | AskRetry (when ShowErrors and set) with the system's error    |
// |            | text, and reports "Can not open port <n>" on "ce". Settings   |
// |            | the port refuses (1.5 stop bits, an unknown baud) close it    |
// |            | again: the answer is false, never "open" with old settings    |
// | Send       | DTR / RTS raised before (as set), stale received bytes        |
// |            | dropped, the frame written, optionally drained ("Wait TX      |
// |            | Empty"), the echo read back ("Wait send chars"), an expected  |
// |            | answer read, DTR / RTS dropped after; true when every byte    |
// |            | was written (and the expected answer came)                    |
// | Read       | up to Count bytes within the read time-outs                   |
// | ReadUntil  | reads until the last bytes equal Pattern: Pattern, else the   |
// |            | first 10 bytes read; gives up after kReadUntilLimit bytes of  |
// |            | noise so that a babbling line cannot hold the bus for ever    |
// | second use | a Send while one runs, a read while one runs: refused with    |
// |            | its message (the marks are atomic)                            |
// | closed     | Send, Read and ReadUntil do nothing and report nothing        |
//
// Reports: "ce" errors, "cd" byte dumps; each text starts "Com485-<port>:".
//
// Threads: every operation holds the port's lock (recursive), which is also
// the line lock of the Modbus master that owns the port, so that reopening
// from the settings window waits for a running exchange. The window is a
// separate object; worker threads never touch it.
#pragma once

#include "platform/kernel/kernel.h"
#include "platform/serial/serialport.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace platform {
class CustomIniFile;
}

class TCom485 : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Port READ Port WRITE SetPort)
    Q_PROPERTY(int Baud READ Baud WRITE SetBaud)
    Q_PROPERTY(QString Parity READ Parity WRITE SetParity)
    Q_PROPERTY(QString StopBits READ StopBits WRITE SetStopBits)
    Q_PROPERTY(bool Opened READ Opened)
    Q_PROPERTY(int InCount READ InCount)
    Q_PROPERTY(bool ShowErrors READ ShowErrors WRITE SetShowErrors)
    Q_PROPERTY(bool InUse READ InUse)
    Q_PROPERTY(bool TimedOut READ TimedOut)
    Q_PROPERTY(int ResponseTime READ ResponseTime WRITE SetResponseTime)

public:
    // What the settings window edits; saved under the window's name.
    struct TSettings {
        int Baud = 9600;
        int Port = 1;
        QString Parity = QStringLiteral("None");
        QString StopBits = QStringLiteral("1");
        QString DataBits = QStringLiteral("8");  // shown only: the port always uses 8
        int ReadIntervalTimeout = 100;           // ms between two received bytes
        int ReadTotalTimeoutMultiplier = 20;     // ms per byte asked for
        int ReadTotalTimeoutConstant = 500;      // ms added to each read
        int WriteTotalTimeoutMultiplier = 20;
        int WriteTotalTimeoutConstant = 500;
        bool SetDTR = false;  // "Set DTR before"
        bool ClearDTR = false;
        bool SetRTS = false;
        bool ClearRTS = false;
        bool WaitTXEmpty = false;
        bool WaitSame = false;  // "Wait send chars": read back the echo
        bool SetPrio = false;   // "SetPriority TC"
    };
    static constexpr int kMaxBaud = 115200;
    static constexpr int kReadUntilLimit = 256;

    // Name is the settings window's name (its section is Name + "-Params").
    // Lines replaces the device's DTR/RTS switching (tests record it).
    explicit TCom485(const QString& Name, QObject* Parent = nullptr,
                     std::unique_ptr<platform::LineControl> Lines = nullptr);
    ~TCom485() override;

    // Settings from the window (which keeps them saved, vcomp/bus/forms); a
    // parity or stop-bit text outside its list
    // becomes "None" or "1". Does not reopen.
    void SetSettings(const TSettings& S);
    TSettings Settings() const;
    static QString SectionOf(const QString& Name) { return Name + QStringLiteral("-Params"); }

    // Device of a COM port number; by default through the program ini.
    using TDevicePathOf = std::function<QString(int Port)>;
    void SetDevicePathOf(TDevicePathOf F);
    // The Abort/Retry question after a failed open (true: retry), and the
    // warning after refused settings. Unset: one attempt, no question.
    using TAskRetry = std::function<bool(const QString& Text)>;
    void SetAskRetry(TAskRetry F);
    using TWarn = std::function<void(const QString& Text)>;
    void SetWarn(TWarn F);

    virtual bool Open();
    void Close();
    virtual bool Opened() const;
    virtual bool Send(const QByteArray& Frame, const QByteArray& Expected = {});
    virtual QByteArray Read(int Count);
    virtual QByteArray ReadUntil(const QByteArray& Pattern);
    void Purge();
    void SetDTR(bool On);
    void SetRTS(bool On);

    int Port() const;
    void SetPort(int V);
    int Baud() const;
    void SetBaud(int V);
    QString Parity() const;
    void SetParity(const QString& V);
    QString StopBits() const;
    void SetStopBits(const QString& V);
    int InCount() const;
    bool ShowErrors() const { return FShowErrors.load(); }
    void SetShowErrors(bool V) { FShowErrors.store(V); }
    bool InUse() const { return FInUse.load(); }
    bool TimedOut() const { return false; }
    int ResponseTime() const { return 0; }
    void SetResponseTime(int) {}
    // The system's error code of the last failure.
    int LastError() const { return FLastError.load(); }
    QString LastErrorText() const;

    // The line lock (recursive).
    platform::CriticalSection& Lock() const { return FLock; }

private:
    QString Prefix() const;
    QByteArray RawRead(int Count);
    void ReadEcho(const QByteArray& Sent);
    bool ReadExpected(const QByteArray& Expected);
    bool ApplyReopen();

    mutable platform::CriticalSection FLock;
    std::unique_ptr<platform::SerialPort> FPortDevice;
    TSettings FSettings;
    TDevicePathOf FDevicePathOf;
    TAskRetry FAskRetry;
    TWarn FWarn;
    std::atomic<bool> FShowErrors{true};
    std::atomic<bool> FWriting{false};
    std::atomic<bool> FInUse{false};
    std::atomic<int> FLastError{0};
    std::atomic<int> FPortNumber{1};
    QString FLastErrorText;
};

// "None" ... "Space" to the port's parity; anything else is no parity.
platform::Parity ParityOf(const QString& Text);
platform::StopBits StopBitsOf(const QString& Text);
