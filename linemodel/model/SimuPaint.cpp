// How the drawing objects look. Every Paint draws into a painter whose origin
// is the object's top-left pixel, so the surface's paint translates once per
// object and draws all of them in one pass.
#include "linemodel/model/Cutter.h"
#include "linemodel/model/Motors.h"
#include "linemodel/model/SimuPaint.h"
#include "linemodel/model/Sheets.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

// Red is the lowest byte: 0xFF8000 gives red 0, green 128, blue 255. Bits above the lower 24 are
// ignored.
QColor BgrColor(int Bgr) { return QColor(Bgr & 0xFF, (Bgr >> 8) & 0xFF, (Bgr >> 16) & 0xFF); }

namespace {

QPen ShapePen(const TSimuPen& p) {
    // A negative width means no outline. Width 0 passes and gives Qt's cosmetic pen, which is one
    // pixel wide at any scaling.
    if (p.Style == Qt::NoPen || p.Width < 0) return Qt::NoPen;
    QPen pen(BgrColor(p.Color));
    pen.setWidth(p.Width);
    pen.setStyle(p.Style);
    return pen;
}

QBrush ShapeBrush(const TSimuBrush& b) { return b.Clear ? QBrush(Qt::NoBrush) : QBrush(BgrColor(b.Color)); }

// The shape control's rectangle: inset by half the pen width.
QRect InnerRect(int W, int H, int PenWidth) {
    // Qt strokes a rectangle's right and bottom edge one pixel beyond its size. With W 20 and pen
    // 1 the width is therefore 19 and the outline covers pixels 0 to 19. An object thinner than
    // its pen gets size 0, not a negative one.
    const int pw = std::max(PenWidth, 1);
    return QRect(pw / 2, pw / 2, std::max(W - pw, 0), std::max(H - pw, 0));
}

}  // namespace

void PaintSurface(QPainter& Canvas, const TScale& Surface) {
    for (const TaSimuObject* o : Surface.Objects()) {
        if (!o->GetVisible()) continue;
        // Saving and restoring per object keeps translation, pen and brush from leaking into the
        // next one. Objects later in the list cover earlier ones.
        Canvas.save();
        Canvas.translate(o->Left(), o->Top());
        o->Paint(Canvas);
        Canvas.restore();
    }
}

void TaSimuObject::PaintShape(QPainter& Canvas) const {
    Canvas.setPen(ShapePen(FPen));
    Canvas.setBrush(ShapeBrush(FBrush));
    const QRect r = InnerRect(Width(), Height(), FPen.Width);
    switch (FShape) {
    case stRectangle:
        Canvas.drawRect(r);
        break;
    case stEllipse:
        Canvas.drawEllipse(r);
        break;
    case stCircle: {
        // The largest circle that fits, centred: in a 39 x 19 rectangle the diameter is 19 and the
        // left edge moves in by 10.
        const int d = std::min(r.width(), r.height());
        Canvas.drawEllipse(QRect(r.left() + (r.width() - d) / 2, r.top() + (r.height() - d) / 2, d, d));
        break;
    }
    }
}

void TaSimuObject::Paint(QPainter& Canvas) const { PaintShape(Canvas); }

void TSheetMark::Draw(QPainter& Canvas, const TPixelScale* Scale, int Height, int Width) const {
    // Without a scale Pos counts as pixels. On a mirrored scale the product is negative and is
    // measured from the right edge: Pos 3 at factor -2 gives -6, which in a width of 100 becomes
    // 94.
    int x = Scale ? RoundPixel(Pos * Scale->FacX()) : RoundPixel(Pos);
    if (Pos > 0 && x < 0) x += Width;
    Canvas.drawLine(x, 0, x, Height);
}

void TSheet::Paint(QPainter& Canvas) const {
    PaintShape(Canvas);
    const QRect r = InnerRect(Width(), Height(), Pen().Width);
    Canvas.save();
    // Marks are measured from the inner rectangle, so the origin moves there and its size, not the
    // object's, is handed to Draw.
    Canvas.translate(r.topLeft());
    for (int i = 0; i < FMarks.Count(); ++i) FMarks.Item(i)->Draw(Canvas, Scale(), r.height(), r.width());
    Canvas.restore();
}

// Joins neighbouring sheets of the same look into one filled block, so a high stack needs few fill
// calls. Without sheets or a scale it is painted as a plain sheet.
void TSheetStack::Paint(QPainter& Canvas) const {
    if (FSheets.empty() || !Scale()) {
        TSheet::Paint(Canvas);
        return;
    }
    const TScale& s = *Scale();
    // At least one pixel, so that very thin sheets still give a block some height.
    const int layer = std::max(std::abs(s.LengthToPixelY(FSheetHeight)), 1);
    const bool yUp = s.FacY() > 0;
    const bool xMirrored = s.FacX() < 0;
    Canvas.setPen(Qt::NoPen);
    const auto block = [&](const TaSheet& first, int count) {
        // Distances are taken without sign and the side is chosen afterwards. In a width of 100,
        // px 10 and plen 30 give left 10, or 60 when mirrored; in a height of 50, py 10 and h 6
        // give top 34 when y points up.
        const int px = std::abs(s.LengthToPixelX(first.x));
        const int plen = std::max(std::abs(s.LengthToPixelX(first.Len)), 1);
        const int py = std::abs(s.LengthToPixelY(first.y));
        const int h = std::max(layer * count, 2);
        const int left = xMirrored ? Width() - px - plen : px;
        const int top = yUp ? Height() - py - h : py;
        Canvas.fillRect(QRect(left, top, plen, h), BgrColor(first.Color));
    };
    size_t i = 0;
    while (i < FSheets.size()) {
        const TaSheet& first = *FSheets[i];
        int count = 1;
        int lastY = std::abs(s.LengthToPixelY(first.y));
        while (i + count < FSheets.size()) {
            const TaSheet& next = *FSheets[i + count];
            const int ny = std::abs(s.LengthToPixelY(next.y));
            // Colour, x and length are compared with the first sheet of the run, but y with the
            // sheet just before, so rounding does not add up over the run. With layer 3 and the
            // last y at 3, a sheet at 7 is one pixel off and joins; after it, one at 13 is three
            // off and starts a new block.
            if (next.Color != first.Color || s.LengthToPixelX(next.x) != s.LengthToPixelX(first.x) ||
                s.LengthToPixelX(next.Len) != s.LengthToPixelX(first.Len) || std::abs(ny - (lastY + layer)) > 2)
                break;
            lastY = ny;
            ++count;
        }
        block(first, count);
        i += size_t(count);
    }
}

void TSheetTile::Paint(QPainter& Canvas) const {
    Canvas.setPen(ShapePen(Pen()));
    Canvas.setBrush(ShapeBrush(Brush()));
    const int pw = std::max(Pen().Width, 1);
    const int l = pw / 2, t = pw / 2, r = Width() - pw, b = Height() - pw;
    // A right triangle with its right angle at the bottom left.
    Canvas.drawPolygon(QPolygon({QPoint(l, b), QPoint(l, t), QPoint(r, b)}));
}

void TsLine::Paint(QPainter& Canvas) const {
    Canvas.setPen(ShapePen(Pen()));
    Canvas.setBrush(ShapeBrush(Brush()));
    const int pw = Pen().Width;
    const int d = std::max(Height() - pw + (pw > 0 ? 1 : 0), 1);
    const int half = pw / 2;
    const int n = RollCount();
    for (int i = 0; i < n; ++i) {
        // A single roll is handled apart because n - 1 would divide by zero. Multiplying before
        // dividing keeps the spacing even: width 100, pen 1, d 20 and 5 rolls give x 0, 19, 39, 59
        // and 79.
        const int x = n == 1 ? half : half + (Width() - pw - d) * i / (n - 1);
        Canvas.drawEllipse(QRect(x, half, d - 1, d - 1));
    }
}

void THairLine::Paint(QPainter& Canvas) const {
    Canvas.setPen(ShapePen(Pen()));
    const int w = Width(), h = Height();
    switch (FDir) {
    // Upright and level lines lie on the left or top edge of the bounds, not in their middle.
    case hldVertical:
        Canvas.drawLine(0, 0, 0, h);
        break;
    case hldHorizontal:
        Canvas.drawLine(0, 0, w, 0);
        break;
    case hldRaising:
        Canvas.drawLine(0, 0, w, h);
        break;
    case hldSinking:
        Canvas.drawLine(w, 0, 0, h);
        break;
    }
}

void TMaskPiece::Paint(QPainter& Canvas) const {
    Canvas.setPen(ShapePen(Pen()));
    Canvas.setBrush(ShapeBrush(Brush()));
    const QList<QPoint> p = Polygon();
    Canvas.drawPolygon(QPolygon(p));
}

void TCutter::Paint(QPainter& Canvas) const {
    // Only the dotted outline; the blades are objects of their own.
    Canvas.setPen(ShapePen(Pen()));
    // No filling, so whatever was painted earlier inside the outline stays visible.
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawRect(InnerRect(Width(), Height(), Pen().Width));
}
