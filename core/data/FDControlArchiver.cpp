/*
 * Turns one value into keyed-archive bytes under a single root key and back again. Both directions
 * first register the file wrapper class, then leave the work to KTKeyedArchive; the transformer
 * and the free archive functions forward to the same two calls. A failure is logged and comes back
 * as empty bytes or an invalid value, so callers test the result and not an error code.
 */
#include "core/data/FDControlArchiver.h"

#include "core/data/RNFileWrapper.h"
#include "platform/KTKeyedArchive.h"

#include <QDebug>

namespace {

const QString kRootKey = QStringLiteral("key");

void registerClasses()
{
    RNFileWrapper::registerArchiving();
}

}  // namespace

QByteArray FDControlArchiver::archiveControl(const QVariant& object)
{
    registerClasses();
    QString error;
    const QByteArray bytes = KTKeyedArchive::archiveRootObject(object, kRootKey, &error);
    if (bytes.isEmpty())
        qWarning().noquote() << "FDControlArchiver: Error occurred during archiving" << error;
    return bytes;
}

QVariant FDControlArchiver::unarchiveControl(const QByteArray& data)
{
    registerClasses();
    QString error;
    const std::optional<KTDict> top = KTKeyedArchive::unarchive(data, &error);
    if (!top) {
        qWarning().noquote() << "FDControlArchiver: Error occurred during unarchiving" << error;
        return QVariant();
    }
    return top->value(kRootKey);
}

QVariant FDControlArchiverTransformer::transformedValue(const QVariant& bytes) const
{
    if (bytes.typeId() != QMetaType::QByteArray)
        return QVariant();
    return FDControlArchiver::unarchiveControl(bytes.toByteArray());
}

QVariant FDControlArchiverTransformer::reverseTransformedValue(const QVariant& value) const
{
    const QByteArray bytes = FDControlArchiver::archiveControl(value);
    // Empty bytes mean that archiving failed, so the caller gets no value rather than an archive
    // that cannot be read back.
    return bytes.isEmpty() ? QVariant() : QVariant(bytes);
}

QByteArray RNArchive(const QVariant& object) { return FDControlArchiver::archiveControl(object); }
QVariant RNUnarchive(const QByteArray& data) { return FDControlArchiver::unarchiveControl(data); }
QString RNConcat(const QString& a, const QString& b) { return a + b; }
bool RNEqual(const QVariant& a, const QVariant& b) { return a == b; }
