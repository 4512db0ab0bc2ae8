/*
 * Converts between property lists and QVariant trees, in memory or in files. Reading passes the
 * bytes and limits to KTPropertyListReader::parse(), then copies the checked node tree into Qt
 * values; readFile() adds a size check and ends in read(). Writing goes the other way:
 * fromVariant() builds a node tree, toXml() turns it into text and writeFile() saves that. A
 * single value that cannot be converted fails the whole write, so no partial list comes out.
 */
#include "platform/KTPropertyList.h"

#include "platform/KTPropertyListReader.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <cstdlib>
#include <plist/plist.h>

namespace {

using Holder = KTPropertyListReader::Root;

// 2001-01-01 00:00:00 UTC, the epoch of property-list dates.
constexpr qint64 kReferenceEpoch = 978307200;

// The scan bounds the nesting and the count before this runs, so the recursion is bounded too.
QVariant toVariant(plist_t node)
{
    // Only containers recurse; single values, and node types without a Qt counterpart here, go
    // through value().
    switch (plist_get_node_type(node)) {
    case PLIST_ARRAY: {
        QVariantList list;
        list.reserve(int(plist_array_get_size(node)));
        KTPropertyListReader::forEachItem(node, KTPropertyListReader::All, [&list](plist_t item) {
            list.append(toVariant(item));
            return true;
        });
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        KTPropertyListReader::forEachEntry(node, KTPropertyListReader::All, [&map](const QString& key, plist_t value) {
            map.insert(key, toVariant(value));
            return true;
        });
        return map;
    }
    default:
        return KTPropertyListReader::value(node);
    }
}

plist_t fromVariant(const QVariant& value, int depth)
{
    // The root has depth 0. This stops the recursion for values built in the program, which have
    // passed no scan; null fails the whole conversion.
    if (depth > 256)
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        return plist_new_data(b.constData(), uint64_t(b.size()));
    }
    case QMetaType::QDateTime: {
        // Milliseconds since 2001, split into seconds and microseconds: 1.5 s after the epoch is
        // 1500 ms, giving 1 and 500000.
        const qint64 ms = value.toDateTime().toMSecsSinceEpoch() - kReferenceEpoch * 1000;
        return plist_new_date(int32_t(ms / 1000), int32_t((ms % 1000) * 1000));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        plist_t array = plist_new_array();
        for (const QVariant& item : value.toList()) {
            plist_t child = fromVariant(item, depth + 1);
            if (!child) {
                // Items already appended belong to the array, so freeing it frees them too.
                plist_free(array);
                return nullptr;
            }
            plist_array_append_item(array, child);
        }
        return array;
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            plist_t child = fromVariant(it.value(), depth + 1);
            if (!child) {
                plist_free(dict);
                return nullptr;
            }
            plist_dict_set_item(dict, it.key().toUtf8().constData(), child);
        }
        return dict;
    }
    // An invalid QVariant ends here as well. Null travels up through the containers, each freeing
    // what it has built.
    default:
        return nullptr;
    }
}

}  // namespace

std::optional<QVariant> KTPropertyList::read(const QByteArray& bytes, QString* error, const KTPropertyListLimits& limits)
{
    const Holder root = KTPropertyListReader::parse(bytes, {limits.maxBytes, {limits.maxDepth, limits.maxNodes}}, error);
    if (!root)
        return std::nullopt;
    // The values are copies and do not point into the node tree, so they can outlive root.
    return toVariant(root.get());
}

std::optional<QVariant> KTPropertyList::readFile(const QString& path, QString* error, const KTPropertyListLimits& limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    if (file.size() > limits.maxBytes) {
        if (error)
            *error = QStringLiteral("the property list is too large (%1 bytes)").arg(file.size());
        return std::nullopt;
    }
    // One byte more than allowed is requested: if the file grew after the size check, parse() sees
    // more than maxBytes and refuses it instead of reading a cut-off list.
    return read(file.read(limits.maxBytes + 1), error, limits);
}

QByteArray KTPropertyList::toXml(const QVariant& value)
{
    const Holder root(fromVariant(value, 0));
    if (!root)
        return QByteArray();
    // Starting from null and 0 makes a conversion that yields nothing come out as empty bytes,
    // which writeFile() takes as failure.
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    QByteArray bytes(xml, qsizetype(length));
    // The QByteArray above holds its own copy, so the library's buffer can go.
    free(xml);
    return bytes;
}

bool KTPropertyList::writeFile(const QString& path, const QVariant& value)
{
    // Converted before the file is opened, so a value that cannot be written leaves an existing
    // file alone.
    const QByteArray xml = toXml(value);
    if (xml.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(xml);
    // The result of write() needs no test of its own: QSaveFile remembers a write error, and
    // commit() then returns false and keeps the old file.
    return file.commit();
}
