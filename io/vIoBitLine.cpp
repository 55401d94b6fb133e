/*
 * Turns one line of text into a bit's settings and back. Reading drops the leading number, then
 * takes the semicolon path if a ';' is left, otherwise the equals path; a setting that is absent
 * or unreadable keeps its default. Writing builds the equals form alone, and the name check
 * refuses names which that form would not give back unchanged.
 */
#include "io/vIoBitLine.h"

#include <QStringList>

namespace {

// The bound of 6 leaves out the terminating zero of MustLetters. The index found is the TeMust
// value itself: 'W' gives 3, mustWaitOn.
int StateIndex(QChar c) {
    for (int k = 0; k < 6; ++k)
        if (c == QLatin1Char(MustLetters[k])) return k;
    return -1;
}

bool StartsWithDigit(const QString& s) { return !s.isEmpty() && s[0] >= QLatin1Char('0') && s[0] <= QLatin1Char('9'); }

int ClampFilter(int f) { return f < 0 ? 0 : (f > MaxFilter ? MaxFilter : f); }

void ParseEqualsFlags(QString flags, TIoBitLine& b) {
    // Each flag found is taken out before the next is looked for, so an "i"
    // can never be read as something else.
    int i = flags.indexOf(QLatin1Char('i'));
    b.Inverted = i >= 0;
    if (i >= 0) flags.remove(i, 1);
    // The search ends at the first state letter: "wO" gives mustWaitOff and the 'O' is ignored.
    for (int k = 0; k < flags.size(); ++k) {
        const int s = StateIndex(flags[k]);
        if (s >= 0) {
            b.Must = TeMust(s);
            flags.remove(k, 1);
            break;
        }
    }
    for (int k = 0; k < flags.size(); ++k) {
        if (flags[k] >= QLatin1Char('0') && flags[k] <= QLatin1Char('9')) {
            b.Filter = flags[k].unicode() - '0';
            flags.remove(k, 1);
            break;
        }
    }
    b.HWInterrupt = flags.contains(QLatin1Char('h'));
}

void ParseSemicolon(const QString& rest, TIoBitLine& b) {
    const QStringList f = rest.split(QLatin1Char(';'));
    // A line may stop early: in "Pump;;W" the fields after the state read as empty, which gives
    // filter 3 and no interrupt.
    auto field = [&f](int k) { return k < f.size() ? f[k] : QString(); };
    b.Semicolon = true;
    b.Name = field(0).trimmed();
    // Tested untrimmed, so any text counts as yes, even "0" or a single blank.
    b.Inverted = !field(1).isEmpty();
    const QString state = field(2);
    if (!state.isEmpty()) {
        int s = StateIndex(state[0]);
        // Letters are tried before digits, so "W" and "3" both give mustWaitOn; anything else
        // leaves mustDoC.
        if (s < 0 && state[0] >= QLatin1Char('0') && state[0] <= QLatin1Char('5')) s = state[0].unicode() - '0';
        if (s >= 0) b.Must = TeMust(s);
    }
    bool ok = false;
    const int filter = field(3).trimmed().toInt(&ok);
    b.Filter = ok ? ClampFilter(filter) : DefaultFilter;
    b.HWInterrupt = !field(4).isEmpty();
}

}  // namespace

QString DropLeadingNumber(const QString& Line) {
    if (!StartsWithDigit(Line)) return Line;
    const int blank = Line.indexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : Line.mid(blank + 1);
}

TIoBitLine ParseIoBitLine(const QString& Line) {
    TIoBitLine b;
    const QString rest = DropLeadingNumber(Line);
    if (rest.contains(QLatin1Char(';'))) {
        ParseSemicolon(rest, b);
        return b;
    }
    const int eq = rest.indexOf(QLatin1Char('='));
    b.Name = (eq < 0 ? rest : rest.left(eq)).trimmed();
    if (eq >= 0) ParseEqualsFlags(rest.mid(eq + 1), b);
    return b;
}

QString IoBitFlagsText(bool Inverted, TeMust Must, int Filter, bool HWInterrupt) {
    QString flags;
    if (Inverted) flags += QLatin1Char('i');
    if (Must != mustDoC && Must >= mustOff && Must <= mustWarnOn) flags += QLatin1Char(MustLetters[Must]);
    // Clamped before the comparison, so that 12 is written as '9' and the level stays one digit,
    // which is all the equals form reads back.
    Filter = ClampFilter(Filter);
    if (Filter != DefaultFilter) flags += QChar(u'0' + Filter);
    if (HWInterrupt) flags += QLatin1Char('h');
    return flags.isEmpty() ? flags : QLatin1Char('=') + flags;
}

QString IoBitLineText(int BitNr, const QString& Name, bool Inverted, TeMust Must, int Filter, bool HWInterrupt) {
    return QString::number(BitNr) + QLatin1Char(' ') + Name + IoBitFlagsText(Inverted, Must, Filter, HWInterrupt);
}

QString IoBitNameProblem(const QString& Name) {
    if (Name.contains(QLatin1Char('=')) || Name.contains(QLatin1Char(';')))
        return QStringLiteral("A bit name may not hold \"=\" or \";\".");
    if (StartsWithDigit(Name)) return QStringLiteral("A bit name may not begin with a digit.");
    if (Name != Name.trimmed()) return QStringLiteral("A bit name may not begin or end with a blank.");
    return QString();
}
