// Colours as the form library stores them: 0x00BBGGRR (red in the low byte).
// They stay in that form wherever they are kept and are turned into a QColor
// only where they are painted.
#pragma once

#include <QColor>

#include <cstdint>

namespace platform {

using TColor = std::int32_t;

inline QColor ToQColor(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

inline TColor FromQColor(const QColor& c) { return TColor(c.red() | (c.green() << 8) | (c.blue() << 16)); }

}  // namespace platform
