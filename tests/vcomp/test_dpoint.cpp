/*
 * Checks points and boxes in world coordinates, their text form, their change notices and their
 * conversion to pixels. A box is made of three points, namely position p, size dp and reference
 * point Origo, plus a reference side for each axis; a change to any of them reaches the box's one
 * callback. Surface supplies the scaling, so that GetPixels and SetFromPixels can be tested as
 * inverses under each combination of axis directions. The last test covers the rounding that
 * Surface itself uses.
 */
#include "vcomp/geometry/vDPoint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A surface with the plain transform: pixel = world * fac + origo, y flipped.
class Surface : public TPixelScale {
public:
    Surface(double fx, double fy, double ox = 0, double oy = 0) : fx_(fx), fy_(fy), ox_(ox), oy_(oy) {}
    // With fy 0.5 and oy 300, a world y of 50 becomes -25 + 300 = 275.
    QPoint WorldToPixel(QPointF P) const override {
        return {RoundPixel(P.x() * fx_ + ox_), RoundPixel(-P.y() * fy_ + oy_)};
    }
    // A size ignores the origin and is not flipped, but it keeps the sign of the factor: 200 wide
    // at -0.5 gives -100.
    QPoint SizeToPixel(QPointF D) const override { return {RoundPixel(D.x() * fx_), RoundPixel(D.y() * fy_)}; }
    // Undoes WorldToPixel up to rounding: pixel 275 gives -(275 - 300) / 0.5 = 50. A zero factor
    // would divide by zero, so the distance from the origin is returned unscaled, and for y
    // without the flip.
    QPointF PixelToWorld(QPoint Px) const override {
        return {fx_ == 0 ? Px.x() - ox_ : (Px.x() - ox_) / fx_, fy_ == 0 ? Px.y() - oy_ : -(Px.y() - oy_) / fy_};
    }
    QPointF PixelSizeToWorld(QPoint Px) const override {
        return {fx_ == 0 ? Px.x() : Px.x() / fx_, fy_ == 0 ? Px.y() : Px.y() / fy_};
    }
    double FacX() const override { return fx_; }
    double FacY() const override { return fy_; }

private:
    double fx_, fy_, ox_, oy_;
};

}  // namespace

TEST(Points, TextsWriteTwoDecimalsAndReadBackWhatTheyCan) {
    // ReadText takes the text up to the first ';' and removes it, separator included, from the
    // string passed in; rest is what must remain. That lets several points be read from one string
    // in turn.
    struct Case {
        const char* text;
        double x, y;
        const char* rest;
    } cases[] = {
        {"12.5,0;", 12.5, 0, ""},
        {"1,2;3,4;", 1, 2, "3,4;"},
        {"7;", 7, -2, ""},              // missing y keeps it
        {",9;", 1, 9, ""},              // empty x keeps it
        {"abc,def;", 1, -2, ""},        // bad numbers keep both
        {"", 1, -2, ""},                // nothing at all
        {"3.25,4.75", 3.25, 4.75, ""},  // no ';' takes the whole text
    };
    for (const Case& c : cases) {
        // Neither start value equals a number read in the cases, so a coordinate that was kept can
        // be told from one that was read.
        TDPoint p(1, -2);
        QString s = QString::fromLatin1(c.text);
        p.ReadText(s);
        EXPECT_DOUBLE_EQ(p.x(), c.x) << c.text;
        EXPECT_DOUBLE_EQ(p.y(), c.y) << c.text;
        EXPECT_EQ(s, QString::fromLatin1(c.rest)) << c.text;
    }
    EXPECT_EQ(TDPoint(12.5, 0).GetText(), QStringLiteral("12.50,0.00;"));
    // -0.125 is exact in binary and so a true tie, which is written rounded away from zero.
    EXPECT_EQ(TDPoint(-0.125, 1234.567).GetText(), QStringLiteral("-0.13,1234.57;"));
}

TEST(Points, NotifyOnlyWhenMadeWithANotificationAndOncePerOperation) {
    int calls = 0;
    TDPoint quiet(1, 2);
    quiet.SetXY(3, 4);
    EXPECT_FALSE(quiet.Notify());

    TDPoint p([&](TDPoint*) { ++calls; }, 1, 2);
    EXPECT_EQ(calls, 0);  // armed after both coordinates are set
    EXPECT_TRUE(p.Notify());
    const TDPoint two(2, 3);
    // The operations run in this order on the same point, so each expected value builds on the one
    // before: Scale(4) turns (1, 1) into (4, 4), MulPoint by (2, 3) makes (8, 12), and AddPoint
    // makes (10, 15). Moving or inserting a row changes those below it.
    struct Op {
        const char* name;
        std::function<void()> run;
        double x, y;
    } ops[] = {
        {"Setx", [&] { p.Setx(5); }, 5, 2},
        {"Sety", [&] { p.Sety(6); }, 5, 6},
        {"SetXY", [&] { p.SetXY(1, 1); }, 1, 1},
        {"Scale", [&] { p.Scale(4); }, 4, 4},
        {"MulPoint", [&] { p.MulPoint(two); }, 8, 12},
        {"AddPoint", [&] { p.AddPoint(two); }, 10, 15},
        {"SubPoint", [&] { p.SubPoint(two); }, 8, 12},
        {"Move", [&] { p.Move(-8, 1); }, 0, 13},
        {"Negate", [&] { p.Negate(); }, 0, -13},
        {"Assign", [&] { p.Assign(two); }, 2, 3},
    };
    for (const Op& op : ops) {
        // Each operation must report once, even when it sets both coordinates. Assign from a point
        // without a callback still fires the callback of p.
        calls = 0;
        op.run();
        EXPECT_EQ(calls, 1) << op.name;
        EXPECT_DOUBLE_EQ(p.x(), op.x) << op.name;
        EXPECT_DOUBLE_EQ(p.y(), op.y) << op.name;
    }
    calls = 0;
    p.SetXYQuiet(9, 9);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(&p.Scale(1), &p);  // the arithmetic answers the point itself
}

TEST(Boxes, PointsNotifyTheBoxAndTheBoxItsObject) {
    QObject object;
    int calls = 0;
    QObject* sender = nullptr;
    // The constructor takes the size first and then the position. The object is handed to the
    // callback as the sender, in place of the box.
    TDBox box([&](QObject* s) { ++calls, sender = s; }, &object, QPointF(10, 4), QPointF(1, 2));
    EXPECT_EQ(calls, 0);
    box.p()->Setx(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, &object);
    box.dp()->SetXY(1, 1);
    box.Origo()->SetXY(1, 1);
    box.SetOrigoRefX(ldMid);
    box.SetOrigoRefY(ldTop);
    // One for Setx, one for each SetXY, and one for each reference side.
    EXPECT_EQ(calls, 5);

    calls = 0;
    // Here the position comes first, the reverse of the constructor. Both points change but a
    // single notice goes out.
    box.SetBox(QPointF(7, 8), QPointF(9, 10));
    EXPECT_EQ(calls, 1);
    EXPECT_DOUBLE_EQ(box.p()->y(), 8);
    EXPECT_DOUBLE_EQ(box.dp()->x(), 9);

    calls = 0;
    box.SetNotify(false);  // SetNotify calls Changed, which the switch now stops
    box.p()->SetXY(0, 0);
    // Switching on again reports once, which covers the silent change made in between.
    box.SetNotify(true);
    EXPECT_EQ(calls, 1);
}

TEST(Boxes, RefOffsetTakesNothingHalfOrTheWholeSize) {
    struct Case {
        TLinkDirX rx;
        TLinkDirY ry;
        double ox, oy;
    } cases[] = {
        {ldLeft, ldBottom, 0, 0},
        {ldMid, ldTop, 5, 4},
        {ldRight, ldCenter, 10, 2},
    };
    for (const Case& c : cases) {
        // The offset depends on the size alone: of 10 by 4, the middle takes 5 and the top takes
        // the whole 4.
        TDBox box(nullptr, nullptr, QPointF(10, 4), QPointF(0, 0));
        box.SetOrigoRefX(c.rx);
        box.SetOrigoRefY(c.ry);
        double rx, ry;
        box.RefOffset(rx, ry);
        EXPECT_DOUBLE_EQ(rx, c.ox);
        EXPECT_DOUBLE_EQ(ry, c.oy);
    }
}

TEST(Boxes, TextHasFourPartsAndReadsBack) {
    TDBox box(nullptr, nullptr, QPointF(5000, 30), QPointF(-1200, 15.5));
    box.Origo()->SetXY(2, 3);
    box.SetOrigoRefX(ldRight);
    box.SetOrigoRefY(ldCenter);
    const QString text = box.GetText();
    // The order is position, size, reference point and the two sides as numbers, here 2 for
    // ldRight and 1 for ldCenter.
    EXPECT_EQ(text, QStringLiteral("-1200.00,15.50;5000.00,30.00;2.00,3.00;2,1;"));

    TDBox back;
    // The extra text shows that reading stops after the fourth part and leaves the remainder to
    // the caller.
    QString s = text + QStringLiteral("rest");
    back.ReadText(s);
    EXPECT_EQ(back.GetText(), text);
    EXPECT_EQ(s, QStringLiteral("rest"));

    // Without the reference part the reference sides stay.
    TDBox kept;
    kept.SetOrigoRefX(ldMid);
    kept.SetOrigoRefY(ldTop);
    QString partial = QStringLiteral("1,2;3,4;");
    kept.ReadText(partial);
    EXPECT_EQ(kept.OrigoRefX(), ldMid);
    EXPECT_EQ(kept.OrigoRefY(), ldTop);
    EXPECT_DOUBLE_EQ(kept.dp()->y(), 4);

    // A reference side outside 0..2 is not taken.
    QString bad = QStringLiteral("0,0;1,1;0,0;7,-1;");
    kept.ReadText(bad);
    EXPECT_EQ(kept.OrigoRefX(), ldMid);
    EXPECT_EQ(kept.OrigoRefY(), ldTop);
}

TEST(Boxes, PixelsOverTheFourFactorSignsWithAndWithoutMargins) {
    // Box at (100, 50), 200 x 100, on factors of magnitude 0.5 with the world
    // origin at pixel (400, 300).
    struct Case {
        double fx, fy;
        int mx, my;
        QPoint pos, size;
    } cases[] = {
        {0.5, 0.5, 0, 0, {450, 225}, {100, 50}},   // y up: top = bottom - height
        {0.5, -0.5, 0, 0, {450, 325}, {100, 50}},  // y down: position is the top
        {-0.5, 0.5, 0, 0, {250, 225}, {100, 50}},  // x mirrored: left = right - width
        {-0.5, -0.5, 0, 0, {250, 325}, {100, 50}}, {0.5, 0.5, 3, 4, {453, 221}, {100, 50}},
        {0.5, -0.5, 3, 4, {453, 329}, {100, 50}},  {-0.5, 0.5, 3, 4, {247, 221}, {100, 50}},
        {-0.5, -0.5, 3, 4, {247, 329}, {100, 50}},
    };
    for (const Case& c : cases) {
        // For factors 0.5 and 0.5, left is 100 * 0.5 + 400 = 450 and bottom is 300 - 25 = 275, so
        // top is 275 - 50 = 225. Margins shift along the world axes: 3 and 4 give 453 and 221
        // here, but 247 and 329 when both factors are negative. The size stays positive and
        // unchanged.
        Surface s(c.fx, c.fy, 400, 300);
        TDBox box(nullptr, nullptr, QPointF(200, 100), QPointF(100, 50));
        QPoint pos, size;
        box.GetPixelsMargin(pos, size, &s, c.mx, c.my);
        EXPECT_EQ(pos, c.pos) << c.fx << " " << c.fy << " " << c.mx;
        EXPECT_EQ(size, c.size) << c.fx << " " << c.fy;
        if (c.mx == 0) {
            QPoint p2, s2;
            box.GetPixels(p2, s2, &s);
            EXPECT_EQ(p2, pos);
            // Dragging back to the same rectangle gives the same box.
            TDBox back(nullptr, nullptr, QPointF(1, 1), QPointF(0, 0));
            // The bottom pixel 225 + 50 = 275 leads back to y 50, and a width of 100 / 0.5 to 200.
            // All values here are whole pixels, so rounding loses nothing.
            back.SetFromPixels(pos.x(), pos.y(), size.x(), size.y(), &s);
            EXPECT_DOUBLE_EQ(back.p()->x(), 100) << c.fx << " " << c.fy;
            EXPECT_DOUBLE_EQ(back.p()->y(), 50) << c.fx << " " << c.fy;
            EXPECT_DOUBLE_EQ(back.dp()->x(), 200) << c.fx << " " << c.fy;
            EXPECT_DOUBLE_EQ(back.dp()->y(), 100) << c.fx << " " << c.fy;
        }
    }
}

TEST(Boxes, ReferencePointAndSideShiftThePixels) {
    Surface s(1, 1, 0, 100);
    TDBox box(nullptr, nullptr, QPointF(10, 4), QPointF(20, 10));
    box.Origo()->SetXY(2, 1);
    box.SetOrigoRefX(ldMid);
    box.SetOrigoRefY(ldTop);
    QPoint pos, size;
    box.GetPixels(pos, size, &s);
    // world left = 20 - 2 - 5 = 13, bottom = 10 - 1 - 4 = 5 -> top pixel 100 - 5 - 4
    EXPECT_EQ(pos, QPoint(13, 91));
    TDBox back(nullptr, nullptr, QPointF(1, 1), QPointF(0, 0));
    // The reference point and sides must be set before SetFromPixels, which needs them to find the
    // position: x is 13 + 5 + 2 = 20, and y is 5 + 4 + 1 = 10.
    back.Origo()->SetXY(2, 1);
    back.SetOrigoRefX(ldMid);
    back.SetOrigoRefY(ldTop);
    int calls = 0;
    // Attached after the setup, so that only SetFromPixels is counted.
    back.SetOnChange([&](QObject*) { ++calls; }, nullptr);
    back.SetFromPixels(pos.x(), pos.y(), size.x(), size.y(), &s);
    EXPECT_EQ(calls, 1);
    EXPECT_DOUBLE_EQ(back.p()->x(), 20);
    EXPECT_DOUBLE_EQ(back.p()->y(), 10);
}

TEST(Boxes, WithoutASurfaceThePixelsAreTheTruncatedWorldValues) {
    TDBox box(nullptr, nullptr, QPointF(5.9, -3.7), QPointF(10.8, 4.2));
    box.Origo()->SetXY(0.5, 0.5);
    QPoint pos, size;
    box.GetPixels(pos, size, nullptr);
    // 10.8 - 0.5 = 10.3 and 4.2 - 0.5 = 3.7 lose their fractions, with no flip of y. Rounding
    // would give 4 for y, and -4 instead of -3 for the height.
    EXPECT_EQ(pos, QPoint(10, 3));
    EXPECT_EQ(size, QPoint(5, -3));
    box.SetFromPixels(4, 6, 8, 9, nullptr);
    // The way back adds the reference point again: 4 + 0.5.
    EXPECT_DOUBLE_EQ(box.p()->x(), 4.5);
    EXPECT_DOUBLE_EQ(box.p()->y(), 6.5);
    EXPECT_DOUBLE_EQ(box.dp()->y(), 9);
}

TEST(Pixels, HalvesRoundToEvenAndHugeValuesAreClamped) {
    // Ties go to the even neighbour, so 1.5 and 2.5 both give 2. Converting 1e300 or NaN straight
    // to int is undefined in C++, hence the limits of plus and minus 1000000000 and the 0 for NaN.
    struct Case {
        double v;
        int px;
    } cases[] = {{0.5, 0},
                 {1.5, 2},
                 {2.5, 2},
                 {-0.5, 0},
                 {-1.5, -2},
                 {2.4999, 2},
                 {2.5001, 3},
                 {1e300, 1000000000},
                 {-1e300, -1000000000},
                 {std::nan(""), 0}};
    for (const Case& c : cases) EXPECT_EQ(RoundPixel(c.v), c.px) << c.v;
}
