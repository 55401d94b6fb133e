// A picture file painted as a tiled or stretched background, so that several
// background pieces on the screen line up as one wallpaper.
//
// | Relative   | the picture's origin is                               |
// |------------|-------------------------------------------------------|
// | brrScreen  | the screen's corner: pieces anywhere line up          |
// | brrForm    | the form's corner (nothing is drawn outside a form)   |
// | brrParent  | the parent's corner                                   |
// | brrControl | the control's own corner                              |
//
// Tiled, the picture covers a screen-sized bitmap from 0,0 and the control
// shows the part of it at its origin; Strech scales the whole picture into
// the control, whatever its origin. Transparent leaves the picture's white pixels out. A missing
// name, file or unreadable picture draws nothing and raises nothing. The
// prepared bitmaps are shared by every background of the program, by file
// name (with ".s" for stretched use).
#pragma once

#include "platform/ui/component.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class TBackroundImage : public QWidget, public platform::Component {
    Q_OBJECT

public:
    enum TBRIRelative { brrScreen, brrForm, brrParent, brrControl };
    Q_ENUM(TBRIRelative)

private:
    Q_PROPERTY(QString BitmapName READ BitmapName WRITE SetBitmapName)
    Q_PROPERTY(TBRIRelative Relative READ Relative WRITE SetRelative)
    Q_PROPERTY(bool Strech READ Strech WRITE SetStrech)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)

public:
    explicit TBackroundImage(QWidget* Parent = nullptr);
    ~TBackroundImage() override;

    QString BitmapName() const { return FBitmapName; }
    void SetBitmapName(const QString& Value);
    TBRIRelative Relative() const { return FRelative; }
    void SetRelative(TBRIRelative Value);
    bool Strech() const { return FStrech; }
    void SetStrech(bool Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);

    // The paint box's own painting, after the picture.
    platform::TNotifyEvent OnPaint;

    // The bitmap in use (prepared on the first paint after a change); null
    // when there is nothing to draw.
    QImage Bitmap();
    // The size of the screen a tiled bitmap covers; empty: the primary screen.
    static std::function<QSize()> ScreenSize;
    // Forgets every prepared bitmap (a picture file was replaced).
    static void ClearCache();

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    void Unprepare();

    QString FBitmapName;
    TBRIRelative FRelative = brrScreen;
    bool FStrech = false;
    bool FTransparent = false;
    bool FPrepared = false;
    QImage FBitmap;
};
