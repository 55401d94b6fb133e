/*
 * Keeps a locked side table, keyed by object address, that adds ownership, tag, form and loading
 * state to plain QObjects, and reads or writes their Qt properties by name. Setters create an
 * object's entry on first use and hook its destroyed signal; getters only look, so an object
 * without an entry answers with defaults. Freeing through Free or FreeComponents and deletion by
 * Qt both end in OnDestroyed, which frees what the object owned and erases its entry. For loading,
 * an owner is marked with SetLoading before its components are attached, and RunLoadedStep is
 * called once they are built.
 */
#include "platform/ui/component.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QMetaType>
#include <QPointer>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

// owner and owned are two ends of one link. They agree except while a component is being
// destroyed, when it has left the owned list but still names its owner.
struct Entry {
    QObject* owner = nullptr;
    std::vector<QObject*> owned;  // creation order
    std::intptr_t tag = 0;
    bool form = false;
    bool loading = false;
    bool loaded = false;
    std::function<void()> onFree;
};

// Components may be made and looked up on any thread, so the table is locked;
// no callback or delete runs while the lock is held.
std::mutex& TableLock() {
    // This mutex is not recursive. Code holding it uses the unlocked helpers (EntryFor, FindEntry,
    // Owns) and not public functions such as Owner or Tag, which would lock it again and hang.
    static std::mutex m;
    return m;
}
std::unordered_map<const QObject*, Entry>& Table() {
    static std::unordered_map<const QObject*, Entry> t;
    return t;
}

void OnDestroyed(QObject* obj);

// The caller holds the lock.
Entry& EntryFor(QObject* c) {
    auto& t = Table();
    auto it = t.find(c);
    if (it != t.end()) return it->second;
    Entry& e = t[c];
    // Connected only when the entry is made, so OnDestroyed runs once per object. There is no
    // context object, so it runs directly on the thread that destroys c.
    QObject::connect(c, &QObject::destroyed, &OnDestroyed);
    return e;
}
const Entry* FindEntry(const QObject* c) {
    auto& t = Table();
    auto it = t.find(c);
    return it == t.end() ? nullptr : &it->second;
}
Entry* FindEntryMutable(const QObject* c) {
    auto& t = Table();
    auto it = t.find(c);
    return it == t.end() ? nullptr : &it->second;
}

// The caller holds the lock. Both ends of the link are cleared.
void DetachFromOwner(QObject* c, Entry& e) {
    if (!e.owner) return;
    if (Entry* oe = FindEntryMutable(e.owner)) {
        auto& v = oe->owned;
        v.erase(std::remove(v.begin(), v.end(), c), v.end());
    }
    e.owner = nullptr;
}

std::function<void()> TakeOnFree(QObject* c) {
    std::lock_guard g(TableLock());
    Entry* e = FindEntryMutable(c);
    if (!e) return {};
    // Emptying the stored callback makes it run at most once: FreeOne takes it before the delete,
    // and OnDestroyed then finds nothing.
    return std::exchange(e->onFree, {});
}

// Pops the newest component owner still owns; null when none is left.
QObject* PopNewest(QObject* owner) {
    std::lock_guard g(TableLock());
    Entry* e = FindEntryMutable(owner);
    if (!e || e->owned.empty()) return nullptr;
    // The component stays on the list here; FreeOne takes it off, which is what lets the loop in
    // FreeComponents end.
    QObject* c = e->owned.back();
    return c;
}

// Takes c off its owner's list but keeps its owner: while c is destroyed,
// it and what it owns still find their owners (a last save names its form
// by them). The link goes when c is destroyed.
void LeaveOwnersList(QObject* c, const Entry& e) {
    if (!e.owner) return;
    if (Entry* oe = FindEntryMutable(e.owner)) {
        auto& v = oe->owned;
        v.erase(std::remove(v.begin(), v.end(), c), v.end());
    }
}

void FreeOne(QObject* c) {
    if (auto onFree = TakeOnFree(c)) onFree();
    {
        // Whatever the callback did, c must leave its owner's list even when
        // it turns out not to be deletable by us (guards against a loop).
        std::lock_guard g(TableLock());
        if (Entry* e = FindEntryMutable(c)) LeaveOwnersList(c, *e);
    }
    // The delete emits destroyed, so OnDestroyed finishes the work: it frees what c owned and
    // erases the entry.
    delete c;
}

// Runs from QObject's destructor, when the derived parts of obj are already gone, so obj serves
// here as a key to the table and not as a usable component.
void OnDestroyed(QObject* obj) {
    if (auto onFree = TakeOnFree(obj)) onFree();
    {
        std::lock_guard g(TableLock());
        Entry* e = FindEntryMutable(obj);
        if (!e) return;
        LeaveOwnersList(obj, *e);
    }
    // What obj owns goes while obj still names its owner.
    FreeComponents(obj);
    // The lock was released while the owned components were freed, so the entry is looked up
    // afresh. Erasing it also keeps a later object at the same address from inheriting old state.
    std::lock_guard g(TableLock());
    if (Entry* e = FindEntryMutable(obj)) DetachFromOwner(obj, *e);
    Table().erase(obj);
}

// The caller holds the lock. If A owns B and B owns C, Owns(C, A) visits C, B, A and answers true,
// so SetOwner(A, C) is refused. That refusal keeps the owner chains free of cycles, without which
// this walk and OwnerForm might not end.
bool Owns(const QObject* owner, const QObject* c) {
    // Walks up from owner: true when c is owner or one of its owners.
    for (const QObject* o = owner; o;) {
        if (o == c) return true;
        const Entry* e = FindEntry(o);
        o = e ? e->owner : nullptr;
    }
    return false;
}

// The caller holds the lock. Each component comes before those it owns. The guarded pointers turn
// null if a loaded step frees a component collected here.
void CollectUnder(const QObject* root, std::vector<QPointer<QObject>>& out) {
    const Entry* e = FindEntry(root);
    if (!e) return;
    for (QObject* c : e->owned) {
        out.emplace_back(c);
        CollectUnder(c, out);
    }
}

}  // namespace

QString Name(const QObject* c) { return c ? c->objectName() : QString(); }

void SetName(QObject* c, const QString& name) {
    if (c) c->setObjectName(name);
}

QString ClassName(const QObject* c) { return c ? ClassNameOf(c->metaObject()) : QString(); }

QString ClassNameOf(const QMetaObject* m) {
    if (!m) return {};
    QString n = QString::fromLatin1(m->className());
    // For "platform::TButton" p is 8, and mid(10) gives "TButton".
    int p = n.lastIndexOf(QLatin1String("::"));
    return p < 0 ? n : n.mid(p + 2);
}

bool InheritsClassName(const QObject* c, const QString& className) {
    if (!c) return false;
    for (const QMetaObject* m = c->metaObject(); m; m = m->superClass()) {
        QString n = QString::fromLatin1(m->className());
        int p = n.lastIndexOf(QLatin1String("::"));
        if (p >= 0) n = n.mid(p + 2);
        if (n.compare(className, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

QObject* Owner(const QObject* c) {
    if (!c) return nullptr;
    std::lock_guard g(TableLock());
    const Entry* e = FindEntry(c);
    return e ? e->owner : nullptr;
}

bool SetOwner(QObject* c, QObject* owner) {
    if (!c) return false;
    std::lock_guard g(TableLock());
    // Checked before any entry is touched, so a refused call changes nothing.
    if (owner && Owns(owner, c)) return false;
    Entry& e = EntryFor(c);
    // Setting the same owner again leaves c at its place in the creation order.
    if (e.owner == owner && owner) return true;
    DetachFromOwner(c, e);
    if (!owner) return true;
    Entry& oe = EntryFor(owner);
    oe.owned.push_back(c);
    // EntryFor may have rehashed the table: look c up again.
    Entry& ce = *FindEntryMutable(c);
    ce.owner = owner;
    // The flag is copied at the moment of attaching, so an owner must be marked as loading before
    // its components are added. A component that has had its loaded step does not go back to
    // loading.
    if (!ce.loaded && oe.loading) ce.loading = true;
    return true;
}

// Returns a copy, so the caller can walk it while the list changes; the pointers in it are not
// guarded against components freed meanwhile.
QList<QObject*> Components(const QObject* owner) {
    QList<QObject*> out;
    if (!owner) return out;
    std::lock_guard g(TableLock());
    if (const Entry* e = FindEntry(owner))
        for (QObject* c : e->owned) out.append(c);
    return out;
}

int ComponentCount(const QObject* owner) {
    if (!owner) return 0;
    std::lock_guard g(TableLock());
    const Entry* e = FindEntry(owner);
    return e ? int(e->owned.size()) : 0;
}

// Names need not be unique: among duplicates the one earliest in the list wins. Without the test
// for an empty name, an unnamed component would match.
QObject* FindComponent(const QObject* owner, const QString& name) {
    if (!owner || name.isEmpty()) return nullptr;
    std::lock_guard g(TableLock());
    const Entry* e = FindEntry(owner);
    if (!e) return nullptr;
    for (QObject* c : e->owned)
        if (c->objectName().compare(name, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

// The list is asked again after each free. With A, B and C owned, C goes first; if its callback
// creates D under the same owner, D goes next, then B and A.
void FreeComponents(QObject* owner) {
    if (!owner) return;
    while (QObject* c = PopNewest(owner)) FreeOne(c);
}

std::intptr_t Tag(const QObject* c) {
    if (!c) return 0;
    std::lock_guard g(TableLock());
    const Entry* e = FindEntry(c);
    return e ? e->tag : 0;
}

void SetTag(QObject* c, std::intptr_t tag) {
    if (!c) return;
    std::lock_guard g(TableLock());
    EntryFor(c).tag = tag;
}

void MarkAsForm(QObject* c) {
    if (!c) return;
    std::lock_guard g(TableLock());
    EntryFor(c).form = true;
}

bool IsForm(const QObject* c) {
    if (!c) return false;
    std::lock_guard g(TableLock());
    const Entry* e = FindEntry(c);
    return e && e->form;
}

bool IsApplication(const QObject* c) { return c && qobject_cast<const QCoreApplication*>(c) != nullptr; }

// The search starts at c's owner, so a form gets the form above it, not itself.
QObject* OwnerForm(const QObject* c) {
    if (!c) return nullptr;
    std::lock_guard g(TableLock());
    const Entry* e = FindEntry(c);
    for (QObject* o = e ? e->owner : nullptr; o;) {
        const Entry* oe = FindEntry(o);
        if (!oe) return nullptr;
        if (oe->form) return o;
        o = oe->owner;
    }
    return nullptr;
}

bool IsLoading(const QObject* c) {
    if (!c) return false;
    std::lock_guard g(TableLock());
    const Entry* e = FindEntry(c);
    return e && e->loading;
}

bool IsLoaded(const QObject* c) {
    if (!c) return false;
    std::lock_guard g(TableLock());
    const Entry* e = FindEntry(c);
    return e && e->loaded;
}

void SetLoading(QObject* c, bool loading) {
    if (!c) return;
    std::lock_guard g(TableLock());
    EntryFor(c).loading = loading;
}

void RunOwnLoadedStep(QObject* c) {
    if (!c) return;
    {
        std::lock_guard g(TableLock());
        Entry& e = EntryFor(c);
        if (e.loaded) return;
        // Set before Loaded runs, so a nested call for the same component returns at once. The
        // lock is released first because the step may itself call functions that take it.
        e.loaded = true;
        // The loading state ends as the step begins (the form library's
        // loaded steps clear it first), so what the step sets is saved as a
        // change made after loading.
        e.loading = false;
    }
    // Component is not a QObject, hence the dynamic_cast. An object that does not implement it
    // still counts as loaded.
    if (auto* comp = dynamic_cast<Component*>(c)) comp->Loaded();
}

void RunLoadedStep(QObject* root) {
    if (!root) return;
    // A loaded step may create or free components; repeat until every one
    // that is there has had its step.
    for (;;) {
        // If A's step creates B under root, the first pass runs A, the second finds B, and the
        // third finds nothing new and ends.
        std::vector<QPointer<QObject>> all;
        {
            std::lock_guard g(TableLock());
            CollectUnder(root, all);
        }
        bool any = false;
        for (auto& p : all) {
            if (!p || IsLoaded(p)) continue;
            any = true;
            RunOwnLoadedStep(p);
        }
        if (!any) break;
    }
}

void SetOnFree(QObject* c, std::function<void()> onFree) {
    if (!c) return;
    std::lock_guard g(TableLock());
    // A component has one callback: a new one replaces the old, and an empty one removes it.
    EntryFor(c).onFree = std::move(onFree);
}

void Free(QObject* c) {
    if (c) FreeOne(c);
}

// Properties ----------------------------------------------------------------------

QMetaProperty FindProperty(const QObject* c, const QString& name, Qt::CaseSensitivity cs) {
    if (!c || name.isEmpty()) return {};
    const QMetaObject* m = c->metaObject();
    if (cs == Qt::CaseSensitive) {
        int i = m->indexOfProperty(name.toLatin1().constData());
        return i < 0 ? QMetaProperty() : m->property(i);
    }
    // The most derived class's property wins over a base's of the same name.
    for (int i = m->propertyCount() - 1; i >= 0; --i) {
        QMetaProperty p = m->property(i);
        if (QString::fromLatin1(p.name()).compare(name, Qt::CaseInsensitive) == 0) return p;
    }
    return {};
}

namespace {
bool IsNameWord(const QString& name, Qt::CaseSensitivity cs) { return name.compare(QLatin1String("Name"), cs) == 0; }
bool IsTagWord(const QString& name, Qt::CaseSensitivity cs) { return name.compare(QLatin1String("Tag"), cs) == 0; }
}  // namespace

bool HasProperty(const QObject* c, const QString& name, Qt::CaseSensitivity cs) {
    if (!c) return false;
    return FindProperty(c, name, cs).isValid() || IsNameWord(name, cs) || IsTagWord(name, cs);
}

QVariant GetPropByName(const QObject* c, const QString& name, const QVariant& def, Qt::CaseSensitivity cs) {
    if (!c) return def;
    QMetaProperty p = FindProperty(c, name, cs);
    if (p.isValid()) {
        // A published property that cannot be read gives def, even if it is called Name or Tag;
        // the built-in ones are not tried.
        if (!p.isReadable()) return def;
        QVariant v = p.read(c);
        return v.isValid() ? v : def;
    }
    if (IsNameWord(name, cs)) return c->objectName();
    if (IsTagWord(name, cs)) return QVariant::fromValue<qlonglong>(Tag(c));
    return def;
}

bool SetPropByName(QObject* c, const QString& name, const QVariant& value, Qt::CaseSensitivity cs) {
    if (!c) return false;
    QMetaProperty p = FindProperty(c, name, cs);
    if (!p.isValid()) {
        if (IsNameWord(name, cs)) {
            c->setObjectName(value.toString());
            return true;
        }
        if (IsTagWord(name, cs)) {
            bool ok = false;
            qlonglong t = value.toLongLong(&ok);
            if (!ok) return false;
            SetTag(c, std::intptr_t(t));
            return true;
        }
        return false;
    }
    if (!p.isWritable()) return false;
    QVariant v = value;
    if (p.isEnumType() && v.metaType().id() == QMetaType::QString) {
        QMetaEnum me = p.enumerator();
        bool ok = false;
        QByteArray key = v.toString().toLatin1();
        // A flag type takes several keys joined by '|', a plain enumeration just one. Text that
        // matches no key is refused. The resulting int is converted to the property's type below.
        int iv = me.isFlag() ? me.keysToValue(key.constData(), &ok) : me.keyToValue(key.constData(), &ok);
        if (!ok) return false;
        v = iv;
    }
    if (v.metaType() != p.metaType()) {
        // A text that is not a number must not become 0 in a number property.
        if (!v.canConvert(p.metaType())) return false;
        if (!v.convert(p.metaType())) return false;
    }
    return p.write(c, v);
}

QObject* GetObjectPropByName(const QObject* c, const QString& name, Qt::CaseSensitivity cs) {
    if (!c) return nullptr;
    QMetaProperty p = FindProperty(c, name, cs);
    if (!p.isValid() || !p.isReadable()) return nullptr;
    // Tests the declared type, so a property that holds no QObject pointer gives null.
    if (!(p.metaType().flags() & QMetaType::PointerToQObject)) return nullptr;
    return p.read(c).value<QObject*>();
}

QStringList PropertyNames(const QObject* c) {
    QStringList out;
    if (!c) return out;
    const QMetaObject* m = c->metaObject();
    // Name and Tag appear only where a class publishes them, although HasProperty accepts them for
    // every component.
    for (int i = 0; i < m->propertyCount(); ++i) out << QString::fromLatin1(m->property(i).name());
    return out;
}

}  // namespace platform
