/*
 * Walks the raw bytes of a property list in loops, without recursion, and stops at the first
 * reason to refuse them. check() picks the form by the opening bytes: binary lists go to a
 * BinaryScan made for that one call, the rest to scanXml(). BinaryScan::run() checks the trailer,
 * loads the offset table and follows references from the root with a stack of its own;
 * readObject() must accept an object before its references are read. Both ways hold nesting and
 * node count to the limits.
 */
#include "platform/KTPropertyListScan.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Most significant byte first: 01 02 gives 258. It checks no bounds, so the caller must know that
// n bytes, at most 8, can be read at p.
quint64 readBigEndian(const uchar* p, int n)
{
    quint64 v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// ---- Binary form ------------------------------------------------------------------------------

class BinaryScan {
public:
    BinaryScan(const QByteArray& bytes, const KTPropertyListScan::Limits& limits)
        : data_(reinterpret_cast<const uchar*>(bytes.constData()))
        , size_(quint64(bytes.size()))
        , limits_(limits)
    {
    }

    bool run();
    QString error;

private:
    // One object of the table: where its references start and how many there are; for a
    // dictionary the first half are the keys.
    struct Object {
        // Position of the first reference in the data; it stays 0 for objects that are no
        // collection. A dictionary of 3 entries has refCount 6: references 0 to 2 are keys, 3 to 5
        // values.
        quint64 refs = 0;
        quint64 refCount = 0;
        bool dict = false;
        bool text = false;    // an ASCII or UTF-16 string
        bool hasNul = false;  // a string holding a NUL character
    };
    // An object whose references are being followed. nodes and height start at 1 for the object
    // itself and grow as its children are finished.
    struct Frame {
        quint64 index;
        Object object;
        quint64 next = 0;
        quint64 nodes = 1;
        int height = 1;
    };

    // Keeps the first reason, the one closest to the cause: when readLength() has said "a broken
    // length", the caller's broader text does not replace it.
    bool fail(const QString& why)
    {
        if (error.isEmpty())
            error = why;
        return false;
    }
    bool readObject(quint64 index, Object& out);
    quint64 refAt(const Object& o, quint64 i) const
    {
        return readBigEndian(data_ + o.refs + i * refSize_, refSize_);
    }

    const uchar* data_;
    quint64 size_;
    KTPropertyListScan::Limits limits_;
    int offsetSize_ = 0;
    int refSize_ = 0;
    quint64 count_ = 0;
    quint64 tableOffset_ = 0;
    std::vector<quint64> offsets_;
};

bool BinaryScan::readObject(quint64 index, Object& out)
{
    const quint64 offset = offsets_[index];
    const quint64 end = tableOffset_;
    if (offset < 8 || offset >= end)
        return fail(QStringLiteral("an object outside the object area"));
    const uchar marker = data_[offset];
    const int type = marker >> 4;
    const int low = marker & 0x0F;
    quint64 pos = offset + 1;
    // Compares with the bytes left instead of adding to pos, so a huge length cannot wrap round.
    // pos stays at or below end throughout.
    auto need = [&](quint64 bytes) { return bytes <= end - pos; };
    quint64 length = quint64(low);
    auto readLength = [&]() {
        // A low half below 15 is the length itself; 15 means an integer object with the length
        // follows. The bytes 5F 10 20 begin a text of 32 characters: 10 stands for one length
        // byte, 20 is its value.
        if (low != 0x0F)
            return true;
        if (!need(1) || (data_[pos] >> 4) != 0x1)
            return fail(QStringLiteral("a broken length"));
        const int bytes = 1 << (data_[pos] & 0x0F);
        ++pos;
        if (bytes > 8 || !need(quint64(bytes)))
            return fail(QStringLiteral("a broken length"));
        length = readBigEndian(data_ + pos, bytes);
        pos += quint64(bytes);
        return true;
    };
    out = Object();
    switch (type) {
    case 0x0:
        if (marker != 0x00 && marker != 0x08 && marker != 0x09 && marker != 0x0F)
            return fail(QStringLiteral("an object of an unknown kind"));
        return true;
    case 0x1:
        if (low > 4 || !need(quint64(1) << low))
            return fail(QStringLiteral("a broken number"));
        return true;
    case 0x2:
        if ((low != 2 && low != 3) || !need(quint64(1) << low))
            return fail(QStringLiteral("a broken number"));
        return true;
    case 0x3:
        if (marker != 0x33 || !need(8))
            return fail(QStringLiteral("a broken date"));
        return true;
    case 0x4:
        if (!readLength() || !need(length))
            return fail(QStringLiteral("bytes beyond the object area"));
        return true;
    case 0x5:
        if (!readLength() || !need(length))
            return fail(QStringLiteral("a text beyond the object area"));
        out.text = true;
        out.hasNul = std::find(data_ + pos, data_ + pos + length, uchar(0)) != data_ + pos + length;
        return true;
    case 0x6:
        // The length counts 16-bit units. Dividing the bytes left avoids doubling a huge length:
        // with 10 bytes left, 5 units fit and 6 are refused.
        if (!readLength() || length > (end - pos) / 2)
            return fail(QStringLiteral("a text beyond the object area"));
        out.text = true;
        for (quint64 i = 0; i < length && !out.hasNul; ++i)
            out.hasNul = data_[pos + 2 * i] == 0 && data_[pos + 2 * i + 1] == 0;
        return true;
    case 0x8:
        if (!need(quint64(low) + 1))
            return fail(QStringLiteral("a broken reference"));
        return true;
    case 0xA:
    case 0xC:
    case 0xD: {
        if (!readLength())
            return false;
        const quint64 perEntry = quint64(refSize_) * (type == 0xD ? 2 : 1);
        // perEntry is not 0, since run() has checked refSize_. With 2-byte references a dictionary
        // takes 4 bytes an entry, so 20 bytes left hold at most 5 entries; past this test,
        // doubling the length below cannot overflow.
        if (length > (end - pos) / perEntry)
            return fail(QStringLiteral("a collection beyond the object area"));
        out.refs = pos;
        out.refCount = length * (type == 0xD ? 2 : 1);
        out.dict = type == 0xD;
        return true;
    }
    default:
        return fail(QStringLiteral("an object of an unknown kind"));
    }
}

bool BinaryScan::run()
{
    if (size_ < 8 + 32)
        return fail(QStringLiteral("a property list too short to hold its table"));
    const uchar* trailer = data_ + size_ - 32;
    offsetSize_ = trailer[6];
    refSize_ = trailer[7];
    count_ = readBigEndian(trailer + 8, 8);
    const quint64 root = readBigEndian(trailer + 16, 8);
    tableOffset_ = readBigEndian(trailer + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
        return fail(QStringLiteral("a broken property list trailer"));
    if (count_ == 0 || root >= count_)
        return fail(QStringLiteral("a property list without its root object"));
    // Tested before the arrays below are sized by count_, which keeps their memory within the node
    // limit.
    if (count_ > quint64(limits_.maxNodes))
        return fail(QStringLiteral("the archive holds too many objects"));
    // The order matters: once the table is known to start no later than the trailer, the
    // subtraction cannot wrap. With 100 bytes and the table at 60, 8 bytes remain, enough for 8
    // one-byte offsets.
    if (tableOffset_ < 8 || tableOffset_ > size_ - 32 || count_ > (size_ - 32 - tableOffset_) / quint64(offsetSize_))
        return fail(QStringLiteral("a broken property list offset table"));
    offsets_.resize(count_);
    for (quint64 i = 0; i < count_; ++i)
        offsets_[i] = readBigEndian(data_ + tableOffset_ + i * quint64(offsetSize_), offsetSize_);

    // Depth-first over the object graph without recursion. Every object is looked at once;
    // what it expands to in the library (its node count and height) is kept for its next use.
    enum : uint8_t { Unseen, Open, Done };
    // Open marks an object that is on the stack, so meeting it again means a cycle. Done means its
    // entries in nodes and height are final.
    std::vector<uint8_t> state(count_, Unseen);
    std::vector<quint64> nodes(count_, 0);
    std::vector<int> height(count_, 0);
    const quint64 maxNodes = quint64(limits_.maxNodes);

    std::vector<Frame> stack;
    Frame first{root, {}};
    if (!readObject(root, first.object))
        return false;
    state[root] = Open;
    stack.push_back(first);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.object.refCount) {
            const Frame done = top;
            stack.pop_back();
            state[done.index] = Done;
            nodes[done.index] = done.nodes;
            height[done.index] = done.height;
            if (!stack.empty()) {
                Frame& parent = stack.back();
                // Stops counting at one above the limit, so the sum cannot overflow. Thirty
                // objects, each but the last an array naming the next one twice, would expand to
                // over a billion nodes.
                parent.nodes = std::min(maxNodes + 1, parent.nodes + done.nodes);
                parent.height = std::max(parent.height, done.height + 1);
            }
            continue;
        }
        // Moved on before the child is pushed, so the walk resumes at the following reference.
        // After the push top may dangle, which is why that branch goes straight back to the loop.
        const quint64 i = top.next++;
        const quint64 child = refAt(top.object, i);
        if (child >= count_)
            return fail(QStringLiteral("a reference outside the object table"));
        const bool isKey = top.object.dict && i < top.object.refCount / 2;
        if (state[child] == Open)
            return fail(QStringLiteral("an object that contains itself"));
        if (state[child] == Done) {
            if (isKey) {
                Object key;
                // Only the node count and height were kept, so the kind is read again. The result
                // can be ignored: the same object was accepted when it was first met.
                readObject(child, key);
                if (!key.text || key.hasNul)
                    return fail(QStringLiteral("a dictionary key that is not a text without NUL characters"));
            }
            top.nodes = std::min(maxNodes + 1, top.nodes + nodes[child]);
            top.height = std::max(top.height, height[child] + 1);
        } else {
            Frame next{child, {}};
            if (!readObject(child, next.object))
                return false;
            if (isKey && (!next.object.text || next.object.hasNul))
                return fail(QStringLiteral("a dictionary key that is not a text without NUL characters"));
            // The stack holds the open objects from the root down: with maxDepth 512 the 512th
            // level is still pushed and the 513th refused.
            if (int(stack.size()) >= limits_.maxDepth)
                return fail(QStringLiteral("objects nested too deeply"));
            state[child] = Open;
            stack.push_back(next);
            continue;
        }
        Frame& current = stack.back();
        if (current.nodes > maxNodes)
            return fail(QStringLiteral("the archive holds too many objects"));
        if (current.height > limits_.maxDepth)
            return fail(QStringLiteral("objects nested too deeply"));
    }
    // Totals that grew when a child's frame closed may not have been tested yet. One above the
    // limit stays above it on the way up, so looking at the root is enough.
    if (nodes[root] > maxNodes)
        return fail(QStringLiteral("the archive holds too many objects"));
    if (height[root] > limits_.maxDepth)
        return fail(QStringLiteral("objects nested too deeply"));
    return true;
}

// ---- XML form ---------------------------------------------------------------------------------

bool scanXml(const QByteArray& bytes, const KTPropertyListScan::Limits& limits, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    int depth = 0;
    qint64 elements = 0;
    auto skipPast = [&](qsizetype from, const char* end) {
        const qsizetype at = bytes.indexOf(end, from);
        return at < 0 ? n : at + qsizetype(qstrlen(end));
    };
    if (bytes.contains('\0'))
        return fail(QStringLiteral("a NUL byte in the property list"));
    for (qsizetype i = 0; i < n;) {
        const char c = p[i];
        if (c == '&' && i + 1 < n && p[i + 1] == '#') {
            qsizetype j = i + 2;
            const bool hex = j < n && (p[j] == 'x' || p[j] == 'X');
            if (hex)
                ++j;
            bool any = false;
            bool zero = true;
            for (; j < n && (hex ? isxdigit(uchar(p[j])) : isdigit(uchar(p[j]))); ++j) {
                any = true;
                if (p[j] != '0')
                    zero = false;
            }
            // Refuses "&#0;" and "&#x00;" but not "&#10;", which has a digit other than 0. any
            // keeps "&#;", with no digits, from counting as zero.
            if (any && zero)
                return fail(QStringLiteral("a NUL character in the property list"));
            i = j;
            continue;
        }
        if (c != '<') {
            ++i;
            continue;
        }
        if (i + 1 >= n)
            break;
        const char next = p[i + 1];
        if (next == '!') {
            // Comments and CDATA come first because their content may hold ">" or text that looks
            // like tags; none of it is counted.
            if (bytes.mid(i, 4) == "<!--")
                i = skipPast(i + 4, "-->");
            else if (bytes.mid(i, 9) == "<![CDATA[")
                i = skipPast(i + 9, "]]>");
            else
                i = skipPast(i + 2, ">");
            continue;
        }
        if (next == '?') {
            i = skipPast(i + 2, "?>");
            continue;
        }
        const bool closing = next == '/';
        qsizetype j = i + (closing ? 2 : 1);
        const qsizetype nameStart = j;
        while (j < n && (isalnum(uchar(p[j])) || p[j] == '_' || p[j] == '-' || p[j] == ':'))
            ++j;
        const QByteArray name = bytes.mid(nameStart, j - nameStart);
        const qsizetype close = bytes.indexOf('>', j);
        if (close < 0)
            break;
        const bool container = name == "array" || name == "dict";
        if (closing) {
            // Not below 0, or a stray closing tag would make room for deeper nesting later on.
            if (container && depth > 0)
                --depth;
        } else {
            if (++elements > limits.maxNodes)
                return fail(QStringLiteral("the archive holds too many objects"));
            const bool selfClosing = p[close - 1] == '/';
            if (container && !selfClosing && ++depth > limits.maxDepth)
                return fail(QStringLiteral("objects nested too deeply"));
        }
        i = close + 1;
    }
    return true;
}

}  // namespace

// error may be null. The version test comes first; without it "bplist01" would be scanned as XML.
bool KTPropertyListScan::check(const QByteArray& bytes, const Limits& limits, QString* error)
{
    // The library reads "bplist00" as binary and everything else as XML.
    if (bytes.startsWith("bplist") && !bytes.startsWith("bplist00")) {
        if (error)
            *error = QStringLiteral("a binary property list of an unknown version");
        return false;
    }
    if (bytes.startsWith("bplist00")) {
        BinaryScan scan(bytes, limits);
        if (scan.run())
            return true;
        if (error)
            *error = scan.error;
        return false;
    }
    return scanXml(bytes, limits, error);
}
