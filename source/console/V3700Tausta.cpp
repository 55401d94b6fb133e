#include "source/console/V3700Tausta.h"

#include "platform/ui/color.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

TFormV3700Tausta* FormV3700Tausta = nullptr;

TFormV3700Tausta::TFormV3700Tausta(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("FormV3700Tausta"));
    setWindowFlag(Qt::FramelessWindowHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, platform::ToQColor(8421440));
    setPalette(pal);
    setAutoFillBackground(true);
    // Maximised: the window manager's maximising, and the screen's size for
    // a display without one.
    if (QScreen* s = QGuiApplication::primaryScreen()) setGeometry(s->geometry());
    setWindowState(Qt::WindowMaximized);
}
