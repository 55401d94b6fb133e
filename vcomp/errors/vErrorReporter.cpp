#include "vcomp/errors/vErrorReporter.h"

#include "platform/kernel/report.h"
#include "vcomp/errors/vErrors.h"

#include <cstdio>

void InstallErrorChannelReporter() {
    ErrorChannels();
    // Taken out first, so the new reporter holds it whole before any thread
    // can call it (a report in between goes to stderr).
    platform::ErrorReporter before = platform::SetErrorReporter({});
    platform::SetErrorReporter([before](const std::string& context, const std::string& text) {
        TCommError* ne = ErrorKindNe;
        if (ne->Show() || ne->Log()) {
            ne->Report(QString::fromStdString(context) + QStringLiteral(": ") + QString::fromStdString(text));
        } else if (before) {
            before(context, text);
        } else {
            std::fprintf(stderr, "%s: %s\n", context.c_str(), text.c_str());
        }
    });
}
