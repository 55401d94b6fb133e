// Number texts come from ini files, order files, component texts and the
// operator. Every reader must take any text; the stored form must read the
// same whatever the locale; a written text must read back to what it shows.
//
// Input: one byte choosing the separators, the rest the text (UTF-8).
#include "vcomp/text/vdouble.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

const TFormatSettings kPoint{QLatin1Char('.'), QStringLiteral(",")};
const TFormatSettings kComma{QLatin1Char(','), QString(QChar(0x202F))};
const TFormatSettings kCommaDot{QLatin1Char(','), QStringLiteral(".")};

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Written texts read back: the general form keeps its 15 digits, and a value
// read from a stored text writes the same text again.
void CheckWriters(double v) {
    if (!std::isfinite(v)) return;
    const QString g = RealToStr(-1, v);
    const double back = StrToReal(g, 0);
    // The largest doubles write a 15-digit text just beyond the largest double.
    if (std::fabs(v) < 1.79769313486231e308) Check(RealToStr(-1, back) == g);
    for (int d : {0, 2, 5}) {
        const QString f = RealToStr(d, v);
        Check(!f.contains(QLatin1Char(',')));
        Check(std::isfinite(StrToReal(f, std::nan(""))));
        const QString n = RealToStrN(d, v);
        Check(std::isfinite(StrToRealLocal(n, std::nan(""))) || FormatSettings().ThousandSeparator == ",");
    }
    RealToStrWidth(8, 3, v);
    const int dec = DecimalsNeeded(v);
    Check(dec >= -1 && dec <= 400);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const TFormatSettings* settings[] = {&kPoint, &kComma, &kCommaDot};
    const TFormatSettings& chosen = *settings[data[0] % 3];
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    // The stored reader and the leading reader do not depend on the locale.
    SetFormatSettings(kPoint);
    const double storedPoint = StrToReal(text, -7.5);
    const double leadingPoint = StrToRealLeading(text, -7.5);
    SetFormatSettings(kComma);
    Check(Same(StrToReal(text, -7.5), storedPoint));
    Check(Same(StrToRealLeading(text, -7.5), leadingPoint));

    SetFormatSettings(chosen);
    const double local = StrToRealLocal(text, -7.5);
    Check(!std::isnan(local));
    double low = 0, high = 0;
    StrToRange(text, low, high, -1, 1);
    Check(!(low > high));
    QString rest = text;
    while (!rest.isEmpty()) {
        CutReal(rest, QStringLiteral(";,"), 0);
        CutInt(rest, QStringLiteral(" "), 0);
    }

    CheckWriters(storedPoint);
    CheckWriters(leadingPoint);
    CheckWriters(local);
    if (size >= 9) {
        double raw;
        std::memcpy(&raw, data + 1, sizeof raw);
        CheckWriters(raw);
    }
    return 0;
}
