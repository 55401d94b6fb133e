// The pictures compiled into the program, painted by our own code.
//
// | name         | size    | what                                            |
// |--------------|---------|-------------------------------------------------|
// | "NAPITS"     | 48 x 48 | the face of a button without a picture          |
// | "STOP"       | 48 x 48 | a red stop sign                                 |
// | "GENERICLED" | 15 x 15 | the LED lamp: olive ($008080) where the         |
// |              |         | background shows, maroon ($000080) in the centre|
// |              |         | (5,5 to 10,10) where the lamp's colour goes      |
//
// Button pictures have the colour of their bottom-left pixel where they are
// transparent, as every glyph strip has. Names are upper case; a name no
// picture has answers a null image. Each picture is painted once and shared.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

QImage LookImage(const QString& Name);
QStringList LookImageNames();

// The lamp's colour keys (BGR, as the form library wrote them).
inline constexpr int LedBackgroundKey = 0x008080;  // olive
inline constexpr int LedColorKey = 0x000080;       // maroon
