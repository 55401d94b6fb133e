/*
 * Runs SerialPort against a pseudo-terminal, so no serial hardware is needed: the test holds one
 * end through PtyPair, and the port opens the other by its path. Bytes go through Write and Read
 * on the port and Receive and Send on the test's end, with SetTimeouts deciding when a read gives
 * up. Other tests cover refused settings, the single owner of a device and the names behind COM
 * numbers. DTR and RTS go through a LineControl handed to the port, which a recording one replaces
 * here.
 */
#include "platform/serial/serialport.h"

#include "platform/ini/inifile.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/threadcontext.h"

#include "tests/common/ptypair.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace platform;

namespace {

using testfiles::PtyPair;

// The port is declared after the pseudo-terminal, so it is destroyed first, while its device still
// exists. A failed ASSERT in SetUp keeps the test body from running.
class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok()) << "no pseudo-terminal";
        ASSERT_TRUE(port.Open(pty.path(), 9600, Parity::None, StopBits::One)) << port.ErrorText().toStdString();
    }
    PtyPair pty;
    SerialPort port;
};

double ElapsedMs(const std::function<void()>& f) {
    Stopwatch sw;
    f();
    return sw.Milliseconds();
}

}  // namespace

TEST_F(SerialPortTest, BytesTravelBothWays) {
    // The length is given because the frame contains zero bytes; without it the array would end at
    // the first of them.
    const QByteArray frame("\x01\x03\x00\x00\x00\x01\x84\x0a", 8);
    EXPECT_EQ(port.Write(frame), frame.size());
    EXPECT_EQ(pty.Receive(frame.size()), frame);

    ASSERT_TRUE(pty.Send(QByteArray("\x01\x03\x02\x12\x34", 5)));
    // The limits are the gap between bytes, then the total as a time per byte asked plus a
    // constant. Five bytes may take 5 * 20 + 500 = 600 ms here.
    port.SetTimeouts({100, 20, 500, 20, 500});
    EXPECT_EQ(port.Read(5), QByteArray("\x01\x03\x02\x12\x34", 5));
}

TEST_F(SerialPortTest, BytesWaitingAndPurge) {
    ASSERT_TRUE(pty.Send("abcdef"));
    // Sent bytes take a moment to reach the port, so this polls until they are there and gives up
    // after ten seconds.
    for (Stopwatch sw; port.BytesWaiting() < 6 && sw.Seconds() < 10;) std::this_thread::yield();
    EXPECT_EQ(port.BytesWaiting(), 6);
    EXPECT_TRUE(port.Purge());
    EXPECT_EQ(port.BytesWaiting(), 0);
    // With all limits at 0 the read below would wait without end, so it gets 30 ms to find
    // nothing.
    port.SetTimeouts({0, 0, 30, 0, 0});
    EXPECT_EQ(port.Read(6), QByteArray()) << "the purged bytes are gone";
}

// Time-outs: no read ends before its limit, and each ends with what came.
TEST_F(SerialPortTest, ReadTimeOutRules) {
    struct Case {
        const char* what;
        SerialTimeouts t;
        QByteArray sent;
        int asked;
        double atLeastMs;
    };
    // The lower bounds follow from the limits: 4 bytes at 20 ms each make 80, and 4 at 10 ms plus
    // 40 also make 80. With only an interval set, the read ends 60 ms after the last byte that
    // came.
    const Case cases[] = {
        {"total constant, nothing comes", {0, 0, 80, 0, 0}, "", 4, 80},
        {"total multiplier per byte asked", {0, 20, 0, 0, 0}, "", 4, 80},
        {"total limit, part comes", {0, 10, 40, 0, 0}, "ab", 4, 80},
        {"interval after the last byte", {60, 0, 0, 0, 0}, "abc", 5, 60},
        {"all asked came: no wait", {0, 0, 5000, 0, 0}, "abcd", 4, 0},
    };
    for (const Case& c : cases) {
        // Drops whatever the case before may have left, which would otherwise be read as part of
        // this one.
        port.Purge();
        port.SetTimeouts(c.t);
        if (!c.sent.isEmpty()) {
            ASSERT_TRUE(pty.Send(c.sent));
        }
        QByteArray got;
        const double ms = ElapsedMs([&] { got = port.Read(c.asked); });
        EXPECT_EQ(got, c.sent) << c.what;
        // One millisecond of slack allows for rounding in the clocks.
        EXPECT_GE(ms, c.atLeastMs - 1) << c.what;
        if (c.atLeastMs == 0) {
            EXPECT_LT(ms, 5000) << c.what << ": the read ends once every byte has come";
        }
    }
}

// With neither limit the read waits until every byte asked for has come.
TEST_F(SerialPortTest, ReadWithoutLimitsWaitsForEveryByte) {
    port.SetTimeouts({});
    auto read = std::async(std::launch::async, [&] { return port.Read(6); });
    ASSERT_TRUE(pty.Send("abc"));
    // A time-out of this wait is the expected result: with three of six bytes in, the read must
    // still be waiting.
    EXPECT_EQ(read.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    ASSERT_TRUE(pty.Send("def"));
    ASSERT_EQ(read.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(read.get(), QByteArray("abcdef"));
}

// A worker told to stop is never left in a read that has no limit.
TEST_F(SerialPortTest, AReadWithoutLimitsEndsOnTheWorkersStop) {
    port.SetTimeouts({});
    // Manual reset keeps the event set, so the read sees the stop even if it starts to wait only
    // after the Set.
    auto stop = Event::Create(Event::ResetMode::Manual);
    ASSERT_TRUE(pty.Send("ab"));
    for (Stopwatch sw; port.BytesWaiting() < 2 && sw.Seconds() < 10;) std::this_thread::yield();
    auto read = std::async(std::launch::async, [&] {
        // The stop event belongs to the current thread, so it is set inside the task that reads.
        // It is cleared before the task ends, so the thread keeps no pointer to an event that the
        // test owns.
        SetCurrentStopEvent(stop.get());
        QByteArray got = port.Read(6);
        SetCurrentStopEvent(nullptr);
        return got;
    });
    // Stopped once it has taken what came and waits for more.
    for (Stopwatch sw; port.BytesWaiting() > 0 && sw.Seconds() < 10;) std::this_thread::yield();
    stop->Set();
    ASSERT_EQ(read.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the read ignored the stop";
    // The bytes taken before the stop are handed over and not lost.
    EXPECT_EQ(read.get(), QByteArray("ab"));
}

// A refused Open leaves the port closed with a text saying why. On a closed port Write reports 0
// bytes and Read returns nothing at once, so a caller that goes on neither hangs nor crashes.
TEST(SerialPort, OpenRefusals) {
    QTemporaryDir dir;
    const QString plainFile = dir.filePath("plain");
    QFile f(plainFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    struct Case {
        const char* what;
        QString path;
        int baud;
        StopBits stop;
        const char* errorHas;
    };
    const Case cases[] = {
        {"missing device", dir.filePath("ttyNone"), 9600, StopBits::One, "No such file"},
        {"not a serial device", plainFile, 9600, StopBits::One, "not a serial device"},
        {"1.5 stop bits", pty.path(), 9600, StopBits::OnePointFive, "1.5 stop bits"},
        {"a baud rate the line lacks", pty.path(), 12345, StopBits::One, "12345 baud"},
    };
    for (const Case& c : cases) {
        SerialPort port;
        EXPECT_FALSE(port.Open(c.path, c.baud, Parity::None, c.stop)) << c.what;
        EXPECT_FALSE(port.IsOpen()) << c.what << ": never left open with other settings";
        EXPECT_NE(port.ErrorText().indexOf(QLatin1String(c.errorHas)), -1)
            << c.what << ": " << port.ErrorText().toStdString();
        EXPECT_EQ(port.Write("x"), 0) << c.what;
        EXPECT_EQ(port.Read(1), QByteArray()) << c.what;
    }
}

TEST(SerialPort, EveryParityAndStopBitSettingOpens) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    for (Parity p : {Parity::None, Parity::Odd, Parity::Even, Parity::Mark, Parity::Space})
        for (StopBits s : {StopBits::One, StopBits::Two}) {
            // A new port for each of the ten combinations; it closes at the end of the round,
            // which frees the device for the next Open.
            SerialPort port;
            EXPECT_TRUE(port.Open(pty.path(), 19200, p, s)) << port.ErrorText().toStdString();
        }
}

// The second Open is refused even though both ports are in the same process and ask for the same
// settings.
TEST(SerialPort, ADeviceHasOneOwnerAtATime) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SerialPort first, second;
    ASSERT_TRUE(first.Open(pty.path(), 9600, Parity::Even, StopBits::One));
    EXPECT_FALSE(second.Open(pty.path(), 9600, Parity::Even, StopBits::One));
    EXPECT_NE(second.ErrorText().indexOf("in use"), -1) << second.ErrorText().toStdString();
    first.Close();
    EXPECT_TRUE(second.Open(pty.path(), 9600, Parity::Even, StopBits::One))
        << "free again once closed: " << second.ErrorText().toStdString();
}

namespace {

// Stands in for the real control lines, which a pseudo-terminal may lack, and notes each switch in
// order. The log belongs to the test and must outlive the port, which owns this object.
class RecordingLines : public LineControl {
public:
    explicit RecordingLines(std::vector<std::string>* log) : log_(log) {}
    bool SetDtr(int, bool on, QString*) override {
        log_->push_back(on ? "DTR on" : "DTR off");
        return true;
    }
    bool SetRts(int, bool on, QString* error) override {
        log_->push_back(on ? "RTS on" : "RTS off");
        // The text is set even when the call succeeds, so the return value alone says whether the
        // switch was refused.
        if (error) *error = "refused";
        // Only switching on can be refused; switching off still works.
        return !(on && refuseRts);
    }
    bool refuseRts = false;

private:
    std::vector<std::string>* log_;
};

}  // namespace

TEST(SerialPort, ControlLinesGoThroughTheLineControl) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    std::vector<std::string> log;
    auto lines = std::make_unique<RecordingLines>(&log);
    // Taken before the move, since lines is empty afterwards. The pointer holds as long as the
    // port lives.
    RecordingLines* rec = lines.get();
    SerialPort port(std::move(lines));
    EXPECT_FALSE(port.SetDtr(true)) << "closed: nothing is switched";
    ASSERT_TRUE(port.Open(pty.path(), 9600, Parity::None, StopBits::One));
    EXPECT_TRUE(port.SetDtr(true));
    EXPECT_TRUE(port.SetRts(true));
    EXPECT_EQ(port.Write("frame"), 5);
    EXPECT_TRUE(port.SetRts(false));
    EXPECT_TRUE(port.SetDtr(false));
    // The call on the closed port left no entry, and the Write between the RTS calls switched
    // nothing by itself.
    EXPECT_EQ(log, (std::vector<std::string>{"DTR on", "RTS on", "RTS off", "DTR off"}));
    rec->refuseRts = true;
    EXPECT_FALSE(port.SetRts(true));
    EXPECT_NE(port.ErrorText().indexOf("refused"), -1);
    EXPECT_TRUE(port.IsOpen()) << "a line that cannot be switched does not close the port";
}

// Without an entry, COM n is /dev/ttyS(n-1), so 12 gives ttyS11. An entry replaces that, and a
// bare name such as ttyUSB0 gets /dev/ in front. Zero and negative numbers name no device and give
// an empty path.
TEST(SerialPort, ComPortNumbersNameDevices) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath("vilo3700.ini"));
    ini.WriteString("Serial", "COM3", "/dev/pts/7");
    ini.WriteString("Serial", "COM4", "ttyUSB0");
    struct Case {
        int port;
        const char* device;
    };
    const Case cases[] = {{0, ""},           {-2, ""},           {1, "/dev/ttyS0"}, {12, "/dev/ttyS11"},
                          {3, "/dev/pts/7"}, {4, "/dev/ttyUSB0"}};
    for (const Case& c : cases) EXPECT_EQ(ComPortDevicePath(c.port, ini), QString(c.device)) << "COM" << c.port;
}
