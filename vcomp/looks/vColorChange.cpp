/*
 * Reads and sets control colours, keeps the user's changes in a list and moves them to and from
 * the ini file. Load applies stored entries through SetColor without remembering them; with
 * Remember, SetColor adds to the list and clears FSaved, which SaveChanges sets again. The palette
 * window is made on demand, gets its own stored colours and calls PickUpClosed when it closes. The
 * destructor saves what is still unsaved when FAutoSave is on.
 */
#include "vcomp/looks/vColorChange.h"

#include "platform/ini/inifile.h"
#include "platform/kernel/report.h"
#include "vcomp/looks/vAskColor.h"
#include "vcomp/looks/vColorPickUp.h"
#include "vcomp/settings/vIniReadOrder.h"
#include "vcomp/text/vini.h"

#include <QPalette>
#include <QWidget>

namespace {

const QString kRoot = QStringLiteral("root");

void ReportColors(const QString& text) { platform::ReportError("colour schemes", text.toStdString()); }

QMetaProperty ColorProperty(const QObject* c) {
    return platform::FindProperty(c, QStringLiteral("Color"), Qt::CaseSensitive);
}

}  // namespace

bool ControlColor(const QObject* Control, platform::TColor& Color) {
    auto* w = qobject_cast<const QWidget*>(Control);
    if (!w) return false;
    const QMetaProperty p = ColorProperty(w);
    if (p.isValid()) {
        bool ok = false;
        const int v = p.read(w).toInt(&ok);
        // Unlike in BrushColor, a property that does not convert gives 0 here, not the palette
        // colour, and the call still succeeds.
        Color = ok ? v : 0;
        return true;
    }
    Color = platform::FromQColor(w->palette().color(QPalette::Window));
    return true;
}

bool SetControlColor(QObject* Control, platform::TColor Color) {
    auto* w = qobject_cast<QWidget*>(Control);
    if (!w) return false;
    const QMetaProperty p = ColorProperty(w);
    if (p.isValid()) return p.isWritable() && p.write(w, int(Color));
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, platform::ToQColor(Color));
    w->setPalette(palette);
    // Without this a child widget may leave its background unpainted, and the new palette colour
    // would not show.
    w->setAutoFillBackground(true);
    return true;
}

TColorChange::TColorChange(QObject* Owner) {
    if (Owner) platform::SetOwner(this, Owner);
}

TColorPickUpForm* TColorChange::PickUp() const { return static_cast<TColorPickUpForm*>(FPickUp.data()); }

TColorChange::~TColorChange() {
    // The QPointer turns null by itself when the window was destroyed elsewhere, so it is not
    // deleted twice.
    if (FPickUp) delete FPickUp.data();
    if (FAutoSave && !FSaved) SaveChanges();
}

bool TColorChange::AddChange(const QString& Name, const QString& Section, platform::TColor Color) {
    for (TChange& c : FChanges) {
        if (c.Name.compare(Name, Qt::CaseInsensitive) == 0 && c.Section.compare(Section, Qt::CaseInsensitive) == 0) {
            if (c.Color == Color) return false;
            c.Color = Color;
            return true;
        }
    }
    FChanges.push_back({Name, Section, Color});
    return true;
}

QString TColorChange::NameOf(const QObject* Component) const {
    const QString name = platform::Name(Component);
    // A nameless owner gets "root", the key that FindIn maps back to the form when loading.
    if (name.isEmpty() && Component == platform::Owner(this)) return kRoot;
    return name;
}

QString TColorChange::SectionOwnerName(const QObject* Component) const {
    // A form heads its own section even when another component owns it; anything else is filed
    // under its owner's name.
    if (platform::IsForm(Component)) return platform::Name(Component);
    return platform::Name(platform::Owner(Component));
}

bool TColorChange::IsOwnComponent(const QObject* Component) const {
    const QObject* owner = platform::Owner(this);
    return Component && owner && (Component == owner || platform::Owner(Component) == owner);
}

QObject* TColorChange::FindIn(const QObject* Form, const QString& Name) const {
    if (!Form || Name.isEmpty()) return nullptr;
    if (Name.compare(platform::Name(Form), Qt::CaseInsensitive) == 0 || Name.compare(kRoot, Qt::CaseInsensitive) == 0)
        return const_cast<QObject*>(Form);
    return platform::FindComponent(Form, Name);
}

QObject* TColorChange::FindByName(const QString& Name) const { return FindIn(platform::Owner(this), Name); }

bool TColorChange::GetColor(const QObject* Control, platform::TColor& Color) const {
    return ControlColor(Control, Color);
}

void TColorChange::SetColor(QObject* Control, platform::TColor Color, bool Remember) {
    platform::TColor now = 0;
    if (!GetColor(Control, now)) return;
    if (now != Color) SetControlColor(Control, Color);
    // The colour is read back, so a write that was refused or altered is not remembered. A colour
    // the control already had passes this test and can still be remembered.
    if (!GetColor(Control, now) || now != Color || !Remember) return;
    // The form itself goes under its own name; a nameless owner under "root".
    QString name = platform::Name(Control);
    if (name.isEmpty()) name = NameOf(Control);
    if (name.isEmpty()) return;
    if (AddChange(name, SectionOwnerName(Control), Color)) FSaved = false;
}

void TColorChange::PickColor(QObject* Control) {
    platform::TColor colour = 0;
    if (!GetColor(Control, colour)) return;
    // The dialog works on a local copy, so cancelling leaves both the control and the list of
    // changes as they were.
    if (RunAskColor(qobject_cast<QWidget*>(Control), colour)) SetColorRemember(Control, colour);
}

TColorPickUpForm* TColorChange::ShowPickUp(bool Modal) {
    if (!FPickUp) {
        QObject* form = platform::OwnerForm(this);
        if (!form) form = platform::Owner(this);
        auto* pickUp = new TColorPickUpForm(this, form);
        FPickUp = pickUp;
        if (form) platform::SetOwner(pickUp, form);
        // Applies the window's own stored colours, by default from section
        // "ColorPickUpForm-Colors"; its constructor has already set the names that Load looks up.
        Load(pickUp, FIniSection);
    }
    TColorPickUpForm* pickUp = PickUp();
    if (Modal) {
        pickUp->ShowModal();
        // By now the modal window has closed and may be due for deletion, so no pointer to it is
        // handed out.
        return nullptr;
    }
    pickUp->show();
    pickUp->activateWindow();
    return pickUp;
}

void TColorChange::PickUpClosed() {
    SaveChanges();
    FPickUp = nullptr;
}

QString TColorChange::IniFile() const {
    if (FIniName == QStringLiteral("-")) return {};
    return IniFileName(FIniName, QStringLiteral(".ini"));
}

void TColorChange::Load(QObject* Form, const QString& Section) {
    const QString file = IniFile();
    if (file.isEmpty() || !Form) return;
    platform::IniFile ini(file);
    // Must be put together the same way as in SaveChanges, for instance "Main-Colors", or the
    // stored colours would not be found.
    const QString section = platform::Name(Form) + QLatin1Char('-') + Section;
    for (const QString& key : ini.ReadSection(section)) {
        QObject* c = FindIn(Form, key);
        platform::TColor present = 0;
        if (!c || !GetColor(c, present)) continue;
        SetColor(c, IniStrToInt(ini.ReadString(section, key, QString()), present), false);
    }
    FSaved = true;
}

void TColorChange::LoadForOwner() {
    QObject* form = platform::OwnerForm(this);
    if (!form) form = platform::Owner(this);
    Load(form, FIniSection);
}

void TColorChange::LoadForm(QObject* Form) { Load(Form, FIniSection); }

void TColorChange::SaveChanges() {
    const QString file = IniFile();
    if (file.isEmpty()) return;
    platform::IniFile ini(file);
    ini.SetWriteThrough(false);
    bool ok = true;
    for (const TChange& c : FChanges)
        ok = ini.WriteString(c.Section + QLatin1Char('-') + FIniSection, c.Name, ColorValueText(c.Color)) && ok;
    // The call stands left of &&, as WriteString does above, so one failed entry stops neither the
    // other writes nor the update.
    ok = ini.UpdateFile() && ok;
    if (!ok) ReportColors(QStringLiteral("The colours were not saved: %1").arg(ini.LastError()));
    FSaved = true;
}

void TColorChange::Loaded() {
    if (FAutoSave) LoadForOwner();
}
