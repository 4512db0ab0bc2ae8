/*
 * Answers yes/no, index and ordering questions about texts in lists, records and nested values.
 * The exact searches go through textEquals(), the pattern searches through
 * DVIsCaseInsensitiveLike(), and DVRecursiveContainsLike() walks nested containers down to their
 * texts. Reading a record's key and counting occurrences are left to NSArray_ItemGetting, which in
 * turn uses the pattern functions here.
 */
#include "core/util/DVListFunctions.h"

#include "core/data/KTDatabase.h"
#include "core/util/NSArray_ItemGetting.h"

#include <QSet>

namespace {

// The type is tested first because toString() would also turn a number into text: the number 5
// does not equal the text "5".
bool textEquals(const QVariant& v, const QString& text)
{
    return v.typeId() == QMetaType::QString && v.toString() == text;
}

// Records are shared handles: a record held in many places is searched once (a repeat answers
// what its first search did, no), and one that (wrongly) holds itself ends the walk there.
constexpr int kMaxNesting = 256;

// Depth-first search that stops at the first matching text. KTList and KTDict are remembered by
// identity in seen; QVariantList and QVariantMap have no such identity, so the depth limit is what
// bounds a walk through those.
bool recursiveLike(const QVariant& object, const QString& pattern, int depth, QSet<const void*>& seen)
{
    if (depth > kMaxNesting)
        return false;
    const int type = object.metaType().id();
    if (type == qMetaTypeId<KTList>()) {
        const KTList list = object.value<KTList>();
        if (list.isNull() || seen.contains(list.identity()))
            return false;
        // Marked before the elements are visited, so a list reached again from inside itself is
        // already known and the walk turns back.
        seen.insert(list.identity());
        for (const QVariant& v : list)
            if (recursiveLike(v, pattern, depth + 1, seen))
                return true;
        return false;
    }
    if (type == QMetaType::QVariantList) {
        for (const QVariant& v : object.toList())
            if (recursiveLike(v, pattern, depth + 1, seen))
                return true;
        return false;
    }
    if (type == qMetaTypeId<KTDict>()) {
        const KTDict d = object.value<KTDict>();
        if (d.isNull() || seen.contains(d.identity()))
            return false;
        seen.insert(d.identity());
        for (auto it = d.begin(); it != d.end(); ++it)
            if (recursiveLike(it.value(), pattern, depth + 1, seen))
                return true;
        return false;
    }
    if (type == QMetaType::QVariantMap) {
        const QVariantMap m = object.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            if (recursiveLike(it.value(), pattern, depth + 1, seen))
                return true;
        return false;
    }
    if (type == QMetaType::QString)
        return DVIsCaseInsensitiveLike(object.toString(), pattern);
    return false;
}

}  // namespace

bool DVIsCaseInsensitiveLike(const QString& text, const QString& pattern)
{
    // Folding both sides once lets the loop compare single characters directly.
    const QString s = text.toCaseFolded();
    const QString p = pattern.toCaseFolded();
    // Greedy wildcard walk with one back-tracking point: the last "*" seen.
    qsizetype si = 0, pi = 0, star = -1, mark = 0;
    // Text "abcbd" with pattern "a*bd": the star first takes nothing and "b" matches, but "c" is
    // not "d". The walk returns to the pattern's "b" with the star taking "b", then "bc", after
    // which "bd" matches to the end.
    while (si < s.size()) {
        // A "*" in the pattern is kept out of the literal comparison; otherwise a "*" in the text
        // would use it up as an ordinary character and the wildcard would be lost.
        if (pi < p.size() && (p[pi] == u'?' || (p[pi] != u'*' && p[pi] == s[si]))) {
            ++si;
            ++pi;
        } else if (pi < p.size() && p[pi] == u'*') {
            star = pi++;
            mark = si;
        } else if (star >= 0) {
            // Mismatch after a star: let the star take one more character and retry the pattern
            // just behind it.
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    // Stars left over match the empty run, so "ab" matches "ab**" and an empty text matches "*".
    while (pi < p.size() && p[pi] == u'*')
        ++pi;
    return pi == p.size();
}

bool DVStringIsInArray(const QString& text, const KTList& list)
{
    for (const QVariant& v : list)
        if (textEquals(v, text))
            return true;
    return false;
}

bool DVStringIsInDictionary(const QString& text, const KTDict& dictionary)
{
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it)
        if (textEquals(it.value(), text))
            return true;
    return false;
}

bool DVStringIsInArrayOfDictionariesWithKey(const QString& text, const KTList& list,
                                            const QString& key)
{
    return DVIndexOfStringInArrayOfDictionariesWithKey(text, list, key) >= 0;
}

int DVIndexOfStringInArrayOfDictionariesWithKey(const QString& text, const KTList& list,
                                                const QString& key)
{
    // An element that is not a record gives no value and cannot match, but it still counts in the
    // index.
    for (int i = 0; i < list.count(); ++i)
        if (textEquals(NSArray_ItemGetting::valueForKey(list.at(i), key), text))
            return i;
    return -1;
}

bool DVTableExists(const QString& name, const KTDatabase* database)
{
    if (!database)
        return false;
    for (const QString& table : database->tablesList())
        if (DVIsCaseInsensitiveLike(table, name))
            return true;
    return false;
}

bool DVRecursiveContainsLike(const QVariant& object, const QString& pattern)
{
    // A new set for each call, since what was seen holds only for one pattern.
    QSet<const void*> seen;
    return recursiveLike(object, pattern, 0, seen);
}

int DVOccurenceSort(const QVariant& a, const QVariant& b, const KTList& context)
{
    // Both counts scan the whole context at every comparison. With context [x, y, x], comparing y
    // to x gives 1 < 2 and so 1, which puts y after x.
    const int na = NSArray_ItemGetting::numberOfOccurrencesOfObject(context, a);
    const int nb = NSArray_ItemGetting::numberOfOccurrencesOfObject(context, b);
    if (na < nb)
        return 1;
    if (na > nb)
        return -1;
    return 0;
}
