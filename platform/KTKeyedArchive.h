#pragma once
// Keyed archives: the object-graph form of property lists that Mac programs write with their
// keyed archiver, read and written here through libplist.
//
// An archive is a binary property list (XML ones are read too) holding
//   "$archiver" "NSKeyedArchiver", "$version" 100000,
//   "$top"      a dictionary: each top-level key -> UID of its object,
//   "$objects"  the object table; entry 0 is "$null" (nil), objects refer to each other by UID.
// Texts, numbers, booleans and bytes stand in the object table as they are; every other
// object is a dictionary whose "$class" refers to a class entry ("$classname", "$classes").
//
// Values (QVariant) and the classes they are written as:
//   QString                       text            (NSString / NSMutableString read)
//   bool, integers, double        numbers          (NSNumber)
//   QByteArray                    bytes            (NSData / NSMutableData read)
//   QDateTime                     "NSDate"         ("NS.time": seconds since 2001-01-01 GMT)
//   KTList (QVariantList, QStringList written too)  "NSMutableArray" (NSArray, NSSet,
//                                                   NSOrderedSet and mutable forms read)
//   KTDict (QVariantMap written too)  "NSMutableDictionary" with text keys (NSDictionary read)
//   QColor                        "NSColor" (calibrated RGB; white, CMYK and catalog colours read)
//   QUrl                          "NSURL"
//   QImage                        "KTImage" ("PNGData")
//   QFont                         "NSFont" ("NSName" the face, "Family-Style"; "NSSize")
//   KTParagraphStyle              "NSParagraphStyle" (NSMutableParagraphStyle read)
//   KTAttributedString            "NSMutableAttributedString" (NSAttributedString and
//                                 NSTextStorage read): "NSString" the characters,
//                                 "NSAttributes" the attributes of its one run, or the list of
//                                 distinct attribute records with "NSAttributeInfo" naming
//                                 each run's length and record (pairs of unsigned base-128
//                                 numbers); the text's own attributes (the report editor's
//                                 "HTML") go whole under "KTAttributes" beside them, which the
//                                 Mac platform passes over. Attribute values of classes not
//                                 read here are left out; runs that do not fit the characters
//                                 leave the text plain.
//   invalid QVariant              nil; "NSNull" reads as nil
// Records keep their sharing: a record held in two places is written once and read back as one
// shared record. A record that holds itself cannot be archived.
//
// Other classes join with registerClass() (an encoder and a decoder working on the object's
// keyed fields, like a coder). Reading accepts only the classes above and registered ones; any
// other class, a broken table, a reference cycle or input beyond the limits (size, nesting,
// object count) fails the whole read with an error text, and nothing is returned.

#include "platform/KTDict.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>

class KTKeyedEncoder;
class KTKeyedDecoder;

// Bounds of a read. An archive is written only within the standard ones: what is saved can
// always be read again.
struct KTKeyedArchiveLimits {
    qsizetype maxBytes = 512 * 1024 * 1024;  // size of the archive
    int maxDepth = 512;                      // objects nested in objects
    int maxObjects = standardMaxObjects();   // nodes of the property list, counted in every place

    // 4,000,000; tests lower it (for reads and writes alike) to reach it with small documents.
    // Zero restores it.
    static int standardMaxObjects();
    static void setStandardMaxObjects(int bound);
};

class KTKeyedArchive {
public:
    using Limits = KTKeyedArchiveLimits;

    using Entries = QList<std::pair<QString, QVariant>>;

    // The archive of the top-level entries, in order; empty bytes (and *error) when a value
    // cannot be archived.
    static QByteArray archive(const Entries& top, QString* error = nullptr);
    static QByteArray archiveRootObject(const QVariant& object, const QString& key,
                                        QString* error = nullptr);

    // The top-level entries decoded; nothing (and *error) when the bytes are not a keyed
    // archive this program can read. progress, when given, is told now and then how many of the
    // archive's objects are decoded; its false stops the read (nothing, and cancelledText()).
    using Progress = std::function<bool(qint64 done, qint64 total)>;
    static std::optional<KTDict> unarchive(const QByteArray& bytes, QString* error = nullptr,
                                           const Limits& limits = Limits(), const Progress& progress = {});
    static QString cancelledText() { return QStringLiteral("the read was cancelled"); }

    // Classes of our own (or of the Mac platform) beyond the built-in ones. The encoder is
    // used for values of the given meta type; the decoder for archived objects whose class
    // name is className. classes is the "$classes" chain written (className first).
    using EncodeFunction = std::function<void(const QVariant&, KTKeyedEncoder&)>;
    using DecodeFunction = std::function<QVariant(KTKeyedDecoder&)>;
    static void registerClass(int metaTypeId, const QString& className, const QStringList& classes,
                              EncodeFunction encode, DecodeFunction decode);
    // A class read (only) under another name, such as an older name of one of ours.
    static void registerDecoder(const QString& className, DecodeFunction decode);
};

// Writes the keyed fields of one object (see registerClass).
class KTKeyedEncoder {
public:
    virtual ~KTKeyedEncoder() = default;
    virtual void encodeObject(const QString& key, const QVariant& value) = 0;  // by reference
    virtual void encodeInt(const QString& key, qint64 value) = 0;              // in place
    virtual void encodeDouble(const QString& key, double value) = 0;
    virtual void encodeBool(const QString& key, bool value) = 0;
    virtual void encodeBytes(const QString& key, const QByteArray& value) = 0;
    // Writes the object under another class than the one it was registered with (one value type
    // standing for several classes); classes is the "$classes" chain, className first.
    virtual void setClassName(const QString& className, const QStringList& classes) = 0;
    // Marks the object as one that cannot be archived (the whole archive then fails).
    virtual void fail(const QString& why) = 0;
};

// Reads the keyed fields of one object. A field may hold its value in place or by reference;
// both read the same. A missing field reads as no value.
class KTKeyedDecoder {
public:
    virtual ~KTKeyedDecoder() = default;
    virtual bool contains(const QString& key) const = 0;
    virtual QVariant decodeObject(const QString& key) = 0;
    // The same, except that objects of classes that are not read stand as no value instead of
    // failing the read: for attributes of rich text that this program has no counterpart for.
    virtual QVariant decodeObjectSkippingUnknownClasses(const QString& key) = 0;
    // The same, except that an object that cannot be read at all (of a class not read, broken,
    // or holding such an object) stands as no value instead of failing the read: for a value
    // the object can do without.
    virtual QVariant decodeObjectIfReadable(const QString& key) = 0;
    virtual qint64 decodeInt(const QString& key) = 0;
    virtual double decodeDouble(const QString& key) = 0;
    virtual bool decodeBool(const QString& key) = 0;
    virtual QByteArray decodeBytes(const QString& key) = 0;
    virtual QString className() const = 0;
    // Marks the object as unreadable (the whole read then fails).
    virtual void fail(const QString& why) = 0;
};
