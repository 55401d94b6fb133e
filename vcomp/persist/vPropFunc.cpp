/*
 * Reads and writes a component's properties by exact name through Qt's meta-object system. The
 * text and ordinal functions first turn away a null component, then look the property up; only
 * when that finds nothing do they fall back to the object name or the tag. An ordinal write takes
 * one more step: the 64-bit number becomes a value of the property's own type, and a number that
 * does not fit ends the call before the component is touched.
 */
#include "vcomp/persist/vPropFunc.h"

#include "platform/ui/component.h"

#include <QMetaProperty>
#include <QMetaType>
#include <QVariant>

#include <limits>

namespace {

// Every component has its Name as a text property and its Tag as an ordinal
// one, whether or not its class publishes them.
bool IsNameWord(const QString& PropName) { return PropName == QLatin1String("Name"); }
bool IsTagWord(const QString& PropName) { return PropName == QLatin1String("Tag"); }

QMetaProperty Find(const QObject* Component, const QString& PropName) {
    return platform::FindProperty(Component, PropName, Qt::CaseSensitive);
}

// Negatives are refused before the unsigned comparison, because the cast would turn -1 into the
// largest quint64 and let it pass for a 64-bit type. Fits<uchar>(255) holds, Fits<uchar>(256) and
// Fits<uchar>(-1) do not.
template <class T>
bool Fits(qint64 Value) {
    if constexpr (std::numeric_limits<T>::is_signed)
        return Value >= qint64(std::numeric_limits<T>::min()) && Value <= qint64(std::numeric_limits<T>::max());
    else
        return Value >= 0 && quint64(Value) <= quint64(std::numeric_limits<T>::max());
}

// The value as the property's own integer type; invalid when it does not fit.
QVariant OrdinalValue(const QMetaProperty& P, qint64 Value) {
    // Tested ahead of the switch, whose cases are plain integer types. Only the int range is
    // checked, not whether an enumerator has this value.
    if (P.isEnumType()) {
        if (!Fits<int>(Value)) return {};
        QVariant v = QVariant::fromValue(int(Value));
        if (!v.convert(P.metaType())) return {};
        return v;
    }
    switch (P.metaType().id()) {
    case QMetaType::Bool:
        return QVariant(Value != 0);
    case QMetaType::Int:
        return Fits<int>(Value) ? QVariant(int(Value)) : QVariant();
    case QMetaType::UInt:
        return Fits<uint>(Value) ? QVariant(uint(Value)) : QVariant();
    case QMetaType::Long:
        return Fits<long>(Value) ? QVariant::fromValue(long(Value)) : QVariant();
    case QMetaType::ULong:
        return Fits<unsigned long>(Value) ? QVariant::fromValue((unsigned long)Value) : QVariant();
    case QMetaType::LongLong:
        return QVariant(qlonglong(Value));
    case QMetaType::ULongLong:
        return Value >= 0 ? QVariant(qulonglong(Value)) : QVariant();
    case QMetaType::Short:
        return Fits<short>(Value) ? QVariant::fromValue(short(Value)) : QVariant();
    case QMetaType::UShort:
        return Fits<ushort>(Value) ? QVariant::fromValue(ushort(Value)) : QVariant();
    // Whether char is signed depends on the platform, so -1 or 200 may be accepted on one and
    // refused on another.
    case QMetaType::Char:
        return Fits<char>(Value) ? QVariant::fromValue(char(Value)) : QVariant();
    case QMetaType::SChar:
        return Fits<signed char>(Value) ? QVariant::fromValue((signed char)Value) : QVariant();
    case QMetaType::UChar:
        return Fits<uchar>(Value) ? QVariant::fromValue(uchar(Value)) : QVariant();
    // Text, floating-point and object properties end here; the invalid result makes
    // SetOrdPropByName answer false.
    default:
        return {};
    }
}

}  // namespace

QString GetStrPropByName(const QObject* Component, const QString& PropName, const QString& Default) {
    if (!Component) return Default;
    QMetaProperty p = Find(Component, PropName);
    // A published Name property takes precedence; the object name answers only when the class has
    // none.
    if (!p.isValid()) return IsNameWord(PropName) ? Component->objectName() : Default;
    if (!p.isReadable() || p.metaType().id() != QMetaType::QString) return Default;
    return p.read(Component).toString();
}

bool SetStrPropByName(QObject* Component, const QString& PropName, const QString& Value) {
    if (!Component) return false;
    QMetaProperty p = Find(Component, PropName);
    if (!p.isValid()) {
        if (!IsNameWord(PropName)) return false;
        Component->setObjectName(Value);
        return true;
    }
    if (!p.isWritable() || p.metaType().id() != QMetaType::QString) return false;
    return p.write(Component, QVariant(Value));
}

bool SetOrdPropByName(QObject* Component, const QString& PropName, qint64 Value) {
    if (!Component) return false;
    QMetaProperty p = Find(Component, PropName);
    // Tag is reachable only as a number and Name only as text, so SetStrPropByName with "Tag"
    // fails unless the class publishes it.
    if (!p.isValid()) {
        if (!IsTagWord(PropName)) return false;
        platform::SetTag(Component, std::intptr_t(Value));
        return true;
    }
    if (!p.isWritable()) return false;
    QVariant v = OrdinalValue(p, Value);
    if (!v.isValid()) return false;
    return p.write(Component, v);
}

QObject* GetObjectPropByName(const QObject* Component, const QString& PropName) {
    return platform::GetObjectPropByName(Component, PropName, Qt::CaseSensitive);
}

// The upper bound is applied last and wins if the bounds cross: Clamp(5, 8, 3) goes to 8, then to
// 3.
int Clamp(int Value, int Low, int High) {
    if (Value < Low) Value = Low;
    if (Value > High) Value = High;
    return Value;
}
