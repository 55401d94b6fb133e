/*
 * Converts between text and double under the separators held in one process-wide settings object,
 * and cuts fields off the front of a text. The real readers adapt their text to one decimal
 * separator and hand it to ScanNumber, directly or through TextToFloat, which insists that the
 * whole text is a number. The writers turn a value into decimal digits with an exponent, round
 * those digits and lay them out as fixed or general text. The numeric cutting functions join a cut
 * to a reader, so an empty field and an unreadable one both end in the caller's default.
 */
#include "vcomp/text/vdouble.h"

#include "vcomp/text/vstring.h"

#include <QtGlobal>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <string>

namespace {

const QChar kNbsp(0x00A0);
const QChar kNarrowNbsp(0x202F);

bool IsNonBreakingSpace(QChar c) { return c == kNbsp || c == kNarrowNbsp; }

// The static is filled from the process locale on the first call. It is returned by reference
// because SetFormatSettings assigns through it; that assignment takes no lock.
TFormatSettings& CurrentSettings() {
    static TFormatSettings settings = TFormatSettings::FromProcessLocale();
    return settings;
}

// Bytes that are not valid UTF-8 decode to replacement characters and do not encode back to the
// same bytes. That comparison picks the Latin-1 reading, so a lone byte A0 becomes U+00A0. A null
// pointer gives an empty text.
QString DecodeLocaleText(const char* s) {
    const QByteArray bytes(s ? s : "");
    const QString utf8 = QString::fromUtf8(bytes);
    if (utf8.toUtf8() == bytes) return utf8;
    return QString::fromLatin1(bytes);
}

// ---------------------------------------------------------------- reading

struct TScan {
    double Value = 0;
    qsizetype Stop = 0;     // index after the last character taken
    bool Digits = false;    // the mantissa had at least one digit
    bool Overflow = false;  // too large for a double
};

// Reads [+|-] digits [Dec digits] [(E|e) [+|-] digits] from the start of S. An
// exponent is taken only when it has a digit.
TScan ScanNumber(QStringView S, QChar Dec) {
    TScan r;
    // The number is rebuilt here in plain ASCII with '.' as the point, whatever Dec is, because
    // std::from_chars ignores the locale and knows no other point.
    std::string text;
    qsizetype i = 0;
    const qsizetype n = S.size();
    bool negative = false;
    if (i < n && (S[i] == QLatin1Char('+') || S[i] == QLatin1Char('-'))) {
        negative = S[i] == QLatin1Char('-');
        ++i;
    }
    // isDigit also accepts digits of other scripts, which would not survive the cast to char; the
    // bound of 128 leaves 0 to 9.
    while (i < n && S[i].isDigit() && S[i].unicode() < 128) {
        text += char(S[i].unicode());
        ++i;
        r.Digits = true;
    }
    if (i < n && S[i] == Dec) {
        ++i;
        text += '.';
        while (i < n && S[i].isDigit() && S[i].unicode() < 128) {
            text += char(S[i].unicode());
            ++i;
            r.Digits = true;
        }
    }
    // A text such as "-" or "." ends here with Stop 0. The code below relies on it: text.front()
    // needs at least one character.
    if (!r.Digits) {
        r.Stop = 0;
        return r;
    }
    r.Stop = i;
    long long exponent = 0;
    if (i < n && (S[i] == QLatin1Char('E') || S[i] == QLatin1Char('e'))) {
        qsizetype j = i + 1;
        bool expNegative = false;
        if (j < n && (S[j] == QLatin1Char('+') || S[j] == QLatin1Char('-'))) {
            expNegative = S[j] == QLatin1Char('-');
            ++j;
        }
        // In "5E" or "5E+" the scan stops before the E, so Stop is 1. TextToFloat then refuses the
        // text, while StrToRealLocal may still take the 5.
        if (j < n && S[j].isDigit() && S[j].unicode() < 128) {
            while (j < n && S[j].isDigit() && S[j].unicode() < 128) {
                // The exponent stops growing once it reaches 1000000, so it stays below ten
                // million and cannot overflow. The remaining digits are still consumed, so that
                // Stop ends up after them.
                if (exponent < 1000000) exponent = exponent * 10 + (S[j].unicode() - '0');
                ++j;
            }
            if (expNegative) exponent = -exponent;
            r.Stop = j;
        }
    }
    if (text.front() == '.') text.insert(text.begin(), '0');
    if (exponent != 0) text += 'e' + std::to_string(exponent);
    double value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports too large and too small with the same code, and the two need different
    // answers: overflow is refused by the callers, underflow becomes 0.
    if (res.ec == std::errc::result_out_of_range) {
        // Power of ten of the first non-zero digit tells overflow from underflow.
        const size_t point = text.find('.');
        const long long intLen = point == std::string::npos ? (long long)text.size() : (long long)point;
        const size_t first = text.find_first_of("123456789");
        if (first != std::string::npos) {
            const long long mag = (long long)first < intLen ? intLen - 1 - (long long)first : intLen - (long long)first;
            // For "1.5E400" the first digit has power 0, and 0 + 400 is not negative: overflow.
            // For "0.001E-400" it has power -3, and -403 means underflow.
            if (mag + exponent >= 0) r.Overflow = true;
        }
        value = 0;
    } else if (res.ec != std::errc()) {
        value = 0;
    }
    // The sign is applied last, so "-0" and a negative underflow give negative zero.
    r.Value = negative ? -value : value;
    return r;
}

// The platform's text-to-float conversion with the given decimal separator:
// blanks around the number allowed, nothing else.
bool TextToFloat(const QString& S, QChar Dec, double& Value) {
    qsizetype b = 0, e = S.size();
    while (b < e && S[b] == QLatin1Char(' ')) ++b;
    while (e > b && S[e - 1] == QLatin1Char(' ')) --e;
    if (b == e) return false;
    const QStringView body = QStringView(S).mid(b, e - b);
    const TScan r = ScanNumber(body, Dec);
    // Value is written only on success. "12x" fails because Stop is 2 while the body has three
    // characters.
    if (!r.Digits || r.Stop != body.size() || r.Overflow) return false;
    Value = r.Value;
    return true;
}

// ---------------------------------------------------------------- writing

// Value = 0.Digits x 10^Exp; an empty Digits is zero.
struct TDecimal {
    // 123.45 is held as Digits "12345" with Exp 3, and 0.05 as "5" with Exp -1.
    bool Negative = false;
    std::string Digits;
    int Exp = 0;
};

// The value to 18 significant digits, the precision the platform's
// conversion works in before it rounds to what the format asks.
TDecimal ToDecimal(double Value) {
    // Value must be finite, because the text of an infinity or NaN has no exponent to split at;
    // both formatters deal with those values before they call this.
    TDecimal d;
    d.Negative = std::signbit(Value);
    const double a = std::fabs(Value);
    if (a == 0) return d;
    char buf[64];
    // Precision 17 counts the digits after the point, which makes 18 with the one before it. The
    // longest result is far shorter than the buffer, so res.ec is not looked at.
    const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 17);
    const std::string s(buf, res.ptr);
    const size_t e = s.find('e');
    d.Digits = s.substr(0, 1) + s.substr(2, e - 2);
    // Scientific text has one digit before the point and TDecimal has none, hence the + 1: 0.125
    // is printed as 1.25...e-01 and becomes "125" with Exp 0.
    d.Exp = std::atoi(s.c_str() + e + 1) + 1;
    while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
    return d;
}

// Keeps Keep significant digits, rounding the decimal text half away from zero.
void RoundDigits(TDecimal& d, int Keep) {
    if (d.Digits.empty() || Keep >= int(d.Digits.size())) return;
    // The last kept place lies more than one position above the first digit, so the value is below
    // half a unit there: 0.004 with one decimal has Exp -2 and Keep -1, and becomes zero.
    if (Keep < 0) {
        d.Digits.clear();
        d.Exp = 0;
        return;
    }
    // Keep may be 0 here, and then the first digit alone decides: 0.5 with no decimals has Digits
    // "5" and Exp 0, and rounds up to "1" with Exp 1.
    const bool up = d.Digits[size_t(Keep)] >= '5';
    d.Digits.resize(size_t(Keep));
    if (up) {
        int i = Keep - 1;
        while (i >= 0 && d.Digits[size_t(i)] == '9') {
            d.Digits[size_t(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.Digits[size_t(i)];
        } else {
            // Every kept digit was a 9, so the carry becomes a new first digit: 9.96 to one
            // decimal goes from "99" to "100" with Exp 2. The trailing zeros are then dropped, and
            // digitAt supplies them again when the number is written.
            d.Digits.insert(d.Digits.begin(), '1');
            ++d.Exp;
        }
    }
    while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
    if (d.Digits.empty()) d.Exp = 0;
}

QString NonFinite(double Value) {
    if (std::isnan(Value)) return QStringLiteral("NAN");
    return Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

QString GroupThousands(const QString& IntPart, const QString& Sep) {
    if (Sep.isEmpty() || IntPart.size() <= 3) return IntPart;
    QString out;
    const qsizetype n = IntPart.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes in where the number of digits still to come is a multiple of three:
        // "1234567" gets one before the 2 and one before the 5.
        if (i > 0 && (n - i) % 3 == 0) out += Sep;
        out += IntPart[i];
    }
    return out;
}

constexpr int kMaxFixedDecimals = 18;
constexpr int kGeneralPrecision = 15;

QString FormatFixed(double Value, int Decimals, QChar Dec, const QString& Thousands) {
    if (!std::isfinite(Value)) return NonFinite(Value);
    Decimals = qBound(0, Decimals, kMaxFixedDecimals);
    TDecimal d = ToDecimal(Value);
    // Exp digits stand before the point, so this keeps Decimals digits after it. Rounding may
    // raise d.Exp by one, so the layout below must read it afterwards.
    RoundDigits(d, d.Exp + Decimals);
    const int len = int(d.Digits.size());
    // Positions outside Digits read as '0'. This fills in both the end of 1500, held as "15" with
    // Exp 4, and the zero after the point in 0.05, where the first decimal asks for position -1.
    auto digitAt = [&](int j) { return j >= 0 && j < len ? QLatin1Char(d.Digits[size_t(j)]) : QLatin1Char('0'); };
    QString intPart;
    if (d.Exp <= 0) {
        intPart = QStringLiteral("0");
    } else {
        for (int j = 0; j < d.Exp; ++j) intPart += digitAt(j);
    }
    QString out;
    // A value that was rounded to zero loses its sign: -0.001 with two decimals is "0.00".
    if (d.Negative && !d.Digits.empty()) out += QLatin1Char('-');
    out += GroupThousands(intPart, Thousands);
    if (Decimals > 0) {
        out += Dec;
        for (int i = 0; i < Decimals; ++i) out += digitAt(d.Exp + i);
    }
    return out;
}

QString FormatGeneral(double Value, QChar Dec) {
    if (!std::isfinite(Value)) return NonFinite(Value);
    TDecimal d = ToDecimal(Value);
    RoundDigits(d, kGeneralPrecision);
    if (d.Digits.empty()) return QStringLiteral("0");
    const QString digits = QString::fromLatin1(d.Digits.data(), qsizetype(d.Digits.size()));
    QString out;
    if (d.Negative) out += QLatin1Char('-');
    // 0.0001 has Exp -3 and is still written out, while 0.00001 has Exp -4 and becomes "1E-5". At
    // the other end, 1E15 has Exp 16 and takes the exponent form too.
    if (d.Exp > kGeneralPrecision || d.Exp < -3) {
        out += digits[0];
        if (digits.size() > 1) out += Dec + digits.mid(1);
        out += QLatin1Char('E') + QString::number(d.Exp - 1);
    } else if (d.Exp <= 0) {
        // -Exp zeros follow the point: 0.05 has Exp -1 and gives "0.", one zero and then "5".
        out += QLatin1Char('0') + QString(Dec) + QString(-d.Exp, QLatin1Char('0')) + digits;
    } else {
        out += digits.left(d.Exp);
        if (digits.size() < d.Exp) out += QString(d.Exp - digits.size(), QLatin1Char('0'));
        if (digits.size() > d.Exp) out += Dec + digits.mid(d.Exp);
    }
    return out;
}

// Accepts decimal only. A text with anything else in it, or a number outside the int range, gives
// Default.
int StrToIntDefault(const QString& S, int Default) {
    bool ok = false;
    const int v = S.trimmed().toInt(&ok, 10);
    return ok ? v : Default;
}

}  // namespace

// ---------------------------------------------------------------- settings

TFormatSettings TFormatSettings::FromLocale(const char* LocaleName, bool* ok) {
    TFormatSettings fs;
    // A separate locale object is queried, so the locale of the process stays as it is. It must be
    // freed only after both separators have been copied out of it.
    locale_t loc = newlocale(LC_NUMERIC_MASK, LocaleName ? LocaleName : "", locale_t(nullptr));
    if (ok) *ok = loc != locale_t(nullptr);
    if (!loc) return fs;
    const QString dec = DecodeLocaleText(nl_langinfo_l(RADIXCHAR, loc));
    fs.DecimalSeparator = dec.isEmpty() ? QLatin1Char('.') : dec[0];
    fs.ThousandSeparator = DecodeLocaleText(nl_langinfo_l(THOUSEP, loc));
    freelocale(loc);
    return fs;
}

const TFormatSettings& FormatSettings() { return CurrentSettings(); }

// The previous settings are copied before the assignment, so a caller can put them back later.
// References from FormatSettings see the new values at once.
TFormatSettings SetFormatSettings(const TFormatSettings& Settings) {
    TFormatSettings old = CurrentSettings();
    CurrentSettings() = Settings;
    return old;
}

// ---------------------------------------------------------------- numbers

int IntMax(int A, int B) { return A > B ? A : B; }
int IntMin(int A, int B) { return A < B ? A : B; }
// A comparison with NaN is false, so RealMax then gives B and RealMin gives A.
double RealMax(double A, double B) { return A > B ? A : B; }
double RealMin(double A, double B) { return A >= B ? B : A; }
int RealSign(double X) { return X > 0 ? 1 : (X < 0 ? -1 : 0); }

QString StripThousands(const QString& S) {
    const QString& sep = FormatSettings().ThousandSeparator;
    QString s = S;
    if (!sep.isEmpty() && sep != QLatin1String(",")) s.remove(sep);
    QString out;
    out.reserve(s.size());
    for (const QChar c : s)
        if (c != QLatin1Char(' ') && !IsNonBreakingSpace(c)) out += c;
    return out;
}

// Commas go before the decimal separator is considered, so "1,234.5" is 1234.5 and "1,5" is 15 in
// every locale. The first '.' is then swapped for the locale's separator, since that is what
// TextToFloat is told to expect. Anything left over, as in "12kg", gives Default.
double StrToReal(const QString& S, double Default) {
    QString s;
    s.reserve(S.size());
    for (const QChar c : S)
        if (c != QLatin1Char(',') && c != QLatin1Char(' ') && !IsNonBreakingSpace(c)) s += c;
    if (s.isEmpty()) return Default;
    const QChar dec = FormatSettings().DecimalSeparator;
    if (dec != QLatin1Char('.')) {
        const qsizetype dot = s.indexOf(QLatin1Char('.'));
        if (dot >= 0) s[dot] = dec;
    }
    double v = 0;
    return TextToFloat(s, dec, v) ? v : Default;
}

double StrToRealLocal(const QString& S, double Default) {
    const QString s = StripThousands(S);
    const QChar dec = FormatSettings().DecimalSeparator;
    // With a decimal comma the whole text has to be a number. Where '.' groups the thousands,
    // "1.234,5" arrives here as "1234,5" and reads as 1234.5.
    if (dec == QLatin1Char(',')) {
        double v = 0;
        return TextToFloat(s, dec, v) ? v : Default;
    }
    // A '.' reading that keeps what it could read before the first bad
    // character. A text that starts with 'E' reads no digits, so it gives
    // Default as well.
    const TScan r = ScanNumber(s, QLatin1Char('.'));
    if (!r.Digits || r.Overflow) return Default;
    return r.Value;
}

double StrToRealLeading(const QString& S, double Default) {
    const QChar dec = FormatSettings().DecimalSeparator;
    QString s = S;
    // The first ',' and the first '.' both become the decimal separator, so "1,5 mm" reads as 1.5.
    // A text with both, such as "1,234.5", ends up with two separators and gives Default.
    if (dec != QLatin1Char(',')) {
        const qsizetype at = s.indexOf(QLatin1Char(','));
        if (at >= 0) s[at] = dec;
    }
    if (dec != QLatin1Char('.')) {
        const qsizetype at = s.indexOf(QLatin1Char('.'));
        if (at >= 0) s[at] = dec;
    }
    static const QString allowed = QStringLiteral("0123456789Ee,.-+");
    QString lead;
    for (const QChar c : s) {
        if (c == QLatin1Char(' ') || IsNonBreakingSpace(c)) continue;
        // Collecting stops at the first foreign character, but the collected part must still be a
        // complete number: "10-20" and "3 Ex" (collected as "3E") give Default.
        if (!allowed.contains(c) && c != dec) break;
        lead += c;
    }
    if (lead.isEmpty()) return Default;
    double v = 0;
    return TextToFloat(lead, dec, v) ? v : Default;
}

QString RealToStr(int Decimals, double Value) {
    if (Decimals < 0) return FormatGeneral(Value, QLatin1Char('.'));
    return FormatFixed(Value, Decimals, QLatin1Char('.'), QString());
}

QString RealToStrN(int Decimals, double Value) {
    const TFormatSettings& fs = FormatSettings();
    if (Decimals < 0) return FormatGeneral(Value, fs.DecimalSeparator);
    return FormatFixed(Value, Decimals, fs.DecimalSeparator, fs.ThousandSeparator);
}

QString RealToStrWidth(int Width, int Decimals, double Value) {
    const QString s = FormatFixed(Value, qMax(Decimals, 0), FormatSettings().DecimalSeparator, QString());
    // Only padding is added; a number longer than Width is returned in full.
    if (Width > s.size()) return QString(Width - s.size(), QLatin1Char(' ')) + s;
    return s;
}

int DecimalsNeeded(double Value) {
    if (!std::isfinite(Value)) return -1;
    // Only the fractional part is formatted. 2.25 leaves "0.25", whose length less the two
    // characters "0." is 2; a whole number leaves "0", and 1 - 2 gives the -1. For "1E-5" the
    // answer comes from the exponent: 5.
    const QString s = FormatGeneral(std::fabs(Value - std::trunc(Value)), QLatin1Char('.'));
    const qsizetype e = s.indexOf(QLatin1Char('E'));
    if (e >= 0) return -StrToIntDefault(s.mid(e + 1, 5), 0);
    return int(s.size()) - 2;
}

void StrToRange(const QString& S, double& Low, double& High, double DefLow, double DefHigh) {
    Low = DefLow;
    High = DefHigh;
    qsizetype sep = S.indexOf(QLatin1Char('-'));
    if (sep < 0) {
        Low = StrToReal(S, 0);
    } else {
        // A '-' at the very start is a sign or an open lower end, and a second '-' decides which.
        // "-5--2" splits at index 2 into "-5" and "-2"; "-5" has no second one and sets only High,
        // to 5.
        if (sep == 0) sep = S.indexOf(QLatin1Char('-'), 1);
        if (sep < 0) {
            High = StrToReal(S.mid(1, 10), 0);
        } else {
            Low = StrToReal(S.left(sep), DefLow);
            High = StrToReal(S.mid(sep + 1, 10), DefHigh);
        }
    }
    // This also covers a given bound that crosses a default: "5" with DefHigh 3 becomes 3 to 5.
    if (Low > High) std::swap(Low, High);
}

// ---------------------------------------------------------------- cutting

QString CutToken(QString& S, const QString& Delims, const QString& Default) {
    const QString field = CutAtFirst(S, Delims);
    return field.isEmpty() ? Default : field;
}

QString CutTokenStr(QString& S, const QString& Delim, const QString& Default) {
    // An empty Delim would be found at index 0 and cut nothing, so a caller's loop would never use
    // up S. It is treated as not found, which takes the whole text.
    const qsizetype at = Delim.isEmpty() ? -1 : S.indexOf(Delim);
    QString field;
    if (at < 0) {
        field = S;
        S.clear();
    } else {
        field = S.left(at);
        S.remove(0, at + Delim.size());
    }
    return field.isEmpty() ? Default : field;
}

// The cut gets an empty text as its default, and StrToReal turns that into Default. S is shortened
// even when the field cannot be read.
double CutReal(QString& S, const QString& Delims, double Default) {
    return StrToReal(CutToken(S, Delims, QString()), Default);
}

double CutRealLocal(QString& S, const QString& Delims, double Default) {
    return StrToRealLocal(CutToken(S, Delims, QString()), Default);
}

// The field is read as decimal only, so "$FF" gives Default here, unlike in CutIntAt.
int CutInt(QString& S, const QString& Delims, int Default) {
    return StrToIntDefault(CutToken(S, Delims, QString()), Default);
}

double CutRealStr(QString& S, const QString& Delim, double Default) {
    return StrToReal(CutTokenStr(S, Delim, QString()), Default);
}

int CutIntStr(QString& S, const QString& Delim, int Default) {
    return StrToIntDefault(CutTokenStr(S, Delim, QString()), Default);
}
