// Points and boxes in world units (mm, y upwards) and their pixel placement.
//
// TDPoint is a point or a size of two doubles that tells its owner when it
// changes. TDBox is the placement of a drawing object: position p, size dp, a
// reference point Origo and which side of the box the position names.
//
// Texts (numbers always with '.'):
//   point  x and y with 2 decimals joined by ',' and closed by ';'   12.50,0.00;
//   box    p, dp and Origo as points, then OrigoRefX and OrigoRefY as
//          integers 0..2 joined by ',' and closed by ';'
//          0.00,0.00;5.00,5.00;0.00,0.00;0,0;
// A missing or bad number keeps the current value; so does a reference side
// outside 0..2.
//
// Pixels: the pixel conversions of a surface (TPixelScale) round halves to
// even. A negative x factor mirrors x (x grows to the left); a positive y
// factor means world y grows upwards on the screen.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <functional>

enum TLinkDirX { ldLeft = 0, ldMid = 1, ldRight = 2 };
enum TLinkDirY { ldBottom = 0, ldCenter = 1, ldTop = 2 };

// The transform of a drawing surface between world units and pixels.
class TPixelScale {
public:
    virtual ~TPixelScale() = default;
    virtual QPoint WorldToPixel(QPointF P) const = 0;
    virtual QPoint SizeToPixel(QPointF D) const = 0;
    virtual QPointF PixelToWorld(QPoint Px) const = 0;
    virtual QPointF PixelSizeToWorld(QPoint Px) const = 0;
    // Pixels per world unit; the sign tells the direction.
    virtual double FacX() const = 0;
    virtual double FacY() const = 0;
};

// A pixel value of a world product: halves to even, clamped to a range every
// pixel computation can still add to without overflow.
int RoundPixel(double V);

class TDPoint : public QObject {
    Q_OBJECT
    Q_PROPERTY(double x READ x WRITE Setx)
    Q_PROPERTY(double y READ y WRITE Sety)

public:
    using TChange = std::function<void(TDPoint* Sender)>;

    TDPoint() = default;
    TDPoint(double X, double Y) : fx(X), fy(Y) {}
    // The notification is armed after both coordinates are set.
    TDPoint(TChange OnChange, double X, double Y);

    double x() const { return fx; }
    double y() const { return fy; }
    QPointF ToPointF() const { return {fx, fy}; }
    bool Notify() const { return fNotify; }

    // Copies x and y with one notification.
    void Assign(const TDPoint& Source) { SetXY(Source.fx, Source.fy); }
    void Setx(double Value);
    void Sety(double Value);
    // One notification for both.
    TDPoint& SetXY(double X, double Y);
    TDPoint& SetXY(QPointF P) { return SetXY(P.x(), P.y()); }
    // No notification.
    TDPoint& SetXYQuiet(double X, double Y);
    // The arithmetic goes through SetXY (one notification).
    TDPoint& Scale(double K) { return SetXY(fx * K, fy * K); }
    TDPoint& MulPoint(const TDPoint& P) { return SetXY(fx * P.fx, fy * P.fy); }
    TDPoint& AddPoint(const TDPoint& P) { return SetXY(fx + P.fx, fy + P.fy); }
    TDPoint& SubPoint(const TDPoint& P) { return SetXY(fx - P.fx, fy - P.fy); }
    TDPoint& Move(double DX, double DY) { return SetXY(fx + DX, fy + DY); }
    TDPoint& Negate() { return SetXY(-fx, -fy); }

    // Reads the text up to the first ';' (S loses it and the ';').
    void ReadText(QString& S);
    QString GetText() const;

private:
    void Changed();

    double fx = 0;
    double fy = 0;
    TChange fOnChange;
    bool fNotify = false;
};

class TDBox : public QObject {
    Q_OBJECT
    Q_PROPERTY(TDPoint* p READ p)
    Q_PROPERTY(TDPoint* dp READ dp)
    Q_PROPERTY(TDPoint* Origo READ Origo)
    Q_PROPERTY(int OrigoRefX READ OrigoRefXInt WRITE SetOrigoRefXInt)
    Q_PROPERTY(int OrigoRefY READ OrigoRefYInt WRITE SetOrigoRefYInt)

public:
    using TChange = std::function<void(QObject* Sender)>;

    // p (0, 0), dp (5, 5).
    TDBox();
    // Object is the sender of every notification.
    TDBox(TChange OnChange, QObject* Object, QPointF DP, QPointF P);

    TDPoint* p() const { return fp; }
    TDPoint* dp() const { return fdp; }
    TDPoint* Origo() const { return fOrigo; }
    TLinkDirX OrigoRefX() const { return fRefX; }
    TLinkDirY OrigoRefY() const { return fRefY; }
    void SetOrigoRefX(TLinkDirX Value);
    void SetOrigoRefY(TLinkDirY Value);
    int OrigoRefXInt() const { return fRefX; }
    int OrigoRefYInt() const { return fRefY; }
    // Outside 0..2 is ignored.
    void SetOrigoRefXInt(int Value);
    void SetOrigoRefYInt(int Value);

    bool Notify() const { return fNotify; }
    // Sets the switch, then Changed.
    void SetNotify(bool Value);
    // Calls OnChange when assigned and Notify is on.
    void Changed();
    void SetOnChange(TChange OnChange, QObject* Object);

    // p and dp with one notification.
    void SetBox(QPointF P, QPointF DP);
    // The offset of the position inside the box: 0, half or the whole size.
    void RefOffset(double& RX, double& RY) const;

    // The pixel rectangle (top-left corner and size, both non-negative when
    // the surface maps the box the right way round) on Scale; margins are
    // added in the direction away from the box's position.
    void GetPixels(QPoint& Pos, QPoint& Size, const TPixelScale* Scale) const;
    void GetPixelsMargin(QPoint& Pos, QPoint& Size, const TPixelScale* Scale, int MarginX, int MarginY) const;
    // Takes a pixel rectangle back into world units, with one notification.
    void SetFromPixels(int Left, int Top, int Width, int Height, const TPixelScale* Scale);

    void ReadText(QString& S);
    QString GetText() const;

private:
    void PointChanged();

    TDPoint* fp;
    TDPoint* fdp;
    TDPoint* fOrigo;
    TLinkDirX fRefX = ldLeft;
    TLinkDirY fRefY = ldBottom;
    TChange fOnChange;
    QObject* fObject = nullptr;
    bool fNotify = true;
};
