/*
 * Implements a list handle whose copies share one item array through a shared pointer, so a change
 * made through one copy shows in the others. A default handle is null: it reads as empty and drops
 * writes, while the factories give it an array that can be filled. Typed reads go through at(),
 * which turns a bad index into an invalid value instead of failing. Deep conversions hand nested
 * values to KTDict.
 */
#include "platform/KTList.h"

#include <QDebug>

KTList::KTList(std::initializer_list<QVariant> items)
    : d_(std::make_shared<Items>(items))
{
}

KTList KTList::make()
{
    KTList l;
    l.d_ = std::make_shared<Items>();
    return l;
}

KTList KTList::fromStrings(const QStringList& strings)
{
    KTList l = make();
    for (const QString& s : strings)
        l.d_->append(s);
    return l;
}

bool KTList::writable(const char* what) const
{
    if (d_)
        return true;
    qWarning("KTList: %s on a null list ignored", what);
    return false;
}

int KTList::count() const { return d_ ? int(d_->size()) : 0; }

QVariant KTList::at(int i) const
{
    return (d_ && i >= 0 && i < d_->size()) ? d_->at(i) : QVariant();
}

KTDict KTList::dictAt(int i) const
{
    // The exact type test keeps QVariant from attempting a conversion; a bad index, a null list or
    // another type yields a default KTDict.
    const QVariant v = at(i);
    return v.metaType().id() == qMetaTypeId<KTDict>() ? v.value<KTDict>() : KTDict();
}

KTList KTList::listAt(int i) const
{
    const QVariant v = at(i);
    return v.metaType().id() == qMetaTypeId<KTList>() ? v.value<KTList>() : KTList();
}

QString KTList::stringAt(int i) const
{
    const QVariant v = at(i);
    if (v.metaType().id() == qMetaTypeId<KTDict>() || v.metaType().id() == qMetaTypeId<KTList>())
        return QString();
    return v.toString();
}

int KTList::indexOf(const QVariant& v) const
{
    if (!d_)
        return -1;
    for (int i = 0; i < d_->size(); ++i)
        if (d_->at(i) == v)
            return i;
    return -1;
}

int KTList::indexOfIdentical(const KTDict& d) const
{
    if (!d_)
        return -1;
    for (int i = 0; i < d_->size(); ++i) {
        const QVariant& v = d_->at(i);
        if (v.metaType().id() == qMetaTypeId<KTDict>() && v.value<KTDict>().isSame(d))
            return i;
    }
    return -1;
}

QStringList KTList::toStringList() const
{
    // Goes through stringAt(), so positions are kept: a nested dictionary or list becomes an empty
    // string rather than being skipped.
    QStringList out;
    if (d_)
        for (int i = 0; i < d_->size(); ++i)
            out.append(stringAt(i));
    return out;
}

QList<KTDict> KTList::dicts() const
{
    QList<KTDict> out;
    if (d_)
        for (const QVariant& v : *d_)
            if (v.metaType().id() == qMetaTypeId<KTDict>())
                out.append(v.value<KTDict>());
    return out;
}

void KTList::append(const QVariant& v)
{
    if (writable("append"))
        d_->append(v);
}

void KTList::append(const KTList& other)
{
    // Copies the items first because other may share this very array: appending [1, 2] to itself
    // gives [1, 2, 1, 2].
    if (writable("append") && other.d_)
        d_->append(Items(*other.d_));
}

void KTList::insert(int i, const QVariant& v)
{
    // Clamps instead of refusing: with three items, index 10 inserts at 3 and index -1 at 0.
    if (writable("insert"))
        d_->insert(qBound(0, i, int(d_->size())), v);
}

void KTList::replace(int i, const QVariant& v)
{
    if (writable("replace") && i >= 0 && i < d_->size())
        (*d_)[i] = v;
}

void KTList::removeAt(int i)
{
    if (d_ && i >= 0 && i < d_->size())
        d_->removeAt(i);
}

bool KTList::removeOne(const QVariant& v)
{
    const int i = indexOf(v);
    if (i < 0)
        return false;
    // A found index implies a non-null d_, so no further check is needed.
    d_->removeAt(i);
    return true;
}

bool KTList::removeIdentical(const KTDict& d)
{
    const int i = indexOfIdentical(d);
    if (i < 0)
        return false;
    d_->removeAt(i);
    return true;
}

void KTList::move(int from, int to)
{
    if (!d_ || from < 0 || from >= d_->size() || to < 0 || to >= d_->size())
        return;
    // The target is the item's final index: move(0, 2) turns [a, b, c] into [b, c, a].
    d_->move(from, to);
}

void KTList::clear()
{
    if (d_)
        d_->clear();
}

void KTList::setItems(const Items& items)
{
    if (writable("setItems"))
        *d_ = items;
}

static const KTList::Items& emptyItems()
{
    // One static instance lets begin() and end() of a null list come from the same container.
    static const KTList::Items empty;
    return empty;
}

const KTList::Items& KTList::items() const { return d_ ? *d_ : emptyItems(); }
KTList::const_iterator KTList::begin() const { return items().cbegin(); }
KTList::const_iterator KTList::end() const { return items().cend(); }

KTList KTList::deepCopy() const
{
    if (!d_)
        return KTList();
    return KTDict::deepCopyValue(QVariant(*this)).value<KTList>();
}

QVariantList KTList::toVariantList() const
{
    QVariantList out;
    if (d_)
        for (const QVariant& v : *d_)
            out.append(KTDict::toPlainValue(v));
    return out;
}

KTList KTList::fromVariantList(const QVariantList& list)
{
    KTList l = make();
    for (const QVariant& v : list)
        l.d_->append(KTDict::fromPlainValue(v));
    return l;
}

bool KTList::operator==(const KTList& other) const
{
    if (d_ == other.d_)
        return true;
    // A null list differs from an empty one, though both count 0.
    if (!d_ || !other.d_)
        return false;
    return *d_ == *other.d_;
}

KTList::operator QVariant() const { return QVariant::fromValue(*this); }
