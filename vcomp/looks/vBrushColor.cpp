/*
 * Reads the control's "Color" property as an integer and falls back to the palette's window colour
 * when it is missing or not convertible; a null control gives 0.
 */
#include "vcomp/looks/vBrushColor.h"

#include "platform/ui/component.h"

#include <QPalette>
#include <QWidget>

platform::TColor BrushColor(const QWidget* Control) {
    if (!Control) return 0;
    const QMetaProperty color = platform::FindProperty(Control, QStringLiteral("Color"), Qt::CaseSensitive);
    if (color.isValid()) {
        bool ok = false;
        const int v = color.read(Control).toInt(&ok);
        if (ok) return v;
    }
    return platform::FromQColor(Control->palette().color(QPalette::Window));
}
