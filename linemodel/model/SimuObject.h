// Drawing objects of the line picture and the links that keep other controls
// beside them.
//
// A drawing object holds its place and size in world units in a box and lies
// on a surface (TScale), which turns the box into the object's pixel bounds.
// Changing the box re-computes the bounds; moving the object by pixels (a
// drag) takes the pixel rectangle back into the box. The object's state and
// its painting are apart: Paint draws it into a painter at its pixel bounds,
// so one paint of the surface draws every object.
//
// Text (AsString): "$" and the brush colour as at least 6 upper-case hex
// digits, ";", the box text, "|" ("$00FF00;0.00,0.00;20.00,20.00;0.00,0.00;0,0;|").
// Descendants append their own blocks, each closed by "|". The text is empty
// while the object is loading.
//
// Saving: the text is the published property AsString, so the form that owns
// an object gives it a TIniSave on that property, loads it in the object's
// loaded step and saves it before the object is freed (the model itself
// builds without widgets and holds no settings store). Editing by the
// operator is a window of the forms (LoadEditValues / ApplyEditValues).
//
// References an object does not own (its surface and scale, the follower of a
// link, the next link of a chain) are weak: a freed target reads as none.
// Colours are BGR values, as they are stored.
#pragma once

#include "linemodel/model/Scale.h"
#include "vcomp/geometry/vDPoint.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class QPainter;
class TLinkComp;
class TaSimuObject;

using TNotifySimuEvent = std::function<void(TaSimuObject* Sender)>;

enum TShapeType { stRectangle, stEllipse, stCircle };

// The pen and brush of a shape; colours are BGR.
struct TSimuPen {
    int Color = 0x000000;
    int Width = 1;
    Qt::PenStyle Style = Qt::SolidLine;
};
struct TSimuBrush {
    int Color = 0xFFFFFF;
    bool Clear = false;
};

// Keeps a follower (a drawing object or a plain control) in a fixed place
// beside its object. A plain control is any object with the properties
// "geometry" (QRect) and "visible", as widgets have.
class TLink : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* Link READ Link WRITE SetLink)
    Q_PROPERTY(int LinkDirX READ LinkDirXInt WRITE SetLinkDirXInt)
    Q_PROPERTY(int LinkDirY READ LinkDirYInt WRITE SetLinkDirYInt)
    Q_PROPERTY(int LinkOrgX READ LinkOrgXInt WRITE SetLinkOrgXInt)
    Q_PROPERTY(int LinkOrgY READ LinkOrgYInt WRITE SetLinkOrgYInt)
    Q_PROPERTY(TDPoint* LinkP READ LinkP)
    Q_PROPERTY(TLinkComp* Link2 READ Link2 WRITE SetLink2)

public:
    explicit TLink(TaSimuObject* Object = nullptr);

    QObject* Link() const { return FLink; }
    // Ignored when Follower is the link's own object.
    void SetLink(QObject* Follower);
    TLinkDirX LinkDirX() const { return FDirX; }
    TLinkDirY LinkDirY() const { return FDirY; }
    TLinkDirX LinkOrgX() const { return FOrgX; }
    TLinkDirY LinkOrgY() const { return FOrgY; }
    void SetLinkDirX(TLinkDirX V);
    void SetLinkDirY(TLinkDirY V);
    void SetLinkOrgX(TLinkDirX V);
    void SetLinkOrgY(TLinkDirY V);
    TDPoint* LinkP() const { return FLinkP; }
    TLinkComp* Link2() const;
    void SetLink2(TLinkComp* Next);

    TaSimuObject* Object() const { return FObject; }
    // The object of this link and of the whole Link2 chain.
    void SetObject(TaSimuObject* Object);
    void SetObjectAndUpdate(TaSimuObject* Object);
    // Copies the follower, LinkP and the four directions, then updates.
    void Assign(const TLink& Source);
    // Places the follower, then the rest of the chain.
    void Update();
    void SetVisible(bool V);

private:
    int LinkDirXInt() const { return FDirX; }
    int LinkDirYInt() const { return FDirY; }
    int LinkOrgXInt() const { return FOrgX; }
    int LinkOrgYInt() const { return FOrgY; }
    void SetLinkDirXInt(int V);
    void SetLinkDirYInt(int V);
    void SetLinkOrgXInt(int V);
    void SetLinkOrgYInt(int V);
    void Place();

    QPointer<QObject> FLink;
    TLinkDirX FDirX = ldLeft;
    TLinkDirY FDirY = ldBottom;
    TLinkDirX FOrgX = ldLeft;
    TLinkDirY FOrgY = ldBottom;
    TDPoint* FLinkP;
    QPointer<TLinkComp> FLink2;
    QPointer<TaSimuObject> FObject;
    // A chain that comes back to a link stops there instead of recursing.
    bool FBusy = false;
};

// A component owning one link, so that a chain can go on from a link.
class TLinkComp : public QObject {
    Q_OBJECT
    Q_PROPERTY(TLink* Link READ Link)

public:
    explicit TLinkComp(QObject* Parent = nullptr);
    TLink* Link() const { return FLink; }
    // Copies the given link's settings.
    void SetLink(const TLink* Source);
    void Update() { FLink->Update(); }

private:
    TLink* FLink;
};

class TaSimuObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(TScale* Scale READ Scale WRITE SetScale)
    Q_PROPERTY(TDBox* Box READ Box)
    Q_PROPERTY(TLink* Link READ Link)
    Q_PROPERTY(bool SimulationOn READ SimulationOn WRITE SetSimulationOn)
    Q_PROPERTY(double X READ GetX WRITE SetX)
    Q_PROPERTY(double Len READ GetLen WRITE SetLen)
    Q_PROPERTY(bool Visible READ GetVisible WRITE SetVisible)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(QString AsString READ GetAsString WRITE SetAsString)
    Q_PROPERTY(int Left READ Left)
    Q_PROPERTY(int Top READ Top)
    Q_PROPERTY(int Width READ Width)
    Q_PROPERTY(int Height READ Height)

public:
    // Position (0, 0), size 20 x 20, on no surface.
    explicit TaSimuObject(QObject* Parent = nullptr);
    ~TaSimuObject() override;

    // The surface the object lies on; putting it on a surface makes that
    // surface its Scale as well.
    TScale* Surface() const { return FSurface; }
    virtual void SetSurface(TScale* Surface);
    TScale* Scale() const { return FScale; }
    virtual void SetScale(TScale* Scale);
    TDBox* Box() const { return FBox; }
    TLink* Link() const { return FLink; }
    bool SimulationOn() const { return FSimulationOn; }
    void SetSimulationOn(bool V) { FSimulationOn = V; }

    virtual double GetX() const { return FBox->p()->x(); }
    virtual void SetX(double V) { FBox->p()->Setx(V); }
    virtual double GetLen() const { return FBox->dp()->x(); }
    virtual void SetLen(double V) { FBox->dp()->Setx(V); }
    double GetEndX() const { return GetX() + GetLen(); }
    double Y() const { return FBox->p()->y(); }
    double BoxHeight() const { return FBox->dp()->y(); }

    bool GetVisible() const { return FVisible; }
    // The object's visibility, then the followers'.
    virtual void SetVisible(bool V);
    int Color() const { return FBrush.Color; }
    void SetColor(int C);
    TSimuBrush& Brush() { return FBrush; }
    const TSimuBrush& Brush() const { return FBrush; }
    TSimuPen& Pen() { return FPen; }
    const TSimuPen& Pen() const { return FPen; }
    TShapeType Shape() const { return FShape; }
    void SetShape(TShapeType S);
    QString Hint() const { return FHint; }
    void SetHint(const QString& H) { FHint = H; }

    // Pixel bounds on the surface (at least 1 x 1 once computed).
    int Left() const { return FBounds.left(); }
    int Top() const { return FBounds.top(); }
    int Width() const { return FBounds.width(); }
    int Height() const { return FBounds.height(); }
    QRect Bounds() const { return FBounds; }

    // While loading nothing is computed and the text is empty; Loaded ends it
    // and computes the pixel bounds.
    bool Loading() const { return FLoading; }
    void SetLoading(bool V) { FLoading = V; }
    virtual void Loaded();

    // The box's pixel rectangle on the Scale; nothing while loading unless
    // Force; followers are placed again.
    virtual void UpdateBounds(bool Force);
    void Rescale() { UpdateBounds(true); }
    // The object moved or sized in pixels: the box takes the rectangle back.
    virtual void SetBounds(int Left, int Top, int Width, int Height);
    // Moves the box's x by DX; descendants carry their sheets, encoders and
    // blades with it. True when it moved.
    virtual bool Move(double DX);
    void UpdateLink();

    QString GetAsString() const;
    void SetAsString(const QString& S);
    // Reads this object's blocks from the front of S.
    virtual void Parse(QString& S);

    TNotifySimuEvent OnAfterChange;
    TNotifySimuEvent OnAfterEdit;

    // Draws the object in its own pixel coordinates (0, 0 at its top-left).
    virtual void Paint(QPainter& Canvas) const;
    // Asks the surface to paint again.
    void Repaint() const;

protected:
    // Writes this object's blocks.
    virtual QString WriteText() const;
    // Called when there is no Scale to compute the bounds with.
    virtual void NoScaleHook() {}
    // Called before the pixel bounds are set.
    virtual void BeforeBoundsHook() {}
    void PaintShape(QPainter& Canvas) const;

private:
    friend class TScale;
    void SurfaceGone(TScale* Surface);
    void BoxChanged();

    QPointer<TScale> FSurface;
    QPointer<TScale> FScale;
    TDBox* FBox;
    TLink* FLink;
    bool FSimulationOn = false;
    bool FVisible = true;
    bool FLoading = false;
    TSimuBrush FBrush;
    TSimuPen FPen;
    TShapeType FShape = stRectangle;
    QString FHint;
    QRect FBounds;
};

// The hexadecimal colour text of the drawing objects' texts: "$" and at
// least Digits upper-case digits. ReadColor reads "$" + hex or a decimal
// number; anything else gives Default.
QString ColorText(int Color, int Digits);
int ReadColor(const QString& Text, int Default);
