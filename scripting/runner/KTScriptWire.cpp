/*
 * Turns messages into length-prefixed frames and back, and moves the bytes through file
 * descriptors. On the way out frame() fills a Writer and writeAll() sends the result; on the way
 * in readFrame() strips the length and parse() takes the payload apart with a Reader. ListEncoder
 * is a shortcut for long lists: it builds the wire's bytes directly, and the Writer copies them in
 * as they are. Numbers are copied in the machine's own byte order, so both ends must share it.
 * Each layout is written in one place and read in another, and the two must change together.
 */
#include "scripting/runner/KTScriptWire.h"

#include <QDateTime>
#include <algorithm>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace KTScriptWire {
namespace {

// The value ListEncoder answers: a list in the wire's form.
struct EncodedList {
    // A whole list value: the List tag, the count and the items.
    QByteArray bytes;
};

}  // namespace
}  // namespace KTScriptWire
// Specialises a Qt template at global scope, which is why the namespace is closed and opened again
// around it. It has to precede the uses of EncodedList in a QVariant below.
Q_DECLARE_METATYPE(KTScriptWire::EncodedList)

namespace KTScriptWire {
namespace {

// Utf8Text: a text as UTF-8 bytes (a column's text as the database holds it), read as
// QString::fromUtf8 reads it.
enum Tag : quint8 { Undefined = 0, Null, Bool, Number, Text, Date, List, Map, Utf8Text };

// Builds one frame. bytes_ is the room made so far and size_ the part in use, so bytes_.size() is
// not the frame's length until take() trims it.
class Writer {
public:
    // The frame's length comes first: its place is kept and filled in by take().
    Writer() { size_ = sizeof(quint32); grow(256); }
    void u8(quint8 v)
    {
        grow(1);
        data_[size_++] = char(v);
    }
    void u32(quint32 v) { raw(&v, sizeof v); }
    void i64(qint64 v) { raw(&v, sizeof v); }
    void f64(double v) { raw(&v, sizeof v); }
    void text(const QString& s)
    {
        // The count is in UTF-16 units, not bytes: "ab" is written as 2 followed by four bytes.
        u32(quint32(s.size()));
        raw(s.constData(), size_t(s.size()) * sizeof(QChar));
    }
    void value(const QVariant& v)
    {
        if (!v.isValid()) {
            u8(Undefined);
            return;
        }
        switch (v.typeId()) {
        case QMetaType::Nullptr: u8(Null); return;
        case QMetaType::Bool:
            u8(Bool);
            u8(v.toBool() ? 1 : 0);
            return;
        // Every numeric type travels as a double and is read back as one; integers beyond 2^53 may
        // be rounded.
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            u8(Number);
            f64(v.toDouble());
            return;
        case QMetaType::QString:
            u8(Text);
            // The type has just been checked, so the string is read in place without a copy.
            text(*static_cast<const QString*>(v.constData()));
            return;
        case QMetaType::QDateTime: {
            const QDateTime d = v.toDateTime();
            u8(Date);
            u8(d.isValid() ? 1 : 0);
            // Only the instant is sent, not the time zone; the reader gives it back in UTC.
            i64(d.isValid() ? d.toMSecsSinceEpoch() : 0);
            return;
        }
        case QMetaType::QStringList: {
            const QStringList items = v.toStringList();
            u8(List);
            u32(quint32(items.size()));
            for (const QString& item : items) {
                u8(Text);
                text(item);
            }
            return;
        }
        case QMetaType::QVariantList: {
            const QVariantList& items = *static_cast<const QVariantList*>(v.constData());
            u8(List);
            u32(quint32(items.size()));
            for (const QVariant& item : items)
                value(item);
            return;
        }
        case QMetaType::QVariantMap: {
            const QVariantMap map = v.toMap();
            u8(Map);
            u32(quint32(map.size()));
            for (auto it = map.begin(); it != map.end(); ++it) {
                text(it.key());
                value(it.value());
            }
            return;
        }
        default:
            // The id of a type registered at run time cannot be a case label, hence the test here.
            // No tag is written, as the encoded bytes begin with their own. Types the wire does
            // not know become Undefined.
            if (v.typeId() == qMetaTypeId<EncodedList>())
                encoded(v.value<EncodedList>().bytes);
            else
                u8(Undefined);
            return;
        }
    }
    // Bytes already in the wire's form.
    void encoded(const QByteArray& bytes) { raw(bytes.constData(), size_t(bytes.size())); }
    QByteArray take()
    {
        // The length leaves out its own four bytes: an Answer holding true is kind, tag and value,
        // so length is 3 and the frame 7 bytes. The buffer is moved out, which ends the writer's
        // use.
        bytes_.resize(qsizetype(size_));
        const quint32 length = quint32(size_ - sizeof(quint32));
        std::memcpy(bytes_.data(), &length, sizeof length);
        return std::move(bytes_);
    }

private:
    // Bytes are copied into room made ahead (doubling), not appended one piece at a time.
    void grow(size_t n)
    {
        if (size_ + n <= size_t(bytes_.size()))
            return;
        // At least doubles: with 260 bytes full and 8 more wanted, the room becomes 520, not 268.
        // Resizing may move the buffer, so data_ is fetched anew.
        bytes_.resize(qsizetype(std::max(size_ + n, size_t(bytes_.size()) * 2)));
        data_ = bytes_.data();
    }
    void raw(const void* p, size_t n)
    {
        grow(n);
        std::memcpy(data_ + size_, p, n);
        size_ += n;
    }
    QByteArray bytes_;
    char* data_ = nullptr;
    size_t size_ = 0;
};

// Reads a payload front to back. The first failure sticks in ok_ and later reads give zeros or
// empty values, so callers may read several fields and check ok() once.
class Reader {
public:
    // Keeps a pointer into the bytes without owning them; they must outlive the reader.
    explicit Reader(const QByteArray& bytes)
        : p_(bytes.constData()), left_(size_t(bytes.size()))
    {
    }
    bool ok() const { return ok_; }
    // A number as the writer put it; nothing read (0) past the frame's end.
    template <typename T>
    T number()
    {
        T v = 0;
        raw(&v, sizeof v);
        return v;
    }
    bool atEnd() const { return left_ == 0; }
    quint8 u8() { return number<quint8>(); }
    quint32 u32() { return number<quint32>(); }
    qint64 i64() { return number<qint64>(); }
    double f64() { return number<double>(); }
    QString text()
    {
        const quint32 units = u32();
        // Checked before any memory is taken, so a wrong length cannot cause a huge allocation.
        // Dividing what is left avoids an overflow: with 10 bytes left, at most 5 units pass.
        if (!ok_ || size_t(units) > left_ / sizeof(QChar)) {
            ok_ = false;
            return QString();
        }
        QString s(qsizetype(units), Qt::Uninitialized);
        raw(s.data(), size_t(units) * sizeof(QChar));
        return s;
    }
    QString utf8Text()
    {
        const quint32 bytes = u32();
        if (!ok_ || size_t(bytes) > left_) {
            ok_ = false;
            return QString();
        }
        const QString s = QString::fromUtf8(p_, qsizetype(bytes));
        p_ += bytes;
        left_ -= bytes;
        return s;
    }
    // A count of items that each take at least one byte.
    quint32 count()
    {
        const quint32 n = u32();
        // A count of 1000000 with 20 bytes left cannot be true and fails here, before the caller
        // reserves room for it. The 0 returned then makes the caller's loop do nothing.
        if (ok_ && size_t(n) > left_)
            ok_ = false;
        return ok_ ? n : 0;
    }
    QVariant value(int depth)
    {
        // Bounds the recursion, so that deeply nested input fails the frame instead of using up
        // the stack.
        if (depth > kMaxNesting) {
            ok_ = false;
            return QVariant();
        }
        switch (u8()) {
        case Undefined: return QVariant();
        case Null: return QVariant::fromValue(nullptr);
        case Bool: return QVariant(u8() != 0);
        case Number: return QVariant(f64());
        case Text: return QVariant(text());
        case Utf8Text: return QVariant(utf8Text());
        case Date: {
            const bool valid = u8() != 0;
            const qint64 ms = i64();
            return valid ? QVariant(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)) : QVariant(QDateTime());
        }
        case List: {
            const quint32 n = count();
            QVariantList items;
            items.reserve(qsizetype(n));
            for (quint32 i = 0; ok_ && i < n; ++i)
                items.append(value(depth + 1));
            return items;
        }
        case Map: {
            const quint32 n = count();
            QVariantMap map;
            for (quint32 i = 0; ok_ && i < n; ++i) {
                const QString key = text();
                // Keys carry no tag, unlike values. Should a key come twice, the later value
                // replaces the earlier.
                map.insert(key, value(depth + 1));
            }
            return map;
        }
        default: ok_ = false; return QVariant();
        }
    }

private:
    void raw(void* out, size_t n)
    {
        // On failure out is left untouched, which is why number() starts from 0.
        if (!ok_ || n > left_) {
            ok_ = false;
            return;
        }
        std::memcpy(out, p_, n);
        p_ += n;
        left_ -= n;
    }
    const char* p_;
    size_t left_;
    bool ok_ = true;
};

}  // namespace

ListEncoder::ListEncoder()
{
    bytes_.reserve(64 * 1024);
    // Five bytes of header, the tag and the count, precede the first item.
    bytes_.append(char(List));
    bytes_.append(sizeof(quint32), '\0');  // the count, filled in by take()
}

// Makes room for exactly one item and counts it, so an append method calls it once, with the
// item's full size. The pointer holds only until the next append, as resizing may move the buffer.
char* ListEncoder::room(qsizetype bytes)
{
    const qsizetype at = bytes_.size();
    bytes_.resize(at + bytes);
    ++count_;
    return bytes_.data() + at;
}

void ListEncoder::appendNull()
{
    *room(1) = char(Null);
}

void ListEncoder::appendNumber(double value)
{
    char* p = room(1 + sizeof value);
    *p = char(Number);
    std::memcpy(p + 1, &value, sizeof value);
}

void ListEncoder::appendDate(qint64 msecsSinceEpoch)
{
    char* p = room(2 + sizeof msecsSinceEpoch);
    p[0] = char(Date);
    // The validity byte that the reader expects before the milliseconds.
    p[1] = char(1);
    std::memcpy(p + 2, &msecsSinceEpoch, sizeof msecsSinceEpoch);
}

void ListEncoder::appendText(const char* utf8, qsizetype bytes)
{
    // Kept as UTF-8: the reader makes the text, with no copy of it in between.
    const quint32 n = quint32(bytes);
    // Tag, byte count, then the bytes: "abc" takes 1 + 4 + 3 = 8. Here the count is in bytes,
    // whereas Text counts UTF-16 units.
    char* p = room(1 + qsizetype(sizeof n) + bytes);
    *p = char(Utf8Text);
    std::memcpy(p + 1, &n, sizeof n);
    std::memcpy(p + 1 + sizeof n, utf8, size_t(bytes));
}

void ListEncoder::appendValue(const QVariant& value)
{
    Writer w;
    w.value(value);
    const QByteArray one = w.take();
    // The writer starts with the place of a frame length, which has no meaning inside a list and
    // is skipped.
    bytes_.append(one.constData() + sizeof(quint32), one.size() - qsizetype(sizeof(quint32)));
    ++count_;
}

QVariant ListEncoder::take()
{
    // The count sits right after the one-byte tag. The bytes are moved out, so the encoder is
    // finished after this.
    std::memcpy(bytes_.data() + 1, &count_, sizeof count_);
    return QVariant::fromValue(EncodedList{std::move(bytes_)});
}

// Names are compared whole, trailing underscores included; an operation missing from this list
// does not count as posted.
bool isPosted(const QString& operation)
{
    return operation == QLatin1String("knSetDataValue____") || operation == QLatin1String("knAddRowAtEnd_")
        || operation == QLatin1String("knRemoveRowWithID__") || operation == QLatin1String("knSetDataValuesInRow___");
}

QByteArray frame(const Message& message)
{
    Writer w;
    // The kind is the payload's first byte and tells parse() which fields follow, in the order
    // written here.
    w.u8(quint8(message.kind));
    switch (message.kind) {
    case Kind::Run:
        w.text(message.text);
        w.i64(message.line);
        w.u32(quint32(message.operations.size()));
        for (const auto& op : message.operations) {
            w.text(op.first);
            w.u32(quint32(op.second));
        }
        break;
    // With no values, value(0) gives an invalid QVariant, so the answer goes out as Undefined.
    case Kind::Answer: w.value(message.values.value(0)); break;
    case Kind::Call:
    case Kind::Post:
        w.text(message.text);
        w.u32(quint32(message.values.size()));
        for (const QVariant& v : message.values)
            w.value(v);
        break;
    case Kind::End:
        w.text(message.text);
        w.i64(message.line);
        break;
    case Kind::Failure: w.text(message.text); break;
    }
    return w.take();  // length first, then the payload
}

std::optional<Message> parse(const QByteArray& payload)
{
    Reader r(payload);
    Message m;
    const quint8 kind = r.u8();
    switch (kind) {
    case quint8(Kind::Run): {
        m.kind = Kind::Run;
        m.text = r.text();
        m.line = r.i64();
        const quint32 n = r.count();
        for (quint32 i = 0; r.ok() && i < n; ++i) {
            const QString name = r.text();
            const quint32 arity = r.u32();
            // The arity is capped at 64 before it becomes an int: 200 is taken as 64.
            m.operations.append({name, int(qMin<quint32>(arity, 64))});
        }
        break;
    }
    case quint8(Kind::Answer):
        m.kind = Kind::Answer;
        m.values.append(r.value(0));
        break;
    case quint8(Kind::Call):
    case quint8(Kind::Post): {
        m.kind = Kind(kind);
        m.text = r.text();
        const quint32 n = r.count();
        for (quint32 i = 0; r.ok() && i < n; ++i)
            m.values.append(r.value(0));
        break;
    }
    case quint8(Kind::End):
        m.kind = Kind::End;
        m.text = r.text();
        m.line = r.i64();
        break;
    case quint8(Kind::Failure):
        m.kind = Kind::Failure;
        m.text = r.text();
        break;
    default: return std::nullopt;
    }
    // Bytes left over are refused like missing ones, so a payload counts only when its fields fill
    // it exactly.
    if (!r.ok() || !r.atEnd())
        return std::nullopt;
    return m;
}

// A single write() may take only part of the bytes, so the loop goes on from where it stopped, and
// a call broken off by a signal is repeated. After false, part of the frame may already be sent,
// and the other end could not tell where a next one begins.
bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

namespace {
bool readAll(int fd, char* p, size_t n)
{
    while (n > 0) {
        const ssize_t got = ::read(fd, p, n);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the other end has closed; coming in the middle of the wanted bytes, it is a
        // failure like a read error.
        if (got <= 0)
            return false;
        p += got;
        n -= size_t(got);
    }
    return true;
}
}  // namespace

std::optional<QByteArray> readFrame(int fd, quint32 maxBytes)
{
    quint32 length = 0;
    // The limit is tested before the payload is allocated. A frame beyond it stays unread in the
    // descriptor, so the next read would not start at a frame's beginning; nothing more can be
    // read from the stream after nullopt.
    if (!readAll(fd, reinterpret_cast<char*>(&length), sizeof length) || length > maxBytes)
        return std::nullopt;
    QByteArray payload(qsizetype(length), Qt::Uninitialized);
    if (!readAll(fd, payload.data(), length))
        return std::nullopt;
    return payload;
}

}  // namespace KTScriptWire
