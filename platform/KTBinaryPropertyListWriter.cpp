/*
 * Turns a libplist tree into binary property list bytes in two passes. The first walks the tree
 * from the leaves up and gives each distinct value a number, its place in a list of objects;
 * containers hold the numbers of their members. The second writes those objects in number order,
 * noting where each one starts, then the table of these offsets and the trailer. The width of a
 * reference depends on how many objects there are, so nothing is written before the walk is done.
 * A failure in either pass sets one shared flag, and the result is then empty.
 */
#include "platform/KTBinaryPropertyListWriter.h"

#include "platform/KTPropertyListReader.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Good for one tree: write() clears neither the objects nor failed_, so each call of
// KTBinaryPropertyListWriter::write() makes a new Writer.
class Writer {
public:
    QByteArray write(plist_t root)
    {
        const quint64 top = add(root);
        // add() answers 0 for a node it cannot write, and 0 is also the number of the first
        // object, so only failed_ tells the two apart.
        if (failed_)
            return QByteArray();
        // Fixed before the first object is written, as arrays and dictionaries use it. It is taken
        // from the count, not from the highest number: 255 objects give one byte, 256 give two.
        refSize_ = bytesFor(objects_.size());
        out_ = QByteArrayLiteral("bplist00");
        std::vector<quint64> offsets;
        offsets.reserve(objects_.size());
        // The place in objects_ is the number that references use, so the offsets must be noted in
        // this same order, with no object skipped.
        for (const Object& object : objects_) {
            offsets.push_back(quint64(out_.size()));
            writeObject(object);
            if (failed_)
                return QByteArray();
        }
        const quint64 table = quint64(out_.size());
        // The table starts after the last object, so a width that holds its own offset holds every
        // offset in it.
        const int offsetSize = bytesFor(table);
        for (const quint64 offset : offsets)
            appendBigEndian(offset, offsetSize);
        // The trailer is 32 bytes long, 6 + 1 + 1 + 8 + 8 + 8, since readers find it by counting
        // back from the end of the data.
        out_.append(6, '\0');  // unused, and the sort version
        out_.append(char(offsetSize));
        out_.append(char(refSize_));
        appendBigEndian(quint64(objects_.size()), 8);
        appendBigEndian(top, 8);
        appendBigEndian(table, 8);
        return out_;
    }

private:
    // A node of the tree, or a text (the node's own, or a dictionary's key).
    struct Object {
        // Null marks a text. Otherwise it points into the caller's tree and writeObject() reads it
        // again, so the tree must stay alive and unchanged until write() returns.
        plist_t node = nullptr;
        QByteArray text;            // for a text its bytes as nodes keep them; for data, 'x' and its bytes
        std::vector<quint64> refs;  // an array's items; a dictionary's keys, then its values
    };

    static int bytesFor(quint64 value)
    {
        return value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFFFFu ? 4 : 8;
    }

    // The object of that content: one already made, else this one. Objects are made after what
    // they refer to, so the same value, text, array or dictionary is written once.
    quint64 intern(const QByteArray& content, Object object)
    {
        // The letter that starts the content keeps kinds apart: the text "a" is looked up as "sa",
        // data of that one byte as "xa".
        const auto it = made_.constFind(content);
        if (it != made_.cend())
            return *it;
        const quint64 id = objects_.size();
        objects_.push_back(std::move(object));
        made_.insert(content, id);
        return id;
    }

    static void appendRefs(QByteArray& content, const std::vector<quint64>& refs)
    {
        // Members have their numbers by now, and equal members share one, so comparing these
        // numbers compares whole subtrees without walking them again.
        content.append(reinterpret_cast<const char*>(refs.data()), qsizetype(refs.size() * sizeof(quint64)));
    }

    // The value's bytes, in the machine's own order, serve only as a lookup key and are not
    // written out. Reals match by their bits, so 0.0 and -0.0 stay two objects.
    template <typename T>
    static QByteArray scalar(char kind, const T& value)
    {
        QByteArray content(1, kind);
        content.append(reinterpret_cast<const char*>(&value), qsizetype(sizeof value));
        return content;
    }

    quint64 text(const QByteArray& utf8) { return intern('s' + utf8, Object{nullptr, utf8, {}}); }

    // Calls itself for each member before it interns the container, one call deeper per level of
    // nesting, because a container's content is made of its members' numbers.
    quint64 add(plist_t node)
    {
        switch (plist_get_node_type(node)) {
        case PLIST_STRING: {
            // The node's own bytes, every one of them.
            uint64_t length = 0;
            const char* value = plist_get_string_ptr(node, &length);
            return text(value ? QByteArray(value, qsizetype(length)) : QByteArray());
        }
        case PLIST_KEY: {
            char* value = nullptr;
            plist_get_key_val(node, &value);
            const quint64 id = text(QByteArray(value ? value : ""));
            std::free(value);
            return id;
        }
        case PLIST_ARRAY: {
            std::vector<quint64> refs;
            refs.reserve(plist_array_get_size(node));
            plist_array_iter it = nullptr;
            plist_array_new_iter(node, &it);
            for (plist_t item = nullptr;;) {
                plist_array_next_item(node, it, &item);
                if (!item)
                    break;
                refs.push_back(add(item));
            }
            std::free(it);
            QByteArray content(1, 'a');
            appendRefs(content, refs);
            return intern(content, Object{node, {}, std::move(refs)});
        }
        case PLIST_DICT: {
            std::vector<quint64> keys;
            std::vector<quint64> values;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, it, &key, &value);
                if (!value) {
                    std::free(key);
                    break;
                }
                keys.push_back(text(QByteArray(key ? key : "")));
                std::free(key);
                values.push_back(add(value));
            }
            std::free(it);
            // Keys first, then values, the order in which the format stores them. For {a: 1, b: 1}
            // the key a becomes 0, the integer 1 becomes 1 and b becomes 2; the second 1 is found
            // again, so the list is 0, 2, 1, 1.
            keys.insert(keys.end(), values.begin(), values.end());
            QByteArray content(1, 'd');
            appendRefs(content, keys);
            return intern(content, Object{node, {}, std::move(keys)});
        }
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return intern(scalar('b', value), Object{node, {}, {}});
        }
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            return intern(scalar('i', value), Object{node, {}, {}});
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return intern(scalar('r', value), Object{node, {}, {}});
        }
        case PLIST_DATE:
            return intern(scalar('t', KTPropertyListReader::dateSeconds(node)), Object{node, {}, {}});
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            QByteArray content(1, 'x');
            if (bytes)
                content.append(bytes, qsizetype(length));
            // The content is kept as the object's text too, so that writeObject() can take the
            // bytes from it; the node is set, so it is not mistaken for a text.
            return intern(content, Object{node, content, {}});
        }
        case PLIST_UID: {
            uint64_t value = 0;
            plist_get_uid_val(node, &value);
            // libplist reads a reference of at most four bytes, and refuses the whole list for one
            // of more: such a tree is not written.
            if (value > 0xFFFFFFFFu) {
                failed_ = true;
                return 0;
            }
            return intern(scalar('u', value), Object{node, {}, {}});
        }
        default:
            failed_ = true;
            return 0;
        }
    }

    void appendBigEndian(quint64 value, int bytes)
    {
        for (int i = bytes - 1; i >= 0; --i)
            out_.append(char((value >> (8 * i)) & 0xFF));
    }

    // An integer object: the smallest of 1, 2, 4 and 8 bytes that holds the value.
    void appendInteger(quint64 value)
    {
        // The low half of the marker is the power of two of the length: 300 needs two bytes and is
        // written 11 01 2C.
        const int bytes = bytesFor(value);
        out_.append(char(0x10 | (bytes == 1 ? 0 : bytes == 2 ? 1 : bytes == 4 ? 2 : 3)));
        appendBigEndian(value, bytes);
    }

    // A marker with its count: in the marker below 15, else in an integer object after it.
    void appendMarker(int type, quint64 count)
    {
        // A low half of 15 means that the count follows, so 15 itself no longer fits there: 14
        // ASCII characters start with 5E, 15 with 5F 10 0F.
        if (count < 15) {
            out_.append(char((type << 4) | int(count)));
            return;
        }
        out_.append(char((type << 4) | 0x0F));
        appendInteger(count);
    }

    void appendDouble(double value)
    {
        quint64 bits = 0;
        // Copied as bits so that the shifts in appendBigEndian() put the bytes in file order on
        // any machine: 1.0 begins 3F F0.
        std::memcpy(&bits, &value, sizeof bits);
        appendBigEndian(bits, 8);
    }

    void writeObject(const Object& object)
    {
        if (!object.node) {
            const QByteArray& kept = object.text;
            // A NUL goes in the UTF-16 form, which readers (libplist among them) read by its length.
            const bool ascii = std::all_of(kept.cbegin(), kept.cend(), [](char c) { return c != 0 && uchar(c) < 0x80; });
            if (ascii) {
                appendMarker(0x5, quint64(kept.size()));
                out_.append(kept);
            } else {
                const QString text = KTPropertyListReader::fromKeptBytes(kept.constData(), kept.size());
                // The count is in UTF-16 code units, not characters: one outside the basic plane
                // counts as two and takes four bytes.
                appendMarker(0x6, quint64(text.size()));
                for (const QChar c : text)
                    appendBigEndian(c.unicode(), 2);
            }
            return;
        }
        plist_t node = object.node;
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            out_.append(char(value ? 0x09 : 0x08));
            break;
        }
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            appendInteger(value);
            break;
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            out_.append(char(0x23));
            appendDouble(value);
            break;
        }
        case PLIST_DATE:
            out_.append(char(0x33));
            appendDouble(KTPropertyListReader::dateSeconds(node));
            break;
        case PLIST_DATA: {
            const qsizetype length = object.text.size() - 1;  // after the kind
            appendMarker(0x4, quint64(length));
            out_.append(object.text.constData() + 1, length);
            break;
        }
        case PLIST_UID: {
            uint64_t value = 0;
            plist_get_uid_val(node, &value);
            // At most four bytes, as add() has refused larger values. The marker holds the length
            // less one: 300 is written 81 01 2C.
            const int bytes = bytesFor(value);
            out_.append(char(0x80 | (bytes - 1)));
            appendBigEndian(value, bytes);
            break;
        }
        case PLIST_ARRAY:
            appendMarker(0xA, quint64(object.refs.size()));
            for (const quint64 ref : object.refs)
                appendBigEndian(ref, refSize_);
            break;
        case PLIST_DICT:
            // The marker counts pairs, while refs holds two numbers for each: four refs give D2.
            appendMarker(0xD, quint64(object.refs.size() / 2));
            for (const quint64 ref : object.refs)
                appendBigEndian(ref, refSize_);
            break;
        default:
            failed_ = true;
            break;
        }
    }

    std::vector<Object> objects_;
    QHash<QByteArray, quint64> made_;
    QByteArray out_;
    int refSize_ = 1;
    // Set by add() or writeObject() and not cleared again; write() checks it after each of them.
    bool failed_ = false;
};

}  // namespace

QByteArray KTBinaryPropertyListWriter::write(plist_t root)
{
    if (!root)
        return QByteArray();
    return Writer().write(root);
}
