/*
 * Covers the base object of the simulation: its text form, its pixel bounds on a surface, and the
 * links that make other things follow it. A box is kept in world coordinates and its bounds are
 * derived from it, while SetBounds goes the opposite way. A link picks an anchor on its object's
 * box and a point of the follower, and lays the second on the first. Moving or hiding the object
 * passes on to the follower, and through a second link to further ones.
 */
#include "linemodel/model/Motors.h"
#include "linemodel/model/SimuObject.h"

#include <QRect>

#include <gtest/gtest.h>

namespace {

// A plain control as a link follower: anything with "geometry" and "visible".
class Control : public QObject {
    Q_OBJECT
    Q_PROPERTY(QRect geometry MEMBER geometry)
    Q_PROPERTY(bool visible MEMBER visible)

public:
    // The link accesses both members by property name, which needs Q_OBJECT. As the class is
    // declared in a .cpp file, the generated moc code has to be included at the end.
    QRect geometry;
    bool visible = true;
};

}  // namespace

// The text holds colour, position, size, origin and the two reference values, in this order. It
// may stop early, and the values it leaves out stay as they are.
TEST(SimuObject, ANewObjectAndItsText) {
    TaSimuObject o;
    o.SetColor(0x00FF00);
    EXPECT_DOUBLE_EQ(o.GetX(), 0);
    EXPECT_DOUBLE_EQ(o.GetLen(), 20);
    EXPECT_DOUBLE_EQ(o.BoxHeight(), 20);
    EXPECT_EQ(o.GetAsString(), QStringLiteral("$00FF00;0.00,0.00;20.00,20.00;0.00,0.00;0,0;|"));

    TaSimuObject back;
    back.SetAsString(QStringLiteral("$ABCDEF;1.5,2;3,4;0,0;2,2;|"));
    EXPECT_EQ(back.Color(), 0xABCDEF);
    EXPECT_EQ(back.GetAsString(), QStringLiteral("$ABCDEF;1.50,2.00;3.00,4.00;0.00,0.00;2,2;|"));
    back.SetAsString(QStringLiteral("255;"));  // decimal colour; the box stays
    EXPECT_EQ(back.Color(), 255);
    EXPECT_DOUBLE_EQ(back.GetLen(), 3);
    back.SetAsString(QStringLiteral("zz;"));  // a bad colour keeps the colour
    EXPECT_EQ(back.Color(), 255);

    // While loading, the object neither gives nor accepts a text, so the colour set above
    // survives.
    o.SetLoading(true);
    EXPECT_EQ(o.GetAsString(), QString());
    o.SetAsString(QStringLiteral("$000001;"));
    EXPECT_EQ(o.Color(), 0x00FF00);
}

TEST(SimuObject, PixelBoundsAreAtLeastOnePixelAndADragMovesTheBox) {
    TScale s;
    TaSimuObject o;
    o.SetSurface(&s);
    o.Box()->SetBox(QPointF(0, 0), QPointF(10, 10));  // 0.4 pixels
    EXPECT_EQ(o.Width(), 1);
    EXPECT_EQ(o.Height(), 1);

    o.Box()->SetBox(QPointF(0, 0), QPointF(1000, 500));
    EXPECT_EQ(o.Bounds(), QRect(320, 52, 40, 20));
    o.SetBounds(340, 32, 80, 20);  // dragged right and up, made wider
    // The inverse mapping gives (340 - 320) / 0.04 = 500. For y the bottom edge counts: pixel 32 +
    // 20 = 52 lies 20 above the origin, again 500.
    EXPECT_DOUBLE_EQ(o.GetX(), 500);
    EXPECT_DOUBLE_EQ(o.Y(), 500);
    EXPECT_DOUBLE_EQ(o.GetLen(), 2000);
    EXPECT_EQ(o.Bounds(), QRect(340, 32, 80, 20));

    // On a mirrored surface the dragged box keeps a positive size.
    s.SetWidth(640);
    s.Swap();
    // Pixels 100 and 180 are now world 5500 and 3500. The left pixel edge has the larger x, so the
    // ends must be exchanged to get a length of 2000.
    o.SetBounds(100, 32, 80, 20);
    EXPECT_DOUBLE_EQ(o.GetLen(), 2000);
    EXPECT_EQ(o.Bounds(), QRect(100, 32, 80, 20));
}

TEST(SimuObject, LoadingHoldsTheBoundsBackUntilLoaded) {
    TScale s;
    TaSimuObject o;
    o.SetLoading(true);
    o.SetSurface(&s);
    EXPECT_EQ(o.Bounds(), QRect());
    o.Loaded();
    // The default size of 20 is 0.8 pixels and becomes 1. The box stands on y = 0, so its top is
    // one pixel above 72.
    EXPECT_EQ(o.Bounds(), QRect(320, 72 - 1, 1, 1));
}

// The Org values choose the anchor on the object and the Dir values the follower's own point;
// LinkP is added in world units. In the last case the anchor (500, 100) less the follower's (100,
// 40) plus (10, 5) gives (410, 65).
TEST(Link, AFollowerObjectIsPlacedBesideItsObject) {
    TScale s;
    TaSimuObject object, follower;
    object.SetSurface(&s);
    object.Box()->SetBox(QPointF(0, 0), QPointF(500, 100));
    follower.Box()->SetBox(QPointF(0, 0), QPointF(100, 40));
    struct Case {
        TLinkDirX orgX;
        TLinkDirY orgY;
        TLinkDirX dirX;
        TLinkDirY dirY;
        QPointF linkP;
        QPointF at;
    } cases[] = {
        {ldRight, ldBottom, ldMid, ldBottom, {0, 0}, {450, 0}},
        {ldLeft, ldTop, ldLeft, ldBottom, {0, 0}, {0, 100}},
        {ldMid, ldCenter, ldMid, ldCenter, {0, 0}, {200, 30}},
        {ldRight, ldTop, ldRight, ldTop, {10, 5}, {410, 65}},
    };
    for (const Case& c : cases) {
        object.Link()->SetLinkOrgX(c.orgX);
        object.Link()->SetLinkOrgY(c.orgY);
        object.Link()->SetLinkDirX(c.dirX);
        object.Link()->SetLinkDirY(c.dirY);
        object.Link()->LinkP()->SetXY(c.linkP);
        object.Link()->SetLink(&follower);
        EXPECT_EQ(follower.Box()->p()->ToPointF(), c.at) << c.orgX << c.orgY << c.dirX << c.dirY;
    }
    // Moving the object moves the follower.
    object.Move(1000);
    // The settings of the last case are still in force: 410 + 1000.
    EXPECT_DOUBLE_EQ(follower.GetX(), 1410);
    object.SetVisible(false);
    EXPECT_FALSE(follower.GetVisible());
}

// An object following itself would trigger its own move again, so the link stays empty.
TEST(Link, ItsOwnObjectIsRefusedAndAFreedFollowerIsNone) {
    TaSimuObject object;
    object.Link()->SetLink(&object);
    EXPECT_EQ(object.Link()->Link(), nullptr);
    auto* follower = new TaSimuObject;
    object.Link()->SetLink(follower);
    delete follower;
    EXPECT_EQ(object.Link()->Link(), nullptr);
    object.Move(10);  // updates the link without a follower
    SUCCEED();
}

// A control has no world box, so its place is worked out in pixels from its own size of 30 by 10.
// Centred above, the anchor is (380, 32) and the corner (380 - 15, 32 - 10).
TEST(Link, APlainControlPutsItsPointLinkPOnTheAnchor) {
    TScale s;  // Origo (320, 72), 0.04 px/mm, y up
    TaSimuObject object;
    object.SetSurface(&s);
    object.Box()->SetBox(QPointF(1000, 500), QPointF(1000, 500));  // pixels (360..400, 32..52)
    Control label;
    label.geometry = QRect(0, 0, 30, 10);
    struct Case {
        TLinkDirX orgX;
        TLinkDirY orgY;
        TLinkDirX dirX;
        TLinkDirY dirY;
        QPoint topLeft;
    } cases[] = {
        {ldLeft, ldBottom, ldLeft, ldBottom, {360, 42}},  // bottom-left on the box's bottom-left
        {ldRight, ldTop, ldLeft, ldBottom, {400, 22}},    // bottom-left on the top-right
        {ldMid, ldTop, ldMid, ldBottom, {365, 22}},       // centred above
        {ldMid, ldBottom, ldMid, ldTop, {365, 52}},       // centred below
    };
    for (const Case& c : cases) {
        object.Link()->SetLinkOrgX(c.orgX);
        object.Link()->SetLinkOrgY(c.orgY);
        object.Link()->SetLinkDirX(c.dirX);
        object.Link()->SetLinkDirY(c.dirY);
        object.Link()->SetLink(&label);
        EXPECT_EQ(label.geometry, QRect(c.topLeft, QSize(30, 10))) << c.orgX << c.orgY << c.dirX << c.dirY;
    }
    // On a surface drawn right to left the control still lies beside the anchor.
    s.SetWidth(800);
    s.Swap();
    object.Link()->SetLinkOrgX(ldLeft);
    object.Link()->SetLinkOrgY(ldBottom);
    object.Link()->SetLinkDirX(ldLeft);
    object.Link()->SetLinkDirY(ldBottom);
    // The world's left edge is now the right one on screen, at pixel 480 - 40 = 440, and the
    // control extends from there to the left, over 410 to 440. SetLink is not called again:
    // changing the surface or the link settings places the control anew.
    const QPoint anchor = s.WorldToPixel(QPointF(1000, 500));
    EXPECT_EQ(label.geometry, QRect(anchor.x() - 30, anchor.y() - 10, 30, 10));
    object.SetVisible(false);
    EXPECT_FALSE(label.visible);
}

TEST(Link, AChainFollowsAndALoopEnds) {
    TScale s;
    TaSimuObject object, first, second;
    object.SetSurface(&s);
    object.Box()->SetBox(QPointF(0, 0), QPointF(100, 10));
    first.Box()->SetBox(QPointF(0, 0), QPointF(10, 10));
    second.Box()->SetBox(QPointF(0, 0), QPointF(10, 10));
    TLinkComp comp;
    comp.Link()->SetLinkOrgX(ldRight);
    comp.Link()->SetLink(&second);
    object.Link()->SetLink(&first);
    // Link2 hands the object on to the component's link, which then anchors its own follower to
    // the same box. After the move by 50 the second follower stands at the right edge, 50 + 100 =
    // 150.
    object.Link()->SetLink2(&comp);
    EXPECT_EQ(comp.Link()->Object(), &object);
    object.Move(50);
    EXPECT_DOUBLE_EQ(first.GetX(), 50);
    EXPECT_DOUBLE_EQ(second.GetX(), 150);

    // A chain that comes back to its start stops instead of recursing.
    comp.Link()->SetLink2(&comp);
    object.Move(1);
    EXPECT_DOUBLE_EQ(second.GetX(), 151);
    object.SetVisible(false);
    EXPECT_FALSE(second.GetVisible());

    TLinkComp copy;
    // Takes over the follower and the anchor settings from another link, unlike SetLink on the
    // link itself, which takes a follower.
    copy.SetLink(comp.Link());
    EXPECT_EQ(copy.Link()->Link(), &second);
    EXPECT_EQ(copy.Link()->LinkOrgX(), ldRight);
}

#include "simuobject_test.moc"
