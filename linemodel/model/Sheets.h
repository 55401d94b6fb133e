// The material on the line: sheets with their marks, the strip joined to the
// roll, the stack of finished sheets and the tile marker.
//
// A sheet spans [X, X + Len] in world units (mm); its start, the leading edge
// of the material, is at X. Marks are measured from the start.
//
// Texts (numbers with '.'):
//   sheet, strip   X (2 decimals) "," Len (2 decimals) ";" marks text
//                  -1200.00,5000.00;C1250.00,4711,2,1200.0;|
//   stacked sheet  "$" colour hex (upper case, no leading zeros) "," x "," Len (1 decimal)
//                  $FF00,0.0,1500.0   (the layer is not written)
//   stack          its own sheet text, every stacked sheet's text and ";", "|"
//
// An encoder under a moving sheet turns by the part of the move during which
// it lay under the sheet (EncoderTurn), so a move and its reverse cancel and
// a sheet passing wholly over it turns it by the sheet's length.
#pragma once

#include "linemodel/model/Motors.h"
#include "linemodel/model/SheetMarks.h"

#include <QPointer>

#include <memory>
#include <vector>

// The turn of an encoder at world x E by a sheet that moved by DX and now
// spans [S, End]: DX times the share of the move that passed over E, with
// DX's sign.
double EncoderTurn(double E, double S, double End, double DX);

class TSheet : public TaSimuObject {
    Q_OBJECT
    Q_PROPERTY(TsEncoder* Encoder READ Encoder WRITE SetEncoder)
    Q_PROPERTY(TsEncoder* Encoder2 READ Encoder2 WRITE SetEncoder2)
    Q_PROPERTY(bool EncoderAllways READ EncoderAllways WRITE SetEncoderAllways)

public:
    // Height 5, no marks.
    explicit TSheet(QObject* Parent = nullptr);

    TSheetMarks& Marks() { return FMarks; }
    const TSheetMarks& Marks() const { return FMarks; }
    TsEncoder* Encoder() const { return FEncoder.data(); }
    void SetEncoder(TsEncoder* E) { FEncoder = E; }
    TsEncoder* Encoder2() const { return FEncoder2.data(); }
    void SetEncoder2(TsEncoder* E) { FEncoder2 = E; }
    bool EncoderAllways() const { return FEncoderAllways; }
    void SetEncoderAllways(bool V) { FEncoderAllways = V; }

    // Moves X by DX, then turns the encoders.
    bool Move(double DX) override;
    void MoveY(double DY);

    // Cuts at world X and answers the part in front of X as a new sheet with
    // the same parent and surface, carrying the marks up to X - start + Tol;
    // the caller owns it. A cut at or before the sheet's start cuts nothing
    // off: it frees the marks within Tol of the cut line, shifts nothing and
    // answers null. A cut behind the sheet's end cuts the whole sheet off
    // and leaves a sheet of length 0 at X.
    TSheet* CutAt(double X, double Tol);

    // The mark operations made through the sheet keep its hint equal to the
    // marks text.
    TSheetMark* AddMark(TMarkClass Class, double Pos);
    // The list takes the mark unless it refuses it (then it stays the caller's).
    bool AddMarkObject(std::unique_ptr<TSheetMark>& Mark);
    // Null when the name cannot stand in a mark text or the position is negative.
    TSheetMark* AddCutMark(const QString& Name, int Key, double Len, double Pos);
    TSheetMark* AddConfirmedCutMark(const QString& Name, int Key, double Len, double Pos);
    std::unique_ptr<TSheetMark> RemoveMark(const TSheetMark* Mark);
    void RemoveMarksUpTo(TMarkClass Class, double X, double Tol);
    double NextMarkPos(TMarkClass Class, double X) const { return FMarks.NextPos(Class, X); }
    TSheetMark* FindNearMark(TMarkClass Class, double X, double Tol) const { return FMarks.FindNear(Class, X, Tol); }
    TSheetMark* FindNextMark(TMarkClass Class, double X) const { return FMarks.FindNext(Class, X); }
    TSheetMark* LastMark(TMarkClass Class) const { return FMarks.Last(Class); }
    TSheetMark* ConfirmMark(const TSheetMark* Mark);
    int ShiftMarksFrom(TMarkClass Class, double X, double DX);
    int CountMarksFrom(TMarkClass Class, double X) const { return FMarks.CountFrom(Class, X); }
    int CountOrderCuts(const QString& OrderNr, int LineNr, double Len, double TolMinus, double TolPlus, double Waste,
                       double Shrink);
    int CountCutLengths(const QString& Name, double TolMinus, double TolPlus) const {
        return FMarks.CountCutLengths(Name, TolMinus, TolPlus);
    }
    QString JoinMarks(const QString& Separator) const { return FMarks.Join(Separator); }

    void Parse(QString& S) override;
    void Paint(QPainter& Canvas) const override;

protected:
    QString WriteText() const override;
    // The sheet's own text: X, Len and the marks.
    QString SheetText() const;
    void ParseSheet(QString& S);
    void MarksChanged();
    void TurnEncoders(double DX);

private:
    TSheetMarks FMarks;
    QPointer<TsEncoder> FEncoder;
    QPointer<TsEncoder> FEncoder2;
    bool FEncoderAllways = false;
};

// The strip joined to the roll: its end stays at FromRoll (Len = FromRoll - X).
class TSheetFromRoll : public TSheet {
    Q_OBJECT
    Q_PROPERTY(double FromRoll READ FromRoll WRITE SetFromRoll)

public:
    explicit TSheetFromRoll(QObject* Parent = nullptr) : TSheet(Parent) {}
    double FromRoll() const { return FFromRoll; }
    void SetFromRoll(double V);
    void SetX(double V) override;
    void SetLen(double V) override;
    bool Move(double DX) override;

protected:
    void BeforeBoundsHook() override;

private:
    double FFromRoll = 0;
};

// One stacked sheet: x is its start's offset from the stack's X, y its layer.
struct TaSheet {
    int Color = 0;
    double Len = 0;
    double x = 0;
    double y = 0;

    QString GetAsString() const;
    void SetAsString(const QString& S) {
        QString copy = S;
        Parse(copy);
    }
    void Parse(QString& S);
    void MoveBy(double DY, double DX) { y += DY, x += DX; }
};

class TSheetStack : public TSheet {
    Q_OBJECT
    Q_PROPERTY(double SheetHeight READ SheetHeight WRITE SetSheetHeight)
    Q_PROPERTY(int NrOfSheets READ NrOfSheets)
    Q_PROPERTY(double EmptyLimit READ EmptyLimit WRITE SetEmptyLimit)
    Q_PROPERTY(double EmptyLimitR READ EmptyLimitR WRITE SetEmptyLimitR)
    Q_PROPERTY(double StartX READ StartX WRITE SetStartX)

public:
    static constexpr int MaxSheets = 999;

    explicit TSheetStack(QObject* Parent = nullptr);

    double SheetHeight() const { return FSheetHeight; }
    // A different height stacks every sheet again.
    void SetSheetHeight(double V);
    int NrOfSheets() const { return int(FSheets.size()); }
    double EmptyLimit() const { return FEmptyLimit; }
    void SetEmptyLimit(double V) { FEmptyLimit = V; }
    double EmptyLimitR() const { return FEmptyLimitR; }
    void SetEmptyLimitR(double V) { FEmptyLimitR = V; }
    double StartX() const { return FStartX; }
    void SetStartX(double V) { FStartX = V; }
    const TaSheet& Sheet(int I) const { return *FSheets[size_t(I)]; }

    TNotifySimuEvent OnStackChange;

    // Empty, at StartX, 2000 long and 100 high, hint "Empty Stack"; its
    // encoder reads 0.
    void Clear();
    // Refused (false) when 999 sheets are stacked already.
    bool Add(int Color, double X, double Len);
    // Stacks the sheet (colour, X, Len); when added and FreeIt the sheet is
    // freed and the pointer cleared.
    bool AddSheetObject(TSheet*& Sheet, bool FreeIt);
    // The top sheet, taken off (the caller owns it); null when empty.
    std::unique_ptr<TaSheet> Pop();
    double CentreOfMass() const;
    bool IsEmpty() const { return FSheets.empty(); }
    void FreeSheets() { FSheets.clear(); }

    // An empty stack does not move. A stack that has left its limits or the
    // surface empties itself.
    bool Move(double DX) override;

    void Parse(QString& S) override;
    void Paint(QPainter& Canvas) const override;

protected:
    QString WriteText() const override;

private:
    void Compact();
    void StackChanged();

    double FSheetHeight = 30;
    double FEmptyLimit = -20000;
    double FEmptyLimitR = 20000;
    double FStartX = -2000;
    std::vector<std::unique_ptr<TaSheet>> FSheets;
};

// A small right triangle, the right angle at the bottom left.
class TSheetTile : public TaSimuObject {
    Q_OBJECT

public:
    explicit TSheetTile(QObject* Parent = nullptr);
    void Paint(QPainter& Canvas) const override;
};
