#pragma once
// The keyed archive of one object, stored under the root key "key": colours in the settings,
// movies in field values, file values, form controls and undo snapshots all travel as these
// bytes. See platform/KTKeyedArchive.h for the values and classes an archive can hold.

#include <QByteArray>
#include <QVariant>

class FDControlArchiver {
public:
    // The archive of the object under "key"; empty bytes (and one log line) when the object
    // cannot be archived.
    static QByteArray archiveControl(const QVariant& object);
    // The object under "key". Bytes that are not a readable keyed archive give nothing and one
    // log line; an archive without the key "key" gives nothing without a log line.
    static QVariant unarchiveControl(const QByteArray& data);
};

// The same two directions as a value transformer, for views that bind a stored archive.
class FDControlArchiverTransformer {
public:
    static QString name() { return QStringLiteral("FDControlArchiverTransformer"); }
    static bool allowsReverseTransformation() { return true; }
    static QMetaType transformedValueClass() { return QMetaType::fromType<QByteArray>(); }
    QVariant transformedValue(const QVariant& bytes) const;
    QVariant reverseTransformedValue(const QVariant& value) const;
};

// Unused by the program itself but kept with the archiver: the archive of an object under
// "key" and back, and two tiny comparisons.
QByteArray RNArchive(const QVariant& object);
QVariant RNUnarchive(const QByteArray& data);
QString RNConcat(const QString& a, const QString& b);
bool RNEqual(const QVariant& a, const QVariant& b);
