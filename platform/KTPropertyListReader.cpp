#include "platform/KTPropertyListReader.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Seconds between 1970-01-01 and 2001-01-01 (UTC), the epoch of property-list dates.
constexpr qint64 kReferenceDateOffset = 978307200;

quint64 bigEndian(const uchar* at, int bytes)
{
    quint64 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | at[i];
    return value;
}

void appendBigEndian(QByteArray& out, quint64 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// The library reads a binary list's ASCII text up to its first NUL, and drops half of a surrogate
// pair from a UTF-16 one: such texts are written again in the kept form (as ASCII texts, which
// the library copies byte for byte) after the other objects, and a new offset table points to
// them. Everything else stays as it is; bytes that hold no such text come back unchanged. The
// scan has checked the structure the library walks; this looks at every entry of the offset
// table on its own and passes over any it cannot read.
QByteArray withTextsReadWhole(const QByteArray& bytes)
{
    constexpr qsizetype trailerSize = 32;
    if (!bytes.startsWith("bplist00") || bytes.size() < 8 + trailerSize)
        return bytes;
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const quint64 end = quint64(bytes.size() - trailerSize);  // where the trailer starts
    const uchar* trailer = b + end;
    const int offsetSize = trailer[6];
    const quint64 count = bigEndian(trailer + 8, 8);
    const quint64 table = bigEndian(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || table > end || count > (end - table) / quint64(offsetSize))
        return bytes;
    std::vector<std::pair<quint64, QByteArray>> rewritten;  // object, its kept bytes
    for (quint64 i = 0; i < count; ++i) {
        const quint64 offset = bigEndian(b + table + i * quint64(offsetSize), offsetSize);
        if (offset < 8 || offset >= end)
            continue;
        const int kind = b[offset] >> 4;
        if (kind != 0x5 && kind != 0x6)
            continue;
        quint64 length = b[offset] & 0x0F;
        quint64 start = offset + 1;
        if (length == 0x0F) {
            if (start >= end || (b[start] >> 4) != 0x1 || (b[start] & 0x0F) > 3)
                continue;
            const int width = 1 << (b[start] & 0x0F);
            if (start + 1 + quint64(width) > end)
                continue;
            length = bigEndian(b + start + 1, width);
            start += 1 + quint64(width);
        }
        if (kind == 0x5) {
            if (length > end - start || !std::memchr(b + start, 0, size_t(length)))
                continue;
            QByteArray kept;
            kept.reserve(qsizetype(length) + 16);
            for (quint64 j = 0; j < length; ++j) {
                if (b[start + j] == 0)
                    kept.append("\xC0\x80", 2);
                else
                    kept.append(char(b[start + j]));
            }
            rewritten.emplace_back(i, kept);
        } else {
            if (length > (end - start) / 2)
                continue;
            QString text(qsizetype(length), Qt::Uninitialized);
            for (quint64 j = 0; j < length; ++j)
                text[qsizetype(j)] = QChar(char16_t(bigEndian(b + start + 2 * j, 2)));
            // Half of a surrogate pair standing alone.
            if (!text.isValidUtf16())
                rewritten.emplace_back(i, KTPropertyListReader::keptBytes(text));
        }
    }
    if (rewritten.empty())
        return bytes;
    std::vector<quint64> offsets(count);
    for (quint64 i = 0; i < count; ++i)
        offsets[i] = bigEndian(b + table + i * quint64(offsetSize), offsetSize);
    QByteArray out = bytes.left(qsizetype(end));
    for (const auto& [object, kept] : rewritten) {
        offsets[object] = quint64(out.size());
        const quint64 length = quint64(kept.size());
        if (length < 15) {
            out.append(char(0x50 | int(length)));
        } else {
            out.append(char(0x5F));
            out.append(char(0x13));
            appendBigEndian(out, length, 8);
        }
        out.append(kept);
    }
    const quint64 newTable = quint64(out.size());
    const int newOffsetSize = newTable <= 0xFFFF ? 2 : newTable <= 0xFFFFFFFFu ? 4 : 8;
    for (const quint64 offset : offsets)
        appendBigEndian(out, offset, newOffsetSize);
    out.append(reinterpret_cast<const char*>(trailer), 6);
    out.append(char(newOffsetSize));
    out.append(char(trailer[7]));
    out.append(reinterpret_cast<const char*>(trailer + 8), 16);  // the count and the top object
    appendBigEndian(out, newTable, 8);
    return out;
}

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
    const QByteArray whole = withTextsReadWhole(bytes);
    if (whole.size() > qsizetype(UINT32_MAX))
        return fail(QStringLiteral("the %1 is too large (%2 bytes)").arg(what).arg(whole.size()));
    plist_t root = nullptr;
    plist_from_memory(whole.constData(), uint32_t(whole.size()), &root);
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
    return s ? fromKeptBytes(s, qsizetype(length)) : QString();
}

plist_t KTPropertyListReader::newText(const QString& text)
{
    return plist_new_string(keptBytes(text).constData());
}

QByteArray KTPropertyListReader::keptBytes(const QString& text)
{
    const qsizetype n = text.size();
    QByteArray out;
    qsizetype from = 0;  // the start of the code units UTF-8 holds as they are
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (u != 0 && !QChar::isSurrogate(u))
            continue;
        out += QStringView(text).mid(from, i - from).toUtf8();
        if (u == 0) {
            out.append("\xC0\x80", 2);
        } else {
            out.append(char(0xED));
            out.append(char(0x80 | ((u >> 6) & 0x3F)));
            out.append(char(0x80 | (u & 0x3F)));
        }
        from = i + 1;
    }
    if (from == 0)
        return text.toUtf8();
    out += QStringView(text).mid(from).toUtf8();
    return out;
}

QString KTPropertyListReader::fromKeptBytes(const char* bytes, qsizetype length)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes);
    QString out;
    qsizetype from = 0;  // the start of the plain UTF-8
    for (qsizetype i = 0; i < length; ++i) {
        if (b[i] == 0xC0 && i + 1 < length && b[i + 1] == 0x80) {
            out += QString::fromUtf8(bytes + from, i - from);
            out += QChar(char16_t(0));
            from = i + 2;
            ++i;
        } else if (b[i] == 0xED && i + 2 < length && b[i + 1] >= 0xA0 && b[i + 1] <= 0xBF && (b[i + 2] & 0xC0) == 0x80) {
            out += QString::fromUtf8(bytes + from, i - from);
            out += QChar(char16_t(0xD000 | ((b[i + 1] & 0x3F) << 6) | (b[i + 2] & 0x3F)));
            from = i + 3;
            i += 2;
        }
    }
    if (from == 0)
        return QString::fromUtf8(bytes, length);
    out += QString::fromUtf8(bytes + from, length - from);
    return out;
}

double KTPropertyListReader::dateSeconds(plist_t node)
{
    if (!isType(node, PLIST_DATE))
        return 0;
    int32_t seconds = 0;
    int32_t micro = 0;  // the fraction's size, without its sign
    plist_get_date_val(node, &seconds, &micro);
    if (seconds != 0 || micro == 0)
        return seconds < 0 ? double(seconds) - double(micro) / 1e6 : double(seconds) + double(micro) / 1e6;
    // Within a second of the epoch the sign stands only in the value the library keeps, which its
    // own binary writing gives whole: a date object, marker 0x33 and the seconds as a double.
    char* written = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &written, &length);
    double value = double(micro) / 1e6;
    if (written && length >= 8 + 9 + 32) {
        const auto* b = reinterpret_cast<const uchar*>(written);
        const uchar* trailer = b + length - 32;
        const int offsetSize = trailer[6];
        const quint64 top = bigEndian(trailer + 16, 8);
        const quint64 table = bigEndian(trailer + 24, 8);
        if (offsetSize >= 1 && offsetSize <= 8 && table + (top + 1) * quint64(offsetSize) <= length - 32) {
            const quint64 offset = bigEndian(b + table + top * quint64(offsetSize), offsetSize);
            if (offset + 9 <= length - 32 && b[offset] == 0x33) {
                const quint64 bits = bigEndian(b + offset + 1, 8);
                std::memcpy(&value, &bits, sizeof value);
            }
        }
    }
    plist_to_bin_free(written);
    return value;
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
        return dateFromReferenceSeconds(dateSeconds(node));
    }
    default:
        return QVariant();
    }
}
