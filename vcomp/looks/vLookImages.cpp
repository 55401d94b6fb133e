#include "vcomp/looks/vLookImages.h"

#include "platform/ui/color.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <functional>
#include <map>

namespace {

// The transparent colour of the button pictures (their bottom-left pixel).
const QColor kGlyphKey(255, 0, 255);

QImage NewGlyph(int size) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(kGlyphKey);
    return image;
}

// A raised round key with a light top and a darker rim.
QImage PaintDefaultFace() {
    QImage image = NewGlyph(48);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(64, 64, 80));
    p.setBrush(QColor(96, 112, 144));
    p.drawEllipse(QRect(4, 4, 39, 39));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(144, 160, 192));
    p.drawEllipse(QRect(8, 8, 31, 31));
    p.setBrush(QColor(200, 210, 230));
    p.drawEllipse(QRect(14, 12, 12, 8));
    return image;
}

// An octagon in signal red with a white rim and a white bar.
QImage PaintStop() {
    QImage image = NewGlyph(48);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    const double c = 24, r = 21;
    QPolygonF octagon;
    for (int i = 0; i < 8; ++i) {
        const double a = (22.5 + 45.0 * i) * M_PI / 180.0;
        octagon << QPointF(c + r * std::cos(a), c + r * std::sin(a));
    }
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(QColor(204, 0, 0));
    p.drawPolygon(octagon);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRect(11, 20, 26, 8));
    return image;
}

// Painted pixel by pixel so that only the centre holds the colour key and
// only the corners the background key.
QImage PaintLed() {
    QImage image(15, 15, QImage::Format_RGB32);
    const QColor background = platform::ToQColor(LedBackgroundKey);
    const QColor colour = platform::ToQColor(LedColorKey);
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 15; ++x) {
            const double dx = x - 7, dy = y - 7;
            const double d2 = dx * dx + dy * dy;
            QColor px = background;
            if (d2 <= 6.5 && x >= 5 && x < 10 && y >= 5 && y < 10) {
                px = colour;
            } else if (d2 <= 20.5) {
                px = QColor(72, 72, 72);  // the lens around the lamp
            } else if (d2 <= 49.5) {
                // The rim, lit from the top left.
                px = dx + dy < 0 ? QColor(150, 150, 150) : dx + dy == 0 ? QColor(100, 100, 100) : QColor(40, 40, 40);
            }
            image.setPixelColor(x, y, px);
        }
    }
    // A glint on the lamp.
    image.setPixelColor(6, 6, QColor(255, 255, 255));
    return image;
}

const std::map<QString, std::function<QImage()>>& Painters() {
    static const std::map<QString, std::function<QImage()>> painters{
        {QStringLiteral("GENERICLED"), PaintLed},
        {QStringLiteral("NAPITS"), PaintDefaultFace},
        {QStringLiteral("STOP"), PaintStop},
    };
    return painters;
}

}  // namespace

QImage LookImage(const QString& Name) {
    static QMutex lock;
    static std::map<QString, QImage> painted;
    const auto painter = Painters().find(Name);
    if (painter == Painters().end()) return {};
    QMutexLocker locked(&lock);
    auto it = painted.find(Name);
    if (it == painted.end()) it = painted.emplace(Name, painter->second()).first;
    return it->second;
}

QStringList LookImageNames() {
    QStringList names;
    for (const auto& [name, paint] : Painters()) names << name;
    return names;
}
