// One controlled component's requirement: the user's level must reach Level
// for the component to be enabled and Visibility for it to be shown.
//
// The requirement drives the component through the security gate of
// platform/ui (a widget stays disabled or hidden however the program sets it)
// unless a LevelProperty or VisibilityProperty names another boolean property
// to write; a component that is not a widget gets its "Enabled" and "Visible"
// (or "TabVisible" where it has one) written by name. Stop controls never get
// a requirement (platform::IsStopControl).
//
// Text form: level ";" visibility ("4;0"). A negative level or visibility
// stands for the controller's default level.
#pragma once

#include "platform/ini/inifile.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TSecurityForForm;
class TvSecurity;

// A control that never takes part: one marked with platform::MarkAsStopControl,
// and the main operator form's stop button (ButtonStop of TFormV3700, the
// form FormV3700) even
// when its form forgot to mark it.
bool IsSecurityExempt(const QObject* Component);

using TNotifySecurity = std::function<void(TvSecurity* Sender, bool Allowed)>;

class TvSecurity : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Level READ Level WRITE SetLevel)
    Q_PROPERTY(int Visibility READ Visibility WRITE SetVisibility)
    Q_PROPERTY(QObject* ItemToControl READ ItemToControl WRITE SetItemToControl)
    Q_PROPERTY(QString LevelProperty READ LevelProperty WRITE SetLevelProperty)
    Q_PROPERTY(QString VisibilityProperty READ VisibilityProperty WRITE SetVisibilityProperty)

public:
    // Text parsed as level;visibility, missing parts 0.
    TvSecurity(TSecurityForForm* Form, const QString& Text, QObject* Component);
    ~TvSecurity() override;

    int Level() const { return FLevel; }
    virtual void SetLevel(int Value);
    int Visibility() const { return FVisibility; }
    virtual void SetVisibility(int Value);
    QObject* ItemToControl() const { return FItem.data(); }
    virtual void SetItemToControl(QObject* Value);
    QString LevelProperty() const { return FLevelProperty; }
    void SetLevelProperty(const QString& Value) { FLevelProperty = Value; }
    QString VisibilityProperty() const { return FVisibilityProperty; }
    void SetVisibilityProperty(const QString& Value) { FVisibilityProperty = Value; }
    // Kept with the item; the access control itself does not call them.
    TNotifySecurity OnLevel, OnVisibility;

    QString GetText() const;
    // Parses and applies.
    void SetText(const QString& S);
    // Parses without applying.
    void ParseText(const QString& S);
    QString LevelText() const { return QString::number(FLevel); }
    void SetLevelText(const QString& S);
    QString VisibilityText() const { return QString::number(FVisibility); }
    void SetVisibilityText(const QString& S);

    TSecurityForForm* Form() const { return FForm; }
    bool LevelAllowed() const;
    bool VisibilityAllowed() const;

    // Writes level;visibility under [Security-FormName], key the component's
    // name; Load reads it back (and applies) when there is a line.
    void Save(platform::CustomIniFile* Ini) const;
    void Load(platform::CustomIniFile* Ini);
    // A key press of the security editor: a digit sets the level, the
    // visibility or both (Which: 1 level, 2 visibility, 3 both) to it, a
    // blank 0, "-" -1; any other key changes nothing. True when a value was
    // set.
    bool SetFromKey(QChar Key, int Which);

    // Drives the component with these states.
    void ApplyValues(bool Enabled, bool Visible);
    // Drives it with LevelAllowed and VisibilityAllowed.
    void Apply();
    // Every container up the component's parent chain that has an item of the
    // same form with a higher level gets this item's level, is applied and
    // saved; true when any was changed.
    bool LowerParents(platform::CustomIniFile* Ini);

private:
    TSecurityForForm* FForm;
    QPointer<QObject> FItem;
    int FLevel = 0;
    int FVisibility = 0;
    QString FLevelProperty, FVisibilityProperty;
};

// The variant of explicit items: setting its level changes nothing while a
// LevelProperty or an OnLevel handler is set.
class TvSecurityLevel : public TvSecurity {
    Q_OBJECT

public:
    using TvSecurity::TvSecurity;
    void SetLevel(int Value) override;
};

class TSecurityCollectionItem : public QObject {
    Q_OBJECT

public:
    explicit TSecurityCollectionItem(TSecurityForForm* Form);
    TvSecurityLevel* Security() const { return FSecurity.get(); }

    int Level() const { return FSecurity->Level(); }
    void SetLevel(int Value) { FSecurity->SetLevel(Value); }
    int Visibility() const { return FSecurity->Visibility(); }
    void SetVisibility(int Value) { FSecurity->SetVisibility(Value); }
    QObject* ItemToControl() const { return FSecurity->ItemToControl(); }
    void SetItemToControl(QObject* Value) { FSecurity->SetItemToControl(Value); }

private:
    std::unique_ptr<TvSecurityLevel> FSecurity;
};

// The explicit items of a form.
class TSecurityCollection {
public:
    explicit TSecurityCollection(TSecurityForForm* Form) : FForm(Form) {}
    // A new item for Component at Level;Visibility.
    TSecurityCollectionItem* Add(QObject* Component, int Level, int Visibility = 0);
    int Count() const { return int(FItems.size()); }
    TSecurityCollectionItem* Items(int Index) const { return FItems.at(size_t(Index)).get(); }
    // The item of that component; null when none.
    TSecurityCollectionItem* Find(const QObject* Component) const;
    void Remove(const QObject* Component);

private:
    TSecurityForForm* FForm;
    std::vector<std::unique_ptr<TSecurityCollectionItem>> FItems;
};
