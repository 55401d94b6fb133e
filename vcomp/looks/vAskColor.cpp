/*
 * Passes the request to the installed AskColor, or else shows Qt's dialog and changes Color when a
 * colour was chosen.
 */
#include "vcomp/looks/vAskColor.h"

#include <QColorDialog>

TAskColor AskColor;

bool RunAskColor(QWidget* Parent, platform::TColor& Color) {
    if (AskColor) return AskColor(Parent, Color);
    const QColor chosen = QColorDialog::getColor(platform::ToQColor(Color), Parent);
    if (!chosen.isValid()) return false;
    Color = platform::FromQColor(chosen);
    return true;
}
