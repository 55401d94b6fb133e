// A combo box that keeps its value in the settings store.
//
// What is kept depends on the style: in drop-down style (an edit with a list)
// the edit text; in every other style the text of the selected item, empty
// when none is selected. Writing the value in drop-down style sets the edit
// text; in the other styles it selects the first item equal to it (case
// ignored) and keeps the selection when there is none, so a stored item that
// is gone from the list does not clear the box.
//
// The value is loaded in the loaded step and saved when it changes; it is also
// saved (when it differs from what was stored) the first time the box's
// window goes after it was made, and when the box is freed.
#pragma once

#include "platform/ui/component.h"
#include "vcomp/controls/vFreeSave.h"
#include "vcomp/persist/vIniSave.h"

#include <QComboBox>
#include <QString>
#include <QStringList>

class TWindowWatch;

class TComboBoxIni : public QComboBox, public platform::Component {
    Q_OBJECT

public:
    // csSimple and csDropDown have an edit; the owner-drawn styles are lists
    // as csDropDownList is.
    enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
    Q_ENUM(TComboBoxStyle)

private:
    Q_PROPERTY(TIniSave* Ini READ Ini)
    Q_PROPERTY(QString AsString READ GetAsString WRITE SetAsString)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(TComboBoxStyle Style READ Style WRITE SetStyle)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)

public:
    explicit TComboBoxIni(QWidget* Parent = nullptr);
    ~TComboBoxIni() override;

    TIniSave* Ini() const { return FIni; }

    QString GetAsString() const;
    void SetAsString(const QString& Value);

    // The edit text, or in the list styles the selected item's text. Setting
    // it does what writing AsString does.
    QString Text() const { return currentText(); }
    void SetText(const QString& Value) { SetAsString(Value); }

    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle Value);
    // -1: none selected.
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int Value) { setCurrentIndex(Value); }
    QStringList Items() const;
    void SetItems(const QStringList& Value);

    // After every change of the value, user's or code's.
    platform::TNotifyEvent OnChange;

    void Loaded() override;

private:
    void Changed();
    void NameChanged(const QString& NewName);

    void FinalSave();

    TIniSave* FIni;
    TWindowWatch* FWatch = nullptr;
    // Declared after FIni, which it uses.
    TFreeSave FFreeSave{this, [this] { FinalSave(); }};
    TComboBoxStyle FStyle = csDropDown;
    QString FName;
};
