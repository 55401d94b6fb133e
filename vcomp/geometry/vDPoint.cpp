/*
 * Stores positions and sizes in world units, converts boxes to and from pixel rectangles, and
 * reads and writes both as text. A box owns three points whose changes run through its
 * PointChanged to one callback, which receives the object given to the box. Steps that touch
 * several points switch the box's fNotify off, restore the earlier value and call Changed once, so
 * a caller who had notifications off still gets none.
 */
#include "vcomp/geometry/vDPoint.h"

#include "vcomp/text/vdouble.h"

#include <cmath>
#include <cstdlib>

int RoundPixel(double V) {
    // Beyond a billion pixels nothing is on a screen; the clamp keeps the int
    // arithmetic of every caller free of overflow (and NaN at 0).
    constexpr double kLimit = 1e9;
    // NaN is the one value not equal to itself; it must go before the conversion to int, which is
    // undefined for it.
    if (!(V == V)) return 0;
    if (V > kLimit) return int(kLimit);
    if (V < -kLimit) return -int(kLimit);
    return int(std::nearbyint(V));  // the default rounding mode: halves to even
}

namespace {

// Cuts toward zero where RoundPixel rounds: -2.7 gives -2 here and -3 there.
int Truncate(double V) {
    constexpr double kLimit = 1e9;
    if (!(V == V)) return 0;
    if (V > kLimit) return int(kLimit);
    if (V < -kLimit) return -int(kLimit);
    return int(V);
}

}  // namespace

// TDPoint ---------------------------------------------------------------------

TDPoint::TDPoint(TChange OnChange, double X, double Y) : fx(X), fy(Y), fOnChange(std::move(OnChange)) {
    fNotify = bool(fOnChange);
}

void TDPoint::Changed() {
    if (fNotify && fOnChange) fOnChange(this);
}

void TDPoint::Setx(double Value) {
    fx = Value;
    Changed();
}

void TDPoint::Sety(double Value) {
    fy = Value;
    Changed();
}

TDPoint& TDPoint::SetXY(double X, double Y) {
    fx = X;
    fy = Y;
    Changed();
    return *this;
}

TDPoint& TDPoint::SetXYQuiet(double X, double Y) {
    fx = X;
    fy = Y;
    return *this;
}

void TDPoint::ReadText(QString& S) {
    QString part = CutToken(S, QStringLiteral(";"), QString());
    const double x = CutReal(part, QStringLiteral(","), fx);
    const double y = CutReal(part, QStringLiteral(","), fy);
    // An infinity or NaN read from the text is refused for each coordinate separately, so a good x
    // is kept beside a bad y.
    SetXY(std::isfinite(x) ? x : fx, std::isfinite(y) ? y : fy);
}

QString TDPoint::GetText() const { return RealToStr(2, fx) + QLatin1Char(',') + RealToStr(2, fy) + QLatin1Char(';'); }

// TDBox -----------------------------------------------------------------------

TDBox::TDBox() : TDBox(nullptr, nullptr, QPointF(5, 5), QPointF(0, 0)) {}

// The size comes before the position here, the reverse of SetBox. The points capture this and are
// made its children, so they are deleted with the box.
TDBox::TDBox(TChange OnChange, QObject* Object, QPointF DP, QPointF P)
    : fOnChange(std::move(OnChange)), fObject(Object) {
    const auto changed = [this](TDPoint*) { PointChanged(); };
    fp = new TDPoint(changed, P.x(), P.y());
    fdp = new TDPoint(changed, DP.x(), DP.y());
    fOrigo = new TDPoint(changed, 0, 0);
    for (TDPoint* pt : {fp, fdp, fOrigo}) pt->setParent(this);
}

void TDBox::SetOnChange(TChange OnChange, QObject* Object) {
    fOnChange = std::move(OnChange);
    fObject = Object;
}

void TDBox::PointChanged() { Changed(); }

void TDBox::Changed() {
    if (fNotify && fOnChange) fOnChange(fObject);
}

// Switching on notifies at once, which reports changes made while it was off; switching off is
// silent.
void TDBox::SetNotify(bool Value) {
    fNotify = Value;
    Changed();
}

void TDBox::SetOrigoRefX(TLinkDirX Value) {
    fRefX = Value;
    Changed();
}

void TDBox::SetOrigoRefY(TLinkDirY Value) {
    fRefY = Value;
    Changed();
}

void TDBox::SetOrigoRefXInt(int Value) {
    if (Value >= ldLeft && Value <= ldRight) SetOrigoRefX(TLinkDirX(Value));
}

void TDBox::SetOrigoRefYInt(int Value) {
    if (Value >= ldBottom && Value <= ldTop) SetOrigoRefY(TLinkDirY(Value));
}

void TDBox::SetBox(QPointF P, QPointF DP) {
    const bool was = fNotify;
    fNotify = false;
    fp->SetXY(P);
    fdp->SetXY(DP);
    fNotify = was;
    Changed();
}

// With a size of 10 by 4, ldMid and ldTop give the offset (5, 4).
void TDBox::RefOffset(double& RX, double& RY) const {
    RX = fRefX == ldLeft ? 0 : fRefX == ldMid ? fdp->x() / 2 : fdp->x();
    RY = fRefY == ldBottom ? 0 : fRefY == ldCenter ? fdp->y() / 2 : fdp->y();
}

void TDBox::GetPixels(QPoint& Pos, QPoint& Size, const TPixelScale* Scale) const {
    GetPixelsMargin(Pos, Size, Scale, 0, 0);
}

void TDBox::GetPixelsMargin(QPoint& Pos, QPoint& Size, const TPixelScale* Scale, int MarginX, int MarginY) const {
    // Without a scale, world values count as pixels, and the reference side and margins are not
    // applied.
    if (!Scale) {
        Pos = QPoint(Truncate(fp->x() - fOrigo->x()), Truncate(fp->y() - fOrigo->y()));
        Size = QPoint(Truncate(fdp->x()), Truncate(fdp->y()));
        return;
    }
    double rx, ry;
    RefOffset(rx, ry);
    Pos = Scale->WorldToPixel(QPointF(fp->x() - fOrigo->x() - rx, fp->y() - fOrigo->y() - ry));
    Size = Scale->SizeToPixel(fdp->ToPointF());
    if (Scale->FacX() >= 0) {
        Pos.rx() += MarginX;
    } else {
        // The size must be positive before it is subtracted. Mirrored, Pos is the right edge: at
        // 100 with a width of -20 and no margin, the left edge becomes 80.
        Size.rx() = std::abs(Size.x());
        Pos.rx() -= Size.x() + MarginX;
    }
    if (Scale->FacY() > 0) {
        // Pos is the bottom edge here: 200 with height 30 and margin 5 gives a top of 165.
        Pos.ry() -= Size.y() + MarginY;
    } else {
        Size.ry() = std::abs(Size.y());
        Pos.ry() += MarginY;
    }
}

void TDBox::SetFromPixels(int Left, int Top, int Width, int Height, const TPixelScale* Scale) {
    if (!Scale) {
        fp->SetXYQuiet(Left + fOrigo->x(), Top + fOrigo->y());
        fdp->SetXY(Width, Height);
        return;
    }
    QPoint corner(Left, Top);
    // Picks the pixel corner that matches the box's lowest world x and y, undoing the shift made
    // in GetPixelsMargin.
    if (Scale->FacX() < 0) corner.rx() += Width;
    if (Scale->FacY() > 0) corner.ry() += Height;
    const bool was = fNotify;
    fNotify = false;
    const QPointF w = Scale->PixelToWorld(corner);
    fp->SetXY(w.x() + fOrigo->x(), w.y() + fOrigo->y());
    // A mirrored axis gives the pixel size a negative world value; the box
    // keeps its size positive, as GetPixels expects it.
    const QPointF d = Scale->PixelSizeToWorld(QPoint(Width, Height));
    fdp->SetXY(std::abs(d.x()), std::abs(d.y()));
    double rx, ry;
    // The offset depends on fdp, so the new size must be set first. A corner at x 20 with width 10
    // and ldRight puts p at 30.
    RefOffset(rx, ry);
    fp->Move(rx, ry);
    fNotify = was;
    Changed();
}

void TDBox::ReadText(QString& S) {
    const bool was = fNotify;
    fNotify = false;
    fp->ReadText(S);
    fdp->ReadText(S);
    fOrigo->ReadText(S);
    QString part = CutToken(S, QStringLiteral(";"), QString());
    // The current side is the fallback, and the setters' own notifications stay silent until
    // fNotify is restored.
    SetOrigoRefXInt(CutInt(part, QStringLiteral(","), fRefX));
    SetOrigoRefYInt(CutInt(part, QStringLiteral(","), fRefY));
    fNotify = was;
    Changed();
}

QString TDBox::GetText() const {
    return fp->GetText() + fdp->GetText() + fOrigo->GetText() + QString::number(int(fRefX)) + QLatin1Char(',') +
           QString::number(int(fRefY)) + QLatin1Char(';');
}
