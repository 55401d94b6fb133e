#include "source/console/vstartup.h"

#include "io/v6cio.h"
#include "platform/kernel/report.h"
#include "platform/text/paths.h"
#include "vcomp/errors/vErrorReporter.h"
#include "vcomp/errors/vErrors.h"
#include "vcomp/log/V6Header.h"
#include "vcomp/log/vLog.h"
#include "vcomp/settings/vIniReadOrder.h"

#include <QDir>

#include <cstdio>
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

// The reporter of the first phase on: stderr as before, and the general log.
void ReportToStderrAndLog(const std::string& context, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", context.c_str(), text.c_str());
    WriteLog(QString::fromStdString(context + ": " + text));
}

}  // namespace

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

    InitGeneralLog();
    platform::ErrorReporter formerReporter = platform::SetErrorReporter(ReportToStderrAndLog);
    AddFirstPhaseRelease(QStringLiteral("log"), [formerReporter] {
        platform::SetErrorReporter(formerReporter);
        DoneGeneralLog();
    });

    InitGlobalReadOrder();
    AddFirstPhaseRelease(QStringLiteral("settings store"), [] { DoneGlobalReadOrder(); });

    // The error log: the general log's line header, and the errors caught at
    // the boundary on channel "ne" (where it writes nowhere, as before).
    ErrorChannels().SetHeader(LogHeader);
    InstallErrorChannelReporter();
    AddFirstPhaseRelease(QStringLiteral("error log"), [] { FlushErrors(); });

    InitializeIoDriver(startDir);
    // Log lines carry the machine clock and the line counter from here on.
    SetLogHeader(MachineLogHeader);
    AddFirstPhaseRelease(QStringLiteral("I/O driver"), [] {
        SetLogHeader(nullptr);
        FinalizeIoDriver();
    });

    // Every later relative file name resolves against the program directory.
    InitSDir();
}
