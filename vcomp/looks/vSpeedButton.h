// The large picture button of the operator screens.
//
// The picture (glyph) comes from a file or from a picture compiled into the
// program (vLookImages.h); the operator can choose another with Ctrl + right
// click when AllowEdit is on, and the choice is kept per button:
//   file     IniFileName(IniName, ".ini"), the program's ini when IniName is
//            empty; nothing is kept when IniName or IniSection is "-"
//   section  IniSection ("Buttons"), key the button's Name, value the source
//
// The source (BitFileName) names a file or a compiled-in picture as
// vGlyphSource.h says; an empty source, a file that does not read or a name
// no picture has shows "NAPITS", the default face.
//
// The glyph holds up to NumGlyphs images side by side, for the up, disabled,
// pressed and exclusive (down in a group) states; its bottom-left pixel's
// colour is transparent. A disabled button draws its caption embossed and no
// glyph. The caption breaks into lines at each two-character "\n".
//
// Buttons of one GroupIndex (above 0) under one parent act as radio buttons:
// one going down releases the others, each of which gets DownChanged(false).
// A button without group is always up. Setting Down in code does not click.
#pragma once

#include "platform/ui/color.h"
#include "platform/ui/component.h"
#include "vcomp/looks/vMouseEvent.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

class TvSpeedButton : public QWidget, public platform::Component {
    Q_OBJECT

public:
    enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
    Q_ENUM(TButtonLayout)
    enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
    Q_ENUM(TButtonState)

private:
    Q_PROPERTY(bool AllowAllUp READ AllowAllUp WRITE SetAllowAllUp)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE SetEnabled)
    Q_PROPERTY(TButtonLayout Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
    Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
    Q_PROPERTY(int BkColor READ BkColor WRITE SetBkColor)
    Q_PROPERTY(bool NormalButton READ NormalButton WRITE SetNormalButton)
    Q_PROPERTY(bool AllowEdit READ AllowEdit WRITE SetAllowEdit)
    Q_PROPERTY(QString BitFileName READ BitFileName WRITE SetBitFileName)
    Q_PROPERTY(QString IniName READ IniName WRITE SetIniName)
    Q_PROPERTY(QString IniSection READ IniSection WRITE SetIniSection)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)

public:
    // BkColor's "none": the parent's brush colour is used.
    static constexpr platform::TColor NoColor = 0x1FFFFFFF;

    explicit TvSpeedButton(QWidget* Parent = nullptr);
    ~TvSpeedButton() override;

    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    bool Down() const { return FDown; }
    void SetDown(bool Value) { UpdateDown(Value, false); }
    // Down := Value as the rules above allow; DownChanged(Value) unless Quiet.
    void UpdateDown(bool Value, bool Quiet);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    void SetEnabled(bool Value);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout Value);
    // -1: glyph and caption are centred.
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    // 1 to 4.
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int Value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value);
    bool Visible() const { return !isHidden(); }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }
    platform::TColor BkColor() const { return FBkColor; }
    void SetBkColor(platform::TColor Value);
    // Off: no raised face is drawn.
    bool NormalButton() const { return FNormalButton; }
    void SetNormalButton(bool Value);
    bool AllowEdit() const { return FAllowEdit; }
    void SetAllowEdit(bool Value) { FAllowEdit = Value; }
    QString BitFileName() const { return FBitFileName; }
    // An empty text or the current source changes nothing. The source is
    // kept in the settings unless the button's form is still building it.
    void SetBitFileName(const QString& Value);
    QString IniName() const { return FIniName; }
    void SetIniName(const QString& Value) { FIniName = Value; }
    QString IniSection() const { return FIniSection; }
    void SetIniSection(const QString& Value) { FIniSection = Value; }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);

    // BkColor, or the parent's brush colour when BkColor is none.
    platform::TColor BackColor() const;
    // The glyph as loaded (null before anything is loaded).
    QImage GetGlyph() const { return FGlyph; }
    TButtonState State() const { return FState; }

    platform::TNotifyEvent OnClick;
    platform::TNotifyEvent OnDblClick;
    TLookMouseEvent OnMouseDown;
    TLookMouseEvent OnMouseUp;
    TLookMouseMoveEvent OnMouseMove;

    // The glyph dialog: answers the chosen file (empty: cancelled), given the
    // current source and the directory last used by any button. Replaceable
    // for tests; the default is the file dialog.
    using TAskGlyphFile = std::function<QString(QWidget* Button, const QString& Current, const QString& Dir)>;
    static TAskGlyphFile AskGlyphFile;
    // The directory last used in the glyph dialog.
    static QString LastGlyphDir;

    void Loaded() override;

protected:
    // Called whenever Down changes, except when it is changed quietly.
    virtual void DownChanged(bool Down);
    virtual void Paint(QPainter& Painter);

    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    void LoadGlyph(const QString& Source);
    void SaveSource();
    void TellGroup();
    void UpdateState();
    void Click();
    void EditGlyph();
    QImage StateImage(TButtonState State) const;
    QString IniFile() const;

    bool FAllowAllUp = false;
    int FGroupIndex = 0;
    bool FDown = false;
    QString FCaption;
    TButtonLayout FLayout = blGlyphLeft;
    int FMargin = -1;
    int FNumGlyphs = 4;
    int FSpacing = 4;
    bool FShowHint = false;
    platform::TColor FBkColor = NoColor;
    bool FNormalButton = false;
    bool FAllowEdit = false;
    QString FBitFileName;
    QString FIniName;
    QString FIniSection = QStringLiteral("Buttons");
    bool FTransparent = true;

    TButtonState FState = bsUp;
    bool FDragging = false;  // the left button went down on this button
    QImage FGlyph;
};
