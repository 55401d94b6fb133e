// Reference pictures: what a control paints offscreen is compared with a
// picture kept under data/looks, pixel by pixel with a small tolerance, so a
// painting fault fails the test. With VILO_WRITE_REFERENCE=1 in the
// environment the pictures are written instead (then look at them before
// they are kept).
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdlib>
#include <string>

namespace lookstest {

inline QString ReferencePath(const QString& name) {
    return QStringLiteral(VILO_TEST_DATA) + QStringLiteral("/looks/") + name + QStringLiteral(".png");
}

// Each channel may differ by Tolerance; at most MaxOff pixels beyond that.
inline ::testing::AssertionResult MatchesReference(const QImage& painted, const QString& name, int Tolerance = 16,
                                                   int MaxOff = 4) {
    const QImage image = painted.convertToFormat(QImage::Format_RGB32);
    const QString path = ReferencePath(name);
    if (const char* w = std::getenv("VILO_WRITE_REFERENCE"); w && std::string(w) == "1") {
        QDir().mkpath(QStringLiteral(VILO_TEST_DATA) + QStringLiteral("/looks"));
        if (!image.save(path)) return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
        return ::testing::AssertionSuccess();
    }
    const QImage reference = QImage(path).convertToFormat(QImage::Format_RGB32);
    if (reference.isNull()) return ::testing::AssertionFailure() << "no reference picture " << path.toStdString();
    if (reference.size() != image.size())
        return ::testing::AssertionFailure()
               << name.toStdString() << ": painted " << image.width() << "x" << image.height() << ", reference "
               << reference.width() << "x" << reference.height();
    int off = 0;
    QString first;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb a = image.pixel(x, y), b = reference.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > Tolerance || std::abs(qGreen(a) - qGreen(b)) > Tolerance ||
                std::abs(qBlue(a) - qBlue(b)) > Tolerance) {
                if (off++ == 0)
                    first = QStringLiteral("(%1,%2) painted #%3, reference #%4")
                                .arg(x)
                                .arg(y)
                                .arg(a & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                .arg(b & 0xFFFFFF, 6, 16, QLatin1Char('0'));
            }
        }
    }
    if (off > MaxOff)
        return ::testing::AssertionFailure()
               << name.toStdString() << ": " << off << " pixels differ, first " << first.toStdString();
    return ::testing::AssertionSuccess();
}

// What the widget paints, on a plain background of its parent.
inline QImage Painted(QWidget* w) { return w->grab().toImage(); }

}  // namespace lookstest
