// Per-component persistence in the settings store, and window positions.
//
// A persistent component owns a TIniSave and publishes it as the object
// property "Ini". The TIniSave reads one published text property of its owner
// (PropName, by default "AsString") from the settings store in the owner's
// loaded step, and writes it back when the value changes (AutoSave) or when the
// owner is destroyed. Section and key come from the names of the form and the
// component, so a component placed on a form needs no further setup:
//   section  IniSection, else the owning form's name + "-Params" ("-Params"
//            with no form on the chain of owners)
//   key      SaveName, else the owner's name with everything up to and
//            including GenName cut off (the full name when the rest would be
//            empty or begin with a digit, blank or punctuation), behind the
//            names of the frames it sits on ("Frame1.MaxHz")
// IniName is the read order ("" the default order); an IniName or IniSection
// of "-" means no storage at all.
#pragma once

#include "platform/ui/component.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class TIniSave : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool AutoSave READ AutoSave WRITE SetAutoSave)
    Q_PROPERTY(QString IniName READ IniName WRITE SetIniName)
    Q_PROPERTY(QString IniSection READ IniSection WRITE SetIniSection)
    Q_PROPERTY(QString SaveName READ SaveName WRITE SetSaveName)
    Q_PROPERTY(QString PropName READ PropName WRITE SetPropName)
    Q_PROPERTY(QString GenName READ GenName WRITE SetGenName)
    Q_PROPERTY(QString AsString READ GetAsString WRITE SetAsString)

public:
    // Freed with its owner (it is the owner's Qt child); an owner may free it
    // earlier itself.
    explicit TIniSave(QObject* Owner);
    ~TIniSave() override;

    QObject* Owner() const { return FOwner; }

    bool AutoSave() const { return FAutoSave; }
    void SetAutoSave(bool Value) { FAutoSave = Value; }
    QString IniName() const { return FIniName; }
    void SetIniName(const QString& Value) { FIniName = Value; }
    QString IniSection() const { return FIniSection; }
    void SetIniSection(const QString& Value) { FIniSection = Value; }
    QString SaveName() const { return FSaveName; }
    void SetSaveName(const QString& Value) { FSaveName = Value; }
    QString PropName() const { return FPropName; }
    void SetPropName(const QString& Value) { FPropName = Value; }
    // Until set: the owner's class name without its first letter, at most 20
    // characters ("TFoo" -> "Foo").
    QString GenName() const;
    void SetGenName(const QString& Value);

    // The read order to use; "-" when IniName or IniSection is "-".
    virtual QString GetIniName() const;
    virtual QString GetKey() const;
    virtual QString GetSection() const;
    // Reads the stored value into the owner; a missing key changes nothing.
    virtual void Load();
    // The owner's loaded step calls this; it loads the first time only.
    virtual void Loaded();
    // Writes the owner's value (not while loading) and remembers it.
    virtual void Save();
    // Save, unless the owner is still being built by its form.
    virtual void SaveIfReady();
    // With AutoSave, SaveIfReady when the value differs from the remembered one.
    virtual void SaveIfChanged();
    virtual void SetAsString(const QString& Value);
    virtual QString GetAsString() const;
    // The owner's value := the remembered one.
    virtual void Restore();
    // The remembered value := the owner's value.
    virtual void Remember();
    // SaveIfChanged, the first time after creation or after ResetSaveOnce.
    // Owners call it when their window goes, and ResetSaveOnce when it is made
    // again, so that a change is not lost when a window is rebuilt.
    virtual void SaveOnce();
    virtual void ResetSaveOnce();

    bool IsLoaded() const { return FLoaded; }
    bool IsLoading() const { return FLoading; }
    QString Remembered() const { return FRemembered; }

private:
    QObject* FOwner;
    bool FAutoSave = false;
    QString FIniName;
    QString FIniSection;
    QString FSaveName;
    QString FPropName = QStringLiteral("AsString");
    QString FGenName;
    bool FGenNameSet = false;
    QString FRemembered;
    bool FLoaded = false;
    bool FLoading = false;
    bool FSavedOnce = false;
};

// For every component Root owns that publishes an "Ini" TIniSave whose IniName
// equals IniName (any, when IniName is empty): Restore (RestoreAllIni), or Save
// and Remember (SaveAllIni). A component without such an Ini is searched in
// turn for the components it owns.
void RestoreAllIni(QObject* Root, const QString& IniName);
void SaveAllIni(QObject* Root, const QString& IniName);

// Keeps the position and size of the form that owns it, in section "Pos"
// under the form's name, as "Left,Top,Width,Height". The stored position is
// applied in the loaded step and written when the component is freed.
class TSavePos : public QObject, public platform::Component {
    Q_OBJECT
    Q_PROPERTY(TIniSave* Ini READ Ini)
    Q_PROPERTY(bool NoPos READ NoPos WRITE SetNoPos)
    Q_PROPERTY(bool NoSize READ NoSize WRITE SetNoSize)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QString AsString READ GetAsString WRITE SetAsString)

public:
    explicit TSavePos(QObject* Owner = nullptr);
    ~TSavePos() override;

    TIniSave* Ini() const { return FIni; }
    // The stored position is not applied (it is still written).
    bool NoPos() const { return FNoPos; }
    void SetNoPos(bool Value) { FNoPos = Value; }
    // The stored size is not applied (it is still written).
    bool NoSize() const { return FNoSize; }
    void SetNoSize(bool Value) { FNoSize = Value; }
    // Off: nothing is written when the component is freed.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }

    // The form's Left, Top, Width and Height joined by ','; empty before the
    // loaded step found the form.
    QString GetAsString() const;
    // Applies a stored text to the form; a missing or bad field keeps the
    // form's value, and the form is kept reachable on the screen.
    void SetAsString(const QString& Value);

    QWidget* Form() const { return FForm; }

    void Loaded() override;

    // The size of the screen the form is kept on; empty: the primary screen.
    static std::function<QSize()> ScreenSize;

private:
    TIniSave* FIni;
    QPointer<QWidget> FForm;
    bool FNoPos = false;
    bool FNoSize = false;
    bool FEnabled = true;
};
