// The component model on Qt objects.
//
// Any QObject (a plain object, a widget, a form) can be a component. A
// component has a Name (its objectName), an Owner that is separate from its
// visual parent, a Tag, a class name, published properties read and written by
// name, and a loaded step. The owner keeps what it owns in creation order and
// frees it newest first when it is freed itself; freeing an owned component
// first takes it out of its owner's list, so either order is safe.
//
// The data lives beside the objects (keyed by the object, dropped when the
// object is destroyed), so that widgets and plain objects share one model.
#pragma once

#include <QList>
#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <utility>

namespace platform {

// An event handler that gets the component that raised it.
using TNotifyEvent = std::function<void(QObject* Sender)>;

// Hooks a component class may implement beside its Qt base.
class Component {
public:
    virtual ~Component() = default;
    // The loaded step: runs once, after the form that owns the component has
    // been built and before the form's create handler.
    virtual void Loaded() {}
};

// Name ---------------------------------------------------------------------
QString Name(const QObject* c);
void SetName(QObject* c, const QString& name);

// The class name as files and patterns store it: the C++ class name without
// its namespace ("TButton", "TFormIO").
QString ClassName(const QObject* c);
// The same for a class (kept across a receiver being freed).
QString ClassNameOf(const QMetaObject* m);
// True when c's class or one of its bases has that class name (ignoring case).
bool InheritsClassName(const QObject* c, const QString& className);

// Ownership ------------------------------------------------------------------
QObject* Owner(const QObject* c);
// Moves c to the end of owner's list (taking it out of a former owner's list).
// A null owner only takes it out. Refused (false) when owner is c or is owned,
// directly or further down, by c.
bool SetOwner(QObject* c, QObject* owner);
// What owner owns, in creation order.
QList<QObject*> Components(const QObject* owner);
int ComponentCount(const QObject* owner);
// The component owned directly by owner whose name equals name, ignoring case;
// null for an empty name or when there is none.
QObject* FindComponent(const QObject* owner, const QString& name);
// Frees everything owner owns, newest first. Components created while this
// runs are freed too.
void FreeComponents(QObject* owner);

// Creates a component owned by owner and named name. The constructor gets the
// remaining arguments (typically the visual parent).
template <class T, class... Args>
T* NewComponent(QObject* owner, const QString& name, Args&&... args) {
    T* c = new T(std::forward<Args>(args)...);
    SetOwner(c, owner);
    if (!name.isEmpty()) SetName(c, name);
    return c;
}

// Tag --------------------------------------------------------------------------
std::intptr_t Tag(const QObject* c);
void SetTag(QObject* c, std::intptr_t tag);

// Forms ------------------------------------------------------------------------
// Forms and data modules are the roots that own a form's components.
void MarkAsForm(QObject* c);
bool IsForm(const QObject* c);
// The application object (the owner of the standing forms).
bool IsApplication(const QObject* c);
// The first form found walking up the chain of owners from c's owner; null
// when there is none.
QObject* OwnerForm(const QObject* c);

// The loaded step ----------------------------------------------------------------
// A component is loading from the moment it is given an owner that is loading
// (a form under construction, or a component of one) until its loaded step
// begins.
bool IsLoading(const QObject* c);
bool IsLoaded(const QObject* c);
void SetLoading(QObject* c, bool loading);
// Runs the loaded step of every component under root (what root owns, and what
// those own, in creation order) that has not had it yet. Root itself is not
// included.
void RunLoadedStep(QObject* root);
// Runs c's own loaded step when it has not had it yet.
void RunOwnLoadedStep(QObject* c);

// A callback run when c starts being freed: before its destructor when it is
// freed by FreeComponents or Free, otherwise when it is destroyed. Used to
// clear a form's global as early as possible.
void SetOnFree(QObject* c, std::function<void()> onFree);
// Deletes c, running its free callback first.
void Free(QObject* c);

// Published properties by name ------------------------------------------------------
// A Q_PROPERTY of that name (ignoring case unless cs says otherwise). "Name"
// and "Tag" reach the component's Name and Tag where the class publishes no
// property of that name.
QMetaProperty FindProperty(const QObject* c, const QString& name, Qt::CaseSensitivity cs = Qt::CaseInsensitive);
bool HasProperty(const QObject* c, const QString& name, Qt::CaseSensitivity cs = Qt::CaseInsensitive);
// The value, or def when c is null or has no such property.
QVariant GetPropByName(const QObject* c, const QString& name, const QVariant& def = {},
                       Qt::CaseSensitivity cs = Qt::CaseInsensitive);
// True when the property exists, is writable, the value converts to its type
// (an enumeration also takes its key as text) and the write was taken.
bool SetPropByName(QObject* c, const QString& name, const QVariant& value,
                   Qt::CaseSensitivity cs = Qt::CaseInsensitive);
// The object held by an object property; null when missing.
QObject* GetObjectPropByName(const QObject* c, const QString& name, Qt::CaseSensitivity cs = Qt::CaseInsensitive);
// Every published property name of c, base classes first.
QStringList PropertyNames(const QObject* c);

}  // namespace platform
