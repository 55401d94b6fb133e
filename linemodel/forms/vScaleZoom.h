// The zoom window of a drawing surface: shifts the picture by 10 pixels,
// mirrors it, and zooms by 1.2, both axes together while "x/y = 1" is
// checked. One window per surface; closing it frees it, and a surface that
// goes closes its window.
#pragma once

#include "linemodel/model/Scale.h"
#include "platform/ui/form.h"

#include <QPointer>

class QPushButton;
class TvCheckBox;
class TSavePos;

class TFormScaleZoom : public platform::TForm {
    Q_OBJECT

public:
    explicit TFormScaleZoom(TScale* Scale);

    TScale* Scale() const { return FScale.data(); }

    QPushButton* Button1;  // up: Origo.y - 10
    QPushButton* Button2;  // down: Origo.y + 10
    QPushButton* Button3;  // right: Origo.x + 10
    QPushButton* Button4;  // left: Origo.x - 10
    QPushButton* ButtonSwap;
    QPushButton* Button5;  // taller
    QPushButton* Button6;  // lower
    QPushButton* Button7;  // narrower
    QPushButton* Button8;  // wider
    TvCheckBox* CheckBoxXY1;
    QPushButton* ButtonOK;
    TSavePos* SavePos;

private:
    bool XY1() const;
    QPointer<TScale> FScale;
};

// Shows the surface's zoom window, making it on first use.
TFormScaleZoom* ShowZoom(TScale* Scale);
