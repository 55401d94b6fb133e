// One decimal number being typed on the number pad.
//
// State: -3 fresh (a given value, shown selected: the next digit starts a new
// number), -2 empty, -1 typing the integer part, 0 or more the number of
// decimals typed (0 right after the decimal point). The value is Sign times
// Magnitude; the magnitude may carry the sign itself, Sign is a pending minus
// while the magnitude is 0.
//
// Text():
//   fresh               RealToStrN with the decimals the value needs, held
//                       between MinDecimals and MaxDecimals
//   empty, value 0      ""
//   integer part, 0     "0"
//   otherwise           RealToStrN with State decimals (-1: general format),
//                       the decimal separator added while State is 0
//   and "-" in front while the value is 0 and a minus is pending.
#pragma once

#include <QString>

class cDesim {
public:
    static constexpr int Fresh = -3, Empty = -2, IntegerPart = -1;

    cDesim(double Value, int MinDecimals, int MaxDecimals, double Min, double Max);

    double Value() const;
    double Magnitude = 0;
    int State = Fresh;
    int Sign = 1;
    int MinDecimals = 0;
    int MaxDecimals = 0;
    double Min = 0;
    double Max = 0;

    bool IsFresh() const { return State == Fresh; }
    bool IsEmpty() const { return State == Empty; }
    QString Text() const;
    // The decimals Text shows for a fresh value.
    int FreshDecimals() const;

    // A given value, fresh.
    void SetFresh(double Value);
    void Clear();  // empty, no pending minus
    void Digit(int D);
    void DecimalPoint();
    void ToggleSign();
    // False when there was nothing to remove (empty, no pending minus).
    bool Backspace();
    // The value plus Delta (the spin arrows).
    void Step(double Delta);
    // A fresh value becomes editable with the decimals it shows.
    void MakeEditable();

private:
    bool Negative() const { return Magnitude < 0 || (Magnitude == 0 && Sign < 0); }
    void SetAbs(double Abs, bool Negative);
};
