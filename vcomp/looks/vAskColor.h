// The full colour dialog, asked with a colour (BGR) that it may change.
// Answers false when the user cancels. Replaceable for tests; the default is
// the platform's colour dialog.
#pragma once

#include "platform/ui/color.h"

#include <functional>

class QWidget;

using TAskColor = std::function<bool(QWidget* Parent, platform::TColor& Color)>;
extern TAskColor AskColor;
bool RunAskColor(QWidget* Parent, platform::TColor& Color);
