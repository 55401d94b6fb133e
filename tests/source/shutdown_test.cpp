// The first phase's log takes the errors caught at a boundary.
#include "platform/kernel/report.h"
#include "source/console/vstartup.h"

#include "tests/common/testfiles.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>

namespace {

using testfiles::ReadBytes;
using testfiles::WriteBytes;

// "yyyy-MM-dd hh:mm:ss.zzz <text>" followed by CRLF, as one line of the log.
QString LogLinePattern(const QString& text) {
    return QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} ") + QRegularExpression::escape(text) +
           QStringLiteral("\r$");
}

bool HasLogLine(const QByteArray& log, const QString& text) {
    // Windows-1252 bytes are Latin-1 for the texts of these tests.
    return QRegularExpression(LogLinePattern(text), QRegularExpression::MultilineOption)
        .match(QString::fromLatin1(log))
        .hasMatch();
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
