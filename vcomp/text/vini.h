// Integers and colours in settings lines.
//
// Settings lines keep integers as the form library wrote them: decimal, or
// hexadecimal after '$' (colours, "$0000FF"). Colours are the form library's
// BGR values (0x00BBGGRR) and are written that way.
//
// | text          | IniStrToInt              |
// |---------------|--------------------------|
// | "500", " -3 " | 500, -3 (blanks around)  |
// | "$FF", "0xff" | 255                      |
// | "-$10"        | -16                      |
// | "$FFFFFFFF"   | -1 (eight digits wrap)   |
// | "", "x", "1e3", "$", "99999999999", "$123456789" | Default |
#pragma once

#include <QString>

#include <cstdint>

// The integer a settings text holds, Default when it holds none or one out of
// the 32-bit range.
int IniStrToInt(const QString& S, int Default);

// The integer before the first Ch, which is removed from S with Ch; the whole
// of S (then left empty) when there is no Ch. Default when that field is not
// an integer.
int CutIntAt(QString& S, QChar Ch, int Default);

// '$' and the last Digits hexadecimal digits of Value, upper case, zero-padded
// (Digits 1 to 8; 8 is the whole value).
QString HexColor(std::int32_t Value, int Digits);

// A colour as the colour schemes store it: '$' and the value in hexadecimal
// without leading zeros ("$FF", "$0" for black).
QString ColorValueText(std::int32_t Value);

// The settings line of a round LED: the blink period (positive: it blinks;
// its negative: it does not), then the on, off and negative colours, joined
// by ','.
struct TLedLine {
    int IntBlinkRate = 1000;
    std::int32_t OnColor = 0x0000FF;
    std::int32_t OffColor = 0x000080;
    std::int32_t NegColor = 0xFF0000;
};

// Reads a line over Current: a first field that is an integer other than
// -9999 sets the blink period; each colour field that reads replaces its
// colour; a missing or bad field keeps what Current has.
TLedLine ReadLedLine(const QString& S, const TLedLine& Current);
// "1000,$0000FF,$000080,$0000FF": each colour with six digits.
QString LedLineText(const TLedLine& Line);
