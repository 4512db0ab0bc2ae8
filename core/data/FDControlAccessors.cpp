/*
 * Reads and writes values of a QObject by a text key, using only Qt's runtime meta-object data.
 * For each key a declared property is tried first, then public slots or invokable methods whose
 * names are built from the key. The numeric readers go through valueForKey, after hasGetter has
 * told a missing getter from a value that does not convert. Nothing is kept between calls, and a
 * null object or empty key simply finds nothing.
 */
#include "core/data/FDControlAccessors.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>

namespace {

QString capitalized(const QString& key) { return key.isEmpty() ? key : key.left(1).toUpper() + key.mid(1); }

QMetaProperty propertyNamed(const QObject* object, const QString& key)
{
    if (!object || key.isEmpty())
        return QMetaProperty();
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(key.toLatin1().constData());
    return index < 0 ? QMetaProperty() : meta->property(index);
}

// The last (most derived) invokable method of that name with that many parameters.
QMetaMethod methodNamed(const QObject* object, const QString& name, int parameters)
{
    if (!object || name.isEmpty())
        return QMetaMethod();
    const QMetaObject* meta = object->metaObject();
    const QByteArray wanted = name.toLatin1();
    // Inherited methods have the lower indexes, so counting down meets a subclass's method before
    // the base's. Signals and constructors are skipped.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot)
            continue;
        if (m.access() != QMetaMethod::Public || m.name() != wanted || m.parameterCount() != parameters)
            continue;
        return m;
    }
    return QMetaMethod();
}

QMetaMethod getterMethod(const QObject* object, const QString& key)
{
    // For the key "enabled" this tries isEnabled() first, then enabled(). A method that returns
    // void cannot serve as a getter.
    QMetaMethod m = methodNamed(object, FDControlAccessors::getterName(key), 0);
    if (!m.isValid())
        m = methodNamed(object, key, 0);
    if (m.isValid() && m.returnType() == QMetaType::Void)
        return QMetaMethod();
    return m;
}

}  // namespace

namespace FDControlAccessors {

QString getterName(const QString& key) { return QStringLiteral("is") + capitalized(key); }
QString setterName(const QString& key) { return QStringLiteral("set") + capitalized(key); }

bool hasGetter(const QObject* object, const QString& key)
{
    const QMetaProperty p = propertyNamed(object, key);
    return (p.isValid() && p.isReadable()) || getterMethod(object, key).isValid();
}

bool hasSetter(const QObject* object, const QString& key)
{
    const QMetaProperty p = propertyNamed(object, key);
    return (p.isValid() && p.isWritable()) || methodNamed(object, setterName(key), 1).isValid();
}

QVariant valueForKey(const QString& key, const QObject* object)
{
    const QMetaProperty p = propertyNamed(object, key);
    if (p.isValid() && p.isReadable())
        return p.read(object);
    const QMetaMethod m = getterMethod(object, key);
    if (!m.isValid())
        return QVariant();
    // Makes a default value of the return type, whose storage the call below fills in.
    QVariant result(m.returnMetaType(), nullptr);
    // The direct connection runs the method at once in the calling thread; a queued call could not
    // hand back a result.
    if (!m.invoke(const_cast<QObject*>(object), Qt::DirectConnection,
                  QGenericReturnArgument(m.typeName(), result.data())))
        return QVariant();
    return result;
}

double floatForKey(const QString& key, const QObject* object)
{
    // -23 means no getter was found; a getter whose value is not a number, such as the text "abc",
    // gives 0.
    if (!hasGetter(object, key))
        return -23.0;
    bool ok = false;
    const double v = valueForKey(key, object).toDouble(&ok);
    return ok ? v : 0.0;
}

qint64 longForKey(const QString& key, const QObject* object)
{
    if (!hasGetter(object, key))
        return -23;
    bool ok = false;
    const qint64 v = valueForKey(key, object).toLongLong(&ok);
    return ok ? v : 0;
}

bool setValue(const QVariant& value, const QString& key, QObject* object)
{
    const QMetaProperty p = propertyNamed(object, key);
    if (p.isValid() && p.isWritable()) {
        QVariant typed = value;
        // Enum properties skip the conversion because write() itself resolves enum key names and
        // integers.
        if (!p.isEnumType() && !typed.convert(p.metaType()))
            return false;
        return p.write(object, typed);
    }
    const QMetaMethod m = methodNamed(object, setterName(key), 1);
    if (!m.isValid())
        return false;
    QVariant typed = value;
    // The method receives a raw pointer to the argument, so the value must already have exactly
    // the parameter's type.
    if (!typed.convert(m.parameterMetaType(0)))
        return false;
    return m.invoke(object, Qt::DirectConnection, QGenericArgument(m.parameterTypeName(0).constData(), typed.constData()));
}

}  // namespace FDControlAccessors
