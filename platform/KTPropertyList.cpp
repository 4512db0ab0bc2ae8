#include "platform/KTPropertyList.h"

#include "platform/KTPropertyListScan.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTimeZone>
#include <cstdlib>
#include <plist/plist.h>

namespace {

struct Holder {
    plist_t node = nullptr;
    ~Holder()
    {
        if (node)
            plist_free(node);
    }
};

// 2001-01-01 00:00:00 UTC, the epoch of property-list dates.
constexpr qint64 kReferenceEpoch = 978307200;

QString nodeText(plist_t node)
{
    char* s = nullptr;
    plist_get_string_val(node, &s);
    const QString text = s ? QString::fromUtf8(s) : QString();
    free(s);
    return text;
}

// The scan bounds the nesting before this runs, so the recursion is bounded too.
QVariant toVariant(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return bool(b);
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // The library keeps negative integers as their two's complement.
        return qint64(u);
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return d;
    }
    case PLIST_STRING:
    case PLIST_KEY:
        return nodeText(node);
    case PLIST_DATA: {
        char* data = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &data, &length);
        QByteArray bytes(data, qsizetype(length));
        free(data);
        return bytes;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return QDateTime::fromMSecsSinceEpoch((kReferenceEpoch + sec) * 1000 + usec / 1000, QTimeZone::utc());
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        list.reserve(int(n));
        for (uint32_t i = 0; i < n; ++i)
            list.append(toVariant(plist_array_get_item(node, i)));
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        while (it) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            if (!key)
                break;
            map.insert(QString::fromUtf8(key), toVariant(value));
            free(key);
        }
        free(it);
        return map;
    }
    default:
        return QVariant();
    }
}

plist_t fromVariant(const QVariant& value, int depth)
{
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
        const qint64 ms = value.toDateTime().toMSecsSinceEpoch() - kReferenceEpoch * 1000;
        return plist_new_date(int32_t(ms / 1000), int32_t((ms % 1000) * 1000));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        plist_t array = plist_new_array();
        for (const QVariant& item : value.toList()) {
            plist_t child = fromVariant(item, depth + 1);
            if (!child) {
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
    default:
        return nullptr;
    }
}

}  // namespace

std::optional<QVariant> KTPropertyList::read(const QByteArray& bytes, QString* error, const KTPropertyListLimits& limits)
{
    auto fail = [error](const QString& why) -> std::optional<QVariant> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (bytes.isEmpty())
        return fail(QStringLiteral("no data"));
    if (bytes.size() > limits.maxBytes || bytes.size() > qsizetype(UINT32_MAX))
        return fail(QStringLiteral("the property list is too large (%1 bytes)").arg(bytes.size()));
    QString why;
    if (!KTPropertyListScan::check(bytes, {limits.maxDepth, limits.maxNodes}, &why))
        return fail(why);
    Holder root;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root.node);
    if (!root.node)
        return fail(QStringLiteral("not a property list"));
    if (error)
        error->clear();
    return toVariant(root.node);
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
    return read(file.read(limits.maxBytes + 1), error, limits);
}

QByteArray KTPropertyList::toXml(const QVariant& value)
{
    Holder root;
    root.node = fromVariant(value, 0);
    if (!root.node)
        return QByteArray();
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.node, &xml, &length);
    QByteArray bytes(xml, qsizetype(length));
    free(xml);
    return bytes;
}

bool KTPropertyList::writeFile(const QString& path, const QVariant& value)
{
    const QByteArray xml = toXml(value);
    if (xml.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(xml);
    return file.commit();
}
