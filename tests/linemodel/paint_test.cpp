// The line picture painted offscreen and compared with the reference image
// kept beside the test. VILO_WRITE_REFERENCE=1 writes the reference instead
// (after a change of the picture has been checked by eye).
#include "linemodel/model/Cutter.h"
#include "linemodel/model/Motors.h"
#include "linemodel/model/Sheets.h"
#include "linemodel/model/SimuPaint.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const QString kReference = QStringLiteral(VILO_TEST_DATA "/line.png");

// A small line: roll strip on the lower roller line driven by a motor, its
// encoder, the cutter at the cut line, and the conveyor with a stack.
struct SmallLine {
    TScale surface;
    TsLine lower, conveyor;
    TsMotorObject motor;
    TsEncoder encoder;
    TSheetFromRoll strip;
    TSheet cutOff;
    TSheetStack stack;
    TCutter cutter;
    THairLine hair;

    SmallLine() {
        surface.SetWidth(400);
        surface.SetHeight(200);
        surface.Origo()->SetXY(240, 120);
        surface.Fac()->SetXY(0.05, 0.05);

        const auto place = [&](TaSimuObject& o, double x, double y, double len, double h, int color) {
            o.SetSurface(&surface);
            o.Box()->SetBox(QPointF(x, y), QPointF(len, h));
            o.SetColor(color);
        };
        place(lower, -4400, -400, 4200, 300, 0x808080);
        lower.SetRollCount(10);
        place(conveyor, 400, -400, 2800, 300, 0x606060);
        conveyor.SetRollCount(6);
        place(motor, -4400, -1200, 600, 500, 0x00A000);
        place(encoder, -2200, 0, 300, 300, 0xC0C0C0);
        encoder.SetShape(stCircle);
        encoder.Box()->p()->SetXY(-2200, 100);

        strip.SetSurface(&surface);
        strip.SetFromRoll(-4000 + 3800);
        strip.SetX(-4000);
        strip.Box()->p()->Sety(-100);
        strip.Box()->dp()->Sety(100);
        strip.SetColor(0xE0A040);
        strip.AddCutMark(QStringLiteral("4711"), 1, 1200, 1200);
        strip.AddCutMark(QStringLiteral("4711"), 1, 1200, 2400);
        strip.AddMark(TMarkClass::PressMark, 600);
        lower.SetSheet(&strip);
        strip.SetEncoder(&encoder);

        place(cutOff, 0, -100, 1200, 100, 0xE0A040);
        cutOff.AddConfirmedCutMark(QStringLiteral("4711"), 1, 1200, 0);

        stack.SetSurface(&surface);
        stack.Box()->p()->Sety(-100);
        stack.SetSheetHeight(100);
        stack.Add(0x4080FF, 1500, 1200);
        stack.Add(0x4080FF, 1500, 1200);
        stack.Add(0x20C020, 1900, 800);

        place(cutter, -200, -100, 400, 1400, 0x000000);
        cutter.Box()->Origo()->SetXY(200, 700);
        cutter.BladeUpper()->Shape()->SetColor(0x2020C0);
        cutter.BladeLower()->Shape()->SetColor(0x2020C0);
        cutter.SetBladeLine(blUpperLeft);

        place(hair, 0, -1600, 1, 3200, 0);
        hair.SetLineDirection(hldVertical);
        hair.Pen().Color = 0x0000FF;
    }

    QImage Paint() {
        QImage image(surface.Width(), surface.Height(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        PaintSurface(p, surface);
        return image;
    }
};

// Pixels whose colour differs by more than a few steps in a channel.
int DifferentPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 8 || std::abs(qGreen(p) - qGreen(q)) > 8 ||
                std::abs(qBlue(p) - qBlue(q)) > 8)
                ++n;
        }
    return n;
}

bool Close(QRgb p, QRgb q) {
    return std::abs(qRed(p) - qRed(q)) <= 8 && std::abs(qGreen(p) - qGreen(q)) <= 8 &&
           std::abs(qBlue(p) - qBlue(q)) <= 8;
}

// Pixels of a that match neither b's pixel nor its left or right neighbour.
int PixelsWithoutMatch(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            bool match = false;
            for (int dx = -1; dx <= 1 && !match; ++dx)
                if (x + dx >= 0 && x + dx < b.width()) match = Close(a.pixel(x, y), b.pixel(x + dx, y));
            if (!match) ++n;
        }
    return n;
}

}  // namespace

TEST(Picture, ASmallLinePaintsLikeItsReference) {
    SmallLine line;
    const QImage image = line.Paint();
    if (qEnvironmentVariableIntValue("VILO_WRITE_REFERENCE") == 1) {
        ASSERT_TRUE(image.save(kReference));
        GTEST_SKIP() << "reference written";
    }
    QImage reference(kReference);
    ASSERT_FALSE(reference.isNull()) << "no reference " << kReference.toStdString();
    reference = reference.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(reference.size(), image.size());
    const int differ = DifferentPixels(image, reference);
    if (differ > image.width() * image.height() / 500) {
        const QString actual = QDir::temp().filePath(QStringLiteral("line-actual.png"));
        image.save(actual);
        FAIL() << differ << " pixels differ; the picture is in " << actual.toStdString();
    }
}

TEST(Picture, ASwappedSurfacePaintsTheMirrorImage) {
    SmallLine line;
    // Rolls are laid out from the left and dots start on the left: not mirrored.
    line.lower.SetRollCount(0);
    line.conveyor.SetRollCount(0);
    line.cutter.Pen().Style = Qt::SolidLine;
    const QImage mirrored = line.Paint().mirrored(true, false);
    line.surface.Swap();
    const QImage swapped = line.Paint();
    // A one-pixel line at world x lands on the column of the pixel's other
    // edge, so a pixel also matches its mirror's neighbours.
    const int differ = PixelsWithoutMatch(swapped, mirrored);
    EXPECT_LT(differ, swapped.width() * swapped.height() / 500) << differ;
    if (differ >= swapped.width() * swapped.height() / 500)
        swapped.save(QDir::temp().filePath(QStringLiteral("line-swapped.png")));
}

TEST(Picture, MovingTheStripMovesItsPicture) {
    SmallLine line;
    const QImage before = line.Paint();
    line.lower.SetSpeed(50);
    line.lower.SetRatio(0.01);
    line.lower.SetRpm(100);  // 50 mm per tick: 2.5 pixels
    for (int i = 0; i < 8; ++i) line.lower.Tick();
    EXPECT_GT(DifferentPixels(before, line.Paint()), 0);
    EXPECT_DOUBLE_EQ(line.strip.GetX(), -4000 + 8 * 50);
}

TEST(Picture, HiddenObjectsAreNotPainted) {
    SmallLine line;
    const QImage before = line.Paint();
    line.stack.SetVisible(false);
    const QImage after = line.Paint();
    EXPECT_GT(DifferentPixels(before, after), 0);
    line.stack.SetVisible(true);
    EXPECT_EQ(DifferentPixels(before, line.Paint()), 0);
}
