/*
 * Exercises the transform between world coordinates and pixels, which consists of an origin in
 * pixels and one signed factor per axis. World y grows upwards while pixel y grows downwards. The
 * tests change the transform by swap, zoom, factor and text, and read it back through conversions
 * or GetAsString. The last two attach objects: a changed transform must reach their pixel bounds,
 * and neither side may keep a pointer to the other once that is deleted.
 */
#include "linemodel/model/Scale.h"
#include "linemodel/model/SimuObject.h"

#include <gtest/gtest.h>

// With the defaults a pixel is (320 + 0.04 x, 72 - 0.04 y), so (1000, 100) gives (360, 68).
TEST(Surface, DefaultsMapTheWorldOrigin) {
    TScale s;
    EXPECT_DOUBLE_EQ(s.Factor(), 0.04);
    EXPECT_EQ(s.GetAsString(), QStringLiteral("320.0,72.0,0.04000,0.04000"));
    struct Case {
        QPointF world;
        QPoint pixel;
    } cases[] = {
        {{0, 0}, {320, 72}},        {{1000, 100}, {360, 68}},
        {{-1000, -100}, {280, 76}}, {{12.5, 0}, {320, 72}},  // 0.5 pixel: halves to even
        {{37.5, -37.5}, {322, 74}},                          // 1.5 -> 2
        {{62.5, 0}, {322, 72}},                              // 2.5 -> 2
    };
    for (const Case& c : cases) EXPECT_EQ(s.WorldToPixel(c.world), c.pixel) << c.world.x() << "," << c.world.y();
    EXPECT_EQ(s.LengthToPixelX(12.5), 0);
    EXPECT_EQ(s.LengthToPixelY(-37.5), -2);
    EXPECT_EQ(s.SizeToPixel(QPointF(1000, 500)), QPoint(40, 20));
    EXPECT_EQ(s.PixelToWorld(QPoint(360, 68)), QPointF(1000, 100));
    EXPECT_EQ(s.PixelSizeToWorld(QPoint(40, 20)), QPointF(1000, 500));
}

// A zero factor can't be divided by, so the inverse falls back to the plain distance from the
// origin. Here y is not turned round: 70 - 72 gives -2.
TEST(Surface, AZeroFactorMapsPixelsOneToOne) {
    TScale s;
    s.Fac()->SetXY(0, 0);
    EXPECT_EQ(s.PixelToWorld(QPoint(330, 70)), QPointF(10, -2));
    EXPECT_EQ(s.PixelSizeToWorld(QPoint(7, 8)), QPointF(7, 8));
}

// The origin goes from 320 to 800 - 320 = 480 and Fac.x changes sign. Changes counts these as two
// steps.
TEST(Surface, SwapMirrorsXAndASecondSwapRestores) {
    TScale s;
    s.SetWidth(800);
    const int before = s.Changes();
    s.Swap();
    EXPECT_EQ(s.WorldToPixel(QPointF(0, 0)).x(), 480);
    EXPECT_LT(s.WorldToPixel(QPointF(100, 0)).x(), 480);  // x grows to the left
    EXPECT_EQ(s.Changes(), before + 2);
    s.Swap();
    EXPECT_EQ(s.GetAsString(), QStringLiteral("320.0,72.0,0.04000,0.04000"));
}

// One step is a factor of 1.2: 0.04 * 1.2 * 1.2 * 1.2 = 0.06912. The first argument works in
// opposite directions on the two axes: true enlarges in ZoomY but shrinks in ZoomX.
TEST(Surface, ZoomWithAndWithoutXY1) {
    TScale s;
    for (int i = 0; i < 3; ++i) s.ZoomY(true, true);
    EXPECT_NEAR(s.Factor(), 0.06912, 1e-12);
    EXPECT_NEAR(s.Fac()->y(), 0.06912, 1e-12);
    // Off: one axis, and Factor follows |Fac.x|.
    s.ZoomY(false, false);
    EXPECT_NEAR(s.Fac()->y(), 0.0576, 1e-12);
    EXPECT_NEAR(s.Factor(), 0.06912, 1e-12);
    s.ZoomX(true, false);
    EXPECT_NEAR(s.Fac()->x(), 0.0576, 1e-12);
    EXPECT_NEAR(s.Factor(), 0.0576, 1e-12);
    s.ZoomX(false, true);  // pointing out with x/y = 1: both axes, ratio kept
    EXPECT_NEAR(s.Factor(), 0.06912, 1e-12);
    EXPECT_NEAR(s.Fac()->y(), 0.06912, 1e-12);

    // Checking "x/y = 1": both factors become Factor with their own sign.
    struct Case {
        // The size comes from |fx| alone, so fy = -0.1 ends as -0.05. A zero has no sign to keep
        // and stays 0.
        double fx, fy, ex, ey;
    } cases[] = {{0.05, 0.02, 0.05, 0.05}, {-0.05, 0.02, -0.05, 0.05}, {0.05, -0.1, 0.05, -0.05}, {0.05, 0, 0.05, 0}};
    for (const Case& c : cases) {
        s.Fac()->SetXY(c.fx, c.fy);
        s.MakeXY1();
        EXPECT_DOUBLE_EQ(s.Fac()->x(), c.ex);
        EXPECT_DOUBLE_EQ(s.Fac()->y(), c.ey);
    }
}

// Both axes are multiplied by new / old, here 0.08 / 0.04 = 2. From zero there is no such ratio,
// hence the separate case at the end.
TEST(Surface, SetFactorScalesBothAxesKeepingSignsAndRatio) {
    TScale s;
    s.Fac()->SetXY(-0.04, 0.02);
    s.SetFactor(0.08);
    EXPECT_DOUBLE_EQ(s.Fac()->x(), -0.08);
    EXPECT_DOUBLE_EQ(s.Fac()->y(), 0.04);
    EXPECT_DOUBLE_EQ(s.Factor(), 0.08);
    const int changes = s.Changes();
    s.SetFactor(0.08);
    EXPECT_EQ(s.Changes(), changes);  // the same factor changes nothing
    s.Fac()->SetXY(0, 0);
    s.SetFactor(0);
    s.SetFactor(0.1);  // from 0 both become F
    EXPECT_DOUBLE_EQ(s.Fac()->x(), 0.1);
    EXPECT_DOUBLE_EQ(s.Fac()->y(), 0.1);
}

// The fields are read independently: an empty, unreadable or overflowing one keeps its old value,
// and the next is still taken, as the 5 after 1e999 shows.
TEST(Surface, AsStringPartialTextsKeepTheRest) {
    struct Case {
        const char* text;
        const char* result;
    } cases[] = {
        {"10,20", "10.0,20.0,0.04000,0.04000"},  {"10,20,0.1,-0.2", "10.0,20.0,0.10000,-0.20000"},
        {",,0.5", "320.0,72.0,0.50000,0.04000"}, {"x,y,z,w", "320.0,72.0,0.04000,0.04000"},
        {"", "320.0,72.0,0.04000,0.04000"},      {"1e999,5", "320.0,5.0,0.04000,0.04000"},
    };
    for (const Case& c : cases) {
        TScale s;
        s.SetAsString(QString::fromLatin1(c.text));
        EXPECT_EQ(s.GetAsString(), QString::fromLatin1(c.result)) << c.text;
    }
}

TEST(Surface, ATransformChangeRescalesItsObjects) {
    TScale s;
    TaSimuObject o;
    o.SetSurface(&s);
    o.Box()->SetBox(QPointF(1000, 0), QPointF(500, 250));
    EXPECT_EQ(o.Bounds(), QRect(360, 62, 20, 10));
    int repaints = 0;
    s.OnRepaint = [&] { ++repaints; };
    s.MoveOrigo(10, -10);
    EXPECT_EQ(o.Bounds(), QRect(370, 52, 20, 10));
    EXPECT_GT(repaints, 0);
    // The origin is now (330, 62), so the left edge is 330 + 80 = 410 and the top 62 - 20 = 42.
    s.SetFactor(0.08);
    EXPECT_EQ(o.Bounds(), QRect(410, 42, 40, 20));
}

TEST(Surface, AFreedObjectOrSurfaceIsForgotten) {
    auto* s = new TScale;
    auto* a = new TaSimuObject;
    TaSimuObject b;
    a->SetSurface(s);
    b.SetSurface(s);
    EXPECT_EQ(s->Objects().size(), 2);
    delete a;
    EXPECT_EQ(s->Objects(), QList<TaSimuObject*>({&b}));
    delete s;
    EXPECT_EQ(b.Surface(), nullptr);
    EXPECT_EQ(b.Scale(), nullptr);
    b.Move(5);  // no surface: nothing to compute, nothing used
    EXPECT_DOUBLE_EQ(b.GetX(), 5);
}
