#pragma once
// Shared, mutable list of values (see KTDict.h for the sharing rules).

#include <QList>
#include <QMetaType>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <memory>

class KTDict;

class KTList {
public:
    using Items = QList<QVariant>;
    using const_iterator = Items::const_iterator;

    KTList() = default;  // null handle
    KTList(std::initializer_list<QVariant> items);
    static KTList make();
    static KTList fromStrings(const QStringList& strings);

    bool isNull() const { return !d_; }
    explicit operator bool() const { return bool(d_); }
    bool isSame(const KTList& other) const { return d_ == other.d_; }
    // The address of the shared contents (null for a null handle): equal exactly when isSame().
    const void* identity() const { return d_.get(); }

    int count() const;
    bool isEmpty() const { return count() == 0; }
    QVariant at(int i) const;  // out of range reads as no value
    KTDict dictAt(int i) const;
    KTList listAt(int i) const;
    QString stringAt(int i) const;
    QVariant first() const { return at(0); }
    QVariant last() const { return at(count() - 1); }
    int indexOf(const QVariant& v) const;           // by contents
    int indexOfIdentical(const KTDict& d) const;    // by handle
    bool contains(const QVariant& v) const { return indexOf(v) >= 0; }
    QStringList toStringList() const;
    QList<KTDict> dicts() const;  // every dictionary in the list, in order

    void append(const QVariant& v);
    void append(const KTList& other);  // appends the other list's items
    void insert(int i, const QVariant& v);
    void replace(int i, const QVariant& v);
    void removeAt(int i);
    bool removeOne(const QVariant& v);          // by contents, first match
    bool removeIdentical(const KTDict& d);      // by handle
    void move(int from, int to);
    void clear();
    void setItems(const Items& items);
    const Items& items() const;

    const_iterator begin() const;
    const_iterator end() const;

    KTList deepCopy() const;
    QVariantList toVariantList() const;  // deep
    static KTList fromVariantList(const QVariantList& list);  // deep

    bool operator==(const KTList& other) const;
    bool operator!=(const KTList& other) const { return !(*this == other); }
    operator QVariant() const;

private:
    bool writable(const char* what) const;
    std::shared_ptr<Items> d_;
};

Q_DECLARE_METATYPE(KTList)

#include "platform/KTDict.h"
