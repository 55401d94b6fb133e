/*
 * Draws a picture button and turns mouse, shortcut and group changes into one shown state, FState,
 * which picks the glyph image, the sunken face and the one-pixel shift. FDown is the lasting
 * position in a group: a press changes only FState, and the release settles both through
 * UpdateDown before OnClick runs. A new source goes through SetBitFileName, which loads the strip
 * and writes the ini entry, and Loaded later puts that entry over the form's own value. Name,
 * IniName and IniSection must therefore be final before Loaded runs.
 */
#include "vcomp/looks/vSpeedButton.h"

#include "platform/ini/inifile.h"
#include "platform/kernel/report.h"
#include "platform/text/paths.h"
#include "vcomp/looks/vBrushColor.h"
#include "vcomp/looks/vGlyphSource.h"
#include "vcomp/looks/vLookImages.h"
#include "vcomp/settings/vIniReadOrder.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <qdrawutil.h>

#include <algorithm>

namespace {

const QString kNoStorage = QStringLiteral("-");
const QString kDefaultFace = QStringLiteral("NAPITS");

// The face colours of the form library's buttons.
const QColor kBtnFace(240, 240, 240);
const QColor kBtnHighlight(255, 255, 255);
const QColor kBtnShadow(160, 160, 160);
const QColor kBtnDark(105, 105, 105);
const QColor kGrayText(128, 128, 128);

void ReportButton(const QString& text) { platform::ReportError("picture button", text.toStdString()); }

// qDrawWinButton takes its edge colours from palette roles, so filling them with fixed colours
// keeps the face the same under any desktop theme.
QPalette FacePalette() {
    QPalette p;
    p.setColor(QPalette::Button, kBtnFace);
    p.setColor(QPalette::Light, kBtnHighlight);
    p.setColor(QPalette::Midlight, kBtnFace);
    p.setColor(QPalette::Mid, kBtnShadow);
    p.setColor(QPalette::Dark, kBtnShadow);
    p.setColor(QPalette::Shadow, kBtnDark);
    return p;
}

// The 8 x 8 two-colour pattern of a down button with a face.
const QBrush& DownPattern() {
    // Built on the first call and then shared by all buttons. Pixel (0,0) gets the face colour and
    // (1,0) the highlight; as 8 is even, the pattern tiles without a seam.
    static const QBrush brush = [] {
        QImage image(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) image.setPixelColor(x, y, (x + y) % 2 ? kBtnHighlight : kBtnFace);
        return QBrush(image);
    }();
    return brush;
}

// The two characters '\' 'n' break a caption into lines.
QStringList CaptionLines(const QString& caption) { return caption.split(QStringLiteral("\\n")); }

// The strip's bottom-left pixel names the transparent colour of every image
// in it.
QImage WithTransparentKey(const QImage& image, QRgb key) {
    if (image.isNull()) return image;
    // The scan lines are read as QRgb below, which needs 32 bits a pixel; an indexed or 24-bit
    // image would be misread.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    key &= 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
    return out;
}

}  // namespace

TvSpeedButton::TAskGlyphFile TvSpeedButton::AskGlyphFile;
QString TvSpeedButton::LastGlyphDir;

TvSpeedButton::TvSpeedButton(QWidget* Parent) : QWidget(Parent) {
    resize(80, 80);
    // Without tracking, OnMouseMove fires only while a mouse button is held.
    setMouseTracking(false);
}

TvSpeedButton::~TvSpeedButton() = default;

// Group ------------------------------------------------------------------------

void TvSpeedButton::SetAllowAllUp(bool Value) {
    if (FAllowAllUp == Value) return;
    FAllowAllUp = Value;
    TellGroup();
}

// A button that is down when it moves from one group to another stays down, and TellGroup releases
// the one that was down in the new group.
void TvSpeedButton::SetGroupIndex(int Value) {
    if (FGroupIndex == Value) return;
    FGroupIndex = Value;
    TellGroup();
}

void TvSpeedButton::UpdateDown(bool Value, bool Quiet) {
    // Without a group a request to go down becomes a request to go up.
    if (FGroupIndex == 0) Value = false;
    if (Value == FDown) return;
    // With AllowAllUp off a down button can't be raised here, so its group keeps one button down.
    // Another button can still release it, because TellGroup writes FDown directly.
    if (FDown && !FAllowAllUp) return;
    FDown = Value;
    if (Value) {
        // Only bsUp is replaced: a disabled button keeps bsDisabled and gets bsExclusive from
        // UpdateState when it is enabled again.
        if (FState == bsUp) FState = bsExclusive;
    } else {
        FState = bsUp;
    }
    update();
    // The others get their DownChanged(false) before this button's DownChanged(true). Quiet
    // silences this button only, not the ones it releases.
    if (Value) TellGroup();
    if (!Quiet) DownChanged(Value);
}

// The others of this group under this parent: a down button releases them,
// and all take this button's AllowAllUp.
void TvSpeedButton::TellGroup() {
    if (FGroupIndex == 0 || !parentWidget()) return;
    // Only direct children of the same parent are searched, so one GroupIndex used on two panels
    // makes two separate groups.
    for (QObject* child : parentWidget()->children()) {
        auto* other = qobject_cast<TvSpeedButton*>(child);
        if (!other || other == this || other->FGroupIndex != FGroupIndex) continue;
        if (FDown && other->FDown) {
            // Set directly because UpdateDown would refuse the release while AllowAllUp is off.
            other->FDown = false;
            other->FState = bsUp;
            other->update();
            other->DownChanged(false);
        }
        other->FAllowAllUp = FAllowAllUp;
    }
}

void TvSpeedButton::DownChanged(bool) {}

// Looks -------------------------------------------------------------------------

void TvSpeedButton::SetCaption(const QString& Value) {
    if (FCaption == Value) return;
    FCaption = Value;
    setShortcutEnabled(0, false);
    releaseShortcut(0);
    // "&Start" gives Alt+S; a caption without a mnemonic gives an empty sequence and nothing is
    // grabbed.
    const QKeySequence mnemonic = QKeySequence::mnemonic(FCaption);
    if (!mnemonic.isEmpty()) grabShortcut(mnemonic);
    update();
}

void TvSpeedButton::SetEnabled(bool Value) {
    setEnabled(Value);
    UpdateState();
}

void TvSpeedButton::SetLayout(TButtonLayout Value) {
    FLayout = Value;
    update();
}

void TvSpeedButton::SetMargin(int Value) {
    FMargin = std::max(Value, -1);
    update();
}

// LoadGlyph replaces this count when the strip consists of one to four square images.
void TvSpeedButton::SetNumGlyphs(int Value) {
    FNumGlyphs = std::clamp(Value, 1, 4);
    update();
}

// -1 makes Paint work out the gap from the free space.
void TvSpeedButton::SetSpacing(int Value) {
    FSpacing = Value;
    update();
}

void TvSpeedButton::SetBkColor(platform::TColor Value) {
    FBkColor = Value;
    update();
}

void TvSpeedButton::SetNormalButton(bool Value) {
    FNormalButton = Value;
    update();
}

void TvSpeedButton::SetTransparent(bool Value) {
    FTransparent = Value;
    update();
}

platform::TColor TvSpeedButton::BackColor() const {
    if (FBkColor != NoColor) return FBkColor;
    return BrushColor(parentWidget());
}

// The glyph -----------------------------------------------------------------------

void TvSpeedButton::LoadGlyph(const QString& Source) {
    QImage image;
    const TGlyphSource source = GlyphSourceOf(Source);
    if (source.Kind == TGlyphSource::gsFile) {
        const QString file = GlyphFile(Source);
        if (!file.isEmpty()) {
            QImageReader reader(file);
            image = reader.read();
        }
    } else if (source.Kind == TGlyphSource::gsPicture) {
        image = LookImage(source.Name);
    }
    if (image.isNull()) image = LookImage(kDefaultFace);
    // A strip of square images tells how many it holds.
    if (image.height() > 0 && image.width() % image.height() == 0) {
        // A 64 x 16 strip gives 4 images. A 160 x 16 strip gives 10, which is out of range, so
        // FNumGlyphs stays as it was, as it does for images that aren't square.
        const int n = image.width() / image.height();
        if (n >= 1 && n <= 4) FNumGlyphs = n;
    }
    FGlyph = image;
    update();
}

QString TvSpeedButton::IniFile() const {
    if (FIniName == kNoStorage || FIniSection == kNoStorage) return {};
    return IniFileName(FIniName, QStringLiteral(".ini"));
}

void TvSpeedButton::SaveSource() {
    const QString file = IniFile();
    // The Name is the ini key, so a button without one has nowhere to keep its source.
    if (file.isEmpty() || platform::Name(this).isEmpty()) return;
    platform::IniFile ini(file);
    // A failed write is only reported; the new picture stays on the button.
    if (!ini.WriteString(FIniSection, platform::Name(this), FBitFileName))
        ReportButton(QStringLiteral("The picture of %1 was not saved: %2").arg(platform::Name(this), ini.LastError()));
}

void TvSpeedButton::SetBitFileName(const QString& Value) {
    if (Value.isEmpty() || Value == FBitFileName) return;
    FBitFileName = Value;
    LoadGlyph(Value);
    // During loading the value comes from the form, and saving it would overwrite the operator's
    // choice before Loaded has read it.
    if (!platform::IsLoading(this)) SaveSource();
}

void TvSpeedButton::Loaded() {
    const QString file = IniFile();
    if (!file.isEmpty() && !platform::Name(this).isEmpty()) {
        platform::IniFile ini(file);
        const QString saved = ini.ReadString(FIniSection, platform::Name(this), QString());
        if (!saved.isEmpty() && saved != FBitFileName) {
            // Set without SetBitFileName, which could write the entry just read back to the ini.
            FBitFileName = saved;
            LoadGlyph(saved);
        }
    }
    // FGlyph is still null when neither the form nor the ini gave a source; the empty source then
    // brings the default face.
    if (FGlyph.isNull()) LoadGlyph(FBitFileName);
    UpdateState();
}

QImage TvSpeedButton::StateImage(TButtonState State) const {
    if (FGlyph.isNull()) return {};
    const int count = std::clamp(FNumGlyphs, 1, 4);
    // Whole pixels only: a strip 66 wide with 4 images gives 16 each, and the last two columns are
    // never shown.
    const int w = FGlyph.width() / count;
    if (w <= 0) return {};
    // The order of TButtonState is the order of the images in the strip, so the enum can't be
    // reordered alone. A state beyond the count shows the up image: with 2 images, bsDown (2) and
    // bsExclusive (3) both end at 0.
    int index = int(State);
    if (State == bsDown && count < 3) index = 0;
    if (index >= count) index = 0;
    return WithTransparentKey(FGlyph.copy(index * w, 0, w, FGlyph.height()), FGlyph.pixel(0, FGlyph.height() - 1));
}

// State and painting -----------------------------------------------------------------

void TvSpeedButton::UpdateState() {
    // isEnabled is also false when a parent is disabled; changeEvent brings that case here.
    if (!isEnabled()) {
        FState = bsDisabled;
        // Ends a press in progress, so its release will not click.
        FDragging = false;
    } else if (FState == bsDisabled) {
        FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
    }
    update();
}

void TvSpeedButton::changeEvent(QEvent* Event) {
    switch (Event->type()) {
    case QEvent::EnabledChange:
        UpdateState();
        break;
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::ParentChange:
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(Event);
}

bool TvSpeedButton::event(QEvent* Event) {
    if (Event->type() == QEvent::Shortcut) {
        // A shortcut only runs OnClick; Down stays as it is, unlike after a mouse click in a
        // group.
        if (isEnabled()) Click();
        return true;
    }
    // Answering true ends the event here, so neither this hint nor the parent's is shown.
    if (Event->type() == QEvent::ToolTip && !FShowHint) return true;
    return QWidget::event(Event);
}

void TvSpeedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter);
}

void TvSpeedButton::Paint(QPainter& Painter) {
    // Serves a button made in code, for which neither Loaded nor SetBitFileName has loaded a
    // picture.
    if (FGlyph.isNull()) LoadGlyph(FBitFileName);
    // UpdateDown and TellGroup can leave bsUp on a disabled button, so FState is matched with
    // isEnabled again before it picks the look.
    if (!isEnabled()) {
        FState = bsDisabled;
        FDragging = false;
    } else if (FState == bsDisabled) {
        FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
    }
    const QRect client = rect();
    QRect inner = client;
    const bool sunken = FState == bsDown || FState == bsExclusive;
    if (FNormalButton) {
        const QPalette palette = FacePalette();
        qDrawWinButton(&Painter, client, palette, sunken, &palette.brush(QPalette::Button));
        inner = client.adjusted(2, 2, -2, -2);
        if (FState == bsExclusive && !FTransparent) Painter.fillRect(inner, DownPattern());
    } else if (!FTransparent) {
        Painter.fillRect(client, platform::ToQColor(BackColor()));
    }

    // Layout of a standard speed button.
    const QFontMetrics fm(font());
    const QStringList lines = FCaption.isEmpty() ? QStringList() : CaptionLines(FCaption);
    QSize textSize(0, 0);
    // The widest line sets the caption's width, measured without the '&' of a mnemonic.
    for (const QString& line : lines)
        textSize.setWidth(std::max(textSize.width(), fm.boundingRect(QRect(), Qt::TextShowMnemonic, line).width()));
    if (!lines.isEmpty()) textSize.setHeight(fm.height() * int(lines.size()));
    // A disabled button has a glyph size of zero, so its caption is laid out as if it stood alone.
    const QImage glyph = FState == bsDisabled ? QImage() : StateImage(FState);
    const QSize glyphSize = glyph.isNull() ? QSize(0, 0) : glyph.size();
    const QSize size = client.size();
    const bool horizontal = FLayout == blGlyphLeft || FLayout == blGlyphRight;
    QPoint glyphPos, textPos;
    // This centres the axis across the layout; the switch below sets the other. Adding 1 rounds
    // up: a glyph 33 high in a height of 80 starts at (80 - 33 + 1) / 2 = 24.
    if (horizontal) {
        glyphPos.setY((size.height() - glyphSize.height() + 1) / 2);
        textPos.setY((size.height() - textSize.height() + 1) / 2);
    } else {
        glyphPos.setX((size.width() - glyphSize.width() + 1) / 2);
        textPos.setX((size.width() - textSize.width() + 1) / 2);
    }
    int spacing = FSpacing, margin = FMargin;
    // The gap only separates glyph and caption; kept with one of them missing, it would push the
    // other off centre.
    if (textSize.width() == 0 || glyphSize.width() == 0) spacing = 0;
    if (margin == -1) {
        // Margin and spacing both free: the space left is split in three. In a width of 80, a
        // glyph of 32 and a caption of 24 leave 24, so each part gets 8.
        if (spacing == -1) {
            const QSize total(glyphSize.width() + textSize.width(), glyphSize.height() + textSize.height());
            margin = horizontal ? (size.width() - total.width()) / 3 : (size.height() - total.height()) / 3;
            spacing = margin;
        } else {
            // Spacing fixed: glyph, gap and caption are centred as one block. With 32, 4 and 24 in
            // 80 the margin is (80 - 60 + 1) / 2 = 10.
            const QSize total(glyphSize.width() + spacing + textSize.width(),
                              glyphSize.height() + spacing + textSize.height());
            margin = horizontal ? (size.width() - total.width() + 1) / 2 : (size.height() - total.height() + 1) / 2;
        }
    } else if (spacing == -1) {
        // Margin fixed: the caption is centred in what lies beyond the glyph. Margin 4 and a glyph
        // of 32 in 80 leave 44, so a caption of 24 gets a spacing of 10.
        const QSize total(size.width() - (margin + glyphSize.width()), size.height() - (margin + glyphSize.height()));
        spacing = horizontal ? (total.width() - textSize.width()) / 2 : (total.height() - textSize.height()) / 2;
    }
    switch (FLayout) {
    case blGlyphLeft:
        glyphPos.setX(margin);
        textPos.setX(glyphPos.x() + glyphSize.width() + spacing);
        break;
    case blGlyphRight:
        // Counted from the far edge: width 80, margin 10 and a glyph of 32 give x = 38, and with
        // spacing 4 a caption of 24 starts at 10.
        glyphPos.setX(size.width() - margin - glyphSize.width());
        textPos.setX(glyphPos.x() - spacing - textSize.width());
        break;
    case blGlyphTop:
        glyphPos.setY(margin);
        textPos.setY(glyphPos.y() + glyphSize.height() + spacing);
        break;
    case blGlyphBottom:
        glyphPos.setY(size.height() - margin - glyphSize.height());
        textPos.setY(glyphPos.y() - spacing - textSize.height());
        break;
    }
    const QPoint offset = sunken ? QPoint(1, 1) : QPoint(0, 0);
    if (!glyph.isNull()) Painter.drawImage(glyphPos + offset, glyph);

    if (lines.isEmpty()) return;
    // Each line centred in its own band of the caption area.
    const QRect textRect(textPos + offset, textSize);
    // The return above rules out a division by zero, and the height was built as the font height
    // times the line count, so it divides evenly.
    const int band = textSize.height() / int(lines.size());
    const int flags = Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
    Painter.setFont(font());
    for (int i = 0; i < lines.size(); ++i) {
        const QRect r(textRect.left(), textRect.top() + i * band, textRect.width(), band);
        if (FState == bsDisabled) {
            // The light copy goes first, one pixel down and right, so that the grey text lies on
            // top of it.
            Painter.setPen(kBtnHighlight);
            Painter.drawText(r.translated(1, 1), flags, lines[i]);
            Painter.setPen(kGrayText);
            Painter.drawText(r, flags, lines[i]);
        } else {
            Painter.setPen(Qt::black);
            Painter.drawText(r, flags, lines[i]);
        }
    }
}

// Mouse ---------------------------------------------------------------------------

void TvSpeedButton::mousePressEvent(QMouseEvent* Event) {
    const QPoint at = Event->position().toPoint();
    if (OnMouseDown) OnMouseDown(this, Event->button(), Event->modifiers(), at.x(), at.y());
    if (Event->button() == Qt::LeftButton && isEnabled()) {
        if (!FDown) {
            FState = bsDown;
            update();
        }
        // Set for a button that is already down too, or its release could neither raise it nor
        // click.
        FDragging = true;
    }
}

void TvSpeedButton::mouseMoveEvent(QMouseEvent* Event) {
    const QPoint at = Event->position().toPoint();
    if (OnMouseMove) OnMouseMove(this, Event->modifiers(), at.x(), at.y());
    if (!FDragging) return;
    // Dragged off the button, a press shows the resting state, and dragged back it shows bsDown
    // again; a down button looks exclusive in both places.
    TButtonState state = FDown ? bsExclusive : bsUp;
    if (rect().contains(at)) state = FDown ? bsExclusive : bsDown;
    if (state != FState) {
        FState = state;
        update();
    }
}

void TvSpeedButton::mouseReleaseEvent(QMouseEvent* Event) {
    const QPoint at = Event->position().toPoint();
    if (OnMouseUp) OnMouseUp(this, Event->button(), Event->modifiers(), at.x(), at.y());
    // Tested before FDragging, which a right press never sets.
    if (Event->button() == Qt::RightButton && (Event->modifiers() & Qt::ControlModifier) && isEnabled() && FAllowEdit) {
        EditGlyph();
        return;
    }
    if (!FDragging || Event->button() != Qt::LeftButton) return;
    FDragging = false;
    const bool inside = rect().contains(at);
    if (FGroupIndex == 0) {
        FState = bsUp;
        update();
    } else {
        // UpdateDown turns only bsUp into bsExclusive, so the pressed state must be cleared first.
        FState = bsUp;
        if (inside) {
            SetDown(!FDown);
        }
        // FDown may be unchanged, because the pointer left the button or UpdateDown refused to
        // raise it; the shown state then has to return to exclusive.
        if (FDown) FState = bsExclusive;
        update();
    }
    // Comes last so that OnClick sees the settled Down and State. It also runs when the group kept
    // the button down.
    if (inside) Click();
}

void TvSpeedButton::mouseDoubleClickEvent(QMouseEvent* Event) {
    // The form library sends the second press of a double click as a double
    // click only; it still starts a press.
    if (FDown && Event->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
    // Otherwise FDragging would stay false, the second release would be ignored and two quick
    // clicks would count as one.
    mousePressEvent(Event);
}

void TvSpeedButton::Click() {
    if (OnClick) OnClick(this);
}

void TvSpeedButton::EditGlyph() {
    QString chosen;
    if (AskGlyphFile) {
        chosen = AskGlyphFile(this, FBitFileName, LastGlyphDir);
    } else {
        QFileDialog dialog(this);
        dialog.setDefaultSuffix(QStringLiteral("bmp"));
        dialog.setDirectory(LastGlyphDir);
        if (!FBitFileName.isEmpty()) dialog.selectFile(FBitFileName);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    }
    if (chosen.isEmpty()) return;
    // Remembered even if the chosen file is the current source, for which SetBitFileName does
    // nothing.
    LastGlyphDir = QFileInfo(chosen).absolutePath();
    SetBitFileName(chosen);
}
