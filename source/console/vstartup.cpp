#include "source/console/vstartup.h"

#include "io/v6cio.h"
#include "vcomp/settings/vIniReadOrder.h"
#include "platform/text/paths.h"

#include <QDir>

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

    InitGlobalReadOrder();
    AddFirstPhaseRelease(QStringLiteral("settings store"), [] { DoneGlobalReadOrder(); });

    InitializeIoDriver(startDir);
    AddFirstPhaseRelease(QStringLiteral("I/O driver"), [] { FinalizeIoDriver(); });

    // Every later relative file name resolves against the program directory.
    InitSDir();
}
