/*
 * Turns values into the bytes of a keyed archive and back. Writing flattens nested values into one
 * table of property list nodes that refer to each other by position, then checks the finished
 * bytes against the reader's limits before handing them out. Reading parses the bytes, checks the
 * outer dictionary and follows the references from "$top", decoding an object when it is first
 * asked for. Both directions share one registry behind a mutex, which maps meta types to encode
 * functions and class names to decode functions. Those functions see just a field interface, which
 * calls back into the writer or reader for nested values. The first error is kept and makes the
 * whole result empty.
 */
#include "platform/KTKeyedArchive.h"
#include "platform/KTWholeNumber.h"

#include "platform/KTAttributedString.h"
#include "platform/KTBinaryPropertyListWriter.h"
#include "platform/KTFontName.h"
#include "platform/KTParagraphStyle.h"
#include "platform/KTPropertyListReader.h"
#include "platform/KTPropertyListScan.h"

#include <QBuffer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QMutex>
#include <QSet>
#include <QUrl>
#include <plist/plist.h>

namespace {

// Seconds between 1970-01-01 and 2001-01-01 (GMT), the reference date of archived dates.
constexpr qint64 kReferenceDateOffset = 978307200;

// ---- Registry of classes ------------------------------------------------------------------

struct EncoderEntry {
    // Written as "$classname", and the list after it as "$classes", in the class record that
    // objects of this type refer to.
    QString className;
    QStringList classes;
    KTKeyedArchive::EncodeFunction encode;
};

// Encoders are found by meta type id and decoders by class name, so several class names can be
// read into one type while a single name is written. The lock guards both maps; a function is
// copied out under it and run after it is released.
struct Registry {
    QMutex lock;
    QHash<int, EncoderEntry> encoders;
    QHash<QString, KTKeyedArchive::DecodeFunction> decoders;
};

// Declared ahead because registry() calls it, while its body needs the decode functions defined
// further down.
void registerBuiltInClasses(Registry& r);

Registry& registry()
{
    // A local static is initialised once even when several threads arrive together. The object is
    // not deleted, so it still exists while other statics are being destroyed. The built-in
    // classes are entered through the pointer, since calling registry() from within this
    // initialisation would enter it again.
    static Registry* r = [] {
        auto* reg = new Registry;
        registerBuiltInClasses(*reg);
        return reg;
    }();
    return *r;
}

using PlistHolder = KTPropertyListReader::Root;

// Milliseconds since 1970 become seconds since 2001: 978307201500 ms gives 1.5. Dates before 2001
// come out negative.
double toReferenceSeconds(const QDateTime& dt)
{
    return double(dt.toMSecsSinceEpoch()) / 1000.0 - double(kReferenceDateOffset);
}

// Reads colour components kept as text, so "0.5 0.25 1" gives three numbers. Text after the first
// NUL is ignored, words that are not numbers are dropped and 1.2 is held to 1. The result can
// therefore be shorter than expected, and callers must check its size before indexing.
QList<double> componentsFromText(const QByteArray& bytes)
{
    QList<double> out;
    QByteArray text = bytes;
    const int nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    // Runs of white space count as one separator. Empty text splits into one empty part, which
    // does not parse as a number, so the result is an empty list.
    for (const QByteArray& part : text.simplified().split(' ')) {
        bool ok = false;
        const double v = part.toDouble(&ok);
        if (ok)
            out.append(qBound(0.0, v, 1.0));
    }
    return out;
}

// The reverse of componentsFromText: {1, 0.5, 0} becomes "1 0.5 0" and a closing NUL byte. Nine
// significant digits are enough to get a float component back exactly.
QByteArray componentsText(const QList<double>& components)
{
    QStringList parts;
    for (double c : components)
        parts << QString::number(c, 'g', 9);
    QByteArray out = parts.join(' ').toLatin1();
    out.append('\0');
    return out;
}

// ---- Writing ------------------------------------------------------------------------------

class Writer;

// Puts the fields of one object into its dictionary. The dictionary is borrowed: the writer
// created it and places it in the table once the encode function returns. Numbers, booleans and
// bytes are stored in place, while encodeObject adds to the table and stores a reference.
class FieldEncoder : public KTKeyedEncoder {
public:
    FieldEncoder(Writer& w, plist_t dict) : w_(w), dict_(dict) {}
    void encodeObject(const QString& key, const QVariant& value) override;
    // The cast keeps the 64-bit pattern, so -1 is handed on as 18446744073709551615.
    void encodeInt(const QString& key, qint64 value) override
    {
        plist_dict_set_item(dict_, key.toUtf8().constData(), plist_new_uint(uint64_t(value)));
    }
    void encodeDouble(const QString& key, double value) override
    {
        plist_dict_set_item(dict_, key.toUtf8().constData(), plist_new_real(value));
    }
    void encodeBool(const QString& key, bool value) override
    {
        plist_dict_set_item(dict_, key.toUtf8().constData(), plist_new_bool(value));
    }
    void encodeBytes(const QString& key, const QByteArray& value) override
    {
        plist_dict_set_item(dict_, key.toUtf8().constData(),
                            plist_new_data(value.constData(), uint64_t(value.size())));
    }
    void setClassName(const QString& className, const QStringList& classes) override;
    void fail(const QString& why) override;

private:
    Writer& w_;
    plist_t dict_;
};

// Builds the "$objects" table for one archive. A value's UID is its index in objects_, so entries
// may be replaced but not moved or removed while encoding runs. Equal strings, class records and
// records with an identity are entered once and referred to again; other values get a new entry
// each time they are met.
class Writer {
    friend class FieldEncoder;

public:
    // Index 0 is taken by "$null" before anything else, so UID 0 can stand for "no value" and
    // later entries start at 1.
    Writer() { objects_.push_back(plist_new_string("$null")); }
    // Frees the nodes of a writer that stopped on an error. After takeObjects the vector is empty
    // and there is nothing left to free here.
    ~Writer()
    {
        for (plist_t object : objects_)
            plist_free(object);
    }

    // The objects in their order, as one array. (They are kept apart until then: the array of
    // the plist library finds an item by its place one item after another, and setting every
    // reserved object there took time that grows with the square of their number.)
    plist_t takeObjects()
    {
        plist_t array = plist_new_array();
        for (plist_t object : objects_)
            plist_array_append_item(array, object);
        // The array now owns the nodes; without clearing the vector the destructor would free them
        // a second time.
        objects_.clear();
        return array;
    }

    // Returns the UID of a value, or 0 for no value and after an error. Nested values come back
    // through here, so depth_ counts the levels, plain values included: with a limit of 3, a list
    // in a list in a list is accepted, but a string inside the innermost one is the fourth level
    // and is refused.
    uint64_t encode(const QVariant& v)
    {
        // Once something has failed the rest of the walk adds nothing and unwinds. The 0 returned
        // does no harm, because archive() discards the table when an error is set.
        if (!error.isEmpty())
            return 0;
        if (!v.isValid() || v.metaType().id() == QMetaType::Nullptr)
            return 0;
        // The reader's limit: what is saved can always be read again.
        if (++depth_ > KTKeyedArchiveLimits().maxDepth) {
            error = QStringLiteral("objects nested too deeply");
            --depth_;
            return 0;
        }
        const uint64_t uid = encodeValue(v);
        --depth_;
        return uid;
    }

    // Keeps the first reason, since later ones tend to be consequences of it.
    void setError(const QString& why)
    {
        if (error.isEmpty())
            error = why;
    }

    QString error;

private:
    // Takes ownership of the node and returns its index, which is its UID.
    uint64_t append(plist_t node)
    {
        objects_.push_back(node);
        return uint64_t(objects_.size() - 1);
    }

    // Takes a place in the table before the contents are encoded, using a boolean as placeholder.
    // A list of two new strings at the start of an archive gets UID 1, its class record 2 and the
    // strings 3 and 4. A reserved place must later be passed to fill().
    uint64_t reserve() { return append(plist_new_bool(0)); }

    // Swaps the placeholder for the finished node and frees the placeholder, which nothing else
    // owns. It also runs after an error inside the contents, so that the node belongs to the table
    // and is freed with it.
    void fill(uint64_t uid, plist_t node)
    {
        plist_free(objects_[size_t(uid)]);
        objects_[size_t(uid)] = node;
    }

    // One class record per name. The chain given with the first use of a name is the one written;
    // a different chain passed later for the same name is ignored.
    uint64_t classUid(const QString& name, const QStringList& chain)
    {
        auto it = classUids_.constFind(name);
        if (it != classUids_.cend())
            return *it;
        plist_t cls = plist_new_dict();
        plist_t classes = plist_new_array();
        for (const QString& c : chain)
            plist_array_append_item(classes, plist_new_string(c.toUtf8().constData()));
        plist_dict_set_item(cls, "$classes", classes);
        plist_dict_set_item(cls, "$classname", plist_new_string(name.toUtf8().constData()));
        const uint64_t uid = append(cls);
        classUids_.insert(name, uid);
        return uid;
    }

    // The returned node belongs to the caller until append() or fill() takes it. The class record
    // may be added to the table during this call, so it can come before an object that has no
    // place reserved.
    plist_t objectDict(const QString& name, const QStringList& chain)
    {
        plist_t d = plist_new_dict();
        plist_dict_set_item(d, "$class", plist_new_uid(classUid(name, chain)));
        return d;
    }

    // Strings are shared by content: a text used as a dictionary key, a value and a font name has
    // a single entry.
    uint64_t encodeString(const QString& s)
    {
        auto it = stringUids_.constFind(s);
        if (it != stringUids_.cend())
            return *it;
        const uint64_t uid = append(KTPropertyListReader::newText(s));
        stringUids_.insert(s, uid);
        return uid;
    }

    // An item without a value becomes reference 0 and keeps its place: "a", nothing, "b" gives
    // three references, the middle one 0, so the positions of the others are unchanged on reading.
    plist_t uidArray(const QList<QVariant>& items)
    {
        plist_t a = plist_new_array();
        for (const QVariant& item : items)
            plist_array_append_item(a, plist_new_uid(encode(item)));
        return a;
    }

    // KTList, QVariantList and QStringList all end up here under the same class name, so all three
    // are read back as a KTList.
    uint64_t encodeArray(const QList<QVariant>& items)
    {
        const uint64_t uid = reserve();
        plist_t d = objectDict(QStringLiteral("NSMutableArray"),
                               {QStringLiteral("NSMutableArray"), QStringLiteral("NSArray"),
                                QStringLiteral("NSObject")});
        plist_dict_set_item(d, "NS.objects", uidArray(items));
        fill(uid, d);
        return uid;
    }

    // Keys and values go into two arrays paired by position, which is why both are appended in the
    // same step and skipped together. A value that is valid as a variant but encodes to nothing,
    // such as a null image, keeps its key with reference 0.
    uint64_t encodeDictionary(const QList<std::pair<QString, QVariant>>& entries)
    {
        const uint64_t uid = reserve();
        plist_t d = objectDict(QStringLiteral("NSMutableDictionary"),
                               {QStringLiteral("NSMutableDictionary"), QStringLiteral("NSDictionary"),
                                QStringLiteral("NSObject")});
        plist_t keys = plist_new_array();
        plist_t values = plist_new_array();
        for (const auto& [key, value] : entries) {
            if (!value.isValid())
                continue;  // a missing value is a missing key
            plist_array_append_item(keys, plist_new_uid(encodeString(key)));
            plist_array_append_item(values, plist_new_uid(encode(value)));
        }
        plist_dict_set_item(d, "NS.keys", keys);
        plist_dict_set_item(d, "NS.objects", values);
        fill(uid, d);
        return uid;
    }

    // A record is written once however often it is held; one that holds itself is refused.
    template <typename Record, typename Encode>
    uint64_t encodeRecord(const Record& record, Encode encodeBody)
    {
        // The identity pointer is what makes two handles count as the same record. A record
        // without one is written anew each time and takes no part in the check for cycles.
        const void* id = record.identity();
        if (id) {
            // Looked up before recordUids_, because a record still being written has no UID noted
            // yet. If A holds B and B holds A, the second visit to A finds it active here; without
            // this the recursion would go on until the depth limit.
            if (active_.contains(id)) {
                setError(QStringLiteral("a record holds itself"));
                return 0;
            }
            auto it = recordUids_.constFind(id);
            if (it != recordUids_.cend())
                return *it;
            active_.insert(id);
        }
        const uint64_t uid = encodeBody();
        if (id) {
            active_.remove(id);
            // Noted when the body is finished, so a UID found in this map belongs to a record
            // whose contents have been encoded.
            recordUids_.insert(id, uid);
        }
        return uid;
    }

    // Picks the archived form by the exact meta type. KTDict and KTList are compared by hand
    // first, because their ids are assigned at run time and cannot be case labels. Types that no
    // case covers go to the registered encode functions at the end.
    uint64_t encodeValue(const QVariant& v)
    {
        const int type = v.metaType().id();
        if (type == qMetaTypeId<KTDict>()) {
            const KTDict d = v.value<KTDict>();
            return encodeRecord(d, [&] {
                QList<std::pair<QString, QVariant>> entries;
                for (auto it = d.begin(); it != d.end(); ++it)
                    entries.append({it.key(), it.value()});
                return encodeDictionary(entries);
            });
        }
        if (type == qMetaTypeId<KTList>()) {
            const KTList l = v.value<KTList>();
            return encodeRecord(l, [&] { return encodeArray(l.items()); });
        }
        switch (type) {
        case QMetaType::QString:
            return encodeString(v.toString());
        case QMetaType::Bool:
            return append(plist_new_bool(v.toBool()));
        // Signed types are widened to 64 bits before the cast, so -1 gives the same pattern
        // whether it came as a char, an int or a long long.
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Char:
        case QMetaType::SChar:
            return append(plist_new_uint(uint64_t(v.toLongLong())));
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UChar:
            return append(plist_new_uint(v.toULongLong()));
        case QMetaType::Double:
        case QMetaType::Float:
            return append(plist_new_real(v.toDouble()));
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            return append(plist_new_data(b.constData(), uint64_t(b.size())));
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            if (!dt.isValid())
                return 0;
            // No place is reserved, as the date holds its number in place and refers to nothing
            // but its class record.
            plist_t d = objectDict(QStringLiteral("NSDate"),
                                   {QStringLiteral("NSDate"), QStringLiteral("NSObject")});
            plist_dict_set_item(d, "NS.time", plist_new_real(toReferenceSeconds(dt)));
            return append(d);
        }
        case QMetaType::QVariantList:
            return encodeArray(v.toList());
        case QMetaType::QStringList: {
            QList<QVariant> items;
            for (const QString& s : v.toStringList())
                items.append(s);
            return encodeArray(items);
        }
        case QMetaType::QVariantMap: {
            QList<std::pair<QString, QVariant>> entries;
            const QVariantMap m = v.toMap();
            for (auto it = m.cbegin(); it != m.cend(); ++it)
                entries.append({it.key(), it.value()});
            return encodeDictionary(entries);
        }
        case QMetaType::QColor: {
            // Colours given as HSV, CMYK and so on are converted to RGB first, since the three
            // components written below are red, green and blue.
            const QColor c = v.value<QColor>().toRgb();
            if (!c.isValid())
                return 0;
            plist_t d = objectDict(QStringLiteral("NSColor"),
                                   {QStringLiteral("NSColor"), QStringLiteral("NSObject")});
            QList<double> comps{c.redF(), c.greenF(), c.blueF()};
            // Alpha is written just when the colour is not fully opaque: opaque red becomes "1 0
            // 0". decodeColor takes an absent fourth number as 1.
            if (c.alphaF() < 1.0)
                comps.append(c.alphaF());
            const QByteArray rgb = componentsText(comps);
            // Must match the text under "NSRGB": decodeColor looks in that field for spaces 1 and
            // 2.
            plist_dict_set_item(d, "NSColorSpace", plist_new_uint(1));
            plist_dict_set_item(d, "NSRGB", plist_new_data(rgb.constData(), uint64_t(rgb.size())));
            return append(d);
        }
        case QMetaType::QFont: {
            const QFont font = v.value<QFont>();
            const uint64_t uid = reserve();
            plist_t d = objectDict(QStringLiteral("NSFont"), {QStringLiteral("NSFont"), QStringLiteral("NSObject")});
            plist_dict_set_item(d, "NSName", plist_new_uid(encodeString(KTFontName::faceName(font))));
            // A QFont carries its size in points or in pixels, and the other is then not positive.
            // Pixels count as 0.75 point, so 16 pixels become 12 points. Without either, 12 is
            // written.
            const double size = font.pointSizeF() > 0 ? font.pointSizeF()
                                : font.pixelSize() > 0 ? font.pixelSize() * 0.75
                                                       : 12.0;
            plist_dict_set_item(d, "NSSize", plist_new_real(size));
            plist_dict_set_item(d, "NSfFlags", plist_new_uint(16));
            fill(uid, d);
            return uid;
        }
        case QMetaType::QUrl: {
            const uint64_t uid = reserve();
            plist_t d = objectDict(QStringLiteral("NSURL"),
                                   {QStringLiteral("NSURL"), QStringLiteral("NSObject")});
            // The whole URL goes into "NS.relative". The base is reference 0, which is read as no
            // value, and the URL decoder then returns the relative part unchanged.
            plist_dict_set_item(d, "NS.base", plist_new_uid(0));
            plist_dict_set_item(d, "NS.relative",
                                plist_new_uid(encodeString(v.toUrl().toString(QUrl::FullyEncoded))));
            fill(uid, d);
            return uid;
        }
        case QMetaType::QImage: {
            const QImage image = v.value<QImage>();
            if (image.isNull())
                return 0;
            // The image is kept as PNG bytes in place, the form that the "KTImage" decoder asks
            // for by name.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            plist_t d = objectDict(QStringLiteral("KTImage"),
                                   {QStringLiteral("KTImage"), QStringLiteral("NSObject")});
            plist_dict_set_item(d, "PNGData", plist_new_data(png.constData(), uint64_t(png.size())));
            return append(d);
        }
        default:
            break;
        }

        // The entry is copied so that the lock is released before the encode function runs. That
        // function can encode a nested value of another registered type, which comes back to this
        // point and locks again; the mutex is not recursive, so holding it would deadlock.
        EncoderEntry entry;
        {
            Registry& r = registry();
            QMutexLocker locker(&r.lock);
            auto it = r.encoders.constFind(type);
            if (it == r.encoders.cend()) {
                setError(QStringLiteral("a value of type %1 cannot be archived")
                             .arg(QString::fromLatin1(v.metaType().name())));
                return 0;
            }
            entry = *it;
        }
        const uint64_t uid = reserve();
        plist_t d = objectDict(entry.className, entry.classes);
        FieldEncoder fields(*this, d);
        // The function fills the dictionary through the field interface and may replace the class
        // set above by calling setClassName.
        entry.encode(v, fields);
        fill(uid, d);
        return uid;
    }

    // The index of a node is its UID. The nodes are owned here until takeObjects hands them over.
    std::vector<plist_t> objects_;
    QHash<QString, uint64_t> stringUids_;
    QHash<QString, uint64_t> classUids_;
    // UIDs of records whose contents are finished, by identity; active_ below holds the identities
    // still being written. A record moves from the second to the first.
    QHash<const void*, uint64_t> recordUids_;
    QSet<const void*> active_;
    int depth_ = 0;
};

// Replaces the "$class" reference that objectDict put in. Without a chain the class is taken to
// derive directly from NSObject.
void FieldEncoder::setClassName(const QString& className, const QStringList& classes)
{
    const QStringList chain = classes.isEmpty() ? QStringList{className, QStringLiteral("NSObject")} : classes;
    plist_dict_set_item(dict_, "$class", plist_new_uid(w_.classUid(className, chain)));
}

// A value that is absent is still stored, as reference 0. On reading, contains() is then true for
// the key while decodeObject gives no value.
void FieldEncoder::encodeObject(const QString& key, const QVariant& value)
{
    const uint64_t uid = w_.encode(value);
    plist_dict_set_item(dict_, key.toUtf8().constData(), plist_new_uid(uid));
}

void FieldEncoder::fail(const QString& why) { w_.setError(why); }

// ---- Reading ------------------------------------------------------------------------------

class Reader {
public:
    // The nodes are borrowed from the parsed property list and the progress function is held by
    // reference, so both must outlive the reader. The limits are copied.
    Reader(plist_t objects, const KTKeyedArchive::Limits& limits, const KTKeyedArchive::Progress& progress)
        : limits_(limits), progress_(progress)
    {
        // The table is indexed once: the library finds an element by walking from the start.
        KTPropertyListReader::forEachItem(objects, KTPropertyListReader::All, [this](plist_t item) {
            objects_.push_back(item);
            return true;
        });
        count_ = uint64_t(objects_.size());
    }

    void setError(const QString& why)
    {
        if (error.isEmpty())
            error = why;
    }
    bool failed() const { return !error.isEmpty(); }

    QVariant decodeUid(uint64_t uid);
    // A field value: a reference, a value in place, or an array of them (read as a list).
    QVariant decodeNode(plist_t node);
    // The same, with objects of classes that are not read standing as no value.
    QVariant decodeNodeSkippingUnknownClasses(plist_t node)
    {
        // A counter and not a flag, because these calls can nest: the end of an inner one must not
        // switch the outer one off. It applies to everything decoded below the node, not just to
        // the node itself.
        ++skipUnknown_;
        QVariant value = decodeNode(node);
        --skipUnknown_;
        return value;
    }
    // The same, with an object that cannot be read standing as no value. What failed is not
    // remembered (decodeUid keeps only what was read whole), so the same object referred to
    // from elsewhere fails the read there.
    QVariant decodeNodeIfReadable(plist_t node)
    {
        // An earlier failure has to stay. Checking for it first means that the error cleared
        // further down can only have come from this node.
        if (failed())
            return QVariant();
        QVariant value = decodeNode(node);
        if (failed() && !cancelled_) {
            // The read can go on from here because depth_, active_ and inlineDepth_ have been
            // restored on the way out of the failed object.
            error.clear();
            skipped_ = false;
            return QVariant();
        }
        return value;
    }

    QString error;

private:
    QVariant decodeObject(uint64_t uid, plist_t dict);

    // Does no range check: the callers compare the UID with count_ first.
    plist_t object(uint64_t uid) const { return objects_[size_t(uid)]; }

    std::vector<plist_t> objects_;
    uint64_t count_ = 0;
    KTKeyedArchive::Limits limits_;
    const KTKeyedArchive::Progress& progress_;
    // Table entries entered so far, counted while a progress function is set. An object found in
    // done_ is not counted again.
    qint64 decoded_ = 0;
    bool cancelled_ = false;  // a stop asked for is never passed over as an unreadable value
    // Results by UID. An object referred to from ten places is decoded once, and the other nine
    // get the stored value.
    QHash<uint64_t, QVariant> done_;
    // Objects being decoded at this moment, from the outermost to the current one; meeting one of
    // them again means a cycle.
    QSet<uint64_t> active_;
    int depth_ = 0;
    int inlineDepth_ = 0;
    // Four levels of arrays directly inside each other are read and a fifth is refused. The count
    // starts again within each object.
    static constexpr int kMaxInlineNesting = 4;
    int skipUnknown_ = 0;   // above 0: objects of unknown classes read as no value
    bool skipped_ = false;  // the object just decoded was of an unknown class (not remembered)
};

// The view of one object's dictionary that a decode function gets. Fields are decoded when asked
// for, so one that the function does not ask for costs nothing and cannot fail the read, even if
// it refers to an object of an unknown class.
class FieldDecoder : public KTKeyedDecoder {
public:
    FieldDecoder(Reader& r, plist_t dict, const QString& className)
        : r_(r), dict_(dict), className_(className)
    {
        // A large object is indexed once: the library looks a key up by walking the entries.
        if (plist_dict_get_size(dict) > 16)
            KTPropertyListReader::forEachEntry(dict, KTPropertyListReader::All, [this](const QString& key, plist_t value) {
                // Indexed by the UTF-8 form of the key, the same form that item() uses for its
                // lookup.
                index_.insert(key.toUtf8(), value);
                return true;
            });
    }
    // True also for a key that holds reference 0, for which decodeObject returns no value.
    bool contains(const QString& key) const override { return item(key) != nullptr; }
    QVariant decodeObject(const QString& key) override
    {
        plist_t node = item(key);
        return node ? r_.decodeNode(node) : QVariant();
    }
    QVariant decodeObjectSkippingUnknownClasses(const QString& key) override
    {
        plist_t node = item(key);
        return node ? r_.decodeNodeSkippingUnknownClasses(node) : QVariant();
    }
    QVariant decodeObjectIfReadable(const QString& key) override
    {
        plist_t node = item(key);
        return node ? r_.decodeNodeIfReadable(node) : QVariant();
    }
    // Goes through decodeObject, so the number may be stored in place or by reference. Reals are
    // rounded with halves away from zero: 2.5 gives 3 and -2.5 gives -3. An absent key gives 0,
    // which a caller can tell from a stored 0 by asking contains().
    qint64 decodeInt(const QString& key) override
    {
        const QVariant v = decodeObject(key);
        // A stored real (any number, 1e308 or NaN too) is held to the 64-bit range.
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            return KTWholeNumber::clamped(std::round(v.toDouble()));
        return v.canConvert<qint64>() ? v.toLongLong() : 0;
    }
    double decodeDouble(const QString& key) override
    {
        const QVariant v = decodeObject(key);
        return v.canConvert<double>() ? v.toDouble() : 0.0;
    }
    // A real is compared with 0 and not converted to an integer first, since 0.4 would then round
    // to 0 and read as false. An absent key is false.
    bool decodeBool(const QString& key) override
    {
        const QVariant v = decodeObject(key);
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            return v.toDouble() != 0.0;
        return v.typeId() == QMetaType::Bool ? v.toBool() : v.toLongLong() != 0;
    }
    // A value of another kind reads as empty bytes, the same as an absent key; callers that need
    // bytes must check for that.
    QByteArray decodeBytes(const QString& key) override
    {
        const QVariant v = decodeObject(key);
        return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
    }
    QString className() const override { return className_; }
    // The class name goes in front, so that the message tells which object was at fault: "NSData:
    // no bytes".
    void fail(const QString& why) override
    {
        r_.setError(QStringLiteral("%1: %2").arg(className_, why));
    }

private:
    // An empty index means that the dictionary was small enough to leave the lookup to the
    // library.
    plist_t item(const QString& key) const
    {
        if (!index_.isEmpty())
            return index_.value(key.toUtf8(), nullptr);
        return plist_dict_get_item(dict_, key.toUtf8().constData());
    }

    Reader& r_;
    plist_t dict_;
    QString className_;
    QHash<QByteArray, plist_t> index_;
};

// A reference in a keyed archive's XML form: a dictionary whose one key is "CF$UID".
bool xmlReference(plist_t node, uint64_t* uid)
{
    // A dictionary with further keys is not a reference, even if "CF$UID" is among them. The
    // result is written to uid just when the function returns true.
    if (plist_get_node_type(node) != PLIST_DICT || plist_dict_get_size(node) != 1)
        return false;
    plist_t value = plist_dict_get_item(node, "CF$UID");
    if (!value || plist_get_node_type(value) != PLIST_UINT)
        return false;
    plist_get_uint_val(value, uid);
    return true;
}

// The reference test comes first because an XML reference is itself a dictionary, and dictionaries
// in place of a value are otherwise refused below as an unexpected kind.
QVariant Reader::decodeNode(plist_t node)
{
    if (failed() || !node)
        return QVariant();
    uint64_t reference = 0;
    if (xmlReference(node, &reference))
        return decodeUid(reference);
    switch (plist_get_node_type(node)) {
    case PLIST_UID: {
        uint64_t uid = 0;
        plist_get_uid_val(node, &uid);
        return decodeUid(uid);
    }
    case PLIST_STRING:
    case PLIST_BOOLEAN:
    case PLIST_UINT:
    case PLIST_REAL:
    case PLIST_DATA:
    case PLIST_DATE:
        return KTPropertyListReader::value(node);
    case PLIST_ARRAY: {
        // A field's array of references belongs to its object's level; arrays nested in it
        // without an object between (never written by an archiver) are few, so that the
        // nesting of the whole read stays that of its objects.
        if (++inlineDepth_ > kMaxInlineNesting) {
            setError(QStringLiteral("objects nested too deeply"));
            --inlineDepth_;
            return QVariant();
        }
        KTList list = KTList::make();
        KTPropertyListReader::forEachItem(node, KTPropertyListReader::All, [this, &list](plist_t item) {
            // Items may be references, values or further arrays. One that reads as no value is
            // still appended, so positions are kept. After a failure the walk stops, and the
            // partial list is dropped further out, where failed() is checked.
            list.append(decodeNode(item));
            return !failed();
        });
        --inlineDepth_;
        return list;
    }
    default:
        setError(QStringLiteral("an entry of an unexpected kind"));
        return QVariant();
    }
}

// Resolves a reference to a value, where 0 means no value. The checks run in order: the range
// before the table is touched, then results already known, then cycles, then depth. A known object
// is therefore returned at whatever level it is referred to.
QVariant Reader::decodeUid(uint64_t uid)
{
    if (failed() || uid == 0)
        return QVariant();
    if (uid >= count_) {
        setError(QStringLiteral("a reference outside the object table"));
        return QVariant();
    }
    auto it = done_.constFind(uid);
    if (it != done_.cend())
        return *it;
    // If object 5 refers to 6 and 6 back to 5, the second request for 5 ends here. It cannot be in
    // done_ yet, because results are stored after decoding.
    if (active_.contains(uid)) {
        setError(QStringLiteral("an object that contains itself"));
        return QVariant();
    }
    if (depth_ + 1 > limits_.maxDepth) {
        setError(QStringLiteral("objects nested too deeply"));
        return QVariant();
    }
    // Told every few thousand objects, which may stop the read.
    if (progress_ && ++decoded_ % 4096 == 0 && !progress_(decoded_, qint64(count_))) {
        setError(KTKeyedArchive::cancelledText());
        // Marks the error as a stop that was asked for, so that decodeNodeIfReadable leaves it
        // standing and the whole read ends.
        cancelled_ = true;
        return QVariant();
    }
    plist_t node = object(uid);
    QVariant value;
    const plist_type type = plist_get_node_type(node);
    if (type == PLIST_DICT) {
        // Dictionaries are the table entries that can lead to other objects, so they alone take
        // part in the cycle check and raise the depth.
        active_.insert(uid);
        ++depth_;
        // Arrays nested within this object are counted from 0 again. The outer count is put back
        // afterwards, because the array that led here is still being read.
        const int inline_ = std::exchange(inlineDepth_, 0);
        value = decodeObject(uid, node);
        inlineDepth_ = inline_;
        --depth_;
        active_.remove(uid);
    } else if (type == PLIST_ARRAY || type == PLIST_UID) {
        // Arrays stand inside objects as field values, and a reference to a reference is not
        // followed, so neither is accepted as an entry of the table.
        setError(QStringLiteral("an object table entry of an unexpected kind"));
    } else {
        value = decodeNode(node);
    }
    // An object passed over is not remembered: read again where unknown classes fail the read,
    // it fails it there.
    const bool skipped = std::exchange(skipped_, false);
    if (!failed() && !skipped)
        done_.insert(uid, value);
    return value;
}

// Finds the class record through "$class", as a binary UID or in the XML form, and runs the decode
// function registered under its "$classname". The "$classes" chain is not consulted, so a subclass
// has to be registered under its own name even if its parent is known.
QVariant Reader::decodeObject(uint64_t uid, plist_t dict)
{
    plist_t classRef = plist_dict_get_item(dict, "$class");
    uint64_t classUid = 0;
    if (classRef && plist_get_node_type(classRef) == PLIST_UID)
        plist_get_uid_val(classRef, &classUid);
    else if (!classRef || !xmlReference(classRef, &classUid)) {
        setError(QStringLiteral("an object without a class"));
        return QVariant();
    }
    // The class must be another entry of the table than the object itself, and not the null entry.
    // The range is checked here because object() does not check it.
    if (classUid == 0 || classUid >= count_ || classUid == uid) {
        setError(QStringLiteral("a class reference outside the object table"));
        return QVariant();
    }
    plist_t cls = object(classUid);
    plist_t nameNode = cls && plist_get_node_type(cls) == PLIST_DICT
                           ? plist_dict_get_item(cls, "$classname")
                           : nullptr;
    if (!nameNode || plist_get_node_type(nameNode) != PLIST_STRING) {
        setError(QStringLiteral("a class without a name"));
        return QVariant();
    }
    const QString className = KTPropertyListReader::text(nameNode);
    // Copied out so that the lock is released before decoding: nested objects pass through here
    // again and take the same mutex.
    KTKeyedArchive::DecodeFunction decode;
    {
        Registry& r = registry();
        QMutexLocker locker(&r.lock);
        decode = r.decoders.value(className);
    }
    if (!decode) {
        if (skipUnknown_ > 0)
            skipped_ = true;
        else
            setError(QStringLiteral("objects of class %1 are not read").arg(className));
        return QVariant();
    }
    FieldDecoder fields(*this, dict, className);
    QVariant value = decode(fields);
    // A decode function may return something even though it, or an object below it, has failed;
    // such a value is not passed on.
    return failed() ? QVariant() : value;
}

// ---- Built-in classes -----------------------------------------------------------------------

KTList listFromFields(KTKeyedDecoder& d, const QString& plural, const QString& singular)
{
    // The presence of the plural key decides which form is read. If it holds something other than
    // a list, that is an error and the older form is not tried. A null list tells the caller of
    // the failure.
    if (d.contains(plural)) {
        const QVariant v = d.decodeObject(plural);
        if (v.metaType().id() != qMetaTypeId<KTList>()) {
            d.fail(QStringLiteral("%1 is not a list").arg(plural));
            return KTList();
        }
        return v.value<KTList>();
    }
    // The older form: one key per element ("NS.object.0", "NS.object.1", ...).
    KTList list = KTList::make();
    // Elements must be numbered from 0 without gaps, as the first absent number ends the list.
    // With no element at all the result is an empty list, not a null one.
    for (int i = 0; d.contains(singular + QString::number(i)); ++i)
        list.append(d.decodeObject(singular + QString::number(i)));
    return list;
}

// Also used for sets and ordered sets: their elements are read as a list in the stored order, and
// duplicates are not looked for.
QVariant decodeArray(KTKeyedDecoder& d)
{
    KTList items = listFromFields(d, QStringLiteral("NS.objects"), QStringLiteral("NS.object."));
    // The list read from the fields is new, so it can be the array itself.
    return items.isNull() ? QVariant() : QVariant(items);
}

QVariant decodeDictionary(KTKeyedDecoder& d)
{
    const KTList keys = listFromFields(d, QStringLiteral("NS.keys"), QStringLiteral("NS.key."));
    const KTList values = listFromFields(d, QStringLiteral("NS.objects"), QStringLiteral("NS.object."));
    if (keys.isNull() || values.isNull())
        return QVariant();
    // Pairing is by position, so lists of different lengths would leave keys or values without a
    // partner.
    if (keys.count() != values.count()) {
        d.fail(QStringLiteral("keys and values do not pair up"));
        return QVariant();
    }
    KTDict dict = KTDict::make();
    for (int i = 0; i < keys.count(); ++i) {
        const QVariant key = keys.at(i);
        QString text;
        // Keys of the result are texts. A whole or real number is accepted by turning it into
        // text, so 7 becomes "7"; anything else, including a key that reads as no value, fails the
        // object.
        if (key.typeId() == QMetaType::QString)
            text = key.toString();
        else if (key.typeId() == QMetaType::LongLong || key.typeId() == QMetaType::Double)
            text = key.toString();
        else {
            d.fail(QStringLiteral("a dictionary key that is not a text"));
            return QVariant();
        }
        dict.set(text, values.at(i));
    }
    return dict;
}

// The colour space number decides which field holds the components and how many are needed. The
// number after them is alpha, taken as 1 when absent: "0.5 0.8" under "NSWhite" gives a mid grey
// at 0.8 alpha. Too few components give an invalid colour instead of an error.
QVariant decodeColor(KTKeyedDecoder& d)
{
    const qint64 space = d.decodeInt(QStringLiteral("NSColorSpace"));
    auto comps = [&](const char* key) { return componentsFromText(d.decodeBytes(QLatin1String(key))); };
    QList<double> c;
    switch (space) {
    case 1:
    case 2:
        c = comps("NSRGB");
        // When "NSRGB" is absent or holds fewer than three numbers, the same components are looked
        // for under "NSComponents".
        if (c.size() < 3)
            c = comps("NSComponents");
        if (c.size() >= 3)
            return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), float(c.value(3, 1.0)));
        break;
    case 3:
    case 4:
        c = comps("NSWhite");
        if (!c.isEmpty())
            return QColor::fromRgbF(float(c[0]), float(c[0]), float(c[0]), float(c.value(1, 1.0)));
        break;
    case 5:
        c = comps("NSCMYK");
        if (c.size() >= 4)
            return QColor::fromCmykF(float(c[0]), float(c[1]), float(c[2]), float(c[3]),
                                     float(c.value(4, 1.0)));
        break;
    case 6: {
        // A catalog colour carries a plain colour to use where the catalog is unknown.
        const QVariant fallback = d.decodeObject(QStringLiteral("NSColor"));
        if (fallback.typeId() == QMetaType::QColor)
            return fallback;
        break;
    }
    default:
        break;
    }
    return QColor();  // a colour of a kind not read here: no colour, the reader falls back
}

// ---- Rich text -------------------------------------------------------------------------------

// Runs beyond this many leave archived rich text plain.
constexpr qsizetype kMaxTextRuns = 100'000;

// Writes seven bits per byte, lowest first, with the top bit set on bytes that have a successor:
// 300 is 2 * 128 + 44 and becomes 0xAC 0x02. The loop tests at its end so that 0 still writes one
// byte.
void appendBase128(QByteArray& out, quint64 value)
{
    do {
        const auto low = char(value & 0x7f);
        value >>= 7;
        out.append(value ? char(low | 0x80) : low);
    } while (value);
}

// The next unsigned base-128 number (low groups first); nothing past the end or beyond 64 bits.
std::optional<quint64> readBase128(const QByteArray& bytes, qsizetype& at)
{
    // 0xAC 0x02 gives 44 + (2 << 7) = 300. The position moves past the bytes used, so that the
    // next call continues there. Bytes that end while the top bit is still set give nothing.
    quint64 value = 0;
    for (int shift = 0; shift < 64 && at < bytes.size(); shift += 7) {
        const auto byte = quint8(bytes.at(at++));
        // The tenth byte has room for one more bit, bit 63. Any of its other six value bits would
        // be shifted out and lost, so the number is refused.
        if (shift == 63 && (byte & 0x7e))
            return std::nullopt;
        value |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return value;
    }
    return std::nullopt;
}

// A key that equal attribute records share (records with the same key are then compared).
QString attributesKey(const KTDict& attributes)
{
    // Only narrows the search, so it may be coarser than equality: two paragraph styles with the
    // same alignment and different indents share a key, and the caller's comparison tells them
    // apart. It must not differ for equal records, or they would be stored twice.
    QString key;
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        key += it.key() + QLatin1Char('=');
        const QVariant& v = it.value();
        if (v.typeId() == QMetaType::QFont)
            key += v.value<QFont>().toString();
        else if (v.typeId() == QMetaType::QColor)
            key += v.value<QColor>().name(QColor::HexArgb);
        else if (v.userType() == qMetaTypeId<KTParagraphStyle>())
            key += QString::number(int(v.value<KTParagraphStyle>().alignment));
        else
            key += v.toString();
        key += QLatin1Char(';');
    }
    return key;
}

// Stores the text and then its runs. A single run is stored as its attributes alone. Several runs
// are stored as a list of distinct records plus pairs of length and record index: runs of 5 with
// A, 3 with B and 2 with A give the records A, B and the bytes 5 0 3 1 2 0.
void encodeAttributedString(const QVariant& value, KTKeyedEncoder& e)
{
    const KTAttributedString text = value.value<KTAttributedString>();
    e.encodeObject(QStringLiteral("NSString"), text.string());
    const QList<KTAttributedString::Run> runs = text.runs();
    // One run without attributes is plain text, so nothing is written for it.
    if (runs.size() == 1 && !runs.first().attributes.isEmpty()) {
        e.encodeObject(QStringLiteral("NSAttributes"), runs.first().attributes);
    } else if (runs.size() > 1) {
        KTList distinct = KTList::make();
        QHash<QString, QList<int>> byKey;
        QByteArray info;
        for (const KTAttributedString::Run& run : runs) {
            // The reference into the hash stays valid for the rest of the step, because byKey is
            // not changed again before the next run.
            QList<int>& candidates = byKey[attributesKey(run.attributes)];
            int index = -1;
            for (int c : candidates)
                if (distinct.at(c).value<KTDict>() == run.attributes) {
                    index = c;
                    break;
                }
            if (index < 0) {
                index = distinct.count();
                distinct.append(run.attributes);
                candidates.append(index);
            }
            appendBase128(info, quint64(run.length));
            appendBase128(info, quint64(index));
        }
        e.encodeObject(QStringLiteral("NSAttributes"), distinct);
        e.encodeObject(QStringLiteral("NSAttributeInfo"), info);
    }
    // Attributes of the text as a whole go under a key of their own, which decodeAttributedString
    // looks at first.
    if (text.hasAttributes())
        e.encodeObject(QStringLiteral("KTAttributes"), text.attributes());
}

// The runs that NSAttributeInfo names over the distinct records; nothing when they are not
// whole records or do not cover exactly length characters.
std::optional<QList<KTAttributedString::Run>> runsFromInfo(const KTList& records, const QByteArray& info,
                                                           qsizetype length)
{
    QList<KTAttributedString::Run> runs;
    qsizetype covered = 0;
    for (qsizetype at = 0; at < info.size();) {
        const std::optional<quint64> runLength = readBase128(info, at);
        const std::optional<quint64> index = readBase128(info, at);
        // Order matters: both numbers must exist before they are looked at, and the length is
        // compared while still unsigned and before it is narrowed. With 10 characters of which 8
        // are covered, a run of 3 is refused. As covered never exceeds length, the subtraction
        // cannot go negative.
        if (!runLength || !index || *index >= quint64(records.count()) || *runLength > quint64(length - covered)
            || runs.size() >= kMaxTextRuns)
            return std::nullopt;
        const QVariant record = records.at(qsizetype(*index));
        // Also true for a record of a class that was passed over and so reads as no value; the
        // text then loses its runs as a whole.
        if (record.userType() != qMetaTypeId<KTDict>())
            return std::nullopt;
        covered += qsizetype(*runLength);
        runs.append({qsizetype(*runLength), record.value<KTDict>()});
    }
    // Runs that end early are refused too, so a returned list adds up to exactly the length.
    if (covered != length)
        return std::nullopt;
    return runs;
}

// Only a text that cannot be read fails the object. Attributes are tried from the most complete
// form to the simplest: those under "KTAttributes", then the stored runs, then the bare text.
QVariant decodeAttributedString(KTKeyedDecoder& d)
{
    const QVariant characters = d.decodeObject(QStringLiteral("NSString"));
    if (characters.typeId() != QMetaType::QString) {
        d.fail(QStringLiteral("no text"));
        return QVariant();
    }
    const QString string = characters.toString();
    // The runs stored beside the text: nothing when none are, or they do not cover it.
    auto storedRuns = [&]() -> std::optional<QList<KTAttributedString::Run>> {
        if (string.isEmpty() || !d.contains(QStringLiteral("NSAttributes")))
            return std::nullopt;
        // An attribute of a class without a decoder reads as no value here instead of failing the
        // whole archive.
        const QVariant attributes = d.decodeObjectSkippingUnknownClasses(QStringLiteral("NSAttributes"));
        // A dictionary instead of a list is the single-run form, and its attributes apply to the
        // whole text.
        if (attributes.userType() == qMetaTypeId<KTDict>())
            return QList<KTAttributedString::Run>{{string.size(), attributes.value<KTDict>()}};
        if (attributes.userType() == qMetaTypeId<KTList>())
            return runsFromInfo(attributes.value<KTList>(), d.decodeBytes(QStringLiteral("NSAttributeInfo")), string.size());
        return std::nullopt;
    };
    if (d.contains(QStringLiteral("KTAttributes"))) {
        const QVariant own = d.decodeObject(QStringLiteral("KTAttributes"));
        if (own.userType() == qMetaTypeId<KTDict>()) {
            const KTAttributedString text(string, own.value<KTDict>());
            // Without HTML the attributes of the whole text are all that is needed, so the stored
            // runs are not decoded.
            if (!text.attributes().contains(QStringLiteral("HTML")))
                return QVariant::fromValue(text);
            // Rich text as HTML keeps the runs written from it, so that writing it again needs no
            // reading of its HTML (none stored: none were found, or it has no characters).
            const std::optional<QList<KTAttributedString::Run>> runs = storedRuns();
            qsizetype covered = 0;
            for (const KTAttributedString::Run& run : runs.value_or(QList<KTAttributedString::Run>()))
                covered += run.length;
            if (!runs || covered == string.size())
                return QVariant::fromValue(text.withHtmlRuns(runs.value_or(QList<KTAttributedString::Run>())));
            return QVariant::fromValue(text);
        }
    }
    const KTAttributedString plain(string);
    const std::optional<QList<KTAttributedString::Run>> runs = storedRuns();
    // The runs may be absent or may not be accepted for this string; the bare text is returned in
    // both cases.
    const std::optional<KTAttributedString> styled = runs ? KTAttributedString::withRuns(string, *runs) : std::nullopt;
    return QVariant::fromValue(styled ? *styled : plain);
}

QVariant decodeFont(KTKeyedDecoder& d)
{
    const QVariant name = d.decodeObject(QStringLiteral("NSName"));
    if (name.typeId() != QMetaType::QString)
        return QVariant();  // no font: the text keeps the one it has
    // An absent size is passed on as 0.
    return KTFontName::fontForFaceName(name.toString(), d.decodeDouble(QStringLiteral("NSSize")));
}

// Fields at their neutral value are left out: Natural alignment and measures of 0. The decoder
// fills them in again, as an absent number reads as 0.
void encodeParagraphStyle(const QVariant& value, KTKeyedEncoder& e)
{
    const KTParagraphStyle style = value.value<KTParagraphStyle>();
    if (style.alignment != KTParagraphStyle::Natural)
        e.encodeInt(QStringLiteral("NSAlignment"), style.alignment);
    const std::pair<const char*, double> fields[] = {
        {"NSFirstLineHeadIndent", style.firstLineHeadIndent},
        {"NSHeadIndent", style.headIndent},
        {"NSTailIndent", style.tailIndent},
        {"NSParagraphSpacing", style.paragraphSpacing},
        {"NSParagraphSpacingBefore", style.paragraphSpacingBefore},
        {"NSLineSpacing", style.lineSpacing},
        {"NSLineHeightMultiple", style.lineHeightMultiple},
        {"NSMinLineHeight", style.minimumLineHeight},
        {"NSMaxLineHeight", style.maximumLineHeight},
    };
    for (const auto& [key, number] : fields)
        if (number != 0)
            e.encodeDouble(QLatin1String(key), number);
}

QVariant decodeParagraphStyle(KTKeyedDecoder& d)
{
    KTParagraphStyle style;
    // Asked for first because an absent number would read as 0 and be taken for a stored
    // alignment; this way the style keeps its own default.
    if (d.contains(QStringLiteral("NSAlignment")))
        style.alignment = KTParagraphStyle::alignmentFromNumber(d.decodeInt(QStringLiteral("NSAlignment")));
    style.firstLineHeadIndent = d.decodeDouble(QStringLiteral("NSFirstLineHeadIndent"));
    style.headIndent = d.decodeDouble(QStringLiteral("NSHeadIndent"));
    style.tailIndent = d.decodeDouble(QStringLiteral("NSTailIndent"));
    style.paragraphSpacing = d.decodeDouble(QStringLiteral("NSParagraphSpacing"));
    style.paragraphSpacingBefore = d.decodeDouble(QStringLiteral("NSParagraphSpacingBefore"));
    style.lineSpacing = d.decodeDouble(QStringLiteral("NSLineSpacing"));
    style.lineHeightMultiple = d.decodeDouble(QStringLiteral("NSLineHeightMultiple"));
    style.minimumLineHeight = d.decodeDouble(QStringLiteral("NSMinLineHeight"));
    style.maximumLineHeight = d.decodeDouble(QStringLiteral("NSMaxLineHeight"));
    // The numbers come straight from the archive, so they pass through bounded() before the style
    // is used.
    return QVariant::fromValue(style.bounded());
}

// Runs while the registry is being created, when no other thread can reach it, so it does not take
// the lock. Several names can share a function, and more names are read than are written.
void registerBuiltInClasses(Registry& r)
{
    // For texts wrapped in an object. The writer above stores strings as plain table entries,
    // which do not come through here.
    auto text = [](KTKeyedDecoder& d) {
        const QVariant v = d.decodeObject(QStringLiteral("NS.string"));
        if (v.typeId() != QMetaType::QString)
            d.fail(QStringLiteral("no text"));
        return v;
    };
    auto data = [](KTKeyedDecoder& d) {
        // The bytes may be under either key; "NS.data" is preferred when both are present.
        const QString key = d.contains(QStringLiteral("NS.data")) ? QStringLiteral("NS.data")
                                                                   : QStringLiteral("NS.bytes");
        const QVariant v = d.decodeObject(key);
        if (v.typeId() != QMetaType::QByteArray)
            d.fail(QStringLiteral("no bytes"));
        return v;
    };
    auto date = [](KTKeyedDecoder& d) -> QVariant {
        return KTPropertyListReader::dateFromReferenceSeconds(d.decodeDouble(QStringLiteral("NS.time")));
    };
    auto url = [](KTKeyedDecoder& d) -> QVariant {
        // The relative part is resolved against the base when that is a URL: "b.png" with a base
        // path of "/a/" gives "/a/b.png". Without a base the relative part is the whole URL.
        const QUrl relative(d.decodeObject(QStringLiteral("NS.relative")).toString());
        const QVariant base = d.decodeObject(QStringLiteral("NS.base"));
        if (base.typeId() == QMetaType::QUrl)
            return base.toUrl().resolved(relative);
        return relative;
    };
    auto image = [](KTKeyedDecoder& d) -> QVariant {
        QImage img = QImage::fromData(d.decodeBytes(QStringLiteral("PNGData")), "PNG");
        if (img.isNull())
            d.fail(QStringLiteral("no image"));
        return img;
    };
    // Reads as no value, so in a list it leaves an item without a value in its place.
    auto null = [](KTKeyedDecoder&) { return QVariant(); };

    for (const char* n : {"NSString", "NSMutableString"})
        r.decoders.insert(QLatin1String(n), text);
    for (const char* n : {"NSData", "NSMutableData"})
        r.decoders.insert(QLatin1String(n), data);
    for (const char* n : {"NSArray", "NSMutableArray", "NSSet", "NSMutableSet", "NSOrderedSet",
                          "NSMutableOrderedSet"})
        r.decoders.insert(QLatin1String(n), decodeArray);
    for (const char* n : {"NSDictionary", "NSMutableDictionary"})
        r.decoders.insert(QLatin1String(n), decodeDictionary);
    r.decoders.insert(QStringLiteral("NSDate"), date);
    r.decoders.insert(QStringLiteral("NSColor"), decodeColor);
    r.decoders.insert(QStringLiteral("NSURL"), url);
    r.decoders.insert(QStringLiteral("NSNull"), null);
    r.decoders.insert(QStringLiteral("KTImage"), image);
    r.decoders.insert(QStringLiteral("NSFont"), decodeFont);
    for (const char* n : {"NSParagraphStyle", "NSMutableParagraphStyle"})
        r.decoders.insert(QLatin1String(n), decodeParagraphStyle);
    for (const char* n : {"NSAttributedString", "NSMutableAttributedString", "NSTextStorage"})
        r.decoders.insert(QLatin1String(n), decodeAttributedString);
    // These two types are encoded through the registry and not in Writer::encodeValue, in the same
    // way as classes added later through registerClass.
    r.encoders.insert(qMetaTypeId<KTParagraphStyle>(),
                      EncoderEntry{QStringLiteral("NSParagraphStyle"),
                                   {QStringLiteral("NSParagraphStyle"), QStringLiteral("NSObject")},
                                   encodeParagraphStyle});
    r.encoders.insert(qMetaTypeId<KTAttributedString>(),
                      EncoderEntry{QStringLiteral("NSMutableAttributedString"),
                                   {QStringLiteral("NSMutableAttributedString"), QStringLiteral("NSAttributedString"),
                                    QStringLiteral("NSObject")},
                                   encodeAttributedString});
}

}  // namespace

namespace {
// 0 means that no bound has been set and the built-in 4,000,000 applies. It is atomic so that it
// can be set and read from different threads without a lock.
std::atomic<int> standardObjectBound{0};
}  // namespace

int KTKeyedArchiveLimits::standardMaxObjects()
{
    const int bound = standardObjectBound.load();
    return bound > 0 ? bound : 4'000'000;
}

// Zero or a negative number brings the built-in bound back.
void KTKeyedArchiveLimits::setStandardMaxObjects(int bound) { standardObjectBound = std::max(bound, 0); }

// Encodes the top entries into one table, wraps it with the header fields and writes the bytes. On
// failure it returns an empty array with the reason in error. Entries share the table, so a record
// held under two top keys is written once.
QByteArray KTKeyedArchive::archive(const Entries& top, QString* error)
{
    Writer writer;
    PlistHolder topDict(plist_new_dict());
    for (const auto& [key, value] : top)
        plist_dict_set_item(topDict.get(), key.toUtf8().constData(), plist_new_uid(writer.encode(value)));
    // On success this also clears a message left in the caller's string, as the writer's error is
    // then empty.
    if (error)
        *error = writer.error;
    if (!writer.error.isEmpty())
        return QByteArray();

    PlistHolder root(plist_new_dict());
    plist_dict_set_item(root.get(), "$version", plist_new_uint(100000));
    plist_dict_set_item(root.get(), "$archiver", plist_new_string("NSKeyedArchiver"));
    // release() hands the dictionary to the root, which frees it from now on; the holder would
    // otherwise free it again.
    plist_dict_set_item(root.get(), "$top", topDict.release());
    // Must come after all top entries are encoded, since it empties the writer's table.
    plist_dict_set_item(root.get(), "$objects", writer.takeObjects());

    const QByteArray out = KTBinaryPropertyListWriter::write(root.get());
    if (out.isEmpty()) {
        if (error)
            *error = QStringLiteral("the property list could not be written");
        return out;
    }
    // An archive that its own reader would refuse is never written: it could not be opened
    // again. The look is the reader's own, linear in the bytes.
    const Limits limits;
    QString refused;
    // The size is compared in bytes and reported in units of 2^20, so a limit of 268435456 reads
    // as 256 MB. The scan is run when the size is acceptable.
    if (out.size() > limits.maxBytes)
        refused = QStringLiteral("it would be larger than %1 MB").arg(limits.maxBytes >> 20);
    else if (!KTPropertyListScan::check(out, {limits.maxDepth, qint64(limits.maxObjects)}, &refused))
        refused = refused == QLatin1String("the archive holds too many objects")
            ? QStringLiteral("it would hold more than %L1 archived objects").arg(limits.maxObjects)
            : refused;
    if (!refused.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1, and Kelto could not open it again. Delete some objects, then save again.").arg(refused);
        return QByteArray();
    }
    return out;
}

QByteArray KTKeyedArchive::archiveRootObject(const QVariant& object, const QString& key,
                                             QString* error)
{
    return archive({{key, object}}, error);
}

// Parses the bytes, checks that they have the form of a keyed archive and decodes each entry of
// "$top" into a dictionary under the same key. On failure it returns nothing and gives the reason;
// on success it clears the error text. Entries that fail are not returned in part.
std::optional<KTDict> KTKeyedArchive::unarchive(const QByteArray& bytes, QString* error,
                                                const Limits& limits, const Progress& progress)
{
    auto failWith = [&](const QString& why) -> std::optional<KTDict> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QString why;
    // Holds the parsed tree until the function returns, which the reader relies on because it
    // keeps pointers into it.
    const PlistHolder root = KTPropertyListReader::parse(
        bytes, {limits.maxBytes, {limits.maxDepth, qint64(limits.maxObjects)}}, &why, QStringLiteral("archive"));
    if (!root)
        return failWith(why);
    if (plist_get_node_type(root.get()) != PLIST_DICT)
        return failWith(QStringLiteral("not a keyed archive"));
    plist_t archiver = plist_dict_get_item(root.get(), "$archiver");
    plist_t top = plist_dict_get_item(root.get(), "$top");
    plist_t objects = plist_dict_get_item(root.get(), "$objects");
    // Each node is tested for null before its type is asked for, and the type before its text is
    // read.
    if (!archiver || plist_get_node_type(archiver) != PLIST_STRING
        || KTPropertyListReader::text(archiver) != QLatin1String("NSKeyedArchiver") || !top
        || plist_get_node_type(top) != PLIST_DICT || !objects
        || plist_get_node_type(objects) != PLIST_ARRAY)
        return failWith(QStringLiteral("not a keyed archive"));
    // Checked before the reader is made, since its constructor walks the whole table.
    if (plist_array_get_size(objects) > uint32_t(limits.maxObjects))
        return failWith(QStringLiteral("the archive holds too many objects"));

    Reader reader(objects, limits, progress);
    KTDict result = KTDict::make();
    KTPropertyListReader::forEachEntry(top, KTPropertyListReader::All, [&](const QString& key, plist_t value) {
        // Decoding one entry fills the reader's store of finished objects, so objects shared
        // between top entries are decoded once. The walk ends at the first failure.
        result.set(key, reader.decodeNode(value));
        return !reader.failed();
    });
    if (reader.failed())
        return failWith(reader.error);
    if (error)
        error->clear();
    return result;
}

// Registers both directions, replacing an earlier entry for the same type or name. A type that
// Writer::encodeValue handles itself, such as QColor, does not reach the encoder given here, while
// a decoder does replace a built-in one of the same name.
void KTKeyedArchive::registerClass(int metaTypeId, const QString& className,
                                   const QStringList& classes, EncodeFunction encode,
                                   DecodeFunction decode)
{
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    QStringList chain = classes.isEmpty() ? QStringList{className, QStringLiteral("NSObject")} : classes;
    r.encoders.insert(metaTypeId, EncoderEntry{className, chain, std::move(encode)});
    r.decoders.insert(className, std::move(decode));
}

// For names that are read but not written, such as a further name for a class that registerClass
// already covers.
void KTKeyedArchive::registerDecoder(const QString& className, DecodeFunction decode)
{
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    r.decoders.insert(className, std::move(decode));
}
