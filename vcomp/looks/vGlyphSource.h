// What a picture button's source text (its [Buttons] value) names.
//
// | source              | names                                            |
// |---------------------|--------------------------------------------------|
// | empty or blank      | nothing (the default face)                       |
// | holds '.'           | a file: as named from the program directory,     |
// |                     | else under "buttons"; only a regular file of 1   |
// |                     | byte to 64 MB is read                            |
// | any other text      | the compiled-in picture of that name, upper case |
// Plain functions: no widgets, so any stored text can be tried headless.
#pragma once

#include <QString>

struct TGlyphSource {
    enum TKind { gsNone, gsFile, gsPicture };
    TKind Kind = gsNone;
    QString Name;  // the file as stored, or the picture's name
};

TGlyphSource GlyphSourceOf(const QString& Source);
// The file a source names, absolute; empty when it names none that may be
// read.
QString GlyphFile(const QString& Source);
