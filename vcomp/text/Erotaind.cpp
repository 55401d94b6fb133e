#include "vcomp/text/Erotaind.h"

#include <climits>

namespace {

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool IsBlank(QChar c) { return c == QLatin1Char(' '); }

bool At(const TIndexListIter& It, bool (*pred)(QChar)) { return It.Pos < It.Text.size() && pred(It.Text[It.Pos]); }

void SkipWhile(TIndexListIter& It, bool (*pred)(QChar)) {
    while (At(It, pred)) ++It.Pos;
}

// A run of digits (saturating at INT_MAX), then every blank and digit after it.
int ReadNumber(TIndexListIter& It) {
    long long v = 0;
    while (At(It, IsDigit)) {
        v = v * 10 + (It.Text[It.Pos].unicode() - '0');
        if (v > INT_MAX) v = INT_MAX;
        ++It.Pos;
    }
    SkipWhile(It, [](QChar c) { return IsBlank(c) || IsDigit(c); });
    return int(v);
}

// Reads the next item into First/Last; false at the end of the list.
bool ReadItem(TIndexListIter& It) {
    SkipWhile(It, [](QChar c) { return IsBlank(c) || c == QLatin1Char(','); });
    if (It.Pos >= It.Text.size()) return false;
    const QChar c = It.Text[It.Pos];
    if (!IsDigit(c) && c != QLatin1Char('-')) return false;
    if (IsDigit(c)) It.First = ReadNumber(It);
    It.Last = It.First;
    if (At(It, [](QChar ch) { return ch == QLatin1Char('-'); })) {
        SkipWhile(It, [](QChar ch) { return IsBlank(ch) || ch == QLatin1Char('-'); });
        It.Last = It.Limit;
        if (At(It, IsDigit)) It.Last = ReadNumber(It);
    }
    SkipWhile(It, [](QChar ch) { return IsBlank(ch) || ch == QLatin1Char(','); });
    return true;
}

// Moves to the next index; with ReadFirst the current range counts as used up.
int Advance(TIndexListIter& Iter, bool ReadFirst) {
    if (Iter.Done) return -1;
    long long next = (long long)Iter.Current + 1;
    while (ReadFirst || next > Iter.Last) {
        ReadFirst = false;
        if (!ReadItem(Iter)) {
            Iter.Done = true;
            return -1;
        }
        next = Iter.First;
    }
    Iter.Current = int(next);
    return Iter.Current;
}

}  // namespace

int IndexListFirst(TIndexListIter& Iter, QStringView Text, int Start, int Limit) {
    // The current range ends before Start, so the first item is read at once;
    // an item without a first number starts at Start.
    Iter = TIndexListIter();
    Iter.Text = Text;
    Iter.Limit = Limit;
    Iter.Current = Start;
    Iter.First = Start;
    Iter.Last = Start;
    return Advance(Iter, true);
}

int IndexListNext(TIndexListIter& Iter) { return Advance(Iter, false); }
