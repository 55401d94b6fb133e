/*
 * Reads and writes the integers and colours of settings lines. IniStrToInt does all the number
 * reading; CutIntAt feeds it one field at a time, and ReadLedLine calls that in the field order
 * LedLineText writes.
 */
#include "vcomp/text/vini.h"

#include <cstdint>
#include <climits>

int IniStrToInt(const QString& S, int Default) {
    const QString t = S.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+'))) {
        negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < t.size() && t.at(i) == QLatin1Char('$')) {
        hex = true;
        ++i;
    } else if (i + 1 < t.size() && t.at(i) == QLatin1Char('0') &&
               (t.at(i + 1) == QLatin1Char('x') || t.at(i + 1) == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    // A sign or prefix with no digits after it, such as "-" or "$", is no number.
    if (i >= t.size()) return Default;
    std::uint64_t v = 0;
    const qsizetype first = i;
    for (; i < t.size(); ++i) {
        const ushort u = t.at(i).unicode();
        int digit = -1;
        if (u >= '0' && u <= '9') {
            digit = u - '0';
        } else if (hex && u >= 'a' && u <= 'f') {
            digit = u - 'a' + 10;
        } else if (hex && u >= 'A' && u <= 'F') {
            digit = u - 'A' + 10;
        }
        if (digit < 0) return Default;
        // The 64-bit v cannot overflow, because the check below ends the loop at the ninth
        // hexadecimal digit or once a decimal value passes 2147483648.
        v = v * (hex ? 16 : 10) + std::uint64_t(digit);
        // Hexadecimal has eight digits of room (they wrap, as colour values
        // with the top bit do); decimal must fit the signed range.
        if (hex ? i - first >= 8 : v > std::uint64_t(INT32_MAX) + 1) return Default;
    }
    if (hex) {
        const auto u32 = std::uint32_t(v);
        const auto value = std::int32_t(u32);
        // Negating as unsigned wraps instead of overflowing, so "-$80000000" is well defined too.
        return negative ? int(std::uint32_t(0) - u32) : value;
    }
    // The loop lets 2147483648 through for the sake of "-2147483648"; without the minus it is out
    // of range.
    if (!negative && v > std::uint64_t(INT32_MAX)) return Default;
    return negative ? int(-std::int64_t(v)) : int(v);
}

int CutIntAt(QString& S, QChar Ch, int Default) {
    const qsizetype at = S.indexOf(Ch);
    QString field;
    if (at < 0) {
        field = S;
        S.clear();
    } else {
        field = S.left(at);
        S.remove(0, at + 1);
    }
    return IniStrToInt(field, Default);
}

QString HexColor(std::int32_t Value, int Digits) {
    if (Digits < 1) Digits = 1;
    if (Digits > 8) Digits = 8;
    // Eight digits need their own mask, since shifting a 32-bit value by 32 is undefined. Six
    // digits give 0xFFFFFF, which drops the top byte.
    const std::uint32_t mask = Digits == 8 ? 0xFFFFFFFFu : (1u << (4 * Digits)) - 1;
    return QLatin1Char('$') + QString::number(std::uint32_t(Value) & mask, 16).toUpper().rightJustified(Digits, '0');
}

// The cast writes a negative value as its 32-bit pattern: -1 becomes "$FFFFFFFF", which
// IniStrToInt reads back as -1.
QString ColorValueText(std::int32_t Value) {
    return QLatin1Char('$') + QString::number(std::uint32_t(Value), 16).toUpper();
}

TLedLine ReadLedLine(const QString& S, const TLedLine& Current) {
    TLedLine line = Current;
    QString rest = S;
    // Stands for "no integer in this field", so a line holding -9999 itself leaves the rate alone.
    // The colours need no such marker, as their current value is the default.
    constexpr int kNone = -9999;
    const int rate = CutIntAt(rest, QLatin1Char(','), kNone);
    if (rate != kNone) line.IntBlinkRate = rate;
    line.OnColor = CutIntAt(rest, QLatin1Char(','), line.OnColor);
    line.OffColor = CutIntAt(rest, QLatin1Char(','), line.OffColor);
    line.NegColor = CutIntAt(rest, QLatin1Char(','), line.NegColor);
    return line;
}

QString LedLineText(const TLedLine& Line) {
    return QString::number(Line.IntBlinkRate) + QLatin1Char(',') + HexColor(Line.OnColor, 6) + QLatin1Char(',') +
           HexColor(Line.OffColor, 6) + QLatin1Char(',') + HexColor(Line.NegColor, 6);
}
