// The settings texts of the picture controls come from ini files anyone may
// edit: LED lines ("500,$0000FF,$000080,$FF0000"), picture button sources
// and colour values ("$FF"). Every reader must take any text, and what the
// writers write must read back to the same values.
//
// Input: the first byte chooses the reader, the rest is the text (UTF-8).
#include "vcomp/looks/vGlyphSource.h"
#include "vcomp/text/vini.h"

#include <QFileInfo>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// Six digits keep the colour's blue, green and red.
std::int32_t Rgb(std::int32_t c) { return c & 0xFFFFFF; }

void CheckLedLine(const QString& text) {
    TLedLine current;
    const TLedLine read = ReadLedLine(text, current);
    // What is written reads back whole, colours to their six digits.
    const QString written = LedLineText(read);
    const TLedLine back = ReadLedLine(written, TLedLine{7, 1, 2, 3});
    Check(back.IntBlinkRate == read.IntBlinkRate);
    Check(back.OnColor == Rgb(read.OnColor));
    Check(back.OffColor == Rgb(read.OffColor));
    Check(back.NegColor == Rgb(read.NegColor));
    Check(LedLineText(back) == written);
}

void CheckIntegers(const QString& text) {
    const int v = IniStrToInt(text, -12345);
    if (v != -12345) {
        Check(IniStrToInt(QString::number(v), 0) == v);
        Check(IniStrToInt(HexColor(v, 8), 0) == v);
        Check(IniStrToInt(ColorValueText(v), 0) == v);
    }
    QString rest = text;
    int guard = 0;
    while (!rest.isEmpty()) {
        const qsizetype before = rest.size();
        CutIntAt(rest, QLatin1Char(','), 0);
        Check(rest.size() < before);
        Check(++guard <= text.size() + 1);
    }
    for (int digits = 0; digits <= 9; ++digits) {
        const QString hex = HexColor(v, digits);
        Check(hex.startsWith(QLatin1Char('$')));
        Check(hex.size() == 1 + qBound(1, digits, 8));
    }
}

void CheckGlyphSource(const QString& text) {
    const TGlyphSource source = GlyphSourceOf(text);
    if (source.Kind == TGlyphSource::gsPicture) Check(source.Name == source.Name.toUpper());
    if (source.Kind == TGlyphSource::gsNone) Check(text.trimmed().isEmpty());
    // Only a source that names a file may name one, and only a regular file
    // with something in it (never a device, nor a kernel file that says it
    // is empty).
    const QString file = GlyphFile(text);
    if (!file.isEmpty()) {
        Check(source.Kind == TGlyphSource::gsFile);
        const QFileInfo info(file);
        Check(info.isFile() && info.size() > 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0:
        CheckLedLine(text);
        break;
    case 1:
        CheckIntegers(text);
        break;
    default:
        CheckGlyphSource(text);
        break;
    }
    return 0;
}
