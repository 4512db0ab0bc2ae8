/*
 * Reads, writes, copies and converts string-keyed records whose handles share one map. The typed
 * reads all go through value(), so a null handle and a missing key reach them as the same invalid
 * QVariant. Conversion to and from Qt's plain maps walks nested values through toPlainValue() and
 * fromPlainValue(), which pass lists on to KTList. Deep copies take another path, copyShared(),
 * which remembers what it has copied already.
 */
#include "platform/KTDict.h"

#include "platform/KTList.h"

#include <QHash>

#include <QDebug>

KTDict::KTDict(std::initializer_list<std::pair<QString, QVariant>> entries)
    : d_(std::make_shared<Map>())
{
    // Through set(), a repeated key keeps its last value: {"a", 1}, {"a", 2} stores 2. An invalid
    // value leaves its key out.
    for (const auto& [k, v] : entries)
        set(k, v);
}

KTDict KTDict::make()
{
    KTDict d;
    // The allocated map is what separates an empty record, which takes writes, from a null handle,
    // which refuses them.
    d.d_ = std::make_shared<Map>();
    return d;
}

bool KTDict::writable(const char* what) const
{
    if (d_)
        return true;
    qWarning("KTDict: %s on a null record ignored", what);
    return false;
}

QVariant KTDict::value(const QString& key) const
{
    return d_ ? d_->value(key) : QVariant();
}

bool KTDict::contains(const QString& key) const { return d_ && d_->contains(key); }

QString KTDict::string(const QString& key) const
{
    const QVariant v = value(key);
    // A nested record or list reads as empty text; a stored number is converted, so 5 reads as
    // "5".
    if (!v.isValid() || v.metaType().id() == qMetaTypeId<KTDict>() || v.metaType().id() == qMetaTypeId<KTList>())
        return QString();
    return v.toString();
}

bool KTDict::boolValue(const QString& key) const { return KTVariantIsTrue(value(key)); }
// Text that is no number reads as 0, just as a missing key does; contains() tells the two apart.
int KTDict::intValue(const QString& key) const { return value(key).toInt(); }
qint64 KTDict::longValue(const QString& key) const { return value(key).toLongLong(); }
double KTDict::doubleValue(const QString& key) const { return value(key).toDouble(); }

KTDict KTDict::dict(const QString& key) const
{
    const QVariant v = value(key);
    // The type must match exactly: a plain QVariantMap stored with set() reads as a null handle
    // here.
    return v.canConvert<KTDict>() && v.metaType().id() == qMetaTypeId<KTDict>() ? v.value<KTDict>() : KTDict();
}

KTList KTDict::list(const QString& key) const
{
    const QVariant v = value(key);
    return v.metaType().id() == qMetaTypeId<KTList>() ? v.value<KTList>() : KTList();
}

QStringList KTDict::stringList(const QString& key) const
{
    const QVariant v = value(key);
    if (v.metaType().id() == qMetaTypeId<KTList>())
        return v.value<KTList>().toStringList();
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList();
    // A lone string ends here as an empty list, where QVariant's own toStringList() would make a
    // list of one.
    return QStringList();
}

int KTDict::count() const { return d_ ? int(d_->size()) : 0; }
QStringList KTDict::keys() const { return d_ ? d_->keys() : QStringList(); }

void KTDict::set(const QString& key, const QVariant& value)
{
    if (!writable("set"))
        return;
    if (value.isValid())
        d_->insert(key, value);
    else
        d_->remove(key);
}

void KTDict::remove(const QString& key)
{
    // No warning on a null handle, unlike set(): there is nothing to remove.
    if (d_)
        d_->remove(key);
}

void KTDict::clear()
{
    if (d_)
        d_->clear();
}

void KTDict::addEntries(const KTDict& other)
{
    // Adding a record to itself would change nothing, and would write to the map being walked.
    if (!writable("addEntries") || !other.d_ || other.d_ == d_)
        return;
    for (auto it = other.d_->cbegin(); it != other.d_->cend(); ++it)
        d_->insert(it.key(), it.value());
}

// begin() and end() of a null handle must come from the same map, or a loop over it would not stop
// at once.
static const KTDict::Map& emptyMap()
{
    static const KTDict::Map empty;
    return empty;
}

KTDict::const_iterator KTDict::begin() const { return d_ ? d_->cbegin() : emptyMap().cbegin(); }
KTDict::const_iterator KTDict::end() const { return d_ ? d_->cend() : emptyMap().cend(); }

namespace {
// Copies records once each: a record held in several places (or holding itself) becomes one
// copy held in the same places, so a copy never grows beyond the records it starts from.
QVariant copyShared(const QVariant& v, QHash<const void*, QVariant>& seen)
{
    const int type = v.metaType().id();
    if (type != qMetaTypeId<KTDict>() && type != qMetaTypeId<KTList>())
        return v;
    const void* id = type == qMetaTypeId<KTDict>() ? v.value<KTDict>().identity() : v.value<KTList>().identity();
    if (!id)
        return v;
    auto found = seen.constFind(id);
    if (found != seen.cend())
        return *found;
    if (type == qMetaTypeId<KTDict>()) {
        const KTDict source = v.value<KTDict>();
        KTDict copy = KTDict::make();
        // Entered while still empty, before its values are copied: if the record holds itself
        // under "self", the inner visit finds this handle, and the copy's "self" is the copy.
        seen.insert(id, QVariant(copy));
        for (auto it = source.begin(); it != source.end(); ++it)
            copy.set(it.key(), copyShared(it.value(), seen));
        return copy;
    }
    const KTList source = v.value<KTList>();
    KTList copy = KTList::make();
    seen.insert(id, QVariant(copy));
    for (const QVariant& item : source)
        copy.append(copyShared(item, seen));
    return copy;
}
}  // namespace

QVariant KTDict::deepCopyValue(const QVariant& v)
{
    // The table lasts for one call: a record shared by two values copied in separate calls becomes
    // two copies.
    QHash<const void*, QVariant> seen;
    return copyShared(v, seen);
}

// Sharing is not kept: a record held under two keys comes out as two separate maps.
QVariant KTDict::toPlainValue(const QVariant& v)
{
    if (v.metaType().id() == qMetaTypeId<KTDict>())
        return v.value<KTDict>().toVariantMap();
    if (v.metaType().id() == qMetaTypeId<KTList>())
        return v.value<KTList>().toVariantList();
    return v;
}

QVariant KTDict::fromPlainValue(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::QVariantMap:
        return KTDict::fromVariantMap(v.toMap());
    case QMetaType::QVariantHash: {
        QVariantMap m;
        const QVariantHash h = v.toHash();
        for (auto it = h.cbegin(); it != h.cend(); ++it)
            m.insert(it.key(), it.value());
        return KTDict::fromVariantMap(m);
    }
    case QMetaType::QVariantList:
        return KTList::fromVariantList(v.toList());
    case QMetaType::QStringList:
        return KTList::fromStrings(v.toStringList());
    default:
        return v;
    }
}

KTDict KTDict::deepCopy() const
{
    if (!d_)
        return KTDict();
    return deepCopyValue(QVariant(*this)).value<KTDict>();
}

QVariantMap KTDict::toVariantMap() const
{
    QVariantMap m;
    if (d_)
        for (auto it = d_->cbegin(); it != d_->cend(); ++it)
            m.insert(it.key(), toPlainValue(it.value()));
    return m;
}

KTDict KTDict::fromVariantMap(const QVariantMap& map)
{
    KTDict d = make();
    // Inserted directly, so a key with an invalid value stays, where set() would remove it.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        d.d_->insert(it.key(), fromPlainValue(it.value()));
    return d;
}

bool KTDict::operator==(const KTDict& other) const
{
    if (d_ == other.d_)
        return true;
    // Exactly one handle is null here, so the result is false: a null handle differs even from an
    // empty record.
    if (!d_ || !other.d_)
        return count() == 0 && other.count() == 0 && !d_ == !other.d_;
    return *d_ == *other.d_;
}

KTDict::operator QVariant() const { return QVariant::fromValue(*this); }

bool KTVariantIsTrue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return false;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 || s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const double n = s.toDouble(&ok);
        // "1" and " 0.5 " are true; "0", "no", empty text and other words are false.
        return ok && n != 0.0;
    }
    default:
        if (v.metaType().id() == qMetaTypeId<KTDict>() || v.metaType().id() == qMetaTypeId<KTList>())
            return true;
        // toBool() adds values without a numeric reading, such as the byte array "abc".
        return v.toDouble() != 0.0 || v.toBool();
    }
}
