/*
 * Passes the key to Qt's translator as UTF-8 and falls back to the key when the result is empty.
 */
#include "core/util/RNL.h"

#include <QCoreApplication>

QString RNL(const QString& key)
{
    if (key.isEmpty())
        return key;
    const QByteArray utf8 = key.toUtf8();
    const QString text = QCoreApplication::translate("Localizable", utf8.constData());
    return text.isEmpty() ? key : text;
}

QString RNL(const char* key)
{
    return RNL(QString::fromUtf8(key));
}
