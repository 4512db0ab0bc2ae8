#pragma once
// Reading and writing scalar attributes of an object by key, for scripts that name an attribute
// of a form control as text. Only keys on the allow-list are reached: a script cannot call an
// arbitrary operation of the object by naming it.
//
// A getter for key k is looked up as "is" + K (first letter upper-cased), else k itself, among
// the object's properties and invokable methods without arguments; a setter as "set" + K taking
// one argument (or the writable property k). A key that is not allowed, or has no getter, reads
// as -23; such a setter does nothing.

#include <QObject>
#include <QStringList>

namespace PerformSelector {

QStringList allowedKeys();
void setAllowedKeys(const QStringList& keys);
bool isAllowed(const QString& key);

float performSelectorAndReturnFloat(QObject* object, const QString& key);
double performSelectorAndReturnDouble(QObject* object, const QString& key);
long performSelectorAndReturnLong(QObject* object, const QString& key);

bool setValueForKey(QObject* object, const QString& key, const QVariant& value);
void performSelectorByKey(QObject* object, const QString& key, float value);
void performSelectorByKey(QObject* object, const QString& key, double value);
void performSelectorByKey(QObject* object, const QString& key, long value);

}  // namespace PerformSelector
