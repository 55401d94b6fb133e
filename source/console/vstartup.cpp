#include "source/console/vstartup.h"

#include "io/v6cio.h"
#include "vcomp/settings/vIniReadOrder.h"
#include "platform/kernel/report.h"
#include "platform/text/paths.h"
#include "platform/text/text.h"

#include <QDateTime>
#include <QDir>

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct TRelease {
    QString Name;
    std::function<void()> Release;
};

std::vector<TRelease>& Releases() {
    static std::vector<TRelease> r;
    return r;
}

std::mutex g_logLock;
QString g_logFile;  // empty while no log is open

// The reporter of the first phase on: stderr as before, and the log.
void ReportToStderrAndLog(const std::string& context, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", context.c_str(), text.c_str());
    WriteStartLog(QString::fromStdString(context + ": " + text));
}

}  // namespace

void WriteStartLog(const QString& text) {
    // Errors are reported from any thread; one lock keeps their lines whole
    // and in order.
    std::lock_guard g(g_logLock);
    if (g_logFile.isEmpty()) return;
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) + QLatin1Char(' ') + text;
    QString error;
    if (!platform::AppendTextLines(g_logFile, {line}, &error)) std::fprintf(stderr, "%s\n", qPrintable(error));
}

void AddFirstPhaseRelease(const QString& name, std::function<void()> release) {
    Releases().push_back({name, std::move(release)});
}

void ReleaseFirstPhase() {
    auto& r = Releases();
    while (!r.empty()) {
        TRelease last = std::move(r.back());
        r.pop_back();
        if (last.Release) last.Release();
    }
}

void RunFirstPhase() {
    // Log files and the first look for "vini.ini" use the directory that is
    // current when the process starts.
    const QString startDir = QDir::currentPath();
    platform::SetStartDir(startDir);

    {
        std::lock_guard g(g_logLock);
        g_logFile = platform::StartDir() + QStringLiteral("/log.txt");
    }
    platform::ErrorReporter formerReporter = platform::SetErrorReporter(ReportToStderrAndLog);
    AddFirstPhaseRelease(QStringLiteral("log"), [formerReporter] {
        platform::SetErrorReporter(formerReporter);
        std::lock_guard g(g_logLock);
        g_logFile.clear();
    });

    InitGlobalReadOrder();
    AddFirstPhaseRelease(QStringLiteral("settings store"), [] { DoneGlobalReadOrder(); });

    InitializeIoDriver(startDir);
    AddFirstPhaseRelease(QStringLiteral("I/O driver"), [] { FinalizeIoDriver(); });

    // Every later relative file name resolves against the program directory.
    InitSDir();
}
