/*
 * Reaches attributes of a QObject by text key through Qt's meta-object system. Both directions
 * first ask isAllowed(): reads go through getter() and readNamed() and are then converted to the
 * number type wanted, writes go through setValueForKey(). The allow-list is one list for the whole
 * process, so setAllowedKeys() affects later calls on every object.
 */
#include "core/util/PerformSelector.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QVariant>

namespace PerformSelector {

namespace {
// Returns a reference, because setAllowedKeys() replaces the list by assigning to it.
QStringList& allowList()
{
    static QStringList keys = {
        QStringLiteral("alphaValue"), QStringLiteral("hidden"),   QStringLiteral("enabled"),
        QStringLiteral("doubleValue"), QStringLiteral("floatValue"), QStringLiteral("intValue"),
        QStringLiteral("integerValue"), QStringLiteral("state"),   QStringLiteral("minValue"),
        QStringLiteral("maxValue"),   QStringLiteral("editable"),  QStringLiteral("selectable"),
        QStringLiteral("bordered"),   QStringLiteral("fontSize"),  QStringLiteral("numberOfTickMarks"),
    };
    return keys;
}

// Only the first letter changes: "alphaValue" becomes "AlphaValue", ready for an "is" or "set"
// prefix.
QString capitalised(const QString& key) { return key.isEmpty() ? key : key.left(1).toUpper() + key.mid(1); }

// Reads the property or calls the argument-less invokable method named name.
bool readNamed(QObject* object, const QString& name, QVariant* out)
{
    const QMetaObject* meta = object->metaObject();
    const QByteArray latin = name.toLatin1();
    // Properties come before methods, so a readable property wins over a method of the same name.
    const int prop = meta->indexOfProperty(latin.constData());
    if (prop >= 0 && meta->property(prop).isReadable()) {
        *out = meta->property(prop).read(object);
        return true;
    }
    // Methods are looked up by full signature; the empty brackets restrict the match to those
    // without arguments.
    const int method = meta->indexOfMethod(QByteArray(latin + "()").constData());
    if (method >= 0) {
        QMetaMethod m = meta->method(method);
        if (m.returnType() == QMetaType::Void)
            return false;
        // The call writes its result straight into this storage, so the QVariant must already have
        // the method's return type.
        QVariant result(QMetaType(m.returnType()), nullptr);
        if (m.invoke(object, Qt::DirectConnection, QGenericReturnArgument(m.typeName(), result.data()))) {
            *out = result;
            return true;
        }
    }
    return false;
}

bool getter(QObject* object, const QString& key, QVariant* out)
{
    // The bare key is what the list must hold: "hidden" there also admits isHidden, which is tried
    // first.
    if (!object || !isAllowed(key))
        return false;
    return readNamed(object, QStringLiteral("is") + capitalised(key), out) || readNamed(object, key, out);
}
}  // namespace

QStringList allowedKeys() { return allowList(); }
void setAllowedKeys(const QStringList& keys) { allowList() = keys; }
bool isAllowed(const QString& key) { return !key.isEmpty() && allowList().contains(key); }

float performSelectorAndReturnFloat(QObject* object, const QString& key)
{
    QVariant v;
    if (!getter(object, key, &v))
        return -23.0f;
    // The -23 stands for a failed lookup only; a value that was read but cannot be converted gives
    // 0.
    return v.toFloat();
}

double performSelectorAndReturnDouble(QObject* object, const QString& key)
{
    // Goes through the float reader, so the -23 answer and float precision carry over.
    return static_cast<double>(performSelectorAndReturnFloat(object, key));
}

long performSelectorAndReturnLong(QObject* object, const QString& key)
{
    QVariant v;
    if (!getter(object, key, &v))
        return -23;
    return static_cast<long>(v.toLongLong());
}

bool setValueForKey(QObject* object, const QString& key, const QVariant& value)
{
    if (!object || !isAllowed(key))
        return false;
    const QMetaObject* meta = object->metaObject();
    const QByteArray setter = (QStringLiteral("set") + capitalised(key)).toLatin1();
    // Walked by name, because the parameter type is not known beforehand. The first one-argument
    // method with the setter's name decides the result, so if the value does not convert, neither
    // a later overload nor the property is tried.
    for (int i = 0; i < meta->methodCount(); ++i) {
        QMetaMethod m = meta->method(i);
        if (m.name() != setter || m.parameterCount() != 1)
            continue;
        // The call receives a raw pointer to the data, so a copy is converted to exactly the
        // parameter's type first.
        QVariant arg = value;
        if (!arg.convert(QMetaType(m.parameterType(0))))
            return false;
        return m.invoke(object, Qt::DirectConnection, QGenericArgument(m.parameterTypeName(0).constData(), arg.constData()));
    }
    // Reached only when no one-argument setter method exists.
    const int prop = meta->indexOfProperty(key.toLatin1().constData());
    if (prop >= 0 && meta->property(prop).isWritable())
        return meta->property(prop).write(object, value);
    return false;
}

// These overloads drop the success flag; a caller that needs it uses setValueForKey().
void performSelectorByKey(QObject* object, const QString& key, float value) { setValueForKey(object, key, value); }
void performSelectorByKey(QObject* object, const QString& key, double value) { setValueForKey(object, key, value); }
void performSelectorByKey(QObject* object, const QString& key, long value)
{
    // QVariant has no constructor for long, so the value is widened to qlonglong explicitly.
    setValueForKey(object, key, QVariant::fromValue<qlonglong>(value));
}

}  // namespace PerformSelector
