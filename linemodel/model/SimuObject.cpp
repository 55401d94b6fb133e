/*
 * Keeps three things in step: an object's box in world units, its pixel bounds on a surface, and
 * the followers linked to it. A change of the box arrives through BoxChanged, which recomputes the
 * bounds, asks for a repaint and then updates the link. The link places its follower and passes on
 * to the next link of the chain, and a follower that is itself a drawing object starts the same
 * path again. Pixel moves take the opposite way, from SetBounds into the box. The busy flag of the
 * links ends a run that comes back to its start.
 */
#include "linemodel/model/SimuObject.h"

#include "vcomp/text/vdouble.h"

#include <QVariant>

#include <algorithm>

// A negative colour is written as its unsigned 32-bit value, so -1 becomes $FFFFFFFF even with
// Digits 6: the padding fills up but never cuts. 0xFF00 with 6 digits gives $00FF00.
QString ColorText(int Color, int Digits) {
    return QLatin1Char('$') + QString::number(quint32(Color), 16).toUpper().rightJustified(Digits, QLatin1Char('0'));
}

int ReadColor(const QString& Text, int Default) {
    const QString t = Text.trimmed();
    if (t.isEmpty()) return Default;
    bool ok = false;
    // Unsigned reading comes first so that values up to $FFFFFFFF fit. A negative decimal such as
    // -5 fails here and is caught by the signed reading below.
    const quint32 v = t.startsWith(QLatin1Char('$')) ? t.mid(1).toUInt(&ok, 16) : t.toUInt(&ok, 10);
    if (ok) return int(v);
    const int d = t.toInt(&ok, 10);
    return ok ? d : Default;
}

// TLink --------------------------------------------------------------------------

TLink::TLink(TaSimuObject* Object) : FObject(Object) {
    FLinkP = new TDPoint([this](TDPoint*) { Update(); }, 0, 0);
    FLinkP->setParent(this);
}

void TLink::SetLink(QObject* Follower) {
    // An object following itself would be shifted against its own anchor on each update. Null is
    // accepted and ends the following.
    if (Follower && Follower == FObject.data()) return;
    FLink = Follower;
    Update();
}

void TLink::SetLinkDirX(TLinkDirX V) {
    FDirX = V;
    Update();
}
void TLink::SetLinkDirY(TLinkDirY V) {
    FDirY = V;
    Update();
}
void TLink::SetLinkOrgX(TLinkDirX V) {
    FOrgX = V;
    Update();
}
void TLink::SetLinkOrgY(TLinkDirY V) {
    FOrgY = V;
    Update();
}
// The property setters ignore numbers outside the enum, because Place calculates with the
// direction as a number.
void TLink::SetLinkDirXInt(int V) {
    if (V >= ldLeft && V <= ldRight) SetLinkDirX(TLinkDirX(V));
}
void TLink::SetLinkDirYInt(int V) {
    if (V >= ldBottom && V <= ldTop) SetLinkDirY(TLinkDirY(V));
}
void TLink::SetLinkOrgXInt(int V) {
    if (V >= ldLeft && V <= ldRight) SetLinkOrgX(TLinkDirX(V));
}
void TLink::SetLinkOrgYInt(int V) {
    if (V >= ldBottom && V <= ldTop) SetLinkOrgY(TLinkDirY(V));
}

TLinkComp* TLink::Link2() const { return FLink2.data(); }

void TLink::SetLink2(TLinkComp* Next) {
    FLink2 = Next;
    // The next link must take over this link's object before the update, since Place measures from
    // it.
    if (Next) Next->Link()->SetObject(FObject);
    Update();
}

// Changes the object without moving a follower; SetObjectAndUpdate does both.
void TLink::SetObject(TaSimuObject* Object) {
    if (FBusy) return;
    FBusy = true;
    FObject = Object;
    if (FLink2) FLink2->Link()->SetObject(Object);
    FBusy = false;
}

void TLink::SetObjectAndUpdate(TaSimuObject* Object) {
    SetObject(Object);
    Update();
}

// The object and the next link stay as they are. A source that follows this link's own object
// leaves the present follower in place. The directions are written directly, so the single Update
// at the end sees the complete set.
void TLink::Assign(const TLink& Source) {
    if (Source.FLink.data() != FObject.data()) FLink = Source.FLink;
    FLinkP->SetXYQuiet(Source.FLinkP->x(), Source.FLinkP->y());
    FDirX = Source.FDirX;
    FDirY = Source.FDirY;
    FOrgX = Source.FOrgX;
    FOrgY = Source.FOrgY;
    Update();
}

void TLink::SetVisible(bool V) {
    if (FBusy) return;
    FBusy = true;
    if (auto* o = qobject_cast<TaSimuObject*>(FLink.data()))
        o->SetVisible(V);
    else if (FLink)
        FLink->setProperty("visible", V);
    if (FLink2) FLink2->Link()->SetVisible(V);
    FBusy = false;
}

void TLink::Update() {
    if (FBusy) return;
    FBusy = true;
    // Place runs with the busy flag set, because moving a follower can set off its own link and
    // lead back here.
    Place();
    if (FLink2) FLink2->Update();
    FBusy = false;
}

void TLink::Place() {
    TaSimuObject* object = FObject.data();
    QObject* follower = FLink.data();
    if (!object || !follower) return;
    // A direction value v stands for v/2 of the length. With x 100, length 40 and FOrgX 2 the
    // anchor is 140; LinkP x 5 and FDirX 0 put the follower's x at 145, while FDirX 2 with a
    // follower length of 20 gives 125.
    const double ax = object->GetX() + int(FOrgX) / 2.0 * object->GetLen();
    const double ay = object->Y() + int(FOrgY) / 2.0 * object->BoxHeight();
    if (auto* o = qobject_cast<TaSimuObject*>(follower)) {
        o->SetVisible(object->GetVisible());
        o->Box()->p()->SetXY(ax + FLinkP->x() - int(FDirX) / 2.0 * o->GetLen(),
                             ay + FLinkP->y() - int(FDirY) / 2.0 * o->BoxHeight());
        return;
    }
    follower->setProperty("visible", object->GetVisible());
    const QRect r = follower->property("geometry").toRect();
    // The working box puts the point LinkP of the control on the anchor.
    TDBox box;
    box.SetNotify(false);
    box.Origo()->SetXYQuiet(FLinkP->x(), FLinkP->y());
    const TScale* scale = object->Scale();
    box.SetFromPixels(r.left(), r.top(), r.width(), r.height(), scale);
    box.p()->SetXYQuiet(ax, ay);
    QPoint pos, size;
    // The margin is whole pixels: at width 41, FDirX 1 gives -20 and FDirX 2 gives -41.
    box.GetPixelsMargin(pos, size, scale, -(FDirX * r.width()) / 2, -(FDirY * r.height()) / 2);
    // Only the position comes from the box. Keeping the control's own size stops repeated updates
    // from changing it by rounding.
    follower->setProperty("geometry", QRect(pos, r.size()));
}

TLinkComp::TLinkComp(QObject* Parent) : QObject(Parent), FLink(new TLink) { FLink->setParent(this); }

void TLinkComp::SetLink(const TLink* Source) {
    if (Source) FLink->Assign(*Source);
}

// TaSimuObject ---------------------------------------------------------------------

TaSimuObject::TaSimuObject(QObject* Parent) : QObject(Parent) {
    FBox = new TDBox([this](QObject*) { BoxChanged(); }, this, QPointF(20, 20), QPointF(0, 0));
    FBox->setParent(this);
    FLink = new TLink(this);
    FLink->setParent(this);
}

TaSimuObject::~TaSimuObject() {
    if (FSurface) FSurface->Detach(this);
}

// Scale can differ from the surface, as SetScale works alone, so each reference is compared
// separately.
void TaSimuObject::SurfaceGone(TScale* Surface) {
    if (FSurface == Surface) FSurface = nullptr;
    if (FScale == Surface) FScale = nullptr;
}

void TaSimuObject::SetSurface(TScale* Surface) {
    // Setting the same surface again returns early, which also keeps a Scale that was set
    // separately.
    if (FSurface == Surface) return;
    if (FSurface) FSurface->Detach(this);
    FSurface = Surface;
    if (Surface) Surface->Attach(this);
    SetScale(Surface);
}

void TaSimuObject::SetScale(TScale* Scale) {
    FScale = Scale;
    if (!FLoading) UpdateBounds(false);
}

void TaSimuObject::BoxChanged() { Rescale(); }

void TaSimuObject::Loaded() {
    FLoading = false;
    if (FScale) UpdateBounds(true);
}

void TaSimuObject::UpdateBounds(bool Force) {
    if (FLoading && !Force) return;
    if (!FScale) {
        NoScaleHook();
        return;
    }
    BeforeBoundsHook();
    QPoint pos, size;
    FBox->GetPixels(pos, size, FScale);
    const QRect bounds(pos.x(), pos.y(), std::max(size.x(), 1), std::max(size.y(), 1));
    if (bounds != FBounds) {
        Repaint();
        FBounds = bounds;
        Repaint();
    }
    // Runs even when the pixel bounds are unchanged, since followers are placed from world values
    // that may have moved by less than a pixel.
    UpdateLink();
}

void TaSimuObject::SetBounds(int Left, int Top, int Width, int Height) {
    if (FLoading) return;
    FBox->SetFromPixels(Left, Top, Width, Height, FScale);
    UpdateLink();
}

bool TaSimuObject::Move(double DX) {
    FBox->p()->Setx(FBox->p()->x() + DX);
    return true;
}

void TaSimuObject::UpdateLink() { FLink->Update(); }

void TaSimuObject::SetVisible(bool V) {
    if (FVisible != V) {
        FVisible = V;
        Repaint();
    }
    // Passed on even when the object's own flag is unchanged, so followers shown or hidden on
    // their own come back in line.
    FLink->SetVisible(V);
}

void TaSimuObject::SetColor(int C) {
    FBrush.Color = C;
    Repaint();
}

void TaSimuObject::SetShape(TShapeType S) {
    FShape = S;
    Repaint();
}

void TaSimuObject::Repaint() const {
    if (FSurface) FSurface->Invalidate();
}

QString TaSimuObject::GetAsString() const { return FLoading ? QString() : WriteText(); }

QString TaSimuObject::WriteText() const {
    return ColorText(FBrush.Color, 6) + QLatin1Char(';') + FBox->GetText() + QLatin1Char('|');
}

void TaSimuObject::SetAsString(const QString& S) {
    if (FLoading) return;
    // Parse cuts its blocks off the string it is given, so it works on a copy.
    QString copy = S;
    Parse(copy);
}

void TaSimuObject::Parse(QString& S) {
    QString part = CutToken(S, QStringLiteral("|"), QString());
    // An unreadable colour keeps the present one; the rest of the block goes to the box.
    SetColor(ReadColor(CutToken(part, QStringLiteral(";"), QString()), FBrush.Color));
    FBox->ReadText(part);
}
