#pragma once
// Records.
//
// Every record of the program (table and field designs, saved queries, form and report
// definitions, scripts, relationship lines, users, settings snapshots ...) is a string-keyed
// dictionary, and lists of records are arrays. Both are shared by reference: copying a KTDict
// or KTList copies the handle, never the contents, so a view that edits a record edits the one
// in the document's list. Use deepCopy() for an independent copy.
//
// Values are QVariants; a nested dictionary or list is stored as a KTDict / KTList inside the
// QVariant (the conversion operators make that implicit), so nesting keeps sharing too.
//
// A missing key reads as "no": value() is an invalid QVariant, string() is empty, boolValue()
// is false, number reads are 0, dict()/list() are null handles. Reads on a null handle behave
// the same; writes on a null handle are refused with a warning (make records with make()).
//
// Equality (==) compares contents, as records are compared when searched for in a list;
// isSame() tells whether two handles are the very same record.

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <utility>

class KTList;

class KTDict {
public:
    using Map = QMap<QString, QVariant>;
    using const_iterator = Map::const_iterator;

    KTDict() = default;  // null handle
    KTDict(std::initializer_list<std::pair<QString, QVariant>> entries);
    static KTDict make();

    bool isNull() const { return !d_; }
    explicit operator bool() const { return bool(d_); }
    bool isSame(const KTDict& other) const { return d_ == other.d_; }
    // The address of the shared contents (null for a null handle): equal exactly when isSame().
    const void* identity() const { return d_.get(); }

    // Reads: a missing key (or a null handle) reads as no.
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;
    QString string(const QString& key) const;
    bool boolValue(const QString& key) const;
    int intValue(const QString& key) const;
    qint64 longValue(const QString& key) const;
    double doubleValue(const QString& key) const;
    KTDict dict(const QString& key) const;
    KTList list(const QString& key) const;
    QStringList stringList(const QString& key) const;
    int count() const;
    bool isEmpty() const { return count() == 0; }
    QStringList keys() const;

    // Writes. An invalid QVariant removes the key, as storing nil would.
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void clear();
    void addEntries(const KTDict& other);  // shallow: nested records stay shared

    const_iterator begin() const;
    const_iterator end() const;

    KTDict deepCopy() const;
    QVariantMap toVariantMap() const;  // deep, for serialisers and debugging
    static KTDict fromVariantMap(const QVariantMap& map);  // deep: nested maps/lists become records

    bool operator==(const KTDict& other) const;
    bool operator!=(const KTDict& other) const { return !(*this == other); }
    operator QVariant() const;

    // Helpers for QVariant values that may hold records.
    static QVariant deepCopyValue(const QVariant& v);
    static QVariant toPlainValue(const QVariant& v);    // records -> QVariantMap / QVariantList
    static QVariant fromPlainValue(const QVariant& v);  // QVariantMap / QVariantList -> records

private:
    bool writable(const char* what) const;
    std::shared_ptr<Map> d_;
};

Q_DECLARE_METATYPE(KTDict)

// A missing key reads as no: the usual truth test of a stored value (numbers, "1"/"YES"...).
bool KTVariantIsTrue(const QVariant& v);

#include "platform/KTList.h"
