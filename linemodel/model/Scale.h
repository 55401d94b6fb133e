// The scaled drawing surface: the transform between world units (mm, y
// upwards) and the surface's pixels (y downwards), and the drawing objects
// lying on it in painting order.
//
//   pixel x = x * Fac.x + Origo.x          world x = (px - Origo.x) / Fac.x
//   pixel y = -y * Fac.y + Origo.y         world y = -(py - Origo.y) / Fac.y
// An axis whose factor is 0 maps pixels one to one from Origo. Pixel results
// round halves to even. A negative factor mirrors that axis.
//
// Text (AsString): Origo.x, Origo.y, Fac.x and Fac.y joined by ',' with 1, 1,
// 5 and 5 decimals ("320.0,72.0,0.04000,0.04000"); a missing or bad number
// keeps its value.
//
// The zoom actions of the operator are plain operations here (MoveOrigo,
// Swap, ZoomY, ZoomX, MakeXY1), so a zoom window only calls them. The surface
// holds no widget: a view sets its pixel size and is told through OnRepaint;
// the form that shows it saves and loads AsString through its settings.
#pragma once

#include "vcomp/geometry/vDPoint.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class TaSimuObject;

class TScale : public QObject, public TPixelScale {
    Q_OBJECT
    Q_PROPERTY(double Factor READ Factor WRITE SetFactor)
    Q_PROPERTY(TDPoint* Fac READ Fac)
    Q_PROPERTY(TDPoint* Origo READ Origo)
    Q_PROPERTY(int Changes READ Changes)
    Q_PROPERTY(QString AsString READ GetAsString WRITE SetAsString)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)

public:
    explicit TScale(QObject* Parent = nullptr);
    ~TScale() override;

    // The common magnitude of the axis factors (pixels per mm).
    double Factor() const { return FFactor; }
    // Scales both factors by F / Factor (their signs and ratio stay); from a
    // Factor of 0 both become F. Nothing when F equals Factor.
    void SetFactor(double F);
    TDPoint* Fac() const { return FFac; }
    TDPoint* Origo() const { return FOrigo; }
    // Counts every change of Fac or Origo.
    int Changes() const { return FChanges; }

    // The surface's size in pixels, set by whatever shows it.
    int Width() const { return FWidth; }
    void SetWidth(int W) { FWidth = W; }
    int Height() const { return FHeight; }
    void SetHeight(int H) { FHeight = H; }

    QPoint WorldToPixel(QPointF P) const override;
    int LengthToPixelX(double L) const;
    int LengthToPixelY(double L) const;
    QPoint SizeToPixel(QPointF D) const override;
    QPointF PixelToWorld(QPoint Px) const override;
    QPointF PixelSizeToWorld(QPoint Px) const override;
    double FacX() const override { return FFac->x(); }
    double FacY() const override { return FFac->y(); }

    QString GetAsString() const;
    void SetAsString(const QString& S);

    // The operator's zoom actions, in pixels and by the factor 1.2.
    void MoveOrigo(double DX, double DY);
    // Mirrors x: Fac.x := -Fac.x, Origo.x := Width - Origo.x.
    void Swap();
    // "x/y = 1": Factor by 1.2 (Up multiplies); otherwise only Fac.y.
    void ZoomY(bool Up, bool XY1);
    // "x/y = 1": Factor by 1.2 (In divides); otherwise only Fac.x.
    void ZoomX(bool In, bool XY1);
    // Both factors become Factor with their own sign (0 stays 0).
    void MakeXY1();

    // Every object on the surface whose Scale is this one re-computes its
    // pixel bounds.
    void RescaleObjects();

    // The objects on the surface, in painting order (the last on top).
    QList<TaSimuObject*> Objects() const;
    void BringToFront(TaSimuObject* Object);
    // Called when something on the surface must be painted again.
    std::function<void()> OnRepaint;
    void Invalidate() {
        if (OnRepaint) OnRepaint();
    }

private:
    friend class TaSimuObject;
    void Attach(TaSimuObject* Object);
    void Detach(TaSimuObject* Object);
    void FacChanged();
    void OrigoChanged();

    double FFactor = 0.04;
    TDPoint* FFac;
    TDPoint* FOrigo;
    int FChanges = 0;
    int FWidth = 0;
    int FHeight = 0;
    QList<QPointer<TaSimuObject>> FObjects;
};
