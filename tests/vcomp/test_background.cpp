// Background pictures: pieces line up by their origin, stretch, leave white
// out, and a missing picture draws nothing.
#include "vcomp/looks/vBackroundImage.h"

#include "controlstest.h"
#include "lookstest.h"

#include <QPainter>

using controlstest::ControlsTest;

namespace {

// Fixture whose screen size and picture files are fixed, so the expected colour of a pixel can be
// worked out from its coordinates. It replaces the static ScreenSize and clears the shared picture
// cache; both outlive a test, so TearDown has to undo them.
class Background : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // Without an installation there is no directory to save the pictures in, so the rest is
        // left out rather than reading through a null inst.
        if (!inst) return;
        // Tiled pictures are made to cover the screen, so a fixed size makes the result
        // independent of the machine's display.
        TBackroundImage::ScreenSize = [] { return QSize(64, 48); };
        TBackroundImage::ClearCache();
        // A 4 x 4 picture whose every pixel tells where it is.
        picture = QImage(4, 4, QImage::Format_RGB32);
        // Red carries the column and green the row: pixel (2,1) is (140, 90, 100). A picture
        // shifted by one pixel in either direction therefore shows a different colour.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) picture.setPixelColor(x, y, QColor(40 + 50 * x, 40 + 50 * y, 100));
        // The one white pixel, which would otherwise be (190, 190, 100). The transparency test
        // relies on it and on no other pixel being white.
        picture.setPixelColor(3, 3, Qt::white);
        ASSERT_TRUE(picture.save(inst->prog + "/tile.png"));
        // JPEG is lossy even at quality 100, so tests may rely on the size of this copy but not on
        // its exact colours.
        ASSERT_TRUE(picture.save(inst->prog + "/tile.jpg", "JPEG", 100));
    }
    void TearDown() override {
        TBackroundImage::ScreenSize = {};
        TBackroundImage::ClearCache();
        ControlsTest::TearDown();
    }
    // The colour expected at a point of the endlessly tiled plane. C++ keeps the sign in %, so a
    // negative coordinate needs the second step: -1 % 4 is -1, plus 4 is 3, the last column.
    QColor Picture(int x, int y) const { return picture.pixelColor(((x % 4) + 4) % 4, ((y % 4) + 4) % 4); }

    QImage picture;
};

// The window, holder and piece are all offset, so that the four origins give different answers.
// For the left piece the corner is (0,0) by control, (1,2) by parent and (6,8) by form; modulo 4
// these are (0,0), (1,2) and (2,0). The screen corner is asked of Qt, since the window may not
// land exactly where it was put.
TEST_F(Background, EachOriginLinesThePictureUpItsOwnWay) {
    QWidget form;
    form.setGeometry(13, 7, 60, 40);
    QWidget holder(&form);
    holder.setGeometry(5, 6, 50, 30);
    form.show();
    struct Case {
        TBackroundImage::TBRIRelative relative;
        // Where the control's own corner lies in the picture's plane.
        std::function<QPoint(QWidget*)> corner;
    };
    const Case cases[] = {
        {TBackroundImage::brrScreen, [](QWidget* w) { return w->mapToGlobal(QPoint(0, 0)); }},
        {TBackroundImage::brrForm, [&](QWidget* w) { return w->mapTo(&form, QPoint(0, 0)); }},
        {TBackroundImage::brrParent, [](QWidget* w) { return w->pos(); }},
        {TBackroundImage::brrControl, [](QWidget*) { return QPoint(0, 0); }},
    };
    for (const auto& c : cases) {
        // Two pieces side by side.
        TBackroundImage left(&holder), right(&holder);
        // The pieces touch: left covers x 1 to 7 and right starts at 8. Relative to the parent,
        // left ends on picture column 3 and right goes on with column 0, so the seam doesn't show.
        left.setGeometry(1, 2, 7, 9);
        right.setGeometry(8, 2, 9, 9);
        for (auto* piece : {&left, &right}) {
            piece->SetBitmapName("tile.png");
            piece->SetRelative(c.relative);
            piece->show();
        }
        for (auto* piece : {&left, &right}) {
            const QImage painted = piece->grab().toImage();
            const QPoint corner = c.corner(piece);
            // The corner, a point past the first tile's height, and the far end of the bottom row,
            // which is row 8 of 9.
            for (const QPoint at : {QPoint(0, 0), QPoint(3, 5), QPoint(piece->width() - 1, 8)}) {
                EXPECT_EQ(painted.pixelColor(at), Picture(corner.x() + at.x(), corner.y() + at.y()))
                    << int(c.relative) << " at " << at.x() << "," << at.y();
            }
        }
    }
}

TEST_F(Background, OutsideAFormNothingIsDrawnRelativeToIt) {
    TBackroundImage lonely;  // a window of its own: no form around it
    lonely.resize(10, 10);
    lonely.SetBitmapName("tile.png");
    lonely.SetRelative(TBackroundImage::brrForm);
    const QImage painted = lonely.grab().toImage();
    // Had the picture been drawn from the control's corner instead, this pixel would be (40, 40,
    // 100).
    EXPECT_NE(painted.pixelColor(0, 0), Picture(0, 0));
}

// Stretching 4 x 4 to 8 x 8 doubles each pixel, so a painted point maps to half its coordinates:
// (7,0) shows column 3 and (2,4) shows (1,2).
TEST_F(Background, StretchedItScalesTheWholePicture) {
    QWidget form;
    form.resize(40, 40);
    TBackroundImage image(&form);
    image.setGeometry(12, 10, 8, 8);
    image.SetBitmapName("tile.png");
    image.SetStrech(true);
    const QImage painted = image.grab().toImage();
    EXPECT_EQ(painted.pixelColor(0, 0), Picture(0, 0));
    EXPECT_EQ(painted.pixelColor(7, 0), Picture(3, 0));
    EXPECT_EQ(painted.pixelColor(2, 4), Picture(1, 2));
    EXPECT_EQ(image.Bitmap().size(), QSize(4, 4));  // the picture's size, not the screen's
}

TEST_F(Background, MissingOrBrokenPicturesDrawNothing) {
    testfiles::WriteBytes(inst->prog + "/broken.jpg", "not a picture");
    // Four ways to have no picture: no name, no such file, a file with unreadable content, and a
    // device that opens but yields no bytes.
    for (const char* name : {"", "missing.jpg", "broken.jpg", "/dev/null"}) {
        TBackroundImage image;
        image.resize(8, 8);
        image.SetBitmapName(name);
        EXPECT_TRUE(image.Bitmap().isNull()) << name;
        int painted = 0;
        // grab() paints at once, so the count is final when it returns.
        image.OnPaint = [&](QObject*) { ++painted; };
        (void)image.grab();
        EXPECT_EQ(painted, 1) << name;  // its own painting still follows
    }
    // A JPEG picture is read too, and covers the screen when tiled.
    TBackroundImage jpeg;
    jpeg.SetBitmapName("tile.jpg");
    // An unstretched picture is held already tiled to the size ScreenSize gives, while the
    // stretched one above keeps its own 4 x 4.
    EXPECT_EQ(jpeg.Bitmap().size(), QSize(64, 48));
}

TEST_F(Background, TransparentLeavesWhiteOut) {
    QWidget parent;
    parent.resize(8, 8);
    // Qt fills a child-like widget's background from the palette only with this set; the black is
    // what must show through the left-out pixels.
    parent.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::black);
    parent.setPalette(palette);
    TBackroundImage image(&parent);
    image.setGeometry(0, 0, 8, 8);
    image.SetBitmapName("tile.png");
    image.SetRelative(TBackroundImage::brrControl);
    image.SetTransparent(true);
    // The parent is grabbed, not the image, so that the picture is seen together with what lies
    // behind it. Points (3,3) and (7,7) are the white pixel of two neighbouring tiles.
    const QImage painted = parent.grab().toImage();
    EXPECT_EQ(painted.pixelColor(3, 3), QColor(Qt::black));
    EXPECT_EQ(painted.pixelColor(7, 7), QColor(Qt::black));
    EXPECT_EQ(painted.pixelColor(2, 3), Picture(2, 3));
}

TEST_F(Background, PaintsATiledWallpaper) {
    // A 24 x 24 tile of our own: rings on a blue ground.
    QImage tile(24, 24, QImage::Format_RGB32);
    tile.fill(QColor(40, 60, 120));
    {
        // The painter lives in its own block because it must be finished before the image is
        // saved.
        QPainter p(&tile);
        p.setPen(QPen(QColor(200, 210, 230), 2));
        p.drawEllipse(QRect(4, 4, 16, 16));
        p.fillRect(QRect(0, 0, 3, 3), QColor(240, 200, 40));
    }
    ASSERT_TRUE(tile.save(inst->prog + "/wallpaper.png"));
    TBackroundImage::ScreenSize = [] { return QSize(1024, 768); };
    QWidget form;
    form.resize(100, 60);
    form.move(0, 0);
    TBackroundImage left(&form), right(&form);
    left.setGeometry(0, 0, 50, 60);
    // The seam at 50 is no multiple of 24: the right piece has to begin at tile column 2, so a
    // ring cut by the seam joins up only if both pieces count from the form.
    right.setGeometry(50, 0, 50, 60);
    for (auto* piece : {&left, &right}) {
        piece->SetBitmapName("wallpaper.png");
        piece->SetRelative(TBackroundImage::brrForm);
    }
    // Tolerance and allowed pixel count are both 0, so a single differing pixel fails.
    EXPECT_TRUE(lookstest::MatchesReference(form.grab().toImage(), "background_tiled", 0, 0));
}

}  // namespace
