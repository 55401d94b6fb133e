/*
 * Drives a TCom485 over a pseudo-terminal pair: the port opens the pair's path, and the test plays
 * the device through the other descriptor. Com485Test sets up and opens the port for most tests,
 * while the later ones build their own to look at settings and failed opens. What the port did is
 * judged by the bytes that arrive, by its return values and by the report lines ReportLog catches.
 * Where Send itself waits for bytes, the far end has to run in a thread started before the call.
 */
#include "vcomp/bus/vBusReport.h"
#include "vcomp/bus/vCom485.h"

#include "tests/bus/busfixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/ioctl.h>

using busfixtures::PtyPair;

namespace {

// Collects every report of every channel.
class ReportLog {
public:
    // Puts itself in place of the current report sink and keeps the old one for the destructor.
    // The first function answers true for each channel, so no report is held back. A line is the
    // channel, a space and the text, such as "ce Com485-3:Can not open port 3".
    ReportLog() {
        old_ = SetBusReportSink({[](const char*) { return true; },
                                 [this](const char* ch, const QString& t) {
                                     std::lock_guard g(lock_);
                                     lines_.push_back(std::string(ch) + " " + t.toStdString());
                                 }});
    }
    ~ReportLog() { SetBusReportSink(old_); }
    std::vector<std::string> Lines() {
        std::lock_guard g(lock_);
        return lines_;
    }
    bool Has(const std::string& line) {
        for (auto& l : Lines())
            if (l == line) return true;
        return false;
    }

private:
    TBusReportSink old_;
    std::mutex lock_;
    std::vector<std::string> lines_;
};

// Records the control-line switches and whether the frame had been written
// by then. A pseudo-terminal passes bytes on asynchronously, so a switch-off
// waits (boundedly) for them to arrive: they can only arrive while the port
// is blocked in this call when they were written before it.
class RecordingLines : public platform::LineControl {
public:
    RecordingLines(int peer, std::vector<std::string>* log) : peer_(peer), log_(log) {}
    bool SetDtr(int, bool on, QString*) override { return Note("DTR", on); }
    bool SetRts(int, bool on, QString*) override { return Note("RTS", on); }

private:
    // A switch-on looks once at the bytes waiting at the far end; a switch-off looks up to 2000
    // times, 1 ms apart, until some have come. FIONREAD only counts, so the frame stays there for
    // the test to read. The true result tells the port that the switch worked.
    bool Note(const char* line, bool on) {
        int arrived = 0;
        ::ioctl(peer_, FIONREAD, &arrived);
        for (int i = 0; !on && arrived == 0 && i < 2000; ++i) {
            ::usleep(1000);
            ::ioctl(peer_, FIONREAD, &arrived);
        }
        log_->push_back(std::string(line) + (on ? " on " : " off ") + (arrived ? "after" : "before") + " the frame");
        return true;
    }
    int peer_;
    std::vector<std::string>* log_;
};

// Reads until count bytes have come, or gives up after 2000 rounds with waits of up to 5 ms. The
// result can be shorter than count, and also longer, because one read takes whatever is there up
// to 256 bytes. Callers compare the whole result, so surplus bytes show up too.
QByteArray Drain(int fd, int count) {
    QByteArray got;
    for (int i = 0; i < 2000 && got.size() < count; ++i) {
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            got.append(buf, int(n));
        else {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 5);
        }
    }
    return got;
}

void Put(int fd, const QByteArray& b) { ASSERT_EQ(::write(fd, b.constData(), size_t(b.size())), b.size()); }

// The far end: once the frame of `heard` bytes has come, it answers (the
// port purges its queues before it sends, so nothing may come earlier).
class Answerer {
public:
    // The lambda copies its values, as the thread outlives the constructor's parameters. Make the
    // object before calling Send, which may block until this answer arrives.
    Answerer(int fd, int heard, QByteArray answer)
        : thread_([=] {
              Drain(fd, heard);
              Put(fd, answer);
          }) {}
    // Leaving the scope waits until the answer is written, so no late bytes run into the next step
    // of a test.
    ~Answerer() { thread_.join(); }

private:
    std::thread thread_;
};

class Com485Test : public ::testing::Test {
protected:
    // Every port number leads to the test's pair, and the path function must be set before Open
    // asks for it. The read timeout in s is overwritten with 200 so that tests which expect too
    // few bytes end soon.
    void OpenWith(TCom485::TSettings s, std::unique_ptr<platform::LineControl> lines = nullptr) {
        ASSERT_TRUE(pty.ok());
        com = std::make_unique<TCom485>(QStringLiteral("Form485"), nullptr, std::move(lines));
        com->SetDevicePathOf([this](int) { return pty.path(); });
        s.ReadTotalTimeoutConstant = 200;
        com->SetSettings(s);
        ASSERT_TRUE(com->Open()) << com->LastErrorText().toStdString();
    }
    // Declared before com and so destroyed after it: the port closes while its pair still exists.
    PtyPair pty;
    std::unique_ptr<TCom485> com;
};

TEST_F(Com485Test, BytesTravelBothWays) {
    OpenWith({});
    // The length is given because the frame holds zero bytes; taken as a plain C string it would
    // end after 01 03.
    ASSERT_TRUE(com->Send(QByteArray("\x01\x03\x00\x00", 4)));
    EXPECT_EQ(Drain(pty.fd(), 4), QByteArray("\x01\x03\x00\x00", 4));
    Put(pty.fd(), QByteArray("\x05\x06\x07"));
    EXPECT_EQ(com->Read(3), QByteArray("\x05\x06\x07"));
    EXPECT_TRUE(com->Opened());
    com->Close();
    EXPECT_FALSE(com->Opened());
    EXPECT_EQ(com->InCount(), 0);
}

// Seven bytes are asked for and five come. The read returns the five after its timeout and makes
// two reports: the shortage on "ce" and the bytes themselves on "cd".
TEST_F(Com485Test, AShortReadReportsWhatWasAskedAndWhatCame) {
    ReportLog log;
    OpenWith({});
    Put(pty.fd(), QByteArray("\x01\x02\x03\x04\x05"));
    EXPECT_EQ(com->Read(7).size(), 5);
    EXPECT_TRUE(log.Has("ce Com485-1:Wait 7 got 5:01 02 03 04 05 "));
    EXPECT_TRUE(log.Has("cd Com485-1:Read : 01 02 03 04 05 "));
}

TEST_F(Com485Test, ReadUntilSkipsWhatComesBeforeThePattern) {
    ReportLog log;
    OpenWith({});
    Put(pty.fd(), QByteArray("\xaa\xbb\x05\x03", 4));
    // aa bb is dropped, only the pattern 05 is returned, and the 03 behind it stays for the next
    // Read.
    EXPECT_EQ(com->ReadUntil(QByteArray(1, 5)), QByteArray(1, 5));
    EXPECT_EQ(com->Read(1), QByteArray(1, 3));
    Put(pty.fd(), QByteArray("\x01\x02", 2));
    // Without the pattern the call ends by timeout and hands back what came, so a caller must
    // compare the result with the pattern to know whether it was found.
    EXPECT_EQ(com->ReadUntil(QByteArray(1, 5)), QByteArray("\x01\x02", 2));
    EXPECT_TRUE(log.Has("ce Com485-1:Waiting this: 05  got: 01 02 "));
}

TEST_F(Com485Test, ReadUntilGivesUpOnAnEndlessStreamOfNoise) {
    OpenWith({});
    // Fifty bytes more than the limit, none of them 05. The call has to end all the same, and it
    // returns ten bytes, not all it has read.
    Put(pty.fd(), QByteArray(TCom485::kReadUntilLimit + 50, '\x11'));
    EXPECT_EQ(com->ReadUntil(QByteArray(1, 5)), QByteArray(10, '\x11'));
}

// With WaitSame set, Send reads its own frame back. The peer answers 7f and then the six bytes;
// InCount 0 shows that both the noise and the echo were taken, so neither can be mistaken for a
// device's answer.
TEST_F(Com485Test, TheEchoCheckDropsANoiseByteInFront) {
    ReportLog log;
    TCom485::TSettings s;
    s.WaitSame = true;
    OpenWith(s);
    const QByteArray frame("\x05\x03\x00\x01\x00\x01", 6);
    // The adapter's echo with one noise byte ahead, as a half-duplex line gives it.
    Answerer peer(pty.fd(), frame.size(), QByteArray(1, '\x7f') + frame);
    EXPECT_TRUE(com->Send(frame));
    EXPECT_EQ(com->InCount(), 0);
    for (auto& l : log.Lines()) EXPECT_EQ(l.find("Send waiting"), std::string::npos) << l;
}

TEST_F(Com485Test, AnEchoThatNeverMatchesIsReported) {
    ReportLog log;
    TCom485::TSettings s;
    s.WaitSame = true;
    OpenWith(s);
    {
        // The echo 09 09 does not match 05 03, yet Send still answers true: a wrong echo is only
        // reported. The inner scope ends the peer before the log is read.
        Answerer peer(pty.fd(), 2, QByteArray("\x09\x09", 2));
        EXPECT_TRUE(com->Send(QByteArray("\x05\x03", 2)));
    }
    EXPECT_TRUE(log.Has("ce Com485-1:Send waiting: 05 03  got: 09 "));
}

// Here the second argument of Send is the answer to wait for. Behind the noise byte 01 the bytes
// aa bb are found and Send answers true; with 01 02 they never come and it answers false, unlike a
// failed echo check.
TEST_F(Com485Test, AnExpectedAnswerIsFoundAfterNoise) {
    OpenWith({});
    {
        Answerer peer(pty.fd(), 1, QByteArray("\x01\xaa\xbb", 3));
        EXPECT_TRUE(com->Send(QByteArray("\x10", 1), QByteArray("\xaa\xbb", 2)));
    }
    {
        Answerer peer(pty.fd(), 1, QByteArray("\x01\x02", 2));
        EXPECT_FALSE(com->Send(QByteArray("\x10", 1), QByteArray("\xaa\xbb", 2)));
    }
}

TEST_F(Com485Test, ControlLinesSwitchAroundTheWholeFrame) {
    std::vector<std::string> log;
    TCom485::TSettings s;
    s.SetDTR = s.ClearDTR = s.SetRTS = s.ClearRTS = s.WaitTXEmpty = true;
    OpenWith(s, std::make_unique<RecordingLines>(pty.fd(), &log));
    ASSERT_TRUE(com->Send(QByteArray(8, 'x')));
    // The order counts as well: DTR goes before RTS both on and off. "after" for a switch-off
    // means the frame's bytes had reached the far end.
    EXPECT_EQ(log, (std::vector<std::string>{"DTR on before the frame", "RTS on before the frame",
                                             "DTR off after the frame", "RTS off after the frame"}));
}

TEST_F(Com485Test, ControlLinesAreLeftAloneWhenNotAsked) {
    std::vector<std::string> log;
    OpenWith({}, std::make_unique<RecordingLines>(pty.fd(), &log));
    ASSERT_TRUE(com->Send(QByteArray(3, 'x')));
    EXPECT_TRUE(log.empty());
}

// A line switch that sends again from inside the send (as a second caller
// on the same port would).
class SendingLines : public platform::LineControl {
public:
    // Stays null until the port is open, so a switch of the line during opening sends nothing.
    TCom485* com = nullptr;
    // Starts as true, so that the test's false can only come from a refused inner Send.
    bool inner = true;
    bool SetDtr(int, bool, QString*) override {
        if (com) inner = com->Send(QByteArray("again"));
        return true;
    }
    bool SetRts(int, bool, QString*) override { return true; }
};

TEST_F(Com485Test, ASecondSendWhileOneRunsIsRefused) {
    ReportLog log;
    auto lines = std::make_unique<SendingLines>();
    // The port takes over the object in OpenWith; this plain pointer still reaches it and is good
    // as long as com lives.
    SendingLines* l = lines.get();
    TCom485::TSettings s;
    s.SetDTR = true;
    OpenWith(s, std::move(lines));
    l->com = com.get();
    // The outer send switches DTR on, which calls Send again on the same thread. The inner call
    // must come back at once with false and a report, not wait for the outer one; the far end then
    // gets "first" alone.
    EXPECT_TRUE(com->Send(QByteArray("first")));
    EXPECT_FALSE(l->inner);
    EXPECT_TRUE(log.Has("ce Com485-1:Already writing! -- operation aborted"));
    EXPECT_EQ(Drain(pty.fd(), 5), QByteArray("first"));
}

// Whether the raised priority is granted depends on the rights of the user who runs the test. In
// either case Send must succeed and the four bytes must arrive.
TEST_F(Com485Test, TimeCriticalSendStillSendsWhereThePriorityIsRefused) {
    TCom485::TSettings s;
    s.SetPrio = true;
    OpenWith(s);
    ASSERT_TRUE(com->Send(QByteArray(4, 'y')));
    EXPECT_EQ(Drain(pty.fd(), 4), QByteArray(4, 'y'));
}

TEST_F(Com485Test, PurgeDropsWhatIsWaiting) {
    OpenWith({});
    Put(pty.fd(), QByteArray(5, 'z'));
    // The pair delivers with a delay; a purge before the bytes are in would find nothing to drop.
    // The wait is bounded at about 200 ms.
    for (int i = 0; i < 200 && com->InCount() < 5; ++i) ::usleep(1000);
    EXPECT_EQ(com->InCount(), 5);
    com->Purge();
    EXPECT_EQ(com->InCount(), 0);
}

// The texts are compared with their case: "Even" is kept, "even" becomes "None". A stop-bits text
// of "3" becomes "1".
TEST(Com485Settings, TextsOutsideTheirListsFallBack) {
    TCom485 com(QStringLiteral("F"));
    struct Case {
        const char* parity;
        const char* expected;
    } cases[] = {{"Even", "Even"}, {"Odd", "Odd"},   {"Mark", "Mark"}, {"Space", "Space"},
                 {"None", "None"}, {"even", "None"}, {"", "None"},     {"Paritet", "None"}};
    for (const Case& c : cases) {
        com.SetParity(QString::fromLatin1(c.parity));
        EXPECT_EQ(com.Parity().toStdString(), c.expected) << c.parity;
    }
    EXPECT_EQ(ParityOf(QStringLiteral("Paritet")), platform::Parity::None);
    com.SetStopBits(QStringLiteral("3"));
    EXPECT_EQ(com.StopBits().toStdString(), "1");
    com.SetStopBits(QStringLiteral("2"));
    EXPECT_EQ(com.StopBits().toStdString(), "2");
    EXPECT_EQ(com.ResponseTime(), 0);
    com.SetResponseTime(5);
    EXPECT_EQ(com.ResponseTime(), 0);
}

// The path is good, so Open gets as far as the settings and is refused there for the 1.5 stop
// bits; the port must then be closed again. The message names COM4 from s.Port, not the path of
// the device.
TEST(Com485Open, RefusedSettingsCloseThePortAndSayWhy) {
    ReportLog log;
    PtyPair pty;
    TCom485 com(QStringLiteral("F"));
    com.SetDevicePathOf([&](int) { return pty.path(); });
    QString warned;
    com.SetWarn([&](const QString& t) { warned = t; });
    TCom485::TSettings s;
    s.StopBits = QStringLiteral("1.5");
    s.Port = 4;
    com.SetSettings(s);
    EXPECT_FALSE(com.Open());
    EXPECT_FALSE(com.Opened());
    EXPECT_TRUE(warned.startsWith(QLatin1String("Error setting COM4: "))) << warned.toStdString();
    EXPECT_TRUE(warned.contains(QLatin1String("1.5 stop bits"))) << warned.toStdString();
}

TEST(Com485Open, AFailedOpenAsksAgainWithTheSystemsReasonAndReports) {
    ReportLog log;
    TCom485 com(QStringLiteral("F"));
    com.SetDevicePathOf([](int) { return QStringLiteral("/dev/no-such-tty"); });
    std::vector<QString> asked;
    com.SetAskRetry([&](const QString& t) {
        asked.push_back(t);
        // True after the first question asks for another try, false after the second ends it: two
        // failed attempts, two questions.
        return asked.size() < 2;
    });
    TCom485::TSettings s;
    s.Port = 3;
    com.SetSettings(s);
    EXPECT_FALSE(com.Open());
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].startsWith(QLatin1String("Error opening COM3: Cannot open"))) << asked[0].toStdString();
    EXPECT_TRUE(asked[0].contains(QLatin1String("No such file"))) << asked[0].toStdString();
    EXPECT_TRUE(log.Has("ce Com485-3:Can not open port 3"));
    // Without shown errors Open does not ask at all and fails after its own attempt.
    com.SetShowErrors(false);
    asked.clear();
    EXPECT_FALSE(com.Open());
    EXPECT_TRUE(asked.empty());
}

// The port was never opened. Each call must come back with false or empty data, and the log stays
// empty, so a closed port does not fill the logs.
TEST(Com485Open, AClosedPortDoesNothingAndReportsNothing) {
    ReportLog log;
    TCom485 com(QStringLiteral("F"));
    EXPECT_FALSE(com.Send(QByteArray("x")));
    EXPECT_TRUE(com.Read(3).isEmpty());
    EXPECT_TRUE(com.ReadUntil(QByteArray("x")).isEmpty());
    EXPECT_TRUE(log.Lines().empty());
}

// A new rate must leave an open port open. A rate above the limit is cut to it: 1000000 becomes
// kMaxBaud.
TEST(Com485Open, ChangingTheBaudWhileOpenReopens) {
    PtyPair pty;
    TCom485 com(QStringLiteral("F"));
    com.SetDevicePathOf([&](int) { return pty.path(); });
    ASSERT_TRUE(com.Open());
    com.SetBaud(19200);
    EXPECT_TRUE(com.Opened());
    EXPECT_EQ(com.Baud(), 19200);
    com.SetBaud(1000000);
    EXPECT_EQ(com.Baud(), TCom485::kMaxBaud);
}

}  // namespace
