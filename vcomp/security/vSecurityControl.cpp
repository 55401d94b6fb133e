/*
 * Builds security items for the components that the patterns select, and applies them against the
 * controller's current level. ApplyToForms is the entry: it merges the file's pattern lists,
 * gathers the forms and sends them through AttachForm, which links, builds and applies in that
 * order. Later level changes go through ApplyLevels, which re-applies the existing items without
 * matching patterns again. Controller and form helpers point at each other through QPointer, and
 * both destructors undo the link.
 */
#include "vcomp/security/vSecurityControl.h"

#include "platform/ui/form.h"
#include "platform/ui/securitygate.h"
#include "vcomp/security/core/vSecurityFile.h"
#include "vcomp/security/core/vSecurityPatterns.h"
#include "vcomp/settings/vIniReadOrder.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <set>

namespace {

bool IsTimer(const QObject* c) {
    return qobject_cast<const QTimer*>(c) || platform::InheritsClassName(c, QStringLiteral("TTimer"));
}

// Components that show or hold, but do nothing when used: a missing
// requirement text gives them level 0.
bool IsPassive(const QObject* c) {
    if (qobject_cast<const QLabel*>(c)) return true;
    static const char* const kinds[] = {"TPanel",  "TSavePanel",  "TLabel", "TToolBar", "QToolBar",
                                        "DataSet", "TDataSource", "TQuery", "QGroupBox"};
    for (const char* k : kinds)
        if (platform::InheritsClassName(c, QLatin1String(k))) return true;
    // A plain container is the panel of forms built in code.
    const QString cls = platform::ClassName(c);
    // Compared by exact name, not by inheritance: every widget descends from QWidget, so an
    // inheritance test would make buttons and edit fields passive too.
    return cls == QLatin1String("QWidget") || cls == QLatin1String("QFrame");
}

bool IsDefaultOrModalButton(const QObject* c) {
    if (auto* b = qobject_cast<const QPushButton*>(c); b && b->isDefault()) return true;
    // A component without this property yields an invalid variant, which converts to 0 and so
    // counts as not modal.
    return c->property("ModalResult").toInt() != 0;
}

}  // namespace

// TSecurityForForm ---------------------------------------------------------

TSecurityForForm::TSecurityForForm(QObject* Parent) : QObject(Parent) {}

TSecurityForForm::~TSecurityForForm() {
    // The QPointer in the controller's list still holds this object here, since it is cleared only
    // in ~QObject; RemoveForm can therefore find the entry.
    if (FControl) FControl->RemoveForm(this);
}

// Moves the link only. No items are built or applied until AttachForm or the caller does so.
void TSecurityForForm::SetSecurityControl(TSecurityControl* Value) {
    if (Value == FControl) return;
    if (FControl) FControl->RemoveForm(this);
    FControl = Value;
    if (Value) Value->AddForm(this);
}

QObject* TSecurityForForm::Form() const {
    QObject* o = platform::Owner(this);
    return o && platform::IsForm(o) ? o : platform::OwnerForm(this);
}

QString TSecurityForForm::FormName() const { return platform::Name(Form()); }

TvSecurity* TSecurityForForm::ItemOf(const QObject* Component) const {
    if (!Component) return nullptr;
    if (TSecurityCollectionItem* i = FItems.Find(Component)) return i->Security();
    for (const auto& a : FAuto)
        if (a->ItemToControl() == Component) return a.get();
    return nullptr;
}

QList<TvSecurity*> TSecurityForForm::AllItems() const {
    QList<TvSecurity*> out;
    for (int i = 0; i < FItems.Count(); ++i) out << FItems.Items(i)->Security();
    for (const auto& a : FAuto) out << a.get();
    return out;
}

// Without a controller the user counts as level 0: Level 0 is allowed and Level 1 is refused. With
// one, a negative Level is resolved from the controller's DefaultSecurity, not from this form's
// own text.
bool TSecurityForForm::IsAllowed(int Level) const {
    if (FControl) return FControl->IsAllowed(Level);
    return 0 >= (Level < 0 ? DefaultSecurityLevel(DefaultText()) : Level);
}

QString TSecurityForForm::DefaultText() const {
    if (!FDefaultSecurity.isEmpty() || !FControl) return FDefaultSecurity;
    return FControl->DefaultSecurity();
}

// Replaces the automatic items and keeps the explicit ones. Pointers obtained earlier from
// AutoItems, or from ItemOf for an automatic item, are dead afterwards.
void TSecurityForForm::BuildItems() {
    // What loses its item is given back to the program's own state.
    std::vector<QPointer<QObject>> before;
    for (const auto& a : FAuto) before.emplace_back(a->ItemToControl());
    FAuto.clear();

    QObject* form = Form();
    if (form) {
        platform::CustomIniFile* file = FControl ? FControl->SecurityFile() : nullptr;
        const QString name = FormName();
        QStringList classes, names;
        if (FAddFromSecurity && FControl) {
            classes += FControl->Components();
            names += FControl->Names();
        }
        classes += FComponents;
        classes += SecurityPatternLines(file, name + QStringLiteral("-SecurityComponents"));
        names += FNames;
        names += SecurityPatternLines(file, name + QStringLiteral("-SecurityNames"));

        for (QObject* c : platform::Components(form)) {
            if (c == this || qobject_cast<TSecurityForForm*>(c) || platform::IsForm(c) || IsTimer(c) ||
                IsSecurityExempt(c) || FItems.Find(c))
                continue;
            // The name decides first: an included name is taken without looking at the class, and
            // an excluded one stays out even if its class is listed. Only a name with neither
            // result goes on to the class lists.
            const TPatternResult byName = MatchPatternList(names, platform::Name(c));
            QString text;
            if (byName.Included()) {
                text = byName.Text;
            } else if (byName.Excluded()) {
                continue;
            } else {
                const TPatternResult byClass = MatchPatternList(classes, platform::ClassName(c));
                if (!byClass.Included()) continue;
                text = !byClass.Text.isEmpty() ? byClass.Text : byName.BangText;
            }
            int level = 0, visibility = 0;
            ParseSecurityText(text.isEmpty() ? DefaultText() : text, level, visibility);
            // Only a fallback text is overruled here. With a DefaultText of "4", a label without a
            // text of its own gets level 0 and an edit field gets 4, while a label whose line says
            // "6" keeps 6.
            if (text.isEmpty() && IsPassive(c)) level = 0;
            if (IsDefaultOrModalButton(c)) level = 0;
            FAuto.push_back(std::make_unique<TvSecurity>(this, SecurityText(level, visibility), c));
        }
        // Runs after the patterns so that a stored requirement replaces theirs. It covers the
        // explicit items as well.
        LoadItems(file);
    }
    // Must follow the rebuild, because ItemOf then tells which components were dropped. Without a
    // form nothing is rebuilt, so the former automatic components are all released unless an
    // explicit item holds them.
    for (const auto& p : before)
        if (p && !ItemOf(p)) platform::SetSecurityAllowed(p, true, true);
}

void TSecurityForForm::SaveItems(platform::CustomIniFile* Ini) {
    for (TvSecurity* s : AllItems()) s->Save(Ini);
}

void TSecurityForForm::LoadItemsOwnFile() { LoadItems(FControl ? FControl->SecurityFile() : nullptr); }

void TSecurityForForm::LoadItems(platform::CustomIniFile* Ini) {
    const QString form = FormName();
    for (TvSecurity* s : AllItems()) {
        QObject* c = s->ItemToControl();
        if (!c) continue;
        const QString text = ReadStoredSecurity(Ini, form, platform::Name(c));
        if (!text.isEmpty()) s->ParseText(text);
        // A dialog's OK and Cancel never lock the user in or out.
        if (IsDefaultOrModalButton(c)) s->ParseText(SecurityText(0, s->Visibility()));
    }
}

void TSecurityForForm::ApplyAll() {
    for (TvSecurity* s : AllItems()) s->Apply();
}

void TSecurityForForm::ComponentGone(QObject* Component) {
    FItems.Remove(Component);
    // Also sweeps out automatic items whose component pointer has already become null.
    std::erase_if(FAuto, [Component](const auto& a) { return a->ItemToControl() == Component || !a->ItemToControl(); });
}

// TSecurityControl -----------------------------------------------------------

TSecurityControl::TSecurityControl(QObject* Parent) : QObject(Parent) {
    // A name that is only an extension stands for the program's own name: "app.exe" gives
    // "app.sec", and ".ini" is not used. It is looked up in the current directory first, then in
    // the program's.
    auto file = std::make_unique<platform::IniFile>(IniFileName(QStringLiteral(".sec"), QStringLiteral(".ini")));
    FFile = std::move(file);
}

TSecurityControl::~TSecurityControl() {
    if (FCreatedHook) platform::RemoveFormCreatedHook(FCreatedHook);
    // FControl would clear itself only in ~QObject; clearing it now keeps the forms from calling a
    // controller that is partly destroyed.
    for (const auto& f : FAttached)
        if (f) f->FControl = nullptr;
}

void TSecurityControl::SetUserSecurityLevel(int Value) {
    if (Value == FUserSecurityLevel) return;
    FUserSecurityLevel = Value;
    ApplyLevels();
}

void TSecurityControl::SetTestLevel(int Value) {
    if (Value < 0) Value = -1;
    if (Value == FTestLevel) return;
    const int before = AppliedLevel();
    FTestLevel = Value;
    // Compares the applied level, not the test level. With a user level of 3, going from no test
    // level to 5 leaves 3 in force and nothing is re-applied; going to 1 applies 1.
    if (AppliedLevel() != before) ApplyLevels();
}

int TSecurityControl::EffectiveLevel(int Level) const {
    return Level < 0 ? DefaultSecurityLevel(FDefaultSecurity) : Level;
}

void TSecurityControl::AddForm(TSecurityForForm* Form) {
    if (!Form || FAttached.contains(Form)) return;
    FAttached.append(Form);
    Form->FControl = this;
}

void TSecurityControl::RemoveForm(TSecurityForForm* Form) {
    FAttached.removeAll(Form);
    // Uses the occasion to drop entries whose form helper has been destroyed.
    FAttached.removeAll(nullptr);
}

QList<TSecurityForForm*> TSecurityControl::AttachedForms() const {
    QList<TSecurityForForm*> out;
    for (const auto& f : FAttached)
        if (f) out << f.data();
    return out;
}

void TSecurityControl::SaveAll() {
    for (TSecurityForForm* f : AttachedForms()) f->SaveItems(FFile.get());
}

void TSecurityControl::LoadAll() {
    for (TSecurityForForm* f : AttachedForms()) f->LoadItems(FFile.get());
}

void TSecurityControl::AddFileLists() {
    // The lines are appended, so a second pass would duplicate them. A list set after this point
    // replaces the file's lines too, and they are not added again.
    if (FFileListsAdded) return;
    FFileListsAdded = true;
    FComponents += SecurityPatternLines(FFile.get(), QStringLiteral("Security-Components"));
    FNames += SecurityPatternLines(FFile.get(), QStringLiteral("Security-Names"));
    FForms += SecurityPatternLines(FFile.get(), QStringLiteral("Security-Forms"));
}

bool TSecurityControl::AttachForm(QObject* Form) {
    if (!Form || !platform::IsForm(Form)) return false;
    auto* own = qobject_cast<TSecurityForForm*>(platform::FindComponent(Form, QStringLiteral("SecurityForForm1")));
    if (!own) own = qobject_cast<TSecurityForForm*>(platform::FindComponent(Form, QStringLiteral("SecurityForForm")));
    if (!own) {
        // Asked only when the form has no helper. One made here is found by its name on the next
        // call, so its DefaultSecurity is not overwritten.
        const TPatternResult r = MatchPatternList(FForms, platform::Name(Form));
        if (!r.Included()) return false;
        own = platform::NewComponent<TSecurityForForm>(Form, QStringLiteral("SecurityForForm"));
        own->SetDefaultSecurity(r.Text);
    }
    // The link comes first because BuildItems takes the file, the shared lists and the default
    // text from the controller.
    AddForm(own);
    own->BuildItems();
    own->ApplyAll();
    return true;
}

void TSecurityControl::ApplyToForms() {
    AddFileLists();
    // The standing forms are owned by the application; dialogs and forms
    // made without an owner are top-level windows.
    std::vector<QPointer<QObject>> forms;
    // A form can be owned by the application and be a top-level window as well; it must be built
    // only once.
    std::set<QObject*> seen;
    auto take = [&](QObject* o) {
        if (o && platform::IsForm(o) && seen.insert(o).second) forms.emplace_back(o);
    };
    if (QCoreApplication* app = QCoreApplication::instance())
        for (QObject* o : platform::Components(app)) take(o);
    for (QWidget* w : QApplication::topLevelWidgets()) take(w);
    for (const auto& f : FAttached)
        if (f) take(f->Form());
    for (const auto& f : forms)
        if (f) AttachForm(f);
    // Registered once, however often ApplyToForms is called. The guard turns the hook into a no-op
    // if the controller is gone.
    if (!FCreatedHook)
        FCreatedHook = platform::AddFormCreatedHook([guard = QPointer<TSecurityControl>(this)](QObject* form) {
            if (guard && guard->AttachForm(form) && guard->NotifySecurityScan) guard->NotifySecurityScan(guard);
        });
    ApplyLevels();
}

void TSecurityControl::ApplyLevels() {
    for (TSecurityForForm* f : AttachedForms()) f->ApplyAll();
    if (NotifySecurityScan) NotifySecurityScan(this);
}

void TSecurityControl::ListForms(QStringList& Names, QList<QObject*>& Forms) const {
    Names.clear();
    Forms.clear();
    for (TSecurityForForm* f : AttachedForms()) {
        Names << f->FormName();
        Forms << f->Form();
    }
}
