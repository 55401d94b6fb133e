// The colour a control paints its background with, as the form library's
// BGR value: its published "Color" when it has one, else the background of
// its palette.
#pragma once

#include "platform/ui/color.h"

class QWidget;

platform::TColor BrushColor(const QWidget* Control);
