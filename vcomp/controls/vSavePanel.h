// A caption panel that keeps its caption in the settings store.
//
// Setting Caption (or AsString) shows the text, remembers it, saves it when
// AutoSave is on and then fires AfterChange; AsString is the remembered
// caption, trimmed. The caption is loaded in the loaded step and saved when
// the panel is freed. Colours are the form library's BGR values.
#pragma once

#include "platform/ui/color.h"
#include "platform/ui/component.h"
#include "vcomp/controls/vFreeSave.h"
#include "vcomp/persist/vIniSave.h"

#include <QFrame>
#include <QString>

class TSavePanel : public QFrame, public platform::Component {
    Q_OBJECT

public:
    enum TPanelBevel { bvNone, bvLowered, bvRaised };
    Q_ENUM(TPanelBevel)

private:
    Q_PROPERTY(TIniSave* Ini READ Ini)
    Q_PROPERTY(QString AsString READ GetAsString WRITE SetAsString)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(TPanelBevel BevelInner READ BevelInner WRITE SetBevelInner)
    Q_PROPERTY(TPanelBevel BevelOuter READ BevelOuter WRITE SetBevelOuter)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE SetBevelWidth)

public:
    explicit TSavePanel(QWidget* Parent = nullptr);
    ~TSavePanel() override;

    TIniSave* Ini() const { return FIni; }

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    QString GetAsString() const { return FCaption.trimmed(); }
    void SetAsString(const QString& Value) { SetCaption(Value); }

    platform::TColor Color() const { return FColor; }
    void SetColor(platform::TColor Value);
    TPanelBevel BevelInner() const { return FBevelInner; }
    void SetBevelInner(TPanelBevel Value);
    TPanelBevel BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel Value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    // Where the caption sits; right and vertically centred by default.
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment Value);

    platform::TNotifyEvent AfterChange;

    void Loaded() override;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    void FinalSave();

    TIniSave* FIni;
    // Declared after FIni, which it uses.
    TFreeSave FFreeSave{this, [this] { FinalSave(); }};
    QString FCaption;
    platform::TColor FColor = 0x80FFFF;
    TPanelBevel FBevelInner = bvLowered;
    TPanelBevel FBevelOuter = bvRaised;
    int FBevelWidth = 4;
    Qt::Alignment FAlignment = Qt::AlignRight | Qt::AlignVCenter;
};
