/*
 * Checks the log file writer, the header put before each logged text, the machine clock text and
 * two elapsed-time timers. The log file tests run in a temporary directory and swap the global
 * failure reporter for a list, so that a failed write becomes a string to count. That reporter and
 * the installed header procedure are shared by the whole process, so the fixture resets them
 * around each test. The machine header test likewise saves the counters and the number format and
 * puts them back at its end. The timer tests compare readings with a wait measured on the
 * monotonic clock.
 */
#include "vcomp/log/V6Header.h"
#include "vcomp/log/vLog.h"
#include "vcomp/log/vStopWatch.h"

#include "io/v6cio.h"
#include "platform/text/paths.h"
#include "platform/text/text.h"
#include "vcomp/text/vdouble.h"

#include "tests/common/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// Collects the failure reports instead of showing them.
class LogFileTest : public ::testing::Test {
protected:
    // The replacement reporter captures this, so it must not outlive the fixture; TearDown puts
    // the saved one back before reports is destroyed. Clearing the header makes a test start with
    // the default one, whatever ran before it.
    void SetUp() override {
        saved = ShowLogFileError;
        ShowLogFileError = [this](const QString& m) { reports << m; };
        SetLogHeader(nullptr);
    }
    void TearDown() override {
        ShowLogFileError = saved;
        SetLogHeader(nullptr);
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    QStringList Lines(const QString& name) const {
        QStringList lines;
        platform::ReadTextLines(Path(name), &lines);
        return lines;
    }

    // Deleted with its contents when the fixture goes, so a log left by one test cannot reach the
    // next.
    QTemporaryDir dir;
    QStringList reports;
    std::function<void(const QString&)> saved;
};

// A constant header makes the whole line predictable, where the default one carries the time of
// writing.
void FixedHeader(QString& S) { S = "HDR"; }

// Waits for at least ms on the monotonic clock; answers the seconds waited.
double WaitAtLeast(int ms) {
    // A sleep may overrun, so callers compare with the measured time and not with ms.
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST_F(LogFileTest, MissingFileIsCreatedAtTheFirstLine) {
    TLogFile log(Path("log.txt"));
    // Constructing the log leaves the disk alone; the first WriteLine creates the file.
    EXPECT_FALSE(QFile::exists(Path("log.txt")));
    log.WriteLine("first");
    log.WriteLine("second");
    const QStringList lines = Lines("log.txt");
    ASSERT_EQ(lines.size(), 2);
    // "yymmdd hhnnss.cc", a blank, a tab, the text.
    const QRegularExpression line(R"(^\d{6} \d{6}\.\d{2} \t(first|second)$)");
    for (const QString& l : lines) EXPECT_TRUE(line.match(l).hasMatch()) << l.toStdString();
    EXPECT_TRUE(lines[1].endsWith("\tsecond"));
    // Windows-1252 with CRLF.
    EXPECT_TRUE(testfiles::ReadBytes(Path("log.txt")).endsWith("second\r\n"));
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(LogFileTest, LinesGoAfterWhatTheFileHeld) {
    testfiles::WriteBytes(Path("log.txt"), "old\r\n");
    TLogFile log(Path("log.txt"));
    log.SetHeader(FixedHeader);
    log.WriteLine("new");
    EXPECT_EQ(Lines("log.txt"), QStringList({"old", "HDR\tnew"}));
}

TEST_F(LogFileTest, WithoutHeaderProcedureTheLineIsTheTextAlone) {
    TLogFile log(Path("plain.txt"));
    // A null procedure on the log itself means neither header nor tab. SetLogHeader(nullptr) is
    // different: it brings back the default header.
    log.SetHeader(nullptr);
    log.WriteLine("text only");
    EXPECT_EQ(Lines("plain.txt"), QStringList({"text only"}));
}

TEST_F(LogFileTest, ReadOnlyLogReportsOncePerRunOfFailures) {
    testfiles::WriteBytes(Path("log.txt"), "");
    QFile::setPermissions(Path("log.txt"), QFile::ReadOwner | QFile::ReadUser);
    TLogFile log(Path("log.txt"));
    log.WriteLine("a");
    log.WriteLine("b");
    EXPECT_TRUE(log.Failed());
    // Two lines failed but there is one report, as the second failure belongs to the same run.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0], "Can't write log file " + Path("log.txt") + "!");

    QFile::setPermissions(Path("log.txt"), QFile::ReadOwner | QFile::WriteOwner);
    log.WriteLine("c");
    EXPECT_FALSE(log.Failed());
    // Just c is in the file: a and b were dropped when they failed and are not written later.
    EXPECT_EQ(Lines("log.txt").size(), 1);

    QFile::setPermissions(Path("log.txt"), QFile::ReadOwner);
    log.WriteLine("d");
    EXPECT_EQ(reports.size(), 2);  // a new run of failures
}

TEST_F(LogFileTest, LogThatCannotBeCreatedReportsOnce) {
    // The parent directory does not exist and the log does not make it, so creating the file
    // fails.
    TLogFile log(Path("missing-dir/log.txt"));
    log.WriteLine("a");
    log.WriteLine("b");
    EXPECT_TRUE(log.Failed());
    EXPECT_EQ(reports.size(), 1);
}

TEST_F(LogFileTest, LinesFromManyThreadsStayWhole) {
    TLogFile log(Path("log.txt"));
    log.SetHeader(FixedHeader);
    constexpr int kThreads = 4, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kLines; ++i) log.WriteLine(QString("thread %1 line %2").arg(t).arg(i));
        });
    // The writers must be finished before the file is read, or the count of 4 * 200 = 800 lines
    // could come out short.
    for (auto& th : threads) th.join();
    const QStringList lines = Lines("log.txt");
    ASSERT_EQ(lines.size(), kThreads * kLines);
    // next[t] is the line number expected from thread t. The threads may interleave in any way,
    // but a lost, doubled or swapped line of one thread breaks its sequence.
    std::vector<int> next(kThreads, 0);
    const QRegularExpression line(R"(^HDR\tthread (\d) line (\d+)$)");
    for (const QString& l : lines) {
        const auto m = line.match(l);
        // Asserted, because the captured digit is used as an index into next.
        ASSERT_TRUE(m.hasMatch()) << l.toStdString();
        const int t = m.captured(1).toInt();
        EXPECT_EQ(m.captured(2).toInt(), next[t]++);  // each thread's lines in its order
    }
}

TEST_F(LogFileTest, GeneralLogLiesInTheStartDirectoryAndTakesTheInstalledHeader) {
    // The program and start directories are separate here, so the checks at the end can tell which
    // of them received the log.
    testfiles::TempInstallation inst("prog", "start");
    InitGeneralLog();
    WriteLog("default header");
    SetLogHeader(FixedHeader);
    WriteLog("installed header");
    QString s;
    // LogHeader runs whichever header is installed at the moment, without writing a line.
    LogHeader(s);
    EXPECT_EQ(s, "HDR");
    SetLogHeader(nullptr);
    LogHeader(s);
    EXPECT_TRUE(s.endsWith(' '));
    DoneGeneralLog();

    QStringList lines;
    ASSERT_TRUE(platform::ReadTextLines(inst.start + "/log.txt", &lines));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(" \tdefault header"));
    EXPECT_EQ(lines[1], "HDR\tinstalled header");
    EXPECT_FALSE(QFile::exists(inst.prog + "/log.txt"));
}

// The machine header ------------------------------------------------------

TEST(MachineLogHeader, ClockKeepsOneDigitBeforeThePoint) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0.0000"},    {1234.5678, "4.5678"},
        {7.25, "7.2500"}, {99999.99996, "0.0000"},  // rounds up to 100000.0000 first
        {10, "0.0000"},   {-12.5, "-2.5000"},
    };
    // Four decimals and the last digit of the whole seconds are kept, so 1234.5678 gives 4.5678.
    // Rounding comes before the cut, otherwise 99999.99996 would show 10.0000. The sign survives:
    // -12.5 gives -2.5000.
    for (const Case& c : cases) EXPECT_EQ(MachineClockText(c.seconds), c.text) << c.seconds;
}

TEST(MachineLogHeader, StampClockAndLineCounter) {
    // With a comma as decimal separator the line counter follows the format settings, while the
    // clock keeps its point.
    const TFormatSettings saved = SetFormatSettings({QLatin1Char(','), QString()});
    const int clockPhys = GetCounterSlotPhys(ClockSlot);
    const double savedClock = IoDriver->ReadCounter(clockPhys);
    const double savedLine = GetCounterValue(LineCounterRow);
    // The line counter has one decimal and is padded to six characters, but a longer number is not
    // cut: 123456,7 takes eight. The half in -5.25 rounds away from zero, to -5,3.
    struct Case {
        double clock, line;
        const char* tail;  // after "yymmdd hhnnss.cc "
    } cases[] = {
        {0, 0, "0.0000\t   0,0"},
        {1234.5678, 12.34, "4.5678\t  12,3"},
        {3.5, -5.25, "3.5000\t  -5,3"},
        {0.00004, 123456.7, "0.0000\t123456,7"},
    };
    for (const Case& c : cases) {
        IoDriver->SetCounter(clockPhys, c.clock);
        SetCounterValue(LineCounterRow, c.line);
        QString s;
        MachineLogHeader(s);
        // 17 is the length of the stamp with its closing blank: 6 + 1 + 6 + 1 + 2 + 1.
        ASSERT_EQ(s.size(), 17 + int(strlen(c.tail))) << s.toStdString();
        EXPECT_TRUE(QRegularExpression(R"(^\d{6} \d{6}\.\d{2} $)").match(s.left(17)).hasMatch()) << s.toStdString();
        EXPECT_EQ(s.mid(17), c.tail);
    }
    IoDriver->SetCounter(clockPhys, savedClock);
    SetCounterValue(LineCounterRow, savedLine);
    SetFormatSettings(saved);
}

// Stopwatches ------------------------------------------------------------------

TEST(PerfStopWatch, StartsAtTheGivenValue) {
    TPerfStopWatch w(5);
    const double e = w.Elapsed();
    EXPECT_GE(e, 5.0);
    // A minute of slack, so that a stalled machine does not fail the test.
    EXPECT_LT(e, 65.0);
    const double waited = WaitAtLeast(10);
    // The wait began after the watch was started, so the reading cannot be less than 5 plus the
    // wait.
    EXPECT_GE(w.Elapsed(), 5.0 + waited);
    w.Restart();
    EXPECT_LT(w.Elapsed(), 5.0);
    // A negative start value gives negative readings until that time has passed, here for two
    // seconds.
    w.Restart(-2);
    EXPECT_LT(w.Elapsed(), 0.0);
}

TEST(LapTimer, AccumulatesRunsAndResetKeepsRunning) {
    TLapTimer t;
    EXPECT_FALSE(t.Running());
    EXPECT_EQ(t.Elapsed(), 0.0);

    t.Start();
    const double first = WaitAtLeast(20);
    t.Stop();
    const double afterFirst = t.Seconds();
    // Start comes before the measured wait and Stop after it, so the lap is at least as long.
    EXPECT_GE(afterFirst, first);
    WaitAtLeast(20);
    EXPECT_EQ(t.Seconds(), afterFirst);  // stopped: nothing added

    t.SetRunning(true);
    const double second = WaitAtLeast(20);
    t.SetRunning(false);
    EXPECT_GE(t.Seconds(), first + second);
    // Elapsed counts in days and Seconds in seconds, 86400 to the day: 43200 seconds would read as
    // 0.5.
    EXPECT_DOUBLE_EQ(t.Elapsed() * 86400, t.Seconds());

    // The argument is just a switch: 50 starts the timer and the 0 further down stops it.
    t.RunIfNonZero(50);
    EXPECT_TRUE(t.Running());
    const double beforeReset = t.Seconds();
    // Resetting a running timer drops the sum but not the run, so it counts on from here.
    t.Reset();
    EXPECT_TRUE(t.Running());
    EXPECT_LT(t.Seconds(), beforeReset);
    const double third = WaitAtLeast(10);
    EXPECT_GE(t.Seconds(), third);
    t.RunIfNonZero(0);
    EXPECT_FALSE(t.Running());

    t.Reset();
    EXPECT_EQ(t.Elapsed(), 0.0);
}
