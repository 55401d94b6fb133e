// Numbers as text, and cutting fields off the front of a text.
//
// One rule for the whole program: numbers that are stored (ini values,
// component texts, logs, marks) are written with '.' as the decimal separator
// whatever the locale (RealToStr); display texts follow the locale
// (RealToStrN). Of the readers, StrToReal reads stored numbers (',' and blanks
// are thousand separators, '.' the decimal point), StrToRealLocal reads typed
// and locale texts, and StrToRealLeading reads the leading number of a text
// taking ',' or '.' as the decimal point.
//
// Rounding: a value is first taken to 18 significant decimal digits, and that
// decimal text is rounded half away from zero: 0.125 with 2 decimals is
// "0.13", 2.5 with 0 decimals is "3", while 1.005 (stored as 1.00499999...)
// is "1.00". The general format (Decimals < 0) writes at most 15 significant
// digits without trailing zeros, in exponent form ("1E-5", "1.5E20", no '+',
// no leading zeros) when the value is below 0.0001 or has more than 15 digits
// before the point.
#pragma once

#include <QString>

// The locale's number separators. Read from the process locale (LC_ALL,
// LC_NUMERIC or LANG, as the C library resolves them) the first time they are
// needed; set once at start-up, before worker threads run, or by tests.
struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char('.');
    // Empty when the locale has none; may be a non-breaking space (U+00A0) or
    // a narrow non-breaking space (U+202F), which are two or three bytes in UTF-8.
    QString ThousandSeparator;

    // Separators of a named C library locale ("fi_FI.UTF-8"; "" is the process
    // locale). ok is false when that locale does not exist; the result is then
    // the "C" locale's ('.' and no thousand separator).
    static TFormatSettings FromLocale(const char* LocaleName, bool* ok = nullptr);
    static TFormatSettings FromProcessLocale() { return FromLocale(""); }
};

const TFormatSettings& FormatSettings();
// Replaces the separators every function below reads; returns the previous ones.
TFormatSettings SetFormatSettings(const TFormatSettings& Settings);

int IntMax(int A, int B);
int IntMin(int A, int B);
double RealMax(double A, double B);  // A when A > B, else B
double RealMin(double A, double B);  // B when A >= B, else A
int RealSign(double X);              // -1, 0 or 1

// Removes the locale thousand separator (not when it is ','), then every
// non-breaking space and blank.
QString StripThousands(const QString& S);

double StrToRealLocal(const QString& S, double Default = 0);
double StrToReal(const QString& S, double Default);
// The leading number of a text; Default for a text that holds none or whose
// number cannot be read.
double StrToRealLeading(const QString& S, double Default);

QString RealToStr(int Decimals, double Value);
QString RealToStrN(int Decimals, double Value);
// Right-aligned in Width characters, max(Decimals, 0) decimals, locale decimal separator.
QString RealToStrWidth(int Width, int Decimals, double Value);

// Decimals needed to show the fractional part; -1 for a whole number (which
// the writers above take as the general format).
int DecimalsNeeded(double Value);

// A range of two numbers joined by '-' ("10-20", "-5" up to 5, "5-" from 5,
// "-5--2"); what is missing keeps its default; Low <= High afterwards.
void StrToRange(const QString& S, double& Low, double& High, double DefLow, double DefHigh);

// The text before the first character of S that is in Delims (the whole S when
// there is none or Delims is empty); S loses it and the delimiter. An empty
// field gives Default.
QString CutToken(QString& S, const QString& Delims, const QString& Default);
// The same with the whole of Delim as the delimiter.
QString CutTokenStr(QString& S, const QString& Delim, const QString& Default);
double CutReal(QString& S, const QString& Delims, double Default);
double CutRealLocal(QString& S, const QString& Delims, double Default);
int CutInt(QString& S, const QString& Delims, int Default);
double CutRealStr(QString& S, const QString& Delim, double Default);
int CutIntStr(QString& S, const QString& Delim, int Default);

// Reads the key as text (empty default) and gives StrToReal of it. Ini is any
// ini object with ReadString(Section, Key, Default).
template <class TIni>
double IniReadReal(TIni& Ini, const QString& Section, const QString& Key, double Default) {
    return StrToReal(Ini.ReadString(Section, Key, QString()), Default);
}
