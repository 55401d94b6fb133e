// Published properties of a component read and written by name.
//
// The name is matched exactly, case included. Every function takes a null
// component or a missing property quietly: the getters answer their default,
// the setters false.
#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The text property PropName, else Default (also for a property that is not
// text).
QString GetStrPropByName(const QObject* Component, const QString& PropName, const QString& Default);
// True when the text property exists and took the value.
bool SetStrPropByName(QObject* Component, const QString& PropName, const QString& Value);
// The same for an ordinal property: Boolean (0 is false), enumeration or
// integer. A value outside the property's integer range is refused.
bool SetOrdPropByName(QObject* Component, const QString& PropName, qint64 Value);
// The object held by an object property; null when missing.
QObject* GetObjectPropByName(const QObject* Component, const QString& PropName);

// Value brought into Low..High.
int Clamp(int Value, int Low, int High);
