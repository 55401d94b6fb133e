// The bit-name file comes from the installation. Any line must read without
// harm into a state and a level in range; a line written for a bit whose name
// the file can hold reads back to the same bit; a whole file builds the bit
// set, and every bit is found again by the name it was given.
//
// Input: one byte choosing the reader (even: one line, odd: a whole file),
// the rest the text (UTF-8).
#include "io/v6cio.h"
#include "io/vIoBitLine.h"
#include "io/vIoBits.h"
#include "platform/text/text.h"

#include <QDir>
#include <QString>

#include <cstddef>
#include <cstdint>

#include <unistd.h>

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void CheckLine(const TIoBitLine& b) {
    Check(b.Must >= mustOff && b.Must <= mustWarnOn);
    Check(b.Filter >= 0 && b.Filter <= MaxFilter);
}

void CheckRoundTrip(int nr, const TIoBitLine& b) {
    if (!IoBitNameProblem(b.Name).isEmpty()) return;
    const QString written = IoBitLineText(nr, b.Name, b.Inverted, b.Must, b.Filter, b.HWInterrupt);
    const TIoBitLine again = ParseIoBitLine(written);
    Check(!again.Semicolon);
    Check(again.Name == b.Name);
    Check(again.Inverted == b.Inverted && again.Must == b.Must);
    Check(again.Filter == b.Filter && again.HWInterrupt == b.HWInterrupt);
    Check(IoBitLineText(nr, again.Name, again.Inverted, again.Must, again.Filter, again.HWInterrupt) == written);
}

void ReadFile(const QString& text) {
    static const QString path = QDir::tempPath() + QStringLiteral("/fuzz_ionames_%1.txt").arg(::getpid());
    if (!platform::WriteTextFile(path, text)) return;
    InitSimulatedIo();
    TvIoBits bits(path, path + QStringLiteral(".none"));
    for (const TIoBit* bit : bits.Bits()) {
        TIoBitLine b = ParseIoBitLine(bit->LineText());
        CheckLine(b);
        const int found = bits.FindBit(bit->OrigName(), true);
        if (!bit->OrigName().trimmed().isEmpty() && IoBitNameProblem(bit->OrigName()).isEmpty()) {
            Check(found >= 0 && bits.Bit(found)->OrigName() == bit->OrigName());
        }
        Check(bits.FindBit(bit->NumberText(), true) >= 0 || bits.FindBit(bit->NumberText(), false) == 0);
    }
    QString names;
    bits.BitNumbersToNames(text.left(200), QStringLiteral("|"), names);
    QString status;
    bits.CheckStatus(status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        for (const QString& line : platform::SplitTextLines(text)) {
            const TIoBitLine b = ParseIoBitLine(line);
            CheckLine(b);
            CheckRoundTrip(12, b);
        }
    } else {
        ReadFile(text);
    }
    return 0;
}
