/*
 * Runs the exchange of byte frames over one serial port. Settings are checked and kept here; Open
 * applies them to the device, Send writes a frame and can read back its echo and an expected
 * reply, and Read and ReadUntil collect answers. FLock guards settings and device, and methods
 * that hold it call others that take it again, so it has to be a lock the same thread can take
 * more than once. The port number is also kept as an atomic, so Port and Prefix need no lock.
 * Failures are told by the return value and reported through BusReport.
 */
#include "vcomp/bus/vCom485.h"

#include "platform/ini/inifile.h"
#include "platform/kernel/timecritical.h"
#include "vcomp/bus/vBusReport.h"
#include "vcomp/settings/vIniReadOrder.h"
#include "vcomp/text/vdouble.h"

#include <mutex>
#include <optional>

namespace {

const QStringList& ParityTexts() {
    static const QStringList k{QStringLiteral("Even"), QStringLiteral("Odd"), QStringLiteral("None"),
                               QStringLiteral("Mark"), QStringLiteral("Space")};
    return k;
}
const QStringList& StopBitTexts() {
    static const QStringList k{QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")};
    return k;
}

// The comparison respects case, so "even" is not in the parity list and becomes "None".
QString OneOf(const QString& Text, const QStringList& List, const QString& Default) {
    return List.contains(Text) ? Text : Default;
}

QString DefaultDevicePath(int Port) {
    // The ini file is read anew at each call, so a changed device mapping counts from the next
    // attempt to open.
    platform::IniFile ini(IniFileName(QString(), QStringLiteral(".ini")));
    return platform::ComPortDevicePath(Port, ini);
}

platform::SerialTimeouts TimeoutsOf(const TCom485::TSettings& S) {
    // A negative time becomes 0. Cast as it is, -1 would turn into 4294967295, a wait of weeks.
    auto ms = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : v); };
    return {ms(S.ReadIntervalTimeout), ms(S.ReadTotalTimeoutMultiplier), ms(S.ReadTotalTimeoutConstant),
            ms(S.WriteTotalTimeoutMultiplier), ms(S.WriteTotalTimeoutConstant)};
}

}  // namespace

platform::Parity ParityOf(const QString& Text) {
    if (Text == QLatin1String("Even")) return platform::Parity::Even;
    if (Text == QLatin1String("Odd")) return platform::Parity::Odd;
    if (Text == QLatin1String("Mark")) return platform::Parity::Mark;
    if (Text == QLatin1String("Space")) return platform::Parity::Space;
    // "None" ends here together with any text not listed above.
    return platform::Parity::None;
}

platform::StopBits StopBitsOf(const QString& Text) {
    if (Text == QLatin1String("1.5")) return platform::StopBits::OnePointFive;
    if (Text == QLatin1String("2")) return platform::StopBits::Two;
    return platform::StopBits::One;
}

// With line control given, the serial port works through it and takes ownership; otherwise it
// makes its own. Nothing is opened here.
TCom485::TCom485(const QString& Name, QObject* Parent, std::unique_ptr<platform::LineControl> Lines)
    : QObject(Parent),
      FPortDevice(Lines ? std::make_unique<platform::SerialPort>(std::move(Lines))
                        : std::make_unique<platform::SerialPort>()),
      FDevicePathOf(DefaultDevicePath) {
    setObjectName(Name);
}

TCom485::~TCom485() { Close(); }

// The timeouts reach the device at once. Baud rate, parity, stop bits and port number are stored
// and wait for the next Open, even if the port is open now.
void TCom485::SetSettings(const TSettings& S) {
    std::lock_guard g(FLock);
    FSettings = S;
    FSettings.Baud = std::clamp(S.Baud, 1, kMaxBaud);
    FSettings.Parity = OneOf(S.Parity, ParityTexts(), QStringLiteral("None"));
    FSettings.StopBits = OneOf(S.StopBits, StopBitTexts(), QStringLiteral("1"));
    // A second copy of the number that Port and Prefix can read without the lock.
    FPortNumber.store(FSettings.Port);
    FPortDevice->SetTimeouts(TimeoutsOf(FSettings));
}

TCom485::TSettings TCom485::Settings() const {
    std::lock_guard g(FLock);
    return FSettings;
}

void TCom485::SetDevicePathOf(TDevicePathOf F) {
    std::lock_guard g(FLock);
    // An empty function restores the default, so Open can call FDevicePathOf without testing it.
    FDevicePathOf = F ? std::move(F) : TDevicePathOf(DefaultDevicePath);
}
void TCom485::SetAskRetry(TAskRetry F) {
    std::lock_guard g(FLock);
    FAskRetry = std::move(F);
}
void TCom485::SetWarn(TWarn F) {
    std::lock_guard g(FLock);
    FWarn = std::move(F);
}

QString TCom485::Prefix() const { return QStringLiteral("Com485-%1:").arg(FPortNumber.load()); }

QString TCom485::LastErrorText() const {
    std::lock_guard g(FLock);
    return FLastErrorText;
}

// Closes the port, then tries until it opens, the line settings are refused or no retry is wanted.
// The lock is held throughout, also while FAskRetry waits for its answer, so other threads wait
// with it.
bool TCom485::Open() {
    std::lock_guard g(FLock);
    FPortDevice->Close();
    const int port = FSettings.Port;
    for (;;) {
        // Asked again in each round, so a device mapping corrected before a retry is used.
        const QString path = FDevicePathOf(port);
        const bool ok = !path.isEmpty() && FPortDevice->Open(path, FSettings.Baud, ParityOf(FSettings.Parity),
                                                             StopBitsOf(FSettings.StopBits));
        if (ok) break;
        FLastError.store(FPortDevice->ErrorCode());
        FLastErrorText = path.isEmpty() ? QStringLiteral("no device for port %1").arg(port) : FPortDevice->ErrorText();
        // The device opened but refused the line settings: it is closed again.
        const bool refused = !path.isEmpty() && !FLastErrorText.startsWith(QLatin1String("Cannot open"));
        if (refused) {
            if (FWarn) FWarn(QStringLiteral("Error setting COM%1: %2").arg(port).arg(FLastErrorText));
            BusReport("ce", Prefix() + QStringLiteral("Can not set port %1: %2").arg(port).arg(FLastErrorText));
            return false;
        }
        // Asked when there is no device for the port or it cannot be opened. Refused line settings
        // have returned above, as the same settings would be tried again.
        if (ShowErrors() && FAskRetry &&
            FAskRetry(QStringLiteral("Error opening COM%1: %2").arg(port).arg(FLastErrorText)))
            continue;
        BusReport("ce", Prefix() + QStringLiteral("Can not open port %1").arg(port));
        return false;
    }
    // The error of an earlier attempt must not remain after a success, also when it came from a
    // retry in this call.
    FLastError.store(0);
    FLastErrorText.clear();
    FPortDevice->SetTimeouts(TimeoutsOf(FSettings));
    return true;
}

void TCom485::Close() {
    std::lock_guard g(FLock);
    FPortDevice->Close();
}

bool TCom485::Opened() const {
    std::lock_guard g(FLock);
    return FPortDevice->IsOpen();
}

// Takes no lock; the caller holds it. A closed port stays closed and gets the new value at its
// next Open.
bool TCom485::ApplyReopen() {
    if (!FPortDevice->IsOpen()) return false;
    return Open();
}

int TCom485::Port() const { return FPortNumber.load(); }
void TCom485::SetPort(int V) {
    std::lock_guard g(FLock);
    // An unchanged number must not close and reopen a port that is in use.
    if (V == FSettings.Port) return;
    FSettings.Port = V;
    FPortNumber.store(V);
    ApplyReopen();
}
int TCom485::Baud() const {
    std::lock_guard g(FLock);
    return FSettings.Baud;
}
void TCom485::SetBaud(int V) {
    std::lock_guard g(FLock);
    // Limited before the comparison: asking for 0 while the rate is 1 gives 1 and does not reopen
    // the port.
    V = std::clamp(V, 1, kMaxBaud);
    if (V == FSettings.Baud) return;
    FSettings.Baud = V;
    ApplyReopen();
}
QString TCom485::Parity() const {
    std::lock_guard g(FLock);
    return FSettings.Parity;
}
void TCom485::SetParity(const QString& V) {
    std::lock_guard g(FLock);
    // Just stored: unlike SetBaud and SetPort this does not reopen the port, so it counts from the
    // next Open.
    FSettings.Parity = OneOf(V, ParityTexts(), QStringLiteral("None"));
}
QString TCom485::StopBits() const {
    std::lock_guard g(FLock);
    return FSettings.StopBits;
}
void TCom485::SetStopBits(const QString& V) {
    std::lock_guard g(FLock);
    FSettings.StopBits = OneOf(V, StopBitTexts(), QStringLiteral("1"));
}

int TCom485::InCount() const {
    std::lock_guard g(FLock);
    return FPortDevice->BytesWaiting();
}

void TCom485::Purge() {
    std::lock_guard g(FLock);
    FPortDevice->Purge();
}

void TCom485::SetDTR(bool On) {
    std::lock_guard g(FLock);
    // A closed port is no error here and is passed over without a report. A failure on an open one
    // goes to the debug channel.
    if (!FPortDevice->IsOpen()) return;
    if (!FPortDevice->SetDtr(On)) BusReport("cd", Prefix() + FPortDevice->ErrorText());
}

void TCom485::SetRTS(bool On) {
    std::lock_guard g(FLock);
    if (!FPortDevice->IsOpen()) return;
    if (!FPortDevice->SetRts(On)) BusReport("cd", Prefix() + FPortDevice->ErrorText());
}

// Neither locks nor tests for an open port: the callers have done both.
QByteArray TCom485::RawRead(int Count) { return FPortDevice->Read(Count); }

// Answers true when the whole frame was written and the expected reply, if one was given, came. A
// wrong echo is reported but does not change the answer.
bool TCom485::Send(const QByteArray& Frame, const QByteArray& Expected) {
    std::lock_guard g(FLock);
    if (!FPortDevice->IsOpen()) return false;
    // The lock does not stop the same thread from coming in again, for instance from a report sink
    // called during a send. The exchange tests and sets the flag in one step and turns such a call
    // away.
    if (FWriting.exchange(true)) {
        BusReport("ce", Prefix() + QStringLiteral("Already writing! -- operation aborted"));
        return false;
    }
    const TSettings& s = FSettings;
    if (BusChannelActive("cd")) BusReport("cd", Prefix() + QStringLiteral("Write: ") + HexBytes(Frame));
    if (s.SetDTR) SetDTR(true);
    if (s.SetRTS) SetRTS(true);
    bool ok = true;
    {
        // The raised priority lasts to the end of this block, so it covers the write, the waits
        // and the release of the lines, and ends before the flag is cleared.
        std::optional<platform::ScopedTimeCritical> lifted;
        if (s.SetPrio) lifted.emplace();
        // Stale bytes (a late answer, noise) would be taken for the next answer.
        // The output queue is empty by now; a purge where nothing waits would
        // only cost the exchange a system call.
        if (FPortDevice->BytesWaiting() > 0) FPortDevice->Purge();
        const int written = FPortDevice->Write(Frame);
        // A short write does not return early: the lines still have to be released and the flag
        // cleared below.
        if (written < Frame.size()) {
            BusReport("ce",
                      Prefix() + QStringLiteral("Tried to write %1, could write %2:").arg(Frame.size()).arg(written));
            FLastError.store(FPortDevice->ErrorCode());
            ok = false;
        }
        // The bytes must have left before DTR or RTS is cleared. Where such a line switches the
        // transmitter, clearing it sooner would cut off the end of the frame.
        if (s.WaitTXEmpty) FPortDevice->WaitUntilSent();
        // Of 8 bytes with 5 written, just those 5 can come back, so the echo is compared with
        // them.
        if (s.WaitSame) ReadEcho(Frame.left(written));
        if (!Expected.isEmpty() && !ReadExpected(Expected)) ok = false;
        if (s.ClearDTR) SetDTR(false);
        if (s.ClearRTS) SetRTS(false);
    }
    FWriting.store(false);
    return ok;
}

// Takes the frame's own bytes back from the line, so that they are not read as the answer. It also
// copes with a few stray bytes in front. For 01 03 00 10 it may read ff 01 03 00; with one byte
// dropped the rest fits the start, and one more byte read completes it.
void TCom485::ReadEcho(const QByteArray& Sent) {
    const int n = Sent.size();
    QByteArray got = RawRead(n);
    if (got == Sent) return;
    int dropped = 0;
    // Drops at most half the frame's length, so for 4 bytes it tries one and then two stray bytes.
    for (int i = 0; i < n / 2 && !got.isEmpty(); ++i) {
        got.remove(0, 1);
        ++dropped;
        if (Sent.startsWith(got)) {
            // As many bytes are still to come as were dropped from the front. If they do not
            // complete the frame, no other shift is tried and the difference is reported.
            got += RawRead(dropped);
            if (got == Sent) return;
            break;
        }
    }
    BusReport("ce",
              Prefix() + QStringLiteral("Send waiting: ") + HexBytes(Sent) + QStringLiteral(" got: ") + HexBytes(got));
}

// Expected must not be empty, since its first byte is used to find the start; Send makes sure of
// that. The caller holds the lock.
bool TCom485::ReadExpected(const QByteArray& Expected) {
    const int n = Expected.size();
    QByteArray got = RawRead(n);
    if (got.contains(Expected)) return true;
    // Stray bytes in front are skipped. For 06 0d with ff 06 read, the search finds 06 in second
    // place, keeps it, and the loop below fetches the missing 0d.
    const qsizetype first = got.indexOf(Expected.at(0));
    got = first < 0 ? QByteArray() : got.mid(first);
    if (got.size() > n) got.truncate(n);
    while (got.size() < n) {
        const QByteArray one = RawRead(1);
        // Nothing came within the read timeout, so the rest is given up.
        if (one.isEmpty()) break;
        if (BusChannelActive("cd")) BusReport("cd", Prefix() + QStringLiteral("Read: ") + HexBytes(one));
        got += one;
    }
    BusReport("ce", Prefix() + QStringLiteral("Send waiting: ") + HexBytes(Expected) + QStringLiteral(" got: ") +
                        HexBytes(got));
    return got == Expected;
}

// May answer fewer bytes than asked for, and none if the port is closed or in use, so the caller
// has to check the size.
QByteArray TCom485::Read(int Count) {
    std::lock_guard g(FLock);
    if (!FPortDevice->IsOpen()) return {};
    // Shared with ReadUntil: it turns away a second read begun by the same thread during the
    // first, which the lock would let in.
    if (FInUse.exchange(true)) {
        if (ShowErrors()) BusReport("ce", Prefix() + QStringLiteral("Port is in use -- operation aborted"));
        return {};
    }
    const QByteArray got = RawRead(Count);
    if (got.size() < Count && ShowErrors())
        BusReport("ce", Prefix() + QStringLiteral("Wait %1 got %2:").arg(Count).arg(got.size()) + HexBytes(got));
    if (BusChannelActive("cd")) BusReport("cd", Prefix() + QStringLiteral("Read : ") + HexBytes(got));
    FInUse.store(false);
    return got;
}

// Reads until the last n bytes equal the pattern and then answers the pattern itself, not the
// bytes before it. On failure it answers up to 10 of the first bytes received, so the caller
// compares the result with the pattern. For 0d 0a and the input 41 0d 0a, the window goes from 41
// 0d to 0d 0a and matches.
QByteArray TCom485::ReadUntil(const QByteArray& Pattern) {
    std::lock_guard g(FLock);
    if (!FPortDevice->IsOpen()) return {};
    if (FInUse.exchange(true)) {
        if (ShowErrors()) BusReport("ce", Prefix() + QStringLiteral("Port is in use -- operation aborted"));
        return {};
    }
    const int n = Pattern.size();
    QByteArray all = RawRead(n);
    QByteArray window = all;
    QByteArray result;
    bool found = false;
    for (;;) {
        // The window is shorter than the pattern after a short first read; it then grows byte by
        // byte before it slides.
        if (window.size() == n && window == Pattern) {
            found = true;
            break;
        }
        // Ends the search when kReadUntilLimit bytes beyond the pattern's length have come, or a
        // device that keeps sending would hold the caller and the lock without end.
        if (all.size() >= kReadUntilLimit + n) break;
        const QByteArray more = RawRead(1);
        if (more.isEmpty()) break;
        all += more;
        window += more;
        if (window.size() > n) window.remove(0, window.size() - n);
    }
    if (found) {
        result = Pattern;
    } else {
        result = all.left(10);
        if (ShowErrors())
            BusReport("ce", Prefix() + QStringLiteral("Waiting this: ") + HexBytes(Pattern) + QStringLiteral(" got: ") +
                                HexBytes(result));
    }
    // Found or not, the loop leaves by a break and arrives here, so the flag is released for the
    // next read.
    FInUse.store(false);
    return result;
}
