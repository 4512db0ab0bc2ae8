#pragma once
// Plain property lists (XML or binary) read into values and written as XML.
//
// Values: dictionaries become QVariantMap, arrays QVariantList, texts QString, booleans bool,
// integers qint64 (or quint64 above its range), reals double, dates QDateTime (UTC), data
// QByteArray. Writing takes the same kinds (QStringList and KTList/KTDict-free plain values).
//
// Reading is bounded like every reader of outside files: too many bytes, too deep a nesting or
// too many nodes, bytes that are no property list: nothing is returned and *error says why.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

struct KTPropertyListLimits {
    qsizetype maxBytes = 8 * 1024 * 1024;
    int maxDepth = 64;
    qint64 maxNodes = 200'000;
};

namespace KTPropertyList {

std::optional<QVariant> read(const QByteArray& bytes, QString* error = nullptr,
                             const KTPropertyListLimits& limits = KTPropertyListLimits());
// Reads the file through the same bounds (its size checked before it is read).
std::optional<QVariant> readFile(const QString& path, QString* error = nullptr,
                                 const KTPropertyListLimits& limits = KTPropertyListLimits());

// The XML property list of the value; empty bytes when it holds something a property list
// cannot hold.
QByteArray toXml(const QVariant& value);
// Writes the XML property list to the path atomically (a whole new file or nothing).
bool writeFile(const QString& path, const QVariant& value);

}  // namespace KTPropertyList
