// The program's ends: a signal to end takes the way of closing the program,
// and the first phase's log takes the errors caught at a boundary.
#include "platform/kernel/report.h"
#include "platform/ui/component.h"
#include "platform/ui/singleinstance.h"
#include "platform/ui/uithread.h"
#include "source/console/V3700Tausta.h"
#include "source/console/vmainprogram.h"
#include "source/console/vstartup.h"
#include "vcomp/settings/vIniReadOrder.h"

#include "tests/common/testfiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using testfiles::ReadBytes;
using testfiles::WriteBytes;

// A private per-user runtime directory for one test.
class PrivateRuntime {
public:
    PrivateRuntime() : old_(qgetenv("XDG_RUNTIME_DIR")) {
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit());
    }
    ~PrivateRuntime() { qputenv("XDG_RUNTIME_DIR", old_); }

private:
    QTemporaryDir dir_;
    QByteArray old_;
};

// One line of the log: its header, a tab, the text, CRLF.
QString LogLinePattern(const QString& text) {
    // The line header (time stamp, machine clock, line counter), a tab, the text.
    return QStringLiteral("^[^\r\n]+\t") + QRegularExpression::escape(text) + QStringLiteral("\r$");
}

bool HasLogLine(const QByteArray& log, const QString& text) {
    // Windows-1252 bytes are Latin-1 for the texts of these tests.
    return QRegularExpression(LogLinePattern(text), QRegularExpression::MultilineOption)
        .match(QString::fromLatin1(log))
        .hasMatch();
}

TEST(Ends, ASignalEndsTheMainProgramThroughTheShutDownOrder) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        testfiles::TempInstallation inst("prog", "start");
        WriteBytes(inst.prog + "/vilo3700.prg", "--: Note=no programs\r\n");
        PrivateRuntime runtime;
        platform::SingleInstance instance("ends-test");
        ASSERT_EQ(instance.Start(), platform::SingleInstance::Result::First) << instance.ErrorText().toStdString();
        RunFirstPhase();
        std::vector<std::string> order;
        AddFirstPhaseRelease("last made", [&] { order.push_back("first phase, newest"); });

        bool ran = false;
        QTimer::singleShot(0, [&] {
            ran = true;
            QObject::connect(FormV3700Tausta, &QObject::destroyed, [&] { order.push_back("background form"); });
            // An error on the way is logged and the program goes on.
            platform::QueueOnUiThread([] { throw std::runtime_error("no order file"); });
            platform::QueueOnUiThread([signal] {
                // Written just before the end: the store must have it on
                // disk once the program has ended.
                IniReadOrderWrite("", "FormV3700", "Counter", "17");
                std::raise(signal);
            });
        });
        EXPECT_EQ(RunMainProgram(instance), 0);
        EXPECT_TRUE(ran);
        EXPECT_EQ(order, (std::vector<std::string>{"background form", "first phase, newest"}));
        EXPECT_EQ(FormV3700Tausta, nullptr);
        EXPECT_EQ(GlobalReadOrder, nullptr);
        EXPECT_TRUE(ReadBytes(inst.prog + "/vilo3700.ini").contains("[FormV3700]\r\nCounter=17\r\n"))
            << ReadBytes(inst.prog + "/vilo3700.ini").toStdString();
        const QByteArray log = ReadBytes(inst.start + "/log.txt");
        EXPECT_TRUE(HasLogLine(log, "work queued to the user-interface thread: no order file")) << log.toStdString();
        const char* name = signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP";
        EXPECT_TRUE(HasLogLine(log, QStringLiteral("vilo3700: ended by %1").arg(name))) << log.toStdString();
    }
}

TEST(Ends, TheFirstPhaseLogsReportedErrorsInTheStartDirectoryUntilItsRelease) {
    testfiles::TempInstallation inst("prog", "start");
    const QString logFile = inst.start + "/log.txt";
    WriteBytes(logFile, "an earlier line\r\n");
    RunFirstPhase();
    testing::internal::CaptureStderr();
    platform::ReportError("timer Timer1 of FormIO", "Schnitt verfehlt \u00e4");
    platform::ReportError("message 1124 to FormIO", "row 7");
    const std::string stderrText = testing::internal::GetCapturedStderr();
    ReleaseFirstPhase();
    testing::internal::CaptureStderr();
    platform::ReportError("after the release", "not logged");
    testing::internal::GetCapturedStderr();

    // On stderr as before.
    EXPECT_NE(stderrText.find("timer Timer1 of FormIO: Schnitt verfehlt \u00e4\n"), std::string::npos) << stderrText;
    // Appended, one line each, in Windows-1252 with CRLF.
    const QByteArray log = ReadBytes(logFile);
    EXPECT_TRUE(log.startsWith("an earlier line\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("Schnitt verfehlt \xE4\r\n")) << log.toStdString();
    EXPECT_TRUE(HasLogLine(log, QStringLiteral("timer Timer1 of FormIO: Schnitt verfehlt \u00e4")));
    EXPECT_TRUE(HasLogLine(log, "message 1124 to FormIO: row 7"));
    EXPECT_EQ(log.count('\n'), 3) << log.toStdString();
    EXPECT_FALSE(log.contains("not logged"));
}

}  // namespace
