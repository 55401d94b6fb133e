/*
 * Decides from a list of pattern lines whether a name takes part and with which text, and turns
 * requirement texts into numbers and back. Nothing is kept between calls. Numbers are read by one
 * helper that writes its output only on success, which lets callers pass their defaults in.
 */
#include "vcomp/security/core/vSecurityPatterns.h"

#include "vcomp/text/vstring.h"

namespace {

bool ReadInt(const QString& s, int& v) {
    bool ok = false;
    const int n = s.trimmed().toInt(&ok);
    if (ok) v = n;
    return ok;
}

}  // namespace

bool SecurityPatternMatch(const QString& Pattern, const QString& Name) {
    return WildcardMatch(Pattern.toUpper(), Name.toUpper());
}

// With the lines "Edit*=2", "-Edit1" and "!*=3", the name "Edit1" ends as Excluded with the text
// "3", and "Edit2" as Included with the text "2".
TPatternResult MatchPatternList(const QStringList& Lines, const QString& Name) {
    TPatternResult r;
    QString includeText;
    for (const QString& raw : Lines) {
        QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
        QChar kind = QLatin1Char('+');
        if (line[0] == QLatin1Char('+') || line[0] == QLatin1Char('-') || line[0] == QLatin1Char('!')) {
            kind = line[0];
            line = line.mid(1);
        }
        QString text;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            text = line.mid(eq + 1).trimmed();
            line = line.left(eq);
        }
        if (!SecurityPatternMatch(line.trimmed(), Name)) continue;
        if (kind == QLatin1Char('!')) {
            r.BangText = text;
        } else if (kind == QLatin1Char('-')) {
            r.Decision = TPatternDecision::Excluded;
        } else {
            r.Decision = TPatternDecision::Included;
            // A later include line without a text also wipes the text of an earlier one; the
            // result then falls back to the "!" text.
            includeText = text;
        }
    }
    r.Text = r.Included() && !includeText.isEmpty() ? includeText : r.BangText;
    return r;
}

// "2;0" sets both values, ";1" only the visibility and "3" only the level. What follows a second
// semicolon is ignored.
void ParseSecurityText(const QString& Text, int& Level, int& Visibility) {
    const qsizetype semi = Text.indexOf(QLatin1Char(';'));
    ReadInt(semi < 0 ? Text : Text.left(semi), Level);
    if (semi < 0) return;
    QString rest = Text.mid(semi + 1);
    const qsizetype next = rest.indexOf(QLatin1Char(';'));
    ReadInt(next < 0 ? rest : rest.left(next), Visibility);
}

QString SecurityText(int Level, int Visibility) { return QString::number(Level) + ';' + QString::number(Visibility); }

int DefaultSecurityLevel(const QString& DefaultSecurity, int Fallback) {
    int v = Fallback;
    const qsizetype semi = DefaultSecurity.indexOf(QLatin1Char(';'));
    if (!ReadInt(semi < 0 ? DefaultSecurity : DefaultSecurity.left(semi), v)) return Fallback;
    return v;
}
