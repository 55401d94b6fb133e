// A serial port on a termios device, driven as the platform's communication
// ports are: opened exclusively, raw 8-bit bytes, five time-outs, and the DTR
// and RTS lines switched by the program.
//
// | rule              | behaviour                                                    |
// |-------------------|--------------------------------------------------------------|
// | open              | read and write, existing device only, exclusive: a second    |
// |                   | open of the same device (by any process) is refused          |
// | line              | 8 data bits; parity none, odd, even, mark or space; 1 or 2   |
// |                   | stop bits (1.5 is refused: the line discipline has no such   |
// |                   | setting); raw bytes, no hardware or software flow control,   |
// |                   | DTR and RTS left to the program                              |
// | a setting refused | the state read back decides: when it is not what was asked,  |
// |                   | the port is closed and the answer is false (never left open  |
// |                   | with its old settings); the error names the system's text.   |
// |                   | A pseudo-terminal carries no parity and is not asked for it  |
// | read time-outs    | total = multiplier * bytes asked + constant (both 0: no      |
// |                   | total limit); interval = the longest gap between two bytes   |
// |                   | once the first has come (0: no interval limit); with neither |
// |                   | a read waits until every byte asked has come                 |
// | write time-out    | total = multiplier * bytes + constant (both 0: no limit)     |
// | waits             | every wait also ends when the calling worker is told to stop |
// |                   | (its current stop event): the read answers what came so far  |
// | DTR / RTS         | through a line-control interface that tests can replace; a   |
// |                   | device that cannot switch them (a pseudo-terminal) answers   |
// |                   | false with the reason, which is not fatal to the port        |
// | port numbers      | COM port n opens the device that the program ini names in    |
// |                   | section "Serial", key "COM" + n (a bare name is in /dev),    |
// |                   | else /dev/ttyS(n - 1); only positive numbers name a port     |
//
// A port object belongs to one thread at a time; the bus that owns it
// serialises its traffic.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace platform {

class CustomIniFile;

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OnePointFive, Two };

// Milliseconds, as the platform's communication time-outs.
struct SerialTimeouts {
    uint32_t ReadInterval = 0;
    uint32_t ReadTotalMultiplier = 0;
    uint32_t ReadTotalConstant = 0;
    uint32_t WriteTotalMultiplier = 0;
    uint32_t WriteTotalConstant = 0;
};

// The modem control lines. The default acts on the device with ioctl; tests
// put a recorder in its place.
class LineControl {
public:
    virtual ~LineControl() = default;
    // false with error set when the device refuses.
    virtual bool SetDtr(int fd, bool on, QString* error) = 0;
    virtual bool SetRts(int fd, bool on, QString* error) = 0;
};
std::unique_ptr<LineControl> MakeDeviceLineControl();

class SerialPort {
public:
    SerialPort();
    explicit SerialPort(std::unique_ptr<LineControl> lines);
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device and applies the line settings; false with ErrorText
    // when either fails (the port is then closed).
    bool Open(const QString& devicePath, int baud, Parity parity, StopBits stopBits);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    QString DevicePath() const { return path_; }

    void SetTimeouts(const SerialTimeouts& t) { timeouts_ = t; }
    const SerialTimeouts& Timeouts() const { return timeouts_; }

    // Writes every byte within the write time-out; answers how many were
    // written (fewer on a time-out or an error, then ErrorText says why).
    int Write(const QByteArray& data);
    // Reads up to count bytes under the read time-outs.
    QByteArray Read(int count);
    // Blocks until every written byte has left the transmitter.
    bool WaitUntilSent();
    // Drops both queues.
    bool Purge();
    // Bytes in the receive queue; 0 when closed.
    int BytesWaiting() const;

    bool SetDtr(bool on);
    bool SetRts(bool on);

    // The kernel's RS-485 mode: the driver switches RTS around each
    // transmission itself. False (with ErrorText) where the adapter lacks it.
    bool EnableKernelRs485(bool rtsOnSend);

    // The last failure's text.
    QString ErrorText() const { return error_; }
    // The system's error code of the last failure (0 after success).
    int ErrorCode() const { return errorCode_; }

private:
    bool ApplyLine(int baud, Parity parity, StopBits stopBits);
    bool Fail(const QString& what, int err);

    std::unique_ptr<LineControl> lines_;
    int fd_ = -1;
    QString path_;
    SerialTimeouts timeouts_;
    QString error_;
    int errorCode_ = 0;
};

// The device of COM port n: the program ini's [Serial] "COM<n>" when it names
// one, else /dev/ttyS<n-1>. Empty for a number below 1.
QString ComPortDevicePath(int port, CustomIniFile& programIni);

}  // namespace platform
