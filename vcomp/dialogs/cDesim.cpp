/*
 * Builds a number from single key presses and writes the text to show for it. State decides what a
 * key does, while Magnitude and Sign hold the value between calls. Digit and Backspace work on the
 * absolute value and hand it to SetAbs with the sign read beforehand, so a minus survives while
 * the number passes through zero.
 */
#include "vcomp/dialogs/cDesim.h"

#include "vcomp/text/vdouble.h"

#include <cmath>

namespace {

double Pow10(int N) { return std::pow(10.0, N); }

}  // namespace

cDesim::cDesim(double Value, int MinDecimals_, int MaxDecimals_, double Min_, double Max_)
    : MinDecimals(MinDecimals_), MaxDecimals(MaxDecimals_), Min(Min_), Max(Max_) {
    SetFresh(Value);
}

double cDesim::Value() const { return Sign * Magnitude; }

void cDesim::SetFresh(double Value) {
    Magnitude = Value;
    Sign = 1;
    State = Fresh;
}

void cDesim::Clear() {
    Magnitude = 0;
    Sign = 1;
    State = Empty;
}

int cDesim::FreshDecimals() const {
    int d = DecimalsNeeded(Value());
    if (d < MinDecimals) d = MinDecimals;
    // Applied last, so MaxDecimals wins if the two limits conflict.
    if (d > MaxDecimals) d = MaxDecimals;
    return d;
}

QString cDesim::Text() const {
    QString s;
    const double v = Value();
    if (State == Fresh) {
        s = RealToStrN(FreshDecimals(), v);
    } else if (State == Empty && v == 0) {
        s.clear();
    } else if (State == IntegerPart && v == 0) {
        s = QStringLiteral("0");
    } else {
        s = RealToStrN(State < 0 ? -1 : State, v);
        if (State == 0) s += FormatSettings().DecimalSeparator;
    }
    // A zero value cannot show a minus by itself, so the pending one is taken from Sign.
    if (v == 0 && Sign < 0) s.prepend(QLatin1Char('-'));
    return s;
}

void cDesim::SetAbs(double Abs, bool Negative) {
    Magnitude = Negative ? -Abs : Abs;
    if (Magnitude != 0) {
        Sign = 1;
    } else if (Negative) {
        Sign = -1;  // the minus stays pending
    }
}

void cDesim::Digit(int D) {
    if (State == Fresh) {
        Magnitude = 0;
        Sign = 1;
        State = IntegerPart;
    } else if (State == Empty) {
        State = IntegerPart;
    }
    const bool neg = Negative();
    double a = std::fabs(Magnitude);
    if (State == IntegerPart) {
        a = a * 10 + D;
    } else if (State < MaxDecimals) {
        // Counted in units of the new last place, so that typed decimals stay
        // exact decimal digits.
        const double p = Pow10(State + 1);
        // With 1.2 entered and 5 typed, State is 1 and p is 100: (120 + 5) / 100 gives 1.25.
        a = (std::round(a * p) + D) / p;
        ++State;
    } else {
        return;
    }
    SetAbs(a, neg);
}

void cDesim::DecimalPoint() {
    if (MaxDecimals <= 0 || State >= 0) return;
    if (State == Fresh) {
        // The integer digits of the given value stay; typed digits continue
        // as its decimals.
        Magnitude = std::trunc(Magnitude);
        Sign = 1;
    }
    State = 0;
}

void cDesim::ToggleSign() {
    if (Magnitude != 0)
        Magnitude = -Magnitude;
    else
        Sign = -Sign;
}

void cDesim::MakeEditable() {
    if (State != Fresh) return;
    const int d = FreshDecimals();
    // What is shown is what is kept.
    const double p = Pow10(d);
    Magnitude = std::round(Value() * p) / p;
    Sign = 1;
    // Without decimals the entry continues as an integer; State 0 would show a separator.
    State = d > 0 ? d : IntegerPart;
}

bool cDesim::Backspace() {
    switch (State) {
    case Empty:
        if (Sign < 0) {
            Sign = 1;
            return true;
        }
        return false;
    case Fresh:
        // The first Backspace on a fresh value only makes it editable; the next one removes
        // something.
        MakeEditable();
        return true;
    case IntegerPart: {
        if (Magnitude == 0) {
            State = Empty;
            return true;
        }
        const bool neg = Negative();
        const double a = std::trunc(std::fabs(Magnitude) / 10);
        SetAbs(a, neg);
        // After -5 the entry is empty with its minus pending, which the next Backspace removes.
        if (a == 0) State = Empty;
        return true;
    }
    case 0:
        State = IntegerPart;
        return true;
    default: {
        const bool neg = Negative();
        const double p = Pow10(State - 1);
        // For 1.25 with State 2: 125 is cut to 12, and dividing by p = 10 leaves 1.2.
        const double a = std::trunc(std::round(std::fabs(Magnitude) * Pow10(State)) / 10) / p;
        --State;
        SetAbs(a, neg);
        return true;
    }
    }
}

void cDesim::Step(double Delta) {
    const double v = Value() + Delta;
    Magnitude = v;
    Sign = 1;
    // Left Empty, a step that ends on 0 would show no text instead of "0".
    if (State == Empty) State = IntegerPart;
}
