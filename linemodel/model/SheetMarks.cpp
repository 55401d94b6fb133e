/*
 * Reads and writes the marks on a sheet as text, and keeps them in a list ordered by position.
 * MarkFromText picks the class by the first letter and lets that class parse the rest; AddSorted
 * then takes the mark into the list or refuses it. The list owns its marks, and searches by
 * position rely on the order, so whatever changes a position must restore it, as ShiftFrom does.
 * Counting walks the marks in order and compares the distance between cuts with the length each
 * one carries.
 */
#include "linemodel/model/SheetMarks.h"

#include "vcomp/text/vdouble.h"

#include <algorithm>
#include <cmath>

namespace {

// A number read from a mark text; a value that is not finite cannot be
// written back, so it counts as unreadable.
double CutFinite(QString& S, const QString& Delims, double Default) {
    const double v = CutReal(S, Delims, Default);
    return std::isfinite(v) ? v : Default;
}

// One step up the class tree; a class without a case of its own counts as a direct child of
// SheetMark. The casts to TCutLikeSheetMark further down depend on this tree matching the C++
// classes.
TMarkClass BaseOf(TMarkClass C) {
    switch (C) {
    case TMarkClass::PressPunchMark:
    case TMarkClass::PossibleCutMark:
        return TMarkClass::CutLikeSheetMark;
    case TMarkClass::CutMark:
    case TMarkClass::ConfirmedCutMark:
        return TMarkClass::PossibleCutMark;
    default:
        return TMarkClass::SheetMark;
    }
}

}  // namespace

bool MarkClassInherits(TMarkClass Class, TMarkClass Base) {
    // The climb ends at SheetMark. ConfirmedCutMark goes to PossibleCutMark, CutLikeSheetMark and
    // SheetMark, so it does not inherit CutMark.
    for (;;) {
        if (Class == Base) return true;
        if (Class == TMarkClass::SheetMark) return false;
        Class = BaseOf(Class);
    }
}

// Marks -------------------------------------------------------------------------

QString TSheetMark::GetAsString() const { return Code() + RealToStr(2, Pos); }

void TSheetMark::SetAsString(const QString& Text) {
    // Parse eats the text it reads, so it works on a copy.
    QString copy = Text;
    Parse(copy);
}

void TSheetMark::Parse(QString& S) {
    // Drops the class letter without checking it; MarkFromText has already chosen the class by it.
    S.remove(0, 1);
    Pos = CutFinite(S, QStringLiteral(","), Pos);
}

QString TPressMark::GetAsString() const {
    return TSheetMark::GetAsString() + QLatin1Char(',') + QString::number(PressNr) + QLatin1Char(',') +
           RealToStr(3, FrontShrink) + QLatin1Char(',') + RealToStr(3, BackShrink);
}

void TPressMark::Parse(QString& S) {
    TSheetMark::Parse(S);
    PressNr = CutInt(S, QStringLiteral(","), PressNr);
    FrontShrink = CutFinite(S, QStringLiteral(",;"), FrontShrink);
    BackShrink = CutFinite(S, QStringLiteral(",;"), BackShrink);
}

bool TCutLikeSheetMark::ValidName(const QString& Name) {
    // These three characters separate fields, separate marks and end the list in the stored text;
    // a name holding one could not be read back.
    for (const QChar c : Name)
        if (c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('|')) return false;
    return true;
}

bool TCutLikeSheetMark::SetName(const QString& Name) {
    if (!ValidName(Name)) return false;
    FName = Name;
    return true;
}

void TCutLikeSheetMark::CopyFrom(const TCutLikeSheetMark& Other) {
    // Flag is not copied; the target keeps its own.
    FName = Other.FName;
    Key = Other.Key;
    Len = Other.Len;
    Pos = Other.Pos;
}

QString TCutLikeSheetMark::GetAsString() const {
    QString s = TSheetMark::GetAsString() + QLatin1Char(',') + FName + QLatin1Char(',') + QString::number(Key) +
                QLatin1Char(',') + RealToStr(1, Len);
    if (Flag) s += QStringLiteral(",*");
    return s;
}

void TCutLikeSheetMark::Parse(QString& S) {
    TSheetMark::Parse(S);
    // A name that SetName refuses leaves the old one in place.
    SetName(CutToken(S, QStringLiteral(","), FName));
    Key = CutInt(S, QStringLiteral(","), Key);
    // A text without a length takes the line number as the length.
    Len = CutFinite(S, QStringLiteral(",;"), Key);
    // "C1500.00,A17,3,750.0,*" gives Pos 1500, name A17, Key 3, Len 750 and Flag. A text without
    // the star does not clear a Flag already set.
    if (S.startsWith(QLatin1Char('*'))) {
        Flag = true;
        S.remove(0, 1);
    }
}

std::unique_ptr<TSheetMark> MarkFromText(const QString& Token) {
    std::unique_ptr<TSheetMark> m;
    switch (Token.isEmpty() ? 0 : Token[0].unicode()) {
    case 'C':
        m = std::make_unique<TCutMark>();
        break;
    case 'F':
        m = std::make_unique<TPunch2Mark>();
        break;
    case 'I':
        m = std::make_unique<TConfirmedCutMark>();
        break;
    case 'M':
        m = std::make_unique<TSheetMark>();
        break;
    case 'P':
        m = std::make_unique<TPressMark>();
        break;
    case 'R':
        m = std::make_unique<TRearCutMark>();
        break;
    case 'U':
        m = std::make_unique<TPressPunchMark>();
        break;
    default:
        // Empty text or an unknown letter gives no mark, while an unreadable number only leaves
        // that field at its default.
        return nullptr;
    }
    m->SetAsString(Token);
    return m;
}

// The list ------------------------------------------------------------------------

int TSheetMarks::IndexOf(const TSheetMark* Mark) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == Mark) return int(i);
    return -1;
}

bool TSheetMarks::AddSorted(std::unique_ptr<TSheetMark>& Mark) {
    // Written as !(Pos >= 0) so that NaN is refused too. A refused mark stays with the caller;
    // Mark is emptied only on success.
    if (!Mark || !(Mark->Pos >= 0) || !std::isfinite(Mark->Pos)) return false;
    const double pos = Mark->Pos;
    // The upper bound puts a new mark behind those at the same position, so equal marks keep the
    // order in which they were added.
    const auto at = std::upper_bound(FItems.begin(), FItems.end(), pos,
                                     [](double p, const std::unique_ptr<TSheetMark>& m) { return p < m->Pos; });
    FItems.insert(at, std::move(Mark));
    return true;
}

void TSheetMarks::Split(TSheetMarks* Target, double X, double Tol) {
    // Adding to the list while looping over it would break the loop, so with itself as target the
    // marks that leave are just freed.
    if (Target == this) Target = nullptr;
    std::vector<std::unique_ptr<TSheetMark>> kept;
    kept.reserve(FItems.size());
    for (auto& m : FItems) {
        // A mark before X would get a negative position here; it leaves too.
        if (m->Pos <= X + Tol || m->Pos < X) {
            // Marks that leave keep their old position. With X 1000 and Tol 5, those at 400 and
            // 1003 leave, and one at 2500 stays as 1500.
            if (Target) Target->AddSorted(m);
        } else {
            m->Pos -= X;
            kept.push_back(std::move(m));
        }
    }
    // All kept marks moved by the same X, so they are still in order. Marks not taken by a target
    // are freed here.
    FItems = std::move(kept);
}

void TSheetMarks::RemoveUpTo(TMarkClass Class, double X, double Tol) {
    std::erase_if(FItems, [&](const std::unique_ptr<TSheetMark>& m) { return m->Is(Class) && m->Pos <= X + Tol; });
}

void TSheetMarks::TakeAll(TSheetMarks& Source) {
    if (&Source == this) return;
    // Positions are taken over unchanged; a mark that AddSorted refuses is freed by the clear
    // below.
    for (auto& m : Source.FItems) AddSorted(m);
    Source.FItems.clear();
}

TSheetMark* TSheetMarks::FindNext(TMarkClass Class, double X) const {
    // Strictly after X: passing the position of the mark just found steps on, but also skips
    // others at that same position.
    auto it = std::upper_bound(FItems.begin(), FItems.end(), X,
                               [](double p, const std::unique_ptr<TSheetMark>& m) { return p < m->Pos; });
    for (; it != FItems.end(); ++it)
        if ((*it)->Is(Class)) return it->get();
    return nullptr;
}

double TSheetMarks::NextPos(TMarkClass Class, double X) const {
    const TSheetMark* m = FindNext(Class, X);
    return m ? m->Pos : NoMarkPos;
}

TSheetMark* TSheetMarks::FindNear(TMarkClass Class, double X, double Tol) const {
    // Searches from the end, so the furthest mark in the window wins, not the nearest: for X 1000
    // and Tol 10, 1008 is chosen over 995.
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
        if ((*it)->Is(Class) && (*it)->Pos >= X - Tol && (*it)->Pos <= X + Tol) return it->get();
    return nullptr;
}

TSheetMark* TSheetMarks::Last(TMarkClass Class) const {
    TSheetMark* best = nullptr;
    for (const auto& m : FItems)
        if (m->Is(Class) && m->Pos > -10000000 && (!best || m->Pos > best->Pos)) best = m.get();
    return best;
}

int TSheetMarks::CountFrom(TMarkClass Class, double X) const {
    int n = 0;
    // A mark exactly at X counts here, unlike in FindNext.
    for (const auto& m : FItems)
        if (m->Is(Class) && m->Pos >= X) ++n;
    return n;
}

int TSheetMarks::ShiftFrom(TMarkClass Class, double X, double DX) {
    int n = 0;
    for (auto& m : FItems)
        if (m->Is(Class) && m->Pos >= X) {
            // The material cannot be shortened to before its start.
            m->Pos = std::max(0.0, m->Pos + DX);
            ++n;
        }
    // Only one class moves, so its marks can pass others: with X 500 and DX -200, a mark at 600
    // lands on 400, before an unmoved one at 450. The stable sort keeps equal positions in their
    // present order.
    if (n)
        std::stable_sort(
            FItems.begin(), FItems.end(),
            [](const std::unique_ptr<TSheetMark>& a, const std::unique_ptr<TSheetMark>& b) { return a->Pos < b->Pos; });
    return n;
}

// Hands ownership to the caller; null when the mark is not in this list.
std::unique_ptr<TSheetMark> TSheetMarks::Remove(const TSheetMark* Mark) {
    const int i = IndexOf(Mark);
    if (i < 0) return nullptr;
    std::unique_ptr<TSheetMark> m = std::move(FItems[size_t(i)]);
    FItems.erase(FItems.begin() + i);
    return m;
}

TSheetMark* TSheetMarks::Confirm(const TSheetMark* Mark) {
    const int i = IndexOf(Mark);
    // The index is tested first, so a pointer that is not in the list is never followed.
    if (i < 0 || !Mark->Is(TMarkClass::CutLikeSheetMark)) return nullptr;
    // The new mark is built from the old one before the assignment frees it. Mark is invalid
    // afterwards; callers must go on with the returned pointer.
    FItems[size_t(i)] = std::make_unique<TConfirmedCutMark>(static_cast<const TCutLikeSheetMark&>(*Mark));
    return FItems[size_t(i)].get();
}

int TSheetMarks::CountOrderCuts(const QString& OrderNr, int LineNr, double Len, double TolMinus, double TolPlus,
                                double Waste, double Shrink) const {
    int n = 0;
    double prevPos = 0, prevWaste = 0;
    for (const auto& item : FItems) {
        if (!item->Is(TMarkClass::CutLikeSheetMark)) continue;
        const auto& m = static_cast<const TCutLikeSheetMark&>(*item);
        const double extra = m.Is(TMarkClass::PressPunchMark) ? 10000 : 0;
        // The length of the piece that ends at this mark. With Waste 5 and Shrink 2, marks at 1002
        // and 2009 both give 1000: 1002 - 2, then 2009 - 1002 - 5 - 2. No waste is taken off
        // before the first mark.
        const double d = m.Pos - prevPos - prevWaste - Shrink;
        if (m.Name() == OrderNr && m.Key == LineNr && Len - TolMinus <= m.Len && m.Len <= Len + TolPlus &&
            m.Len - TolMinus - extra <= d && d <= m.Len + TolPlus + extra)
            ++n;
        // Cut-like marks of other orders move the start on too, since they also end a piece.
        prevPos = m.Pos;
        prevWaste = Waste;
    }
    return n;
}

int TSheetMarks::CountCutLengths(const QString& Name, double TolMinus, double TolPlus) const {
    int n = 0;
    double prev = 0;
    for (const auto& item : FItems) {
        // Other marks, confirmed cuts among them, are passed over and do not move prev, so the
        // distance runs from one CutMark to the next.
        if (!item->Is(TMarkClass::CutMark)) continue;
        const auto& m = static_cast<const TCutLikeSheetMark&>(*item);
        const double d = m.Pos - prev;
        if (m.Name() == Name && m.Len - TolMinus <= d && d <= m.Len + TolPlus) ++n;
        prev = m.Pos;
    }
    return n;
}

QString TSheetMarks::Join(const QString& Separator) const {
    QString s;
    // The separator also follows the last mark; an empty list gives an empty text.
    for (const auto& m : FItems) s += m->GetAsString() + Separator;
    return s;
}

void TSheetMarks::Parse(QString& S) {
    Clear();
    // Takes only the text up to the bar; what follows stays in S for the caller.
    QString part = CutToken(S, QStringLiteral("|"), QString());
    while (!part.isEmpty()) {
        const QString token = CutToken(part, QStringLiteral(";"), QString());
        // An empty token, as between two semicolons, is skipped and does not end the list.
        if (token.isEmpty()) continue;
        std::unique_ptr<TSheetMark> m = MarkFromText(token);
        AddSorted(m);  // a refused mark is freed with m
    }
}
