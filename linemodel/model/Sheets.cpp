/*
 * Moves, cuts and stacks the material as boxes along the line and writes it to and reads it from
 * text. Marks and stacked records hold offsets from their owner's X, so a plain move changes only
 * X, while a cut or a new stack start must rebase them. A move sets the box first and then turns
 * the encoders, which work the old span out from the new one. The strip derives its length from
 * the roll end.
 */
#include "linemodel/model/Sheets.h"

#include "vcomp/text/vdouble.h"

#include <algorithm>
#include <cmath>

double EncoderTurn(double E, double S, double End, double DX) {
    if (DX == 0) return 0;
    // Offsets t of the move (0 .. DX) at which E lay within the sheet's span
    // before the move shifted by t: S - DX + t <= E <= End - DX + t.
    const double lo = E - (End - DX), hi = E - (S - DX);
    const double a = std::min(0.0, DX), b = std::max(0.0, DX);
    // Example: a sheet now on [120, 1120] after DX 50 began on [70, 1070]; for E = 100, hi is 30
    // and lo is -970, so the overlap is 30: E was covered until the start passed it.
    const double overlap = std::min(b, hi) - std::max(a, lo);
    if (!(overlap > 0)) return 0;
    return DX > 0 ? overlap : -overlap;
}

namespace {
double CutFinite(QString& S, const QString& Delims, double Default) {
    const double v = CutReal(S, Delims, Default);
    return std::isfinite(v) ? v : Default;
}
}  // namespace

// TSheet --------------------------------------------------------------------------

TSheet::TSheet(QObject* Parent) : TaSimuObject(Parent) { Box()->dp()->Sety(5); }

void TSheet::TurnEncoders(double DX) {
    const double s = GetX(), e = GetEndX();
    for (TsEncoder* enc : {FEncoder.data(), FEncoder2.data()}) {
        if (!enc) continue;
        // With EncoderAllways the whole move counts even when the encoder lies beside the sheet;
        // otherwise s and e must be the span after the move, as EncoderTurn takes DX off it.
        const double d = FEncoderAllways ? DX : EncoderTurn(enc->GetX(), s, e, DX);
        if (d != 0) enc->Turn(d);
    }
}

bool TSheet::Move(double DX) {
    TaSimuObject::Move(DX);
    TurnEncoders(DX);
    return true;
}

void TSheet::MoveY(double DY) { Box()->p()->Sety(Box()->p()->y() + DY); }

void TSheet::MarksChanged() {
    SetHint(FMarks.GetAsString());
    Repaint();
}

TSheet* TSheet::CutAt(double X, double Tol) {
    const double s = GetX();
    if (s >= X) {
        // Positions are relative to the start, so X - s is 0 or less here: a cut 3 mm before the
        // start with Tol 5 frees marks up to 2. SheetMark is the root class and so matches every
        // kind.
        FMarks.RemoveUpTo(TMarkClass::SheetMark, X - s, Tol);
        MarksChanged();
        return nullptr;
    }
    auto* cut = new TSheet(parent());
    cut->SetLoading(true);
    cut->SetSurface(Surface());
    cut->SetScale(Scale());
    // A cut behind the sheet's end takes the whole sheet: the front part is
    // never longer than the material, and what is left is never negative.
    const double len = GetLen();
    cut->Box()->SetBox(QPointF(s, Y()), QPointF(len > 0 ? std::min(X - s, len) : X - s, BoxHeight()));
    cut->SetColor(Color());
    cut->Pen() = Pen();
    cut->SetLoading(false);
    cut->Loaded();
    cut->SetVisible(true);
    // With start -1200, length 5000 and a cut at 300, the front part is 1500 long, the rest keeps
    // 3500 from 300 on, and a mark at 2000 becomes 500.
    FMarks.Split(&cut->FMarks, X - s, Tol);
    cut->MarksChanged();
    SetLen(std::max(len - (X - s), 0.0));
    // SetX comes last because a strip's setters work the length out from X and ignore the length
    // passed: only now does its end lie on FromRoll again.
    SetX(X);
    MarksChanged();
    return cut;
}

TSheetMark* TSheet::AddMark(TMarkClass Class, double Pos) {
    std::unique_ptr<TSheetMark> m;
    switch (Class) {
    case TMarkClass::PressMark:
        m = std::make_unique<TPressMark>();
        break;
    case TMarkClass::Punch2Mark:
        m = std::make_unique<TPunch2Mark>();
        break;
    case TMarkClass::RearCutMark:
        m = std::make_unique<TRearCutMark>();
        break;
    case TMarkClass::PressPunchMark:
        m = std::make_unique<TPressPunchMark>();
        break;
    case TMarkClass::CutMark:
        m = std::make_unique<TCutMark>();
        break;
    case TMarkClass::ConfirmedCutMark:
        m = std::make_unique<TConfirmedCutMark>();
        break;
    case TMarkClass::CutLikeSheetMark:
    case TMarkClass::PossibleCutMark:
    case TMarkClass::SheetMark:
        m = std::make_unique<TSheetMark>();
        break;
    }
    m->Pos = Pos;
    // The pointer is taken before the list takes the mark. A refused mark still belongs to m and
    // dies on return, so then the answer must be null.
    TSheetMark* raw = m.get();
    const bool added = FMarks.AddSorted(m);
    MarksChanged();
    return added ? raw : nullptr;
}

bool TSheet::AddMarkObject(std::unique_ptr<TSheetMark>& Mark) {
    const bool added = FMarks.AddSorted(Mark);
    MarksChanged();
    return added;
}

TSheetMark* TSheet::AddCutMark(const QString& Name, int Key, double Len, double Pos) {
    std::unique_ptr<TSheetMark> m = TCutLikeSheetMark::Create<TCutMark>(Name, Key, Len, Pos);
    TSheetMark* raw = m.get();
    return AddMarkObject(m) ? raw : nullptr;
}

TSheetMark* TSheet::AddConfirmedCutMark(const QString& Name, int Key, double Len, double Pos) {
    std::unique_ptr<TSheetMark> m = TCutLikeSheetMark::Create<TConfirmedCutMark>(Name, Key, Len, Pos);
    TSheetMark* raw = m.get();
    return AddMarkObject(m) ? raw : nullptr;
}

std::unique_ptr<TSheetMark> TSheet::RemoveMark(const TSheetMark* Mark) {
    std::unique_ptr<TSheetMark> m = FMarks.Remove(Mark);
    MarksChanged();
    return m;
}

void TSheet::RemoveMarksUpTo(TMarkClass Class, double X, double Tol) {
    FMarks.RemoveUpTo(Class, X, Tol);
    MarksChanged();
}

TSheetMark* TSheet::ConfirmMark(const TSheetMark* Mark) {
    TSheetMark* m = FMarks.Confirm(Mark);
    MarksChanged();
    return m;
}

int TSheet::ShiftMarksFrom(TMarkClass Class, double X, double DX) {
    const int n = FMarks.ShiftFrom(Class, X, DX);
    MarksChanged();
    return n;
}

int TSheet::CountOrderCuts(const QString& OrderNr, int LineNr, double Len, double TolMinus, double TolPlus,
                           double Waste, double Shrink) {
    SetHint(FMarks.GetAsString());
    return FMarks.CountOrderCuts(OrderNr, LineNr, Len, TolMinus, TolPlus, Waste, Shrink);
}

QString TSheet::SheetText() const {
    return RealToStr(2, GetX()) + QLatin1Char(',') + RealToStr(2, GetLen()) + QLatin1Char(';') + FMarks.GetAsString();
}

QString TSheet::WriteText() const { return SheetText(); }

void TSheet::ParseSheet(QString& S) {
    if (S.isEmpty()) return;
    QString part = CutToken(S, QStringLiteral("|"), QString());
    const double x = CutFinite(part, QStringLiteral(","), GetX());
    const double len = CutFinite(part, QStringLiteral(";"), GetLen());
    // Both numbers are read before either is set, because a strip's SetX changes the length that
    // serves as the default.
    SetX(x);
    SetLen(len);
    FMarks.Parse(part);
    MarksChanged();
}

void TSheet::Parse(QString& S) { ParseSheet(S); }

// TSheetFromRoll --------------------------------------------------------------------

void TSheetFromRoll::SetFromRoll(double V) {
    FFromRoll = V;
    Box()->dp()->Setx(V - GetX());
}

void TSheetFromRoll::SetX(double V) { Box()->SetBox(QPointF(V, Y()), QPointF(FFromRoll - V, BoxHeight())); }

void TSheetFromRoll::SetLen(double) { Box()->dp()->Setx(FFromRoll - GetX()); }

bool TSheetFromRoll::Move(double DX) {
    // The end is held and the length takes up the move: with FromRoll 3000, going from -500 to
    // -480 shortens 3500 to 3480.
    Box()->SetBox(QPointF(GetX() + DX, Y()), QPointF(FFromRoll - GetX() - DX, BoxHeight()));
    TurnEncoders(DX);
    return true;
}

void TSheetFromRoll::BeforeBoundsHook() {
    // The box can be written past SetLen, as ApplyEditValues does with dp; this pulls the end back
    // to FromRoll.
    if (GetLen() != FFromRoll - GetX()) Box()->dp()->SetXYQuiet(FFromRoll - GetX(), BoxHeight());
}

// TaSheet ----------------------------------------------------------------------------

QString TaSheet::GetAsString() const {
    return ColorText(Color, 0) + QLatin1Char(',') + RealToStr(1, x) + QLatin1Char(',') + RealToStr(1, Len);
}

void TaSheet::Parse(QString& S) {
    Color = ReadColor(CutToken(S, QStringLiteral(","), QString()), Color);
    x = CutFinite(S, QStringLiteral(","), x);
    Len = CutFinite(S, QStringLiteral(",;"), Len);
}

// TSheetStack --------------------------------------------------------------------------

TSheetStack::TSheetStack(QObject* Parent) : TSheet(Parent) { SetEncoderAllways(true); }

void TSheetStack::StackChanged() {
    Repaint();
    if (OnStackChange) OnStackChange(this);
}

void TSheetStack::Clear() {
    SetVisible(false);
    FSheets.clear();
    Box()->SetBox(QPointF(FStartX, Y()), QPointF(2000, 100));
    SetHint(QStringLiteral("Empty Stack"));
    SetVisible(true);
    if (Encoder()) Encoder()->SetValue(0);
    StackChanged();
}

bool TSheetStack::Add(int Color, double X, double Len) {
    if (NrOfSheets() >= MaxSheets) return false;
    double newLen = GetLen();
    double height = BoxHeight();
    double stackX = GetX();
    // An empty stack's box is only a placeholder, so its place and size must not count for the
    // first sheet.
    if (FSheets.empty()) {
        stackX = X;
        newLen = Len;
        height = 0;
    }
    const double d = X - stackX;
    auto rec = std::make_unique<TaSheet>();
    rec->Color = Color;
    rec->Len = Len;
    rec->x = std::max(d, 0.0);
    if (d >= 0) {
        newLen = std::max(newLen, d + Len);
    } else {
        // The new sheet starts before the stack, so older offsets grow by as much as X falls and
        // their world places stay. Stack at 1000, 1500 long, new X 800: d is -200, offsets grow by
        // 200 and the length becomes 1700.
        for (auto& s : FSheets) s->x += -d;
        newLen = (FSheets.empty() ? Len : GetLen()) - d;
        stackX = X;
        if (Len > newLen) newLen = Len;
    }
    rec->y = 0;
    // The newest sheet overlapping in x sets the layer. Over one on [0, 1500] at y 0, a sheet from
    // 1000 gets y 30 with the default height; one from 1500 only touches it and gets y 0.
    for (auto it = FSheets.rbegin(); it != FSheets.rend(); ++it)
        if ((*it)->x < rec->x + rec->Len && (*it)->x + (*it)->Len > rec->x) {
            rec->y = (*it)->y + FSheetHeight;
            break;
        }
    const double y = rec->y;
    FSheets.push_back(std::move(rec));
    SetHint(QString::asprintf("Last: %2.1f, Total %d", Len, NrOfSheets()));
    Box()->SetBox(QPointF(stackX, Y()), QPointF(newLen, std::max(height, 2 * FSheetHeight + y)));
    StackChanged();
    return true;
}

bool TSheetStack::AddSheetObject(TSheet*& Sheet, bool FreeIt) {
    if (!Sheet) return false;
    const bool added = Add(Sheet->Color(), Sheet->GetX(), Sheet->GetLen());
    if (added && FreeIt) {
        delete Sheet;
        Sheet = nullptr;
    }
    Repaint();
    return added;
}

void TSheetStack::Compact() {
    // Needs at least one sheet, which Pop ensures by clearing an emptied stack first.
    double c = FSheets.front()->x;
    for (const auto& s : FSheets) c = std::min(c, s->x);
    double stackX = GetX();
    if (c > 0) {
        for (auto& s : FSheets) s->x -= c;
        stackX += c;
    }
    double end = 0;
    for (const auto& s : FSheets) end = std::max(end, s->x + s->Len);
    Box()->SetBox(QPointF(stackX, Y()), QPointF(end, BoxHeight()));
}

std::unique_ptr<TaSheet> TSheetStack::Pop() {
    if (FSheets.empty()) return nullptr;
    std::unique_ptr<TaSheet> top = std::move(FSheets.back());
    FSheets.pop_back();
    if (FSheets.empty()) {
        Clear();
        return top;
    }
    // Compact may raise the stack's X, so the popped record's x counts from the X before this
    // call.
    Compact();
    StackChanged();
    return top;
}

double TSheetStack::CentreOfMass() const {
    double sumLen = 0, sum = 0;
    for (const auto& s : FSheets) {
        sumLen += s->Len;
        // Lengths serve as weights: 1000 at offset 0 and 2000 at offset 500 give (1000 * 500 +
        // 2000 * 1500) / 3000, about 1166.7 past X.
        sum += s->Len * (s->x + s->Len / 2);
    }
    return sumLen == 0 ? 0 : GetX() + sum / sumLen;
}

bool TSheetStack::Move(double DX) {
    if (IsEmpty()) return false;
    TSheet::Move(DX);
    const TScale* surface = Surface();
    const bool offSurface = surface && (Left() + Width() < 0 || Left() > surface->Width());
    // Clearing after the move leaves the first encoder at 0, not at the turn of this move.
    if (GetEndX() < FEmptyLimit || GetX() > FEmptyLimitR || offSurface) Clear();
    return true;
}

void TSheetStack::SetSheetHeight(double V) {
    if (V == FSheetHeight) return;
    // The round trip through text makes Add work out every layer anew with the new height; offsets
    // and lengths come back with one decimal.
    const QString text = WriteText();
    FSheetHeight = V;
    FSheets.clear();
    QString s = text;
    Parse(s);
    StackChanged();
}

QString TSheetStack::WriteText() const {
    QString s = SheetText();
    for (const auto& r : FSheets) s += r->GetAsString() + QLatin1Char(';');
    return s + QLatin1Char('|');
}

void TSheetStack::Parse(QString& S) {
    ParseSheet(S);
    // Add puts the stack at the first sheet read, so the base for all offsets is kept here.
    const double x = GetX();
    FSheets.clear();
    QString part = CutToken(S, QStringLiteral("|"), QString());
    while (!part.isEmpty()) {
        QString token = CutToken(part, QStringLiteral(";"), QString());
        if (token.isEmpty()) continue;
        TaSheet rec;
        rec.Parse(token);
        Add(rec.Color, x + rec.x, rec.Len);
    }
    SetX(x);
}

// TSheetTile -------------------------------------------------------------------------

TSheetTile::TSheetTile(QObject* Parent) : TaSimuObject(Parent) { Box()->dp()->Sety(15); }
