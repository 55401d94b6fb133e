/*
 * Drives a serial device through a non-blocking termios descriptor. Open locks the device, then
 * ApplyLine sets raw mode and checks what the driver really kept. Write and Read try the system
 * call first and turn to PollOnce only when it moves no bytes, under a deadline fixed on entry and
 * while watching the calling thread's current stop event. Fail records text and code for the
 * caller, and a short count or short data is how a transfer shows that it ended early.
 */
#include "platform/serial/serialport.h"

#include "platform/ini/inifile.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/threadcontext.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks at the calling worker's stop.
constexpr int kStopSliceMs = 20;

// Pairs a plain rate with its termios code, since a speed_t constant need not equal the number.
// ApplyLine takes exact matches only and never rounds to a neighbouring rate.
struct BaudRate {
    int baud;
    speed_t code;
};
constexpr BaudRate kBaudRates[] = {
    {110, B110},       {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
    {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

QString SystemText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

class DeviceLineControl : public LineControl {
public:
    bool SetDtr(int fd, bool on, QString* error) override { return Switch(fd, TIOCM_DTR, on, "DTR", error); }
    bool SetRts(int fd, bool on, QString* error) override { return Switch(fd, TIOCM_RTS, on, "RTS", error); }

private:
    static bool Switch(int fd, int bit, bool on, const char* name, QString* error) {
        // These requests set or clear only the bits in the mask, so switching DTR leaves RTS as it
        // was, and the reverse.
        if (::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0) return true;
        if (error) *error = QStringLiteral("Cannot switch %1: %2").arg(QLatin1String(name), SystemText(errno));
        return false;
    }
};

// Milliseconds from now until deadline, at least 0.
int64_t MsUntil(Clock::time_point deadline) {
    // The cast drops fractions: 0.9 ms left counts as 0, which the callers take as expired.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return std::max<int64_t>(left, 0);
}

// A thread without a current stop event passes null and is never stopped.
bool Stopped(Event* stop) { return stop && stop->IsSet(); }

// One poll for events within waitMs (-1: no limit), cut into slices while a
// stop event is watched. Answers poll's result; 0 also when the stop came.
int PollOnce(int fd, short events, int64_t waitMs, Event* stop, short* revents) {
    int64_t slice = waitMs;
    // With a stop event an unlimited wait becomes 20 ms and a 7 ms wait stays 7. A result of 0 may
    // thus be only the end of a slice, so callers loop and work out the remaining time again.
    if (stop) slice = waitMs < 0 ? kStopSliceMs : std::min<int64_t>(waitMs, kStopSliceMs);
    pollfd p{fd, events, 0};
    // The cap keeps a long wait within poll's int argument; -1 passes through unchanged.
    const int r = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(slice, 1 << 30)));
    *revents = p.revents;
    return r;
}

// Unix98 pseudo-terminal slaves (majors 136 to 143) carry no bits on a
// wire, so they keep no parity.
bool IsPseudoTerminal(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    const unsigned major = ::major(st.st_rdev);
    return major >= 136 && major <= 143;
}

bool TookSettings(int fd, const termios& wanted) {
    termios got{};
    if (::tcgetattr(fd, &got) != 0) return false;
    // Compares only flags that ApplyLine decides, so a driver may differ in others without failing
    // the open.
    tcflag_t mask = CSIZE | CSTOPB | CLOCAL | CREAD | CRTSCTS;
    if (!IsPseudoTerminal(fd)) mask |= PARENB | PARODD | CMSPAR;
    return (got.c_cflag & mask) == (wanted.c_cflag & mask) && ::cfgetospeed(&got) == ::cfgetospeed(&wanted) &&
           ::cfgetispeed(&got) == ::cfgetispeed(&wanted) && (got.c_iflag & (IXON | IXOFF)) == 0;
}

}  // namespace

std::unique_ptr<LineControl> MakeDeviceLineControl() { return std::make_unique<DeviceLineControl>(); }

SerialPort::SerialPort() : SerialPort(MakeDeviceLineControl()) {}

SerialPort::SerialPort(std::unique_ptr<LineControl> lines) : lines_(std::move(lines)) {}

SerialPort::~SerialPort() { Close(); }

// An err of 0 means the system has no reason to add, and the text stands alone. The constant false
// lets callers return the call directly; Write and Read ignore it and return what they moved.
bool SerialPort::Fail(const QString& what, int err) {
    errorCode_ = err;
    error_ = err ? QStringLiteral("%1: %2").arg(what, SystemText(err)) : what;
    return false;
}

bool SerialPort::Open(const QString& devicePath, int baud, Parity parity, StopBits stopBits) {
    // Needed before a reopen: flock belongs to the open file, so a descriptor still held here
    // would make the new one look like a port in use.
    Close();
    path_ = devicePath;
    error_.clear();
    errorCode_ = 0;
    const QByteArray native = QFile::encodeName(devicePath);
    // Non-blocking, so that every wait goes through poll with its time-out.
    fd_ = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return Fail(QStringLiteral("Cannot open %1").arg(devicePath), errno);
    if (!::isatty(fd_)) {
        Close();
        return Fail(QStringLiteral("Cannot open %1: not a serial device").arg(devicePath), 0);
    }
    // One owner per device: a lock every process of ours honours, and the
    // terminal's own exclusive mode against other programs.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Kept because close may overwrite errno. EWOULDBLOCK only means another holder has the
        // lock, so it is reported as code 0 without system text.
        const int err = errno;
        Close();
        return Fail(QStringLiteral("Cannot open %1: the port is in use").arg(devicePath), err == EWOULDBLOCK ? 0 : err);
    }
    (void)::ioctl(fd_, TIOCEXCL);
    if (!ApplyLine(baud, parity, stopBits)) {
        const QString why = error_;
        const int code = errorCode_;
        Close();
        error_ = why;
        errorCode_ = code;
        return false;
    }
    return true;
}

bool SerialPort::ApplyLine(int baud, Parity parity, StopBits stopBits) {
    // Unsupported stop bits and rates are turned away before the device's settings are touched.
    if (stopBits == StopBits::OnePointFive)
        return Fail(QStringLiteral("Cannot set %1: 1.5 stop bits are not supported").arg(path_), 0);
    const auto rate = std::find_if(std::begin(kBaudRates), std::end(kBaudRates),
                                   [baud](const BaudRate& b) { return b.baud == baud; });
    if (rate == std::end(kBaudRates))
        return Fail(QStringLiteral("Cannot set %1: %2 baud is not supported").arg(path_).arg(baud), 0);

    termios t{};
    if (::tcgetattr(fd_, &t) != 0) return Fail(QStringLiteral("Cannot read the settings of %1").arg(path_), errno);
    ::cfmakeraw(&t);
    // The structure starts from whatever the last user of the device left, and cfmakeraw does not
    // reset stop bits or hardware flow control. Without this, an earlier two-stop-bit setting
    // would survive a request for one.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // CLOCAL ignores the modem status lines, so a missing carrier does not matter; CREAD turns the
    // receiver on.
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    // With INPCK off, input parity is not checked, so a byte with wrong parity arrives like any
    // other.
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    switch (parity) {
    case Parity::None:
        break;
    case Parity::Odd:
        t.c_cflag |= PARENB | PARODD;
        break;
    case Parity::Even:
        t.c_cflag |= PARENB;
        break;
    // CMSPAR makes the parity bit constant: 1 with PARODD (mark), 0 without it (space).
    case Parity::Mark:
        t.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case Parity::Space:
        t.c_cflag |= PARENB | CMSPAR;
        break;
    }
    if (stopBits == StopBits::Two) t.c_cflag |= CSTOPB;
    // With both at 0 a read answers at once with what is queued, possibly 0 bytes. Read therefore
    // treats 0 as "nothing yet", not as the end of the data.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::cfsetispeed(&t, rate->code) != 0 || ::cfsetospeed(&t, rate->code) != 0)
        return Fail(QStringLiteral("Cannot set %1 to %2 baud").arg(path_).arg(baud), errno);
    // A device may answer success and keep other settings, or refuse a
    // setting it already has: what counts is the state read back.
    const int rc = ::tcsetattr(fd_, TCSANOW, &t);
    // Saved before TookSettings, whose own calls may change errno. EINVAL stands in when the call
    // succeeded but the state read back differs.
    const int err = errno;
    if (!TookSettings(fd_, t)) return Fail(QStringLiteral("Cannot set %1").arg(path_), rc != 0 ? err : EINVAL);
    return true;
}

void SerialPort::Close() {
    // A repeated call does nothing. The path and the last error stay, so a failed Open can still
    // be explained after closing.
    if (fd_ < 0) return;
    ::close(fd_);  // the lock goes with the descriptor
    fd_ = -1;
}

int SerialPort::Write(const QByteArray& data) {
    if (!IsOpen()) return 0;
    errorCode_ = 0;
    const SerialTimeouts& t = timeouts_;
    const bool limited = t.WriteTotalMultiplier || t.WriteTotalConstant;
    // For 100 bytes with multiplier 2 and constant 50 the limit is 250 ms for the whole call, not
    // per chunk. The 64-bit product cannot wrap as a 32-bit one could. With both at 0 the deadline
    // is not used.
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(int64_t{t.WriteTotalMultiplier} * data.size() + t.WriteTotalConstant);
    Event* stop = CurrentStopEvent();
    int written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd_, data.constData() + written, size_t(data.size() - written));
        if (n > 0) {
            written += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            Fail(QStringLiteral("Cannot write to %1").arg(path_), errno);
            break;
        }
        // Checked only after a write that took nothing, so bytes the driver accepts at once go out
        // even with a stop set. A stop is reported with the same text as a time-out.
        const int64_t wait = limited ? MsUntil(deadline) : -1;
        if (wait == 0 || Stopped(stop)) {
            Fail(QStringLiteral("Write time-out on %1").arg(path_), 0);
            break;
        }
        short revents = 0;
        // Readiness is not inspected here: the next write either moves bytes or reports the error
        // itself.
        if (PollOnce(fd_, POLLOUT, wait, stop, &revents) < 0 && errno != EINTR) {
            Fail(QStringLiteral("Cannot write to %1").arg(path_), errno);
            break;
        }
    }
    return written;
}

QByteArray SerialPort::Read(int count) {
    QByteArray out;
    if (!IsOpen() || count <= 0) return out;
    errorCode_ = 0;
    const SerialTimeouts& t = timeouts_;
    const bool limited = t.ReadTotalMultiplier || t.ReadTotalConstant;
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(int64_t{t.ReadTotalMultiplier} * count + t.ReadTotalConstant);
    // Meaningful only once out holds a byte, which the interval check below tests first.
    Clock::time_point lastByte;
    Event* stop = CurrentStopEvent();
    char buf[512];
    // A stop already set ends the read before the first attempt, even with bytes queued.
    while (out.size() < count && !Stopped(stop)) {
        const ssize_t n = ::read(fd_, buf, std::min<size_t>(sizeof buf, size_t(count - out.size())));
        if (n > 0) {
            out.append(buf, int(n));
            lastByte = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            Fail(QStringLiteral("Cannot read from %1").arg(path_), errno);
            break;
        }
        // The nearer limit wins: with 100 ms of the total left, an interval of 20 and the last
        // byte 5 ms ago, the wait is 15 ms. Without a total limit the gap alone counts. The
        // interval does not apply before the first byte, so a silent line is bounded by the total
        // only.
        int64_t wait = limited ? MsUntil(deadline) : -1;
        if (t.ReadInterval && !out.isEmpty()) {
            const int64_t gap = MsUntil(lastByte + std::chrono::milliseconds(t.ReadInterval));
            wait = wait < 0 ? gap : std::min(wait, gap);
        }
        // A time-out is a normal end: the bytes so far are returned and no failure is recorded.
        if (wait == 0) break;
        short revents = 0;
        const int r = PollOnce(fd_, POLLIN, wait, stop, &revents);
        if (r < 0 && errno != EINTR) {
            Fail(QStringLiteral("Cannot read from %1").arg(path_), errno);
            break;
        }
        // While POLLIN is set, queued bytes are still read after a hang-up. Without this exit a
        // dead line could make poll return at once each time and the loop spin.
        if (r > 0 && !(revents & POLLIN) && (revents & (POLLHUP | POLLERR | POLLNVAL))) {
            Fail(QStringLiteral("The line of %1 is down").arg(path_), 0);
            break;
        }
    }
    return out;
}

bool SerialPort::WaitUntilSent() {
    if (!IsOpen()) return false;
    while (::tcdrain(fd_) != 0) {
        // A signal only interrupts the drain, so it starts again.
        if (errno != EINTR) return Fail(QStringLiteral("Cannot wait for the sending on %1").arg(path_), errno);
    }
    return true;
}

bool SerialPort::Purge() {
    if (!IsOpen()) return false;
    if (::tcflush(fd_, TCIOFLUSH) != 0) return Fail(QStringLiteral("Cannot purge %1").arg(path_), errno);
    return true;
}

int SerialPort::BytesWaiting() const {
    int n = 0;
    // A failed query also answers 0, so 0 does not prove an empty queue.
    if (!IsOpen() || ::ioctl(fd_, FIONREAD, &n) != 0) return 0;
    return n;
}

bool SerialPort::SetDtr(bool on) {
    if (!IsOpen()) return false;
    QString why;
    if (lines_->SetDtr(fd_, on, &why)) return true;
    // The code is 0 because why already carries the system's text; passing errno would append it
    // twice.
    return Fail(QStringLiteral("%1 on %2").arg(why, path_), 0);
}

bool SerialPort::SetRts(bool on) {
    if (!IsOpen()) return false;
    QString why;
    if (lines_->SetRts(fd_, on, &why)) return true;
    return Fail(QStringLiteral("%1 on %2").arg(why, path_), 0);
}

bool SerialPort::EnableKernelRs485(bool rtsOnSend) {
    if (!IsOpen()) return false;
    serial_rs485 rs{};
    // Exactly one flag is set, choosing whether RTS is active during sending or after it. The
    // delays around a transmission stay 0 from the initialisation.
    rs.flags = SER_RS485_ENABLED | (rtsOnSend ? SER_RS485_RTS_ON_SEND : SER_RS485_RTS_AFTER_SEND);
    if (::ioctl(fd_, TIOCSRS485, &rs) != 0) return Fail(QStringLiteral("No RS-485 mode on %1").arg(path_), errno);
    return true;
}

QString ComPortDevicePath(int port, CustomIniFile& programIni) {
    if (port < 1) return QString();
    const QString named = programIni.ReadString(QStringLiteral("Serial"), QStringLiteral("COM%1").arg(port), QString());
    // The device numbers start at 0, so COM3 falls back to /dev/ttyS2. An entry with an empty
    // value counts as no entry.
    if (named.isEmpty()) return QStringLiteral("/dev/ttyS%1").arg(port - 1);
    // A bare device name ("ttyUSB0") lives in /dev.
    return named.startsWith(u'/') ? named : QStringLiteral("/dev/") + named;
}

}  // namespace platform
