// Program files are written by hand at installations: read anything, write
// it back, read that again: the second reading writes exactly what the first
// wrote, unless the first writing was too long for the reader's limits (then
// the reader says so) or holds an id with nothing after it.
#include "logic/stepmodel.h"
#include "platform/text/text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    InitLogicSteps();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = platform::SplitTextLines(platform::DecodeText(bytes));

    TAllSteps first;
    first.ReadProgramText(lines);
    const QStringList written = first.ProgramText();
    for (int i = 0; i < first.Count(); ++i) (void)first.Line(i)->OutlineText();

    // An id in front of empty arguments ("id=" at the end of a line) is not
    // an id to the reader: a form the line syntax cannot hold.
    for (int i = 0; i + 1 < first.Count(); ++i) {
        const TStepBasic* s = first.Step(i);
        if (!s->IsLabel() && !s->Id.isEmpty() && s->ArgsText().trimmed().isEmpty()) return 0;
    }

    TAllSteps second;
    TProgFileReport report;
    second.ReadProgramText(written, &report);
    if (!report.UnknownCommands.isEmpty()) {
        std::fprintf(stderr, "a written line has an unknown keyword: %s\n",
                     report.UnknownCommands[0].toUtf8().constData());
        std::abort();
    }
    if (!report.CutLines.isEmpty()) return 0;
    const QStringList again = second.ProgramText();
    if (again != written) {
        for (int i = 0; i < written.size() && i < again.size(); ++i)
            if (written[i] != again[i]) {
                std::fprintf(stderr, "first:  [%s]\nsecond: [%s]\n", written[i].toUtf8().constData(),
                             again[i].toUtf8().constData());
                break;
            }
        std::abort();
    }
    return 0;
}
