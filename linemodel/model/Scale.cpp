/*
 * Converts between world units and pixels, and keeps the attached objects in step with the
 * transform. Any change of Fac or Origo comes back through FacChanged or OrigoChanged, which count
 * it and have the objects re-compute their bounds before one repaint is asked for. Factor follows
 * the size of Fac.x alone, so zooming only y leaves it as it is.
 */
#include "linemodel/model/Scale.h"

#include "linemodel/model/SimuObject.h"
#include "vcomp/text/vdouble.h"

#include <cmath>

TScale::TScale(QObject* Parent) : QObject(Parent) {
    FFac = new TDPoint([this](TDPoint*) { FacChanged(); }, 0.04, 0.04);
    FOrigo = new TDPoint([this](TDPoint*) { OrigoChanged(); }, 320, 72);
    FFac->setParent(this);
    FOrigo->setParent(this);
}

TScale::~TScale() {
    // The objects forget their surface before it goes.
    for (const QPointer<TaSimuObject>& o : FObjects)
        if (o) o->SurfaceGone(this);
}

void TScale::SetFactor(double F) {
    if (F == FFactor) return;
    const double old = FFactor;
    FFactor = F;
    if (old != 0)
        FFac->SetXY(FFac->x() * F / old, FFac->y() * F / old);
    else
        FFac->SetXY(F, F);
}

void TScale::FacChanged() {
    FFactor = std::abs(FFac->x());
    ++FChanges;
    RescaleObjects();
}

void TScale::OrigoChanged() {
    ++FChanges;
    RescaleObjects();
}

QPoint TScale::WorldToPixel(QPointF P) const {
    // With the starting values, world (1000, 500) gives pixel (360, 52).
    return {RoundPixel(P.x() * FFac->x() + FOrigo->x()), RoundPixel(-P.y() * FFac->y() + FOrigo->y())};
}

int TScale::LengthToPixelX(double L) const { return RoundPixel(L * FFac->x()); }
int TScale::LengthToPixelY(double L) const { return RoundPixel(L * FFac->y()); }

QPoint TScale::SizeToPixel(QPointF D) const { return {LengthToPixelX(D.x()), LengthToPixelY(D.y())}; }

QPointF TScale::PixelToWorld(QPoint Px) const {
    const double dx = Px.x() - FOrigo->x(), dy = Px.y() - FOrigo->y();
    return {FFac->x() == 0 ? dx : dx / FFac->x(), FFac->y() == 0 ? dy : -dy / FFac->y()};
}

QPointF TScale::PixelSizeToWorld(QPoint Px) const {
    return {FFac->x() == 0 ? Px.x() : Px.x() / FFac->x(), FFac->y() == 0 ? Px.y() : Px.y() / FFac->y()};
}

QString TScale::GetAsString() const {
    return RealToStr(1, FOrigo->x()) + QLatin1Char(',') + RealToStr(1, FOrigo->y()) + QLatin1Char(',') +
           RealToStr(5, FFac->x()) + QLatin1Char(',') + RealToStr(5, FFac->y());
}

void TScale::SetAsString(const QString& S) {
    QString s = S;
    const auto next = [&](double current) {
        const double v = CutReal(s, QStringLiteral(","), current);
        return std::isfinite(v) ? v : current;
    };
    // The numbers are cut off the front of s one by one, so these four lines must keep the order
    // of GetAsString.
    const double ox = next(FOrigo->x());
    const double oy = next(FOrigo->y());
    const double fx = next(FFac->x());
    const double fy = next(FFac->y());
    // An unchanged point is not written, which saves a count and a rescale of all objects.
    if (ox != FOrigo->x() || oy != FOrigo->y()) FOrigo->SetXY(ox, oy);
    if (fx != FFac->x() || fy != FFac->y()) FFac->SetXY(fx, fy);
}

void TScale::MoveOrigo(double DX, double DY) { FOrigo->Move(DX, DY); }

void TScale::Swap() {
    FFac->Setx(-FFac->x());
    // With Width 800, Origo.x goes from 320 to 480 and a point at pixel 360 lands on 440. Width
    // must be set before, or the origin is mirrored about 0.
    FOrigo->Setx(FWidth - FOrigo->x());
}

void TScale::ZoomY(bool Up, bool XY1) {
    if (XY1)
        SetFactor(Up ? FFactor * 1.2 : FFactor / 1.2);
    else
        FFac->Sety(Up ? FFac->y() * 1.2 : FFac->y() / 1.2);
}

void TScale::ZoomX(bool In, bool XY1) {
    if (XY1)
        SetFactor(In ? FFactor / 1.2 : FFactor * 1.2);
    else
        FFac->Setx(In ? FFac->x() / 1.2 : FFac->x() * 1.2);
}

void TScale::MakeXY1() {
    const auto withSign = [this](double v) { return v > 0 ? FFactor : v < 0 ? -FFactor : 0.0; };
    // The size comes from x: Fac (-0.04, 0.08) becomes (-0.04, 0.04).
    FFac->SetXY(withSign(FFac->x()), withSign(FFac->y()));
}

void TScale::RescaleObjects() {
    // The loop runs over a copy, so an UpdateBounds that attaches, detaches or reorders objects
    // cannot upset it.
    for (const QPointer<TaSimuObject>& o : QList<QPointer<TaSimuObject>>(FObjects))
        if (o && o->Scale() == this) o->UpdateBounds(false);
    Invalidate();
}

QList<TaSimuObject*> TScale::Objects() const {
    QList<TaSimuObject*> list;
    list.reserve(FObjects.size());
    for (const QPointer<TaSimuObject>& o : FObjects)
        if (o) list.append(o.data());
    return list;
}

void TScale::Attach(TaSimuObject* Object) {
    if (!FObjects.contains(Object)) FObjects.append(Object);
}

void TScale::Detach(TaSimuObject* Object) {
    FObjects.removeAll(Object);
    // Entries of deleted objects have turned null and are swept out here as well.
    FObjects.removeAll(nullptr);
}

void TScale::BringToFront(TaSimuObject* Object) {
    // An object that is not on the surface is not added.
    if (FObjects.removeAll(Object)) FObjects.append(Object);
    Invalidate();
}
