// Painting the line picture: every visible object of a surface, in its
// painting order, at its pixel bounds.
#pragma once

#include <QColor>

class QPainter;
class TScale;

void PaintSurface(QPainter& Canvas, const TScale& Surface);

// A stored BGR colour as a colour to paint with.
QColor BgrColor(int Bgr);
