// Marks on the material: positions along a sheet where something is planned
// or has been done, and the owning list of them kept in ascending position.
//
// Positions are mm from the start (the front end, smallest x) of the sheet
// that owns the list, never negative inside a list. 1e30 stands for none.
//
// Texts (numbers with '.'):
//   bare mark          code letter and Pos with 2 decimals            R300.50
//   order-line mark    code Pos,Name,Key,Len(1 decimal)[,*]           C1250.00,4711,2,1200.0
//   press mark         P Pos,PressNr,FrontShrink,BackShrink (3 dec.)  P800.00,1,0.150,0.200
//   list               every mark's text and ';', closed by '|'       C1250.00,4711,2,1200.0;|
//
// Class   base              code  meaning
// ------  ----------------  ----  -------------------------------------------
// TSheetMark                 M    a bare position (also a search probe)
// TPressMark    SheetMark    P    a press stroke (press number, shrinks)
// TPunch2Mark   SheetMark    F    a stroke of the second punch
// TRearCutMark  SheetMark    R    a rear cut
// TCutLikeSheetMark SheetMark M   base of the marks of an order line
// TPressPunchMark   CutLike  U    a punch made at the press for an order line
// TPossibleCutMark  CutLike  M    covers both kinds of cut in searches
// TCutMark      PossibleCut  C    a planned cut
// TConfirmedCutMark PossibleCut I a cut the cutter has made
//
// A class argument of a search takes the class and its descendants.
//
// An order-line mark's Name (the order number) may not hold ',', ';' or '|':
// it would split the text it is written in. Such a name is refused where the
// mark is made (Create answers null) and where it is read (the name stays).
#pragma once

#include <QChar>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class TPixelScale;

enum class TMarkClass {
    SheetMark,
    PressMark,
    Punch2Mark,
    RearCutMark,
    CutLikeSheetMark,
    PressPunchMark,
    PossibleCutMark,
    CutMark,
    ConfirmedCutMark,
};

// True when Class is Base or descends from it.
bool MarkClassInherits(TMarkClass Class, TMarkClass Base);

inline constexpr double NoMarkPos = 1e30;

class TSheetMark {
public:
    explicit TSheetMark(double Pos = 0) : Pos(Pos) {}
    virtual ~TSheetMark() = default;

    virtual TMarkClass Class() const { return TMarkClass::SheetMark; }
    virtual QChar Code() const { return QLatin1Char('M'); }
    bool Is(TMarkClass Base) const { return MarkClassInherits(Class(), Base); }

    virtual QString GetAsString() const;
    // Reads a copy of Text; what cannot be read keeps its value.
    void SetAsString(const QString& Text);
    virtual void Parse(QString& S);

    // A vertical line over the owning sheet's inner rectangle (local pixels).
    void Draw(QPainter& Canvas, const TPixelScale* Scale, int Height, int Width) const;

    double Pos;
};

class TPressMark : public TSheetMark {
public:
    TPressMark() = default;
    TPressMark(int PressNr, double Pos, double FrontShrink, double BackShrink)
        : TSheetMark(Pos), PressNr(PressNr), FrontShrink(FrontShrink), BackShrink(BackShrink) {}
    TMarkClass Class() const override { return TMarkClass::PressMark; }
    QChar Code() const override { return QLatin1Char('P'); }
    QString GetAsString() const override;
    void Parse(QString& S) override;

    int PressNr = 0;
    double FrontShrink = 0;
    double BackShrink = 0;
};

class TPunch2Mark : public TSheetMark {
public:
    using TSheetMark::TSheetMark;
    TMarkClass Class() const override { return TMarkClass::Punch2Mark; }
    QChar Code() const override { return QLatin1Char('F'); }
};

class TRearCutMark : public TSheetMark {
public:
    using TSheetMark::TSheetMark;
    TMarkClass Class() const override { return TMarkClass::RearCutMark; }
    QChar Code() const override { return QLatin1Char('R'); }
};

class TCutLikeSheetMark : public TSheetMark {
public:
    // A name that can stand in a mark text: no ',', ';' or '|'.
    static bool ValidName(const QString& Name);

    // An order-line mark of class T; null when Name is not valid.
    template <class T>
    static std::unique_ptr<T> Create(const QString& Name, int Key, double Len, double Pos) {
        if (!ValidName(Name)) return nullptr;
        auto m = std::make_unique<T>();
        m->FName = Name;
        m->Key = Key;
        m->Len = Len;
        m->Pos = Pos;
        return m;
    }

    TMarkClass Class() const override { return TMarkClass::CutLikeSheetMark; }
    QString GetAsString() const override;
    void Parse(QString& S) override;

    const QString& Name() const { return FName; }
    // False (and the name unchanged) for a name that is not valid.
    bool SetName(const QString& Name);

    int Key = 0;
    double Len = 0;
    // Carried through the text only.
    bool Flag = false;

protected:
    void CopyFrom(const TCutLikeSheetMark& Other);

private:
    QString FName;
};

class TPressPunchMark : public TCutLikeSheetMark {
public:
    TMarkClass Class() const override { return TMarkClass::PressPunchMark; }
    QChar Code() const override { return QLatin1Char('U'); }
};

class TPossibleCutMark : public TCutLikeSheetMark {
public:
    TMarkClass Class() const override { return TMarkClass::PossibleCutMark; }
};

class TCutMark : public TPossibleCutMark {
public:
    TMarkClass Class() const override { return TMarkClass::CutMark; }
    QChar Code() const override { return QLatin1Char('C'); }
};

class TConfirmedCutMark : public TPossibleCutMark {
public:
    TConfirmedCutMark() = default;
    // Name, Key, Len and Pos of another order-line mark.
    explicit TConfirmedCutMark(const TCutLikeSheetMark& From) { CopyFrom(From); }
    TMarkClass Class() const override { return TMarkClass::ConfirmedCutMark; }
    QChar Code() const override { return QLatin1Char('I'); }
};

// A mark of the class its text's first letter names; null for another letter.
std::unique_ptr<TSheetMark> MarkFromText(const QString& Token);

class TSheetMarks {
public:
    TSheetMarks() = default;
    TSheetMarks(const TSheetMarks&) = delete;
    TSheetMarks& operator=(const TSheetMarks&) = delete;

    int Count() const { return int(FItems.size()); }
    TSheetMark* Item(int I) const { return FItems[size_t(I)].get(); }

    // Inserts after every mark at or before its position. Takes the mark
    // (Mark ends null) unless it is null or its position is not at least 0
    // (or not finite); then it stays the caller's and the answer is false.
    bool AddSorted(std::unique_ptr<TSheetMark>& Mark);
    bool AddSorted(std::unique_ptr<TSheetMark>&& Mark) { return AddSorted(Mark); }

    // Every mark up to X + Tol (and every mark before X) leaves for Target,
    // position unchanged, or is freed without a Target; the rest move by -X.
    void Split(TSheetMarks* Target, double X, double Tol);
    // Frees every mark of Class up to X + Tol.
    void RemoveUpTo(TMarkClass Class, double X, double Tol);
    // Moves every mark of Source here; Source ends empty.
    void TakeAll(TSheetMarks& Source);

    // The first mark of Class beyond X; null when none.
    TSheetMark* FindNext(TMarkClass Class, double X) const;
    double NextPos(TMarkClass Class, double X) const;
    // The last mark of Class within X - Tol .. X + Tol.
    TSheetMark* FindNear(TMarkClass Class, double X, double Tol) const;
    // The mark of Class with the largest position (the first at a tie).
    TSheetMark* Last(TMarkClass Class) const;
    int CountFrom(TMarkClass Class, double X) const;
    // Every mark of Class at or beyond X moves by DX (not before 0); the list
    // stays in ascending order (marks that pass a neighbour are re-sorted,
    // equal positions keeping their order). Answers how many moved.
    int ShiftFrom(TMarkClass Class, double X, double DX);
    // Takes the mark out without freeing it; null when it is not here.
    std::unique_ptr<TSheetMark> Remove(const TSheetMark* Mark);
    // An order-line mark here is replaced, at its index, by a confirmed cut
    // copied from it; the answer is the new mark. Null for any other mark.
    TSheetMark* Confirm(const TSheetMark* Mark);

    // The order-line marks of OrderNr / LineNr whose length fits Len and
    // whose distance from the previous order-line mark (net of Waste and
    // Shrink) fits their own length; a press punch's distance is free.
    int CountOrderCuts(const QString& OrderNr, int LineNr, double Len, double TolMinus, double TolPlus, double Waste,
                       double Shrink) const;
    // Planned cuts of Name whose distance from the previous planned cut fits
    // their length.
    int CountCutLengths(const QString& Name, double TolMinus, double TolPlus) const;

    QString Join(const QString& Separator) const;
    QString GetAsString() const { return Join(QStringLiteral(";")) + QLatin1Char('|'); }
    void SetAsString(const QString& S) {
        QString copy = S;
        Parse(copy);
    }
    // Reads up to the first '|' (S loses it and the '|'); empty tokens and
    // unknown letters are skipped, negative positions dropped.
    void Parse(QString& S);
    void Clear() { FItems.clear(); }

private:
    int IndexOf(const TSheetMark* Mark) const;

    std::vector<std::unique_ptr<TSheetMark>> FItems;
};
