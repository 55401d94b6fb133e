// Pattern lists that say which forms and components take part in the access
// control, and with which requirement text.
//
// A line is a pattern, optionally followed by "=" and a requirement text
// ("Edit*=2;0"). The pattern is compared with the whole name, ignoring case,
// '*' any run and '?' any one character. Its first character says what a
// match means:
//
// | line        | a match                                              |
// |-------------|------------------------------------------------------|
// | Pat, +Pat   | takes part (with the line's text, when it has one)   |
// | -Pat        | excluded                                             |
// | !Pat=Text   | gives its text and leaves the decision               |
//
// The lines are tried in order and the last matching include or exclusion
// line decides; when none matches, the name is not named. The text of a
// result is the deciding include line's, else that of the last matching "!"
// line, else empty. Blank lines and lines starting with ';' are skipped.
#pragma once

#include <QString>
#include <QStringList>

enum class TPatternDecision { NotNamed, Included, Excluded };

struct TPatternResult {
    TPatternDecision Decision = TPatternDecision::NotNamed;
    QString Text;      // as the table above says
    QString BangText;  // of the last matching "!" line (empty when none)
    bool Included() const { return Decision == TPatternDecision::Included; }
    bool Excluded() const { return Decision == TPatternDecision::Excluded; }
};

TPatternResult MatchPatternList(const QStringList& Lines, const QString& Name);
// Whole-name match ignoring case, with '*' and '?'.
bool SecurityPatternMatch(const QString& Pattern, const QString& Name);

// The requirement text "level;visibility". Each part is an integer; a part
// that is missing or not an integer keeps the value it had.
void ParseSecurityText(const QString& Text, int& Level, int& Visibility);
QString SecurityText(int Level, int Visibility);
// The first number of a default requirement text before ";"; Fallback when
// it is not an integer.
int DefaultSecurityLevel(const QString& DefaultSecurity, int Fallback = 4);
