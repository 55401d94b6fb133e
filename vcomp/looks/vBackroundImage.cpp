/*
 * Turns a picture file into a bitmap and paints the part of it that belongs under the control. A
 * setter stores its value, drops the prepared bitmap and asks for a repaint; the next paint calls
 * Bitmap, which takes the picture from the shared cache or reads it and stores it there, tiled
 * unless stretched. Transparency is applied to the control's own copy, so the cached picture keeps
 * its white.
 */
#include "vcomp/looks/vBackroundImage.h"

#include "platform/text/paths.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>

#include <map>

namespace {

// A picture file larger than this is not a background.
constexpr qint64 kMaxPictureFile = 256 * 1024 * 1024;

std::map<QString, QImage>& Cache() {
    static std::map<QString, QImage> cache;
    return cache;
}

QSize CurrentScreenSize() {
    if (TBackroundImage::ScreenSize) return TBackroundImage::ScreenSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->geometry().size();
    return {};
}

QImage ReadPicture(const QString& name) {
    const QFileInfo info(platform::ResolvePath(name));
    if (!info.isFile() || info.size() > kMaxPictureFile) return {};
    QImageReader reader(info.absoluteFilePath());
    reader.setQuality(100);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

QImage Tiled(const QImage& picture, QSize size) {
    if (picture.isNull() || size.isEmpty()) return {};
    QImage bitmap(size, QImage::Format_RGB32);
    // Row by row from 0,0, so that a tiny picture costs no draw per tile.
    const int pw = picture.width(), ph = picture.height();
    for (int y = 0; y < size.height(); ++y) {
        // The casts to QRgb need four bytes per pixel, which Format_RGB32 gives for both images.
        // The remainders repeat the picture: with a width of 100, x = 250 takes column 50.
        const auto* from = reinterpret_cast<const QRgb*>(picture.constScanLine(y % ph));
        auto* to = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int x = 0; x < size.width(); ++x) to[x] = from[x % pw];
    }
    return bitmap;
}

// Works on an ARGB copy because RGB32 has no usable alpha. The mask ignores alpha, so pure white
// becomes fully transparent while 0xFEFEFE stays.
QImage WithoutWhite(const QImage& image) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0xFFFFFF) line[x] = 0;
    }
    return out;
}

}  // namespace

std::function<QSize()> TBackroundImage::ScreenSize;

TBackroundImage::TBackroundImage(QWidget* Parent) : QWidget(Parent) {}

TBackroundImage::~TBackroundImage() = default;

void TBackroundImage::ClearCache() { Cache().clear(); }

void TBackroundImage::Unprepare() {
    FPrepared = false;
    FBitmap = QImage();
    update();
}

void TBackroundImage::SetBitmapName(const QString& Value) {
    FBitmapName = Value;
    Unprepare();
}

void TBackroundImage::SetRelative(TBRIRelative Value) {
    FRelative = Value;
    Unprepare();
}

void TBackroundImage::SetStrech(bool Value) {
    FStrech = Value;
    Unprepare();
}

void TBackroundImage::SetTransparent(bool Value) {
    FTransparent = Value;
    Unprepare();
}

QImage TBackroundImage::Bitmap() {
    if (FPrepared) return FBitmap;
    // Set before loading, so that a missing or unreadable picture is not tried again on every
    // paint; a setter clears it.
    FPrepared = true;
    FBitmap = QImage();
    if (FBitmapName.trimmed().isEmpty()) return FBitmap;
    // Stretched use keeps the picture at its own size and tiled use a screen-sized bitmap, so one
    // file can need two entries.
    const QString key = FBitmapName + (FStrech ? QStringLiteral(".s") : QString());
    auto it = Cache().find(key);
    if (it == Cache().end()) {
        const QImage picture = ReadPicture(FBitmapName);
        if (picture.isNull()) return FBitmap;
        it = Cache().emplace(key, FStrech ? picture : Tiled(picture, CurrentScreenSize())).first;
    }
    FBitmap = FTransparent ? WithoutWhite(it->second) : it->second;
    return FBitmap;
}

void TBackroundImage::paintEvent(QPaintEvent*) {
    const QImage bitmap = Bitmap();
    QPainter painter(this);
    bool draw = !bitmap.isNull();
    QPoint origin;
    switch (FRelative) {
    case brrScreen:
        origin = mapToGlobal(QPoint(0, 0));
        break;
    case brrForm:
        draw = draw && window() != this;
        origin = mapTo(window(), QPoint(0, 0));
        break;
    case brrParent:
        origin = pos();
        break;
    case brrControl:
        break;
    }
    if (draw) {
        if (FStrech) {
            // The whole picture, whatever the origin: a part of it scaled up
            // would leave the rest of the control empty.
            painter.drawImage(QRectF(rect()), bitmap, QRectF(bitmap.rect()));
        } else {
            // With origin (300, 200) the control's top left pixel shows the bitmap's pixel (300,
            // 200), which makes neighbouring pieces line up.
            painter.drawImage(QPoint(0, 0), bitmap, QRect(origin, size()));
        }
    }
    // Ended before OnPaint, since the handler may open its own painter and Qt allows one at a time
    // on a widget.
    painter.end();
    if (OnPaint) OnPaint(this);
}
