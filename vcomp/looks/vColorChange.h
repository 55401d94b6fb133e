// Colour schemes: the user recolours the program's windows at run time, and
// the chosen colours are kept per form.
//
// Any control can be given a new colour, through the colour dialog
// (PickColor) or by dragging a colour from the palette window
// (TColorPickUpForm) onto it. A control's colour is its published "Color"
// (BGR) where it has one, else the background of its palette.
//
// Changed colours are remembered and written per owning form:
//   file     IniFileName(IniName, ".ini"), the program's ini when IniName is
//            empty; nothing is loaded or saved when IniName is "-"
//   section  the owning form's name, '-' and IniSection ("FormV3700Tausta-Colors")
//   key      the component's name; the form itself under its own name, or
//            "root" when it has none
//   value    '$' and the colour in hexadecimal without leading zeros ("$FF")
// A stored key that names no component of the form is skipped. Names are
// kept whole, however long.
#pragma once

#include "platform/ui/color.h"
#include "platform/ui/component.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QWidget;
class TColorPickUpForm;

class TColorChange : public QObject, public platform::Component {
    Q_OBJECT
    Q_PROPERTY(QString IniName READ IniName WRITE SetIniName)
    Q_PROPERTY(QString IniSection READ IniSection WRITE SetIniSection)
    Q_PROPERTY(bool AutoSave READ AutoSave WRITE SetAutoSave)

public:
    struct TChange {
        QString Name;
        QString Section;
        platform::TColor Color;
    };

    // Owner is the component it works for (its form).
    explicit TColorChange(QObject* Owner = nullptr);
    ~TColorChange() override;

    QString IniName() const { return FIniName; }
    void SetIniName(const QString& Value) { FIniName = Value; }
    QString IniSection() const { return FIniSection; }
    void SetIniSection(const QString& Value) { FIniSection = Value; }
    bool AutoSave() const { return FAutoSave; }
    void SetAutoSave(bool Value) { FAutoSave = Value; }

    // True after loading or saving; false after a remembered change.
    bool Saved() const { return FSaved; }
    const std::vector<TChange>& Changes() const { return FChanges; }
    // Adds (Name, Section) with Colour, or updates the colour of an entry of
    // that pair (ignoring case). True when something was added or changed.
    bool AddChange(const QString& Name, const QString& Section, platform::TColor Color);

    virtual QString NameOf(const QObject* Component) const;
    virtual QString SectionOwnerName(const QObject* Component) const;
    virtual bool IsOwnComponent(const QObject* Component) const;
    virtual QObject* FindByName(const QString& Name) const;
    // False when the object is not a control.
    virtual bool GetColor(const QObject* Control, platform::TColor& Color) const;
    virtual void SetColor(QObject* Control, platform::TColor Color, bool Remember);
    void SetColorRemember(QObject* Control, platform::TColor Color) { SetColor(Control, Color, true); }
    // The colour dialog with the control's colour; the choice is set and
    // remembered.
    virtual void PickColor(QObject* Control);
    // The palette window (one at a time); modal runs it until it closes.
    virtual TColorPickUpForm* ShowPickUp(bool Modal);
    TColorPickUpForm* PickUp() const;

    // Form's stored colours (section Form's name + '-' + Section) applied to
    // its components and itself, not remembered.
    virtual void Load(QObject* Form, const QString& Section);
    virtual void LoadForOwner();
    virtual void LoadForm(QObject* Form);
    virtual void SaveChanges();

    void Loaded() override;

    // The palette window closed: saves the changes and forgets it.
    void PickUpClosed();

private:
    QString IniFile() const;
    QObject* FindIn(const QObject* Form, const QString& Name) const;

    QString FIniName;
    QString FIniSection = QStringLiteral("Colors");
    bool FAutoSave = true;
    bool FSaved = true;
    std::vector<TChange> FChanges;
    QPointer<QObject> FPickUp;  // a TColorPickUpForm
};

// A control's colour and its change, as TColorChange sees them.
bool ControlColor(const QObject* Control, platform::TColor& Color);
bool SetControlColor(QObject* Control, platform::TColor Color);
