// One line of the bit-name file "ionames.txt": what it says about a bit, and
// the line written for a bit.
//
// Line k describes bit k; the number written in a line is not read. A line
// that begins with a digit loses everything up to and including its first
// blank (no blank: the name is empty). Then one of two forms:
//
// | form      | recognised by          | rest of the line                          |
// |-----------|------------------------|-------------------------------------------|
// | equals    | no ';'                 | name [ "=" flags ]; flags in any order:   |
// |           |                        | "i" inverted, a state letter of "fOwW R"  |
// |           |                        | (the first found), a digit 0..9 filter    |
// |           |                        | level (the first found), "h" interrupt    |
// | semicolon | a ';' after the number | name;inverted;state;filter;interrupt      |
// |           |                        | inverted, interrupt: yes when not empty;  |
// |           |                        | state: first character in "fOwW R", else  |
// |           |                        | in "012345"; filter: integer, else 3      |
//
// Defaults: not inverted, mustDoC, filter 3, no interrupt. Names are trimmed of
// blanks. Only the equals form is written: number, blank, name, then "=" and
// the flags when there is any (FlagsText).
#pragma once

#include <QString>

// The required normal state of a bit. The code is the value.
enum TeMust { mustOff = 0, mustOn = 1, mustWaitOff = 2, mustWaitOn = 3, mustDoC = 4, mustWarnOn = 5 };

// The state letters in code order; mustDoC's is a blank.
inline constexpr char MustLetters[] = "fOwW R";
inline constexpr int DefaultFilter = 3;
inline constexpr int MaxFilter = 9;

struct TIoBitLine {
    QString Name;
    bool Inverted = false;
    TeMust Must = mustDoC;
    int Filter = DefaultFilter;  // 0..9
    bool HWInterrupt = false;
    bool Semicolon = false;  // read from the semicolon form
};

// The line without its leading number: a text that begins with a digit loses
// everything up to and including its first blank, or all of it when it has
// no blank.
QString DropLeadingNumber(const QString& Line);

TIoBitLine ParseIoBitLine(const QString& Line);

// "i" when inverted, the state letter unless mustDoC, the filter digit unless
// it is 3, "h" with the interrupt; "=" before the first; empty with none.
QString IoBitFlagsText(bool Inverted, TeMust Must, int Filter, bool HWInterrupt);
QString IoBitLineText(int BitNr, const QString& Name, bool Inverted, TeMust Must, int Filter, bool HWInterrupt);

// Why a name cannot be stored in the file and read back as the same name:
// empty when it can. A name holding "=" or ";" splits on reading; one that
// begins with a digit loses its first word; blanks around it are dropped.
QString IoBitNameProblem(const QString& Name);
