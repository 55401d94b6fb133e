/*
 * Paints a caption inside up to two bevels and keeps that caption through the TIniSave it owns.
 * SetCaption is the one way in for new text, from SetAsString too, so a repaint, an optional save
 * and AfterChange follow in that order.
 */
#include "vcomp/controls/vSavePanel.h"

#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>

TSavePanel::TSavePanel(QWidget* Parent) : QFrame(Parent), FIni(new TIniSave(this)) {
    FIni->SetAutoSave(false);
    FIni->SetPropName(QStringLiteral("AsString"));
}

TSavePanel::~TSavePanel() {
    // The FinalSave callback uses FIni, so this has to come before the delete.
    FFreeSave.Destroying();
    delete FIni;
    FIni = nullptr;
}

void TSavePanel::Loaded() {
    FIni->SetGenName(FIni->GenName());
    FIni->Loaded();
}

void TSavePanel::SetCaption(const QString& Value) {
    FCaption = Value;
    update();
    if (FIni->AutoSave()) FIni->SaveIfReady();
    if (AfterChange) AfterChange(this);
}

void TSavePanel::SetColor(platform::TColor Value) {
    FColor = Value;
    update();
}

void TSavePanel::SetBevelInner(TPanelBevel Value) {
    FBevelInner = Value;
    update();
}

void TSavePanel::SetBevelOuter(TPanelBevel Value) {
    FBevelOuter = Value;
    update();
}

void TSavePanel::SetBevelWidth(int Value) {
    FBevelWidth = std::max(1, Value);
    update();
}

void TSavePanel::SetAlignment(Qt::Alignment Value) {
    FAlignment = Value;
    update();
}

void TSavePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect r = rect();
    p.fillRect(r, platform::ToQColor(FColor));
    for (TPanelBevel bevel : {FBevelOuter, FBevelInner}) {
        if (bevel == bvNone) continue;
        qDrawShadePanel(&p, r, palette(), bevel == bvLowered, FBevelWidth);
        // The next bevel starts inside this one, 4 pixels further in at the default width; bvNone
        // takes no room.
        r.adjust(FBevelWidth, FBevelWidth, -FBevelWidth, -FBevelWidth);
    }
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r.adjusted(2, 0, -2, 0), int(FAlignment), FCaption);
}

void TSavePanel::FinalSave() {
    // Without a load there is no stored caption to write back.
    if (FIni->IsLoaded()) FIni->Save();
}
