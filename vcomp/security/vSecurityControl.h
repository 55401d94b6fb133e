// The access control: one controller for the application (on the users form
// as SecurityControl1) and one TSecurityForForm on each form that takes part.
//
// Which components take part, and with which requirement:
//  1. Forms: the controller's Forms patterns (and the file's
//     [Security-Forms]) against the form's name; a form that has a component
//     "SecurityForForm1" or "SecurityForForm" of this class takes part
//     whatever they say, else a matching form gets a new one
//     ("SecurityForForm") whose DefaultSecurity is the line's text.
//  2. Components owned by the form, except the TSecurityForForm, forms,
//     timers, stop controls and those with an explicit item: by name (the
//     controller's Names when AddFromSecurity, the form's Names, the file's
//     [FormName-SecurityNames]); taking part gives an item with the line's
//     text, exclusion none; a name that is not named is tried by class name
//     (Components lists and [FormName-SecurityComponents] likewise), taking
//     part there gives the class line's text, else the "!" name line's.
//  3. An empty text is the form's DefaultText. Without a text, panels,
//     labels, data sets and tool bars get level 0. A form's default button
//     and a button with a modal result always get level 0.
//  4. [Security-FormName] then sets the stored requirement of each item.
//
// ApplyToForms does this for every form there is, and for every form made
// afterwards when its creation ends (dialogs made on demand). Changing
// UserSecurityLevel re-applies every attached form at once.
//
// User-interface thread only.
#pragma once

#include "platform/ini/inifile.h"
#include "platform/ui/component.h"
#include "vcomp/security/vSecurity.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TSecurityControl;

using TNotifySecurityScan = std::function<void(TSecurityControl* Sender)>;

class TSecurityForForm : public QObject, public platform::Component {
    Q_OBJECT
    Q_PROPERTY(QStringList Components READ Components WRITE SetComponents)
    Q_PROPERTY(QStringList Names READ Names WRITE SetNames)
    Q_PROPERTY(bool AddFromSecurity READ AddFromSecurity WRITE SetAddFromSecurity)
    Q_PROPERTY(QString DefaultSecurity READ DefaultSecurity WRITE SetDefaultSecurity)
    Q_PROPERTY(QString FormName READ FormName)

public:
    explicit TSecurityForForm(QObject* Parent = nullptr);
    ~TSecurityForForm() override;

    TSecurityControl* SecurityControl() const { return FControl.data(); }
    void SetSecurityControl(TSecurityControl* Value);
    QStringList Components() const { return FComponents; }
    void SetComponents(const QStringList& Value) { FComponents = Value; }
    QStringList Names() const { return FNames; }
    void SetNames(const QStringList& Value) { FNames = Value; }
    bool AddFromSecurity() const { return FAddFromSecurity; }
    void SetAddFromSecurity(bool Value) { FAddFromSecurity = Value; }
    QString DefaultSecurity() const { return FDefaultSecurity; }
    void SetDefaultSecurity(const QString& Value) { FDefaultSecurity = Value; }
    QString FormName() const;
    QObject* Form() const;

    TSecurityCollection& Items() { return FItems; }
    // The automatic items, in the order they were made.
    int AutoCount() const { return int(FAuto.size()); }
    TvSecurity* AutoItems(int Index) const { return FAuto.at(size_t(Index)).get(); }
    // The item (explicit first) of that component; null when none.
    TvSecurity* ItemOf(const QObject* Component) const;
    // Explicit, then automatic.
    QList<TvSecurity*> AllItems() const;

    bool IsAllowed(int Level) const;
    void BuildItems();
    void SaveItems(platform::CustomIniFile* Ini);
    void LoadItemsOwnFile();
    void LoadItems(platform::CustomIniFile* Ini);
    void ApplyAll();
    QString DefaultText() const;

    // Called by the items' components when they are freed.
    void ComponentGone(QObject* Component);

private:
    friend class TSecurityControl;
    QPointer<TSecurityControl> FControl;
    QStringList FComponents, FNames;
    bool FAddFromSecurity = true;
    QString FDefaultSecurity;
    TSecurityCollection FItems{this};
    std::vector<std::unique_ptr<TvSecurity>> FAuto;
};

class TSecurityControl : public QObject, public platform::Component {
    Q_OBJECT
    Q_PROPERTY(int UserSecurityLevel READ UserSecurityLevel WRITE SetUserSecurityLevel)
    Q_PROPERTY(QString DefaultSecurity READ DefaultSecurity WRITE SetDefaultSecurity)
    Q_PROPERTY(QStringList Components READ Components WRITE SetComponents)
    Q_PROPERTY(QStringList Names READ Names WRITE SetNames)
    Q_PROPERTY(QStringList Forms READ Forms WRITE SetForms)

public:
    // Opens the security file: IniFileName(".sec", ".ini").
    explicit TSecurityControl(QObject* Parent = nullptr);
    ~TSecurityControl() override;

    int UserSecurityLevel() const { return FUserSecurityLevel; }
    // A change re-applies every attached form; the same value does nothing.
    void SetUserSecurityLevel(int Value);
    QString DefaultSecurity() const { return FDefaultSecurity; }
    void SetDefaultSecurity(const QString& Value) { FDefaultSecurity = Value; }
    QStringList Components() const { return FComponents; }
    void SetComponents(const QStringList& Value) { FComponents = Value; }
    QStringList Names() const { return FNames; }
    void SetNames(const QStringList& Value) { FNames = Value; }
    QStringList Forms() const { return FForms; }
    void SetForms(const QStringList& Value) { FForms = Value; }
    TNotifySecurityScan NotifySecurityScan;

    platform::CustomIniFile* SecurityFile() const { return FFile.get(); }

    // A negative level is the first number of DefaultSecurity (4 when that is
    // not a number).
    int EffectiveLevel(int Level) const;
    bool IsAllowed(int Level) const { return AppliedLevel() >= EffectiveLevel(Level); }
    // The security editor's test level (-1: none). While one is set, the
    // levels are applied with the lower of it and UserSecurityLevel: testing
    // shows less, never more. A change re-applies every attached form.
    int TestLevel() const { return FTestLevel; }
    void SetTestLevel(int Value);
    int AppliedLevel() const {
        return FTestLevel >= 0 && FTestLevel < FUserSecurityLevel ? FTestLevel : FUserSecurityLevel;
    }
    // The security editor while one is open (kept by the editor).
    QObject* Editor() const { return FEditor.data(); }
    void SetEditor(QObject* Value) { FEditor = Value; }
    void AddForm(TSecurityForForm* Form);
    void RemoveForm(TSecurityForForm* Form);
    QList<TSecurityForForm*> AttachedForms() const;
    void SaveAll();
    void LoadAll();
    // Attaches every form there is (and, from now on, every form made), builds
    // their items and applies the levels.
    void ApplyToForms();
    // The levels applied to every attached form, then NotifySecurityScan.
    void ApplyLevels();
    // The attached forms' names, with the forms beside them.
    void ListForms(QStringList& Names, QList<QObject*>& Forms) const;

    // Takes part in the control when its patterns say so or it has its own
    // TSecurityForForm: attached, items built, levels applied. False when
    // the form does not take part.
    bool AttachForm(QObject* Form);

private:
    void AddFileLists();

    int FUserSecurityLevel = 0;
    int FTestLevel = -1;
    QPointer<QObject> FEditor;
    QString FDefaultSecurity = QStringLiteral("4");
    QStringList FComponents{QStringLiteral("*")};
    QStringList FNames;
    QStringList FForms{QStringLiteral("*")};
    std::unique_ptr<platform::CustomIniFile> FFile;
    QList<QPointer<TSecurityForForm>> FAttached;
    bool FFileListsAdded = false;
    int FCreatedHook = 0;
};
