/*
 * Splits, cuts, trims, replaces and matches text. Most of the splitting rests on FirstIndexIn and
 * LastIndexIn, which find a character out of a set, and on CutFront, which takes the text before
 * that index off its argument. The Cut functions therefore shorten the caller's string and can be
 * called in turn, while the Split functions leave S alone and fill separate results.
 */
#include "vcomp/text/vstring.h"

#include "vcomp/text/vTimeStr.h"

#include <QtGlobal>

namespace {

// Gives a 0-based index, or -1 when nothing matches, which includes an empty Delims. CutFront
// takes that -1 as "cut everything".
qsizetype FirstIndexIn(const QString& Delims, const QString& S) {
    for (qsizetype i = 0; i < S.size(); ++i)
        if (Delims.contains(S[i])) return i;
    return -1;
}

qsizetype LastIndexIn(const QString& Delims, const QString& S) {
    for (qsizetype i = S.size() - 1; i >= 0; --i)
        if (Delims.contains(S[i])) return i;
    return -1;
}

// Blanks and control characters, as the platform's Trim removes them.
QString TrimBlanks(const QString& S) {
    qsizetype b = 0, e = S.size();
    while (b < e && S[b].unicode() <= ' ') ++b;
    while (e > b && S[e - 1].unicode() <= ' ') --e;
    return S.mid(b, e - b);
}

// The text before index At, removed from S with the delimiter there; with
// At < 0 the whole S, and S becomes empty.
QString CutFront(QString& S, qsizetype At) {
    QString head;
    if (At < 0) {
        head = S;
        S.clear();
    } else {
        head = S.left(At);
        S.remove(0, At + 1);
    }
    return head;
}

}  // namespace

int CountDelimiters(const QString& Delims, const QString& S) {
    int n = 0;
    for (const QChar c : S)
        if (Delims.contains(c)) ++n;
    return n;
}

// Positions count from 1, so adding 1 also turns the -1 for "not found" into 0.
int FirstDelimiterPos(const QString& Delims, const QString& S) { return int(FirstIndexIn(Delims, S) + 1); }

int LastDelimiterPos(const QString& Delims, const QString& S) { return int(LastIndexIn(Delims, S) + 1); }

int SplitToList(const QString& S, const QString& Delims, QStringList* List) {
    // An empty set would make the index of the last delimiter -1 below.
    const QString delims = Delims.isEmpty() ? QStringLiteral(";") : Delims;
    QStringList fields;
    QString rest = S;
    int k = 0;
    int skipped = 0;
    int found = 0;
    for (;;) {
        const bool usedUp = k >= delims.size() - 1;
        // Each delimiter is looked for in turn, and the last one repeats for the rest of the text.
        // Every pass either shortens rest or moves k on, so the loop ends.
        const QChar d = delims[qMin<qsizetype>(k, delims.size() - 1)];
        const qsizetype at = rest.indexOf(d);
        if (at >= 0) {
            fields.append(rest.left(at));
            // A delimiter that was not found still owes its field, which is added empty once a
            // later one is found: "a;b" with ",;" gives "a", "" and "b".
            for (; skipped > 0; --skipped) fields.append(QString());
            rest.remove(0, at + 1);
            ++k;
            // The split ends after MaxSplitFields delimiters, and the text after the last of them
            // is not put in List.
            if (++found >= MaxSplitFields) {
                if (List) *List = fields;
                return MaxSplitFields;
            }
            continue;
        }
        if (!usedUp) {
            ++skipped;
            ++k;
            continue;
        }
        // The remaining text is the last field. Empty fields then fill up to one more than the
        // number of delimiters, so "a" with ",;" gives "a", "" and "".
        fields.append(rest);
        while (fields.size() < delims.size() + 1) fields.append(QString());
        if (List) *List = fields;
        return int(fields.size());
    }
}

// Only the first delimiter counts: "a=b=c" gives "a" and "b=c". Head is cut at 9999 characters and
// Tail at 10000. S is read again after Head is written, so Head must not be the same string as S.
int Split2(const QString& S, const QString& Delims, QString& Head, QString& Tail) {
    const qsizetype at = FirstIndexIn(Delims, S);
    if (at < 0) {
        Head = S.left(9999);
        Tail.clear();
        return 1;
    }
    Head = S.left(qMin<qsizetype>(at, 9999));
    Tail = S.mid(at + 1, 10000);
    return 2;
}

int Split2Trim(const QString& S, const QString& Delims, QString& Head, QString& Tail) {
    const int n = Split2(S, Delims, Head, Tail);
    Head = TrimBlanks(Head);
    Tail = TrimBlanks(Tail);
    return n;
}

int Split4(const QString& S, const QString& Delims, QString& A, QString& B, QString& C, QString& D) {
    QString rest = S;
    A = CutAtFirst(rest, Delims);
    B = CutAtFirst(rest, Delims);
    C = CutAtFirst(rest, Delims);
    D = CutAtFirst(rest, Delims);
    // The result counts all the fields of S, not just those returned: "1,2,3,4,5" gives 5, with
    // "4" in D and the fifth dropped. S is read after the outputs are written, so none of them may
    // be S itself.
    return CountDelimiters(Delims, S) + 1;
}

int Split4Trim(const QString& S, const QString& Delims, QString& A, QString& B, QString& C, QString& D) {
    const int n = Split4(S, Delims, A, B, C, D);
    A = TrimBlanks(A);
    B = TrimBlanks(B);
    C = TrimBlanks(C);
    D = TrimBlanks(D);
    return n;
}

QString ChangeExtension(const QString& FileName, const QString& Ext) {
    for (qsizetype i = FileName.size() - 1; i >= 0; --i) {
        const QChar c = FileName[i];
        if (c == QLatin1Char('.')) return FileName.left(i) + Ext;
        // A dot further left belongs to a directory name: "dir.v1/file" with ".txt" becomes
        // "dir.v1/file.txt".
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':')) break;
    }
    return FileName + Ext;
}

QString ReplaceAll(const QString& S, const QString& Old, const QString& New) {
    // An empty Old would be found at the same place forever, and the loop would not end.
    if (Old.isEmpty()) return S;
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = S.indexOf(Old, from);
        if (at < 0) break;
        out += QStringView(S).mid(from, at - from);
        out += New;
        // The search goes on behind the match in S, so inserted text is not searched again: "aa"
        // with "a" replaced by "ab" gives "abab".
        from = at + Old.size();
    }
    out += QStringView(S).mid(from);
    return out;
}

bool IsIdentifier(const QString& S, const QString& NotAnywhere, const QString& NotFirst) {
    if (S.isEmpty()) return false;
    // NotFirst applies to the first character alone: with the digits in it, "1a" fails and "a1"
    // passes.
    if (NotAnywhere.contains(S[0]) || NotFirst.contains(S[0])) return false;
    for (qsizetype i = 1; i < S.size(); ++i)
        if (NotAnywhere.contains(S[i])) return false;
    return true;
}

QString RemoveChars(const QString& S, const QString& Chars) {
    QString out;
    out.reserve(S.size());
    for (const QChar c : S)
        if (!Chars.contains(c)) out += c;
    return out;
}

QString CutAtChar(QString& S, QChar Ch) { return CutFront(S, S.indexOf(Ch)); }

QString CutAtFirst(QString& S, const QString& Delims) { return CutFront(S, FirstIndexIn(Delims, S)); }

// Cuts at the last delimiter: "a.b.c" with "." returns "a.b" and leaves "c" in S.
QString CutAtLast(QString& S, const QString& Delims) { return CutFront(S, LastIndexIn(Delims, S)); }

bool WildcardMatch(const QString& Pattern, const QString& S) {
    // Greedy walk with one back-track point (the last '*'): the same matches as
    // trying the rest of the pattern at every later position, without the
    // exponential cost of doing that recursively.
    qsizetype p = 0, s = 0;
    qsizetype starP = -1, starS = 0;
    while (s < S.size()) {
        // This test comes first so that a '*' in Pattern is a wildcard even where S has a '*' too.
        // It starts out matching nothing.
        if (p < Pattern.size() && Pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starS = s;
        } else if (p < Pattern.size() && (Pattern[p] == QLatin1Char('?') || Pattern[p] == S[s])) {
            ++p;
            ++s;
        } else if (starP >= 0) {
            // On a mismatch the last '*' takes one more character and the pattern resumes behind
            // it. "*ab" on "aab" fails at the second a, restarts from index 1 and matches.
            p = starP + 1;
            s = ++starS;
        } else {
            return false;
        }
    }
    while (p < Pattern.size() && Pattern[p] == QLatin1Char('*')) ++p;
    // S is used up here, and stars left over match nothing, so any other remaining pattern
    // character means no match.
    return p == Pattern.size();
}

QString GetEnvVar(const QString& Name) {
    if (Name.isEmpty()) return QString();
    // A variable that is not set gives an empty text, the same as one set to nothing.
    return qEnvironmentVariable(Name.toLocal8Bit().constData());
}

QString NowStamp() { return ShortTimeStamp(); }
