#pragma once
// Getting and setting a control's attribute by the "Key" of its control definition.
//
// The getter is the object's property named key (Q_PROPERTY), else an invokable method
// is<Key>() or <key>() taking nothing; the setter is the writable property named key, else an
// invokable method set<Key>(value) taking one argument (<Key> is key with its first letter
// upper-cased). Values are converted to the type the property or the argument declares; a
// value that does not convert is not written (an integer property is never given the bytes of
// a double, and a double reaches a double property at full precision).
//
// Without a getter: valueForKey gives no value, floatForKey -23.0, longForKey -23. Without a
// setter nothing is written and setValue answers false.

#include <QString>
#include <QVariant>

class QObject;

namespace FDControlAccessors {

QString getterName(const QString& key);  // "is<Key>"
QString setterName(const QString& key);  // "set<Key>"

bool hasGetter(const QObject* object, const QString& key);
bool hasSetter(const QObject* object, const QString& key);

QVariant valueForKey(const QString& key, const QObject* object);
double floatForKey(const QString& key, const QObject* object);
qint64 longForKey(const QString& key, const QObject* object);

bool setValue(const QVariant& value, const QString& key, QObject* object);

}  // namespace FDControlAccessors
