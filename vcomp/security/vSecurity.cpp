/*
 * Turns a pair of required levels into the enabled and visible state of one component. The setters
 * store a value and call Apply, which asks the form whether each level is allowed and passes the
 * two answers to ApplyValues. Attaching a component or parsing text with ParseText drives nothing,
 * so a new item takes effect only at a later Apply. Without a form both answers are false.
 */
#include "vcomp/security/vSecurity.h"

#include "platform/ui/component.h"
#include "platform/ui/securitygate.h"
#include "vcomp/security/core/vSecurityFile.h"
#include "vcomp/security/core/vSecurityPatterns.h"
#include "vcomp/security/vSecurityControl.h"

#include <QWidget>

bool IsSecurityExempt(const QObject* Component) {
    if (!Component) return false;
    if (platform::IsStopControl(Component)) return true;
    if (platform::Name(Component).compare(QLatin1String("ButtonStop"), Qt::CaseInsensitive) != 0) return false;
    const QObject* form = platform::OwnerForm(Component);
    return platform::ClassName(form) == QLatin1String("TFormV3700") ||
           platform::Name(form).compare(QLatin1String("FormV3700"), Qt::CaseInsensitive) == 0;
}

TvSecurity::TvSecurity(TSecurityForForm* Form, const QString& Text, QObject* Component) : FForm(Form) {
    ParseSecurityText(Text, FLevel, FVisibility);
    SetItemToControl(Component);
}

TvSecurity::~TvSecurity() = default;

void TvSecurity::SetLevel(int Value) {
    FLevel = Value;
    Apply();
}

void TvSecurity::SetVisibility(int Value) {
    FVisibility = Value;
    Apply();
}

void TvSecurity::SetItemToControl(QObject* Value) {
    // Without this the former component would still report its destruction through this item, and
    // setting the same component again would connect it twice.
    if (FItem) disconnect(FItem, &QObject::destroyed, this, nullptr);
    FItem = Value;
    if (Value)
        connect(Value, &QObject::destroyed, this, [this](QObject* gone) {
            if (FForm) FForm->ComponentGone(gone);
        });
}

QString TvSecurity::GetText() const { return SecurityText(FLevel, FVisibility); }

void TvSecurity::SetText(const QString& S) {
    ParseText(S);
    Apply();
}

void TvSecurity::ParseText(const QString& S) { ParseSecurityText(S, FLevel, FVisibility); }

void TvSecurity::SetLevelText(const QString& S) {
    int v = FLevel, unused = 0;
    ParseSecurityText(S, v, unused);
    SetLevel(v);
}

void TvSecurity::SetVisibilityText(const QString& S) {
    int v = FVisibility, unused = 0;
    // The first number of the text becomes the visibility: "4;2" gives 4 and the 2 is dropped.
    ParseSecurityText(S, v, unused);
    SetVisibility(v);
}

bool TvSecurity::LevelAllowed() const { return FForm && FForm->IsAllowed(FLevel); }
bool TvSecurity::VisibilityAllowed() const { return FForm && FForm->IsAllowed(FVisibility); }

void TvSecurity::Save(platform::CustomIniFile* Ini) const {
    if (!FItem || !FForm) return;
    WriteStoredSecurity(Ini, FForm->FormName(), platform::Name(FItem), GetText());
}

void TvSecurity::Load(platform::CustomIniFile* Ini) {
    if (!FItem || !FForm) return;
    const QString text = ReadStoredSecurity(Ini, FForm->FormName(), platform::Name(FItem));
    // No stored text keeps the present values and leaves the component untouched, unlike a stored
    // "0;0".
    if (!text.isEmpty()) SetText(text);
}

bool TvSecurity::SetFromKey(QChar Key, int Which) {
    int v = 0;
    // isDigit also accepts digits of other scripts, for which the subtraction fails: U+0663 would
    // give 1635 - 48 = 1587.
    if (Key.isDigit() && Key.unicode() < 128)
        v = Key.unicode() - '0';
    else if (Key == QLatin1Char(' '))
        v = 0;
    else if (Key == QLatin1Char('-'))
        v = -1;
    else
        return false;
    // Writing the fields directly lets both change before the single Apply, and does not pass
    // through the SetLevel override of TvSecurityLevel.
    if (Which & 1) FLevel = v;
    if (Which & 2) FVisibility = v;
    Apply();
    return (Which & 3) != 0;
}

void TvSecurity::ApplyValues(bool Enabled, bool Visible) {
    QObject* c = FItem.data();
    if (!c || IsSecurityExempt(c)) return;
    const bool tab = platform::HasProperty(c, QStringLiteral("TabVisible"));
    // Each half picks its own route. On a gated widget with only a LevelProperty set, that
    // property receives Enabled while Visible goes to the gate; "TabVisible" is written by name
    // even on a gated component.
    const bool gateEnabled = FLevelProperty.isEmpty() && platform::HasSecurityGate(c);
    const bool gateVisible = FVisibilityProperty.isEmpty() && !tab && platform::HasSecurityGate(c);
    // The gate takes both states in one call, so a half that is routed elsewhere is handed back
    // its present value.
    if (gateEnabled || gateVisible)
        platform::SetSecurityAllowed(c, gateEnabled ? Enabled : platform::SecurityEnabledAllowed(c),
                                     gateVisible ? Visible : platform::SecurityVisibleAllowed(c));
    if (!gateEnabled)
        platform::SetPropByName(c, FLevelProperty.isEmpty() ? QStringLiteral("Enabled") : FLevelProperty, Enabled);
    if (!gateVisible) {
        const QString prop = !FVisibilityProperty.isEmpty() ? FVisibilityProperty
                             : tab                          ? QStringLiteral("TabVisible")
                                                            : QStringLiteral("Visible");
        platform::SetPropByName(c, prop, Visible);
    }
}

void TvSecurity::Apply() { ApplyValues(LevelAllowed(), VisibilityAllowed()); }

bool TvSecurity::LowerParents(platform::CustomIniFile* Ini) {
    auto* w = qobject_cast<QWidget*>(FItem.data());
    if (!w || !FForm) return false;
    bool changed = false;
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        TvSecurity* s = FForm->ItemOf(p);
        if (s && s->Level() > FLevel) {
            // The qualified call skips the virtual override, so a container with a LevelProperty
            // or OnLevel is lowered too. From an item at level 2, a panel at 4 drops to 2 and one
            // at 1 stays.
            s->TvSecurity::SetLevel(FLevel);
            s->Save(Ini);
            changed = true;
        }
        if (p->isWindow()) break;
    }
    return changed;
}

void TvSecurityLevel::SetLevel(int Value) {
    // Guards SetLevel and its caller SetLevelText; SetText and SetFromKey write the level without
    // coming here.
    if (!LevelProperty().isEmpty() || OnLevel) return;
    TvSecurity::SetLevel(Value);
}

TSecurityCollectionItem::TSecurityCollectionItem(TSecurityForForm* Form)
    : FSecurity(std::make_unique<TvSecurityLevel>(Form, QString(), nullptr)) {}

TSecurityCollectionItem* TSecurityCollection::Add(QObject* Component, int Level, int Visibility) {
    auto item = std::make_unique<TSecurityCollectionItem>(FForm);
    // ParseText is used because the setters would apply at once. A component added twice gets two
    // items, of which Find returns the first.
    item->Security()->ParseText(SecurityText(Level, Visibility));
    item->SetItemToControl(Component);
    FItems.push_back(std::move(item));
    return FItems.back().get();
}

TSecurityCollectionItem* TSecurityCollection::Find(const QObject* Component) const {
    if (!Component) return nullptr;
    for (const auto& i : FItems)
        if (i->ItemToControl() == Component) return i.get();
    return nullptr;
}

void TSecurityCollection::Remove(const QObject* Component) {
    // A QPointer already reads null when destroyed is emitted, so the address alone would miss a
    // dying component. The null test catches it, along with items that have no component.
    std::erase_if(FItems,
                  [Component](const auto& i) { return i->ItemToControl() == Component || !i->ItemToControl(); });
}
