#include "platform/KTPropertyListReader.h"

#include <cmath>
#include <cstdint>

namespace {

// Seconds between 1970-01-01 and 2001-01-01 (UTC), the epoch of property-list dates.
constexpr qint64 kReferenceDateOffset = 978307200;

}  // namespace

KTPropertyListReader::Root KTPropertyListReader::parse(const QByteArray& bytes, const Limits& limits, QString* error,
                                                       const QString& what)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return Root();
    };
    if (bytes.isEmpty())
        return fail(QStringLiteral("no data"));
    if (bytes.size() > limits.maxBytes || bytes.size() > qsizetype(UINT32_MAX))
        return fail(QStringLiteral("the %1 is too large (%2 bytes)").arg(what).arg(bytes.size()));
    // The library parses recursively and copies shared nodes: its input is checked first.
    QString why;
    if (!KTPropertyListScan::check(bytes, limits.scan, &why))
        return fail(why);
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    if (!root)
        return fail(QStringLiteral("not a property list"));
    if (error)
        error->clear();
    return Root(root);
}

QString KTPropertyListReader::text(plist_t node)
{
    if (!isType(node, PLIST_STRING))
        return QString();
    uint64_t length = 0;
    const char* s = plist_get_string_ptr(node, &length);
    return s ? QString::fromUtf8(s, qsizetype(length)) : QString();
}

QByteArray KTPropertyListReader::data(plist_t node)
{
    if (!isType(node, PLIST_DATA))
        return QByteArray();
    uint64_t length = 0;
    const char* s = plist_get_data_ptr(node, &length);
    return s ? QByteArray(s, qsizetype(length)) : QByteArray();
}

QDateTime KTPropertyListReader::dateFromReferenceSeconds(double seconds)
{
    const double ms = (seconds + double(kReferenceDateOffset)) * 1000.0;
    if (!(ms > -8.64e15 && ms < 8.64e15))  // outside what QDateTime holds (or NaN)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(ms)), Qt::UTC);
}

QVariant KTPropertyListReader::value(plist_t node)
{
    switch (node ? plist_get_node_type(node) : PLIST_NONE) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return bool(b);
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        return qint64(u);
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return d;
    }
    case PLIST_STRING:
        return text(node);
    case PLIST_KEY:  // stands only in dictionaries, where the entries give it as text
        return QString();
    case PLIST_DATA:
        return data(node);
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return dateFromReferenceSeconds(double(sec) + double(usec) / 1e6);
    }
    default:
        return QVariant();
    }
}
