/*
 * Moves one text property of a component to and from the settings store, and keeps a form's
 * position by the same means. TIniSave builds section and key from names, loads once in the
 * owner's loaded step and remembers the value; later saves compare with that value and Restore
 * returns to it. RestoreAllIni and SaveAllIni walk the ownership tree to do this for a whole
 * window. TSavePos owns a TIniSave and offers the form's bounds as its AsString text.
 */
#include "vcomp/persist/vIniSave.h"

#include "vcomp/settings/vIniReadOrder.h"
#include "vcomp/persist/vPropFunc.h"
#include "vcomp/text/vdouble.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

const QString NoStorage = QStringLiteral("-");

// The names of the frames (owners that are neither a form nor the
// application) between c and its form, each followed by '.'.
QString OwnerPath(const QObject* c) {
    // The recursion puts the outermost frame first: a control on frame Inner, itself on frame
    // Outer, gets "Outer.Inner.".
    QObject* o = platform::Owner(c);
    if (!o || platform::IsForm(o) || platform::IsApplication(o)) return {};
    return OwnerPath(o) + platform::Name(o) + QLatin1Char('.');
}

TIniSave* IniOf(QObject* c) { return qobject_cast<TIniSave*>(GetObjectPropByName(c, QStringLiteral("Ini"))); }

// A component with an Ini ends the descent even when its IniName does not match, so what it owns
// is not visited.
template <class Apply>
void ForAllIni(QObject* Root, const QString& IniName, const Apply& apply) {
    for (QObject* c : platform::Components(Root)) {
        if (TIniSave* ini = IniOf(c)) {
            if (IniName.isEmpty() || IniName == ini->IniName()) apply(ini);
        } else {
            ForAllIni(c, IniName, apply);
        }
    }
}

}  // namespace

// TIniSave -------------------------------------------------------------------

TIniSave::TIniSave(QObject* Owner) : QObject(Owner), FOwner(Owner) {}

TIniSave::~TIniSave() = default;

QString TIniSave::GenName() const {
    // Taken when asked, so that it is the class of the finished owner and not
    // of the base whose constructor made this object.
    if (FGenNameSet) return FGenName;
    return platform::ClassName(FOwner).mid(1, 20);
}

void TIniSave::SetGenName(const QString& Value) {
    FGenName = Value;
    // Tells a name set to empty from one not set: an empty GenName makes GetKey use the owner's
    // full name, without the frame path.
    FGenNameSet = true;
}

QString TIniSave::GetIniName() const {
    if (FIniName == NoStorage || FIniSection == NoStorage) return NoStorage;
    return FIniName;
}

QString TIniSave::GetKey() const {
    if (!FSaveName.isEmpty()) return FSaveName;
    const QString name = platform::Name(FOwner);
    const QString gen = GenName();
    if (gen.isEmpty()) return name;
    QString rest = name;
    // With GenName "EditPanel", "EditPanelMaxHz" on Frame1 gives "Frame1.MaxHz". With "Param",
    // "Param1" leaves "1", whose code 49 is below 64, so the full name is used.
    const int at = name.indexOf(gen, 0, Qt::CaseSensitive);
    if (at >= 0) rest = name.mid(at + gen.size());
    // "Param1" stays "Param1": a key of a bare number or punctuation would
    // say nothing.
    if (rest.isEmpty() || rest.at(0).unicode() < 64) rest = name;
    return OwnerPath(FOwner) + rest;
}

QString TIniSave::GetSection() const {
    if (!FIniSection.isEmpty()) return FIniSection;
    return platform::Name(platform::OwnerForm(FOwner)) + QStringLiteral("-Params");
}

void TIniSave::Load() {
    const QString order = GetIniName();
    if (order == NoStorage) return;
    // The default marks a missing key, so a stored empty text is still applied.
    const QString v = IniReadOrderString(order, GetSection(), GetKey(), IniAbsentValue);
    if (v != IniAbsentValue) SetAsString(v);
}

void TIniSave::Loaded() {
    if (FLoaded) return;
    // Setting the property may lead the owner to call Save; the flag keeps the value just read
    // from being written back.
    FLoading = true;
    Load();
    FLoading = false;
    FLoaded = true;
    Remember();
}

void TIniSave::Save() {
    if (FLoading) return;
    const QString order = GetIniName();
    const QString value = GetAsString();
    if (order != NoStorage) IniReadOrderWrite(order, GetSection(), GetKey(), value);
    // Remembered even without storage, so Restore works for such components too.
    FRemembered = value;
}

void TIniSave::SaveIfReady() {
    if (platform::IsLoading(FOwner)) return;
    Save();
}

void TIniSave::SaveIfChanged() {
    if (FAutoSave && GetAsString() != FRemembered) SaveIfReady();
}

void TIniSave::SetAsString(const QString& Value) { SetStrPropByName(FOwner, FPropName, Value); }

QString TIniSave::GetAsString() const { return GetStrPropByName(FOwner, FPropName, QString()); }

void TIniSave::Restore() { SetAsString(FRemembered); }

void TIniSave::Remember() { FRemembered = GetAsString(); }

void TIniSave::SaveOnce() {
    if (FSavedOnce) return;
    // Set before the comparison, so a call that finds nothing to write also uses up the turn until
    // ResetSaveOnce.
    FSavedOnce = true;
    SaveIfChanged();
}

void TIniSave::ResetSaveOnce() { FSavedOnce = false; }

void RestoreAllIni(QObject* Root, const QString& IniName) {
    ForAllIni(Root, IniName, [](TIniSave* ini) { ini->Restore(); });
}

void SaveAllIni(QObject* Root, const QString& IniName) {
    ForAllIni(Root, IniName, [](TIniSave* ini) {
        ini->Save();
        ini->Remember();
    });
}

// TSavePos ---------------------------------------------------------------------

std::function<QSize()> TSavePos::ScreenSize;

TSavePos::TSavePos(QObject* Owner) : QObject(nullptr), FIni(new TIniSave(this)) {
    FIni->SetAutoSave(true);
    FIni->SetPropName(QStringLiteral("AsString"));
    FIni->SetIniSection(QStringLiteral("Pos"));
    if (Owner) platform::SetOwner(this, Owner);
}

// Saves here, while the AsString property of this class can still be read; the base destructor
// would be too late.
TSavePos::~TSavePos() {
    // Never loaded onto a form: there is no position to keep, and an empty
    // text must not replace the stored one.
    if (FEnabled && FForm) FIni->Save();
    delete FIni;
    FIni = nullptr;
}

void TSavePos::Loaded() {
    QObject* owner = platform::Owner(this);
    auto* form = qobject_cast<QWidget*>(owner);
    if (!form || !platform::IsForm(owner)) return;
    FForm = form;
    // Must be set before loading, which builds the key from it. A name set by the form is kept.
    if (FIni->SaveName().isEmpty()) FIni->SetSaveName(platform::Name(form));
    FIni->Loaded();
}

QString TSavePos::GetAsString() const {
    if (!FForm) return {};
    return QStringLiteral("%1,%2,%3,%4").arg(FForm->x()).arg(FForm->y()).arg(FForm->width()).arg(FForm->height());
}

void TSavePos::SetAsString(const QString& Value) {
    if (!FForm) return;
    QString s = Value;
    const QString comma = QStringLiteral(",");
    int left = FForm->x();
    int top = FForm->y();
    int width = FForm->width();
    int height = FForm->height();
    // Both position fields are cut from the text even with NoPos, because the size fields come
    // after them.
    const int storedLeft = CutInt(s, comma, left);
    const int storedTop = CutInt(s, comma, top);
    if (!FNoPos) {
        left = storedLeft;
        top = storedTop;
    }
    if (!FNoSize) {
        width = CutInt(s, comma, width);
        height = CutInt(s, comma, height);
    }
    // A default QSize is invalid, so without a known screen the two checks against its size are
    // skipped.
    QSize screen;
    if (ScreenSize) {
        screen = ScreenSize();
    } else if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screen = primary->geometry().size();
    }
    // A form stored on a screen that is no longer there, or pushed off its
    // top or left edge, must still be reachable.
    if (screen.isValid()) {
        // On a screen 1920 wide, a left of 2500 becomes 0, while 1919 stays with one pixel column
        // showing.
        if (left >= screen.width()) left = 0;
        if (top >= screen.height()) top = 0;
    }
    // With left -300 and width 300 the sum is 0, so the form moves to 0; with width 301 one column
    // still shows and it stays. Under NoSize the form's present width is used.
    if (left + width < 1) left = 0;
    if (top + height < 1) top = 0;
    FForm->move(left, top);
    if (!FNoSize) FForm->resize(width, height);
}
