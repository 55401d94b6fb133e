#include "platform/ui/application.h"
#include "platform/ui/singleinstance.h"
#include "source/console/vmainprogram.h"
#include "source/console/vstartup.h"

#include <cstdio>

int main(int argc, char** argv) {
    // One copy per user. The check comes before anything opens the machine's
    // hardware, so a second copy never drives an output.
    platform::SingleInstance instance(QStringLiteral("vilo3700"));
    switch (instance.Start()) {
    case platform::SingleInstance::Result::First:
        break;
    case platform::SingleInstance::Result::Second:
        return 0;
    case platform::SingleInstance::Result::NoAnswer:
        // Not a running program that took the request: whoever started this
        // copy must learn that nothing happened.
        std::fprintf(stderr, "vilo3700: the program already runs but does not answer (%s)\n",
                     qPrintable(instance.ErrorText()));
        return 1;
    case platform::SingleInstance::Result::Failed:
        std::fprintf(stderr, "vilo3700: cannot tell whether the program already runs: %s\n",
                     qPrintable(instance.ErrorText()));
        return 1;
    }

    RunFirstPhase();
    platform::TApplication app(argc, argv);
    return RunMainProgram(instance);
}
