/*
 * Searches, filters and combines lists without changing the lists passed in. Key lookups pass
 * through valueForKey(), which answers nothing for an element that is not a record, so mixed lists
 * need no check by the caller. Functions that collect values drop missing ones through
 * isSomething(), while the set-like functions compare whole elements. Pattern searches rely on
 * DVIsCaseInsensitiveLike() and DVRecursiveContainsLike().
 */
#include "core/util/NSArray_ItemGetting.h"

#include "core/util/DVListFunctions.h"

namespace NSArray_ItemGetting {

namespace {

bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

bool textEquals(const QVariant& v, const QString& text)
{
    return isText(v) && v.toString() == text;
}

bool isSomething(const QVariant& v)
{
    return v.isValid() && !v.isNull();
}

// Shared by the two WhereOtherKey functions, with equal choosing the side. For {A:1, B:x}, {A:2},
// {A:3, B:y}, key A, otherKey B and value x, equal true gives [1] and equal false gives [2, 3].
KTList valuesWhere(const KTList& list, const QString& key, const QString& otherKey,
                   const QVariant& value, bool equal)
{
    KTList out = KTList::make();
    for (const QVariant& element : list) {
        const QVariant other = valueForKey(element, otherKey);
        // A missing value is never the same, not even when value itself is invalid.
        const bool same = isSomething(other) && other == value;
        if (same != equal)
            continue;
        const QVariant v = valueForKey(element, key);
        if (isSomething(v))
            out.append(v);
    }
    return out;
}

}  // namespace

QVariant valueForKey(const QVariant& element, const QString& key)
{
    // The type is tested first so that a text, number or nested list gives an invalid QVariant
    // instead of being read as a record.
    if (element.metaType().id() != qMetaTypeId<KTDict>())
        return QVariant();
    return element.value<KTDict>().value(key);
}

KTDict objectWithName(const KTList& list, const QString& name)
{
    return itemWithNameKeyEqualling(list, name);
}

KTDict itemWithNameKeyEqualling(const KTList& list, const QString& name)
{
    return itemWithValueForKey(list, QStringLiteral("Name"), name);
}

KTDict itemWithValueForKey(const KTList& list, const QString& key, const QString& text)
{
    // A null QString compares equal to an empty one, so without this test a null text would find a
    // record holding an empty text.
    if (key.isEmpty() || text.isNull())
        return KTDict();
    // Only a record can give a text for the key, so the conversion to KTDict on a hit always has a
    // record to work on.
    for (const QVariant& element : list)
        if (textEquals(valueForKey(element, key), text))
            return element.value<KTDict>();
    return KTDict();
}

KTList arrayByMakingObjectsPerformSelector(
    const KTList& list, const std::function<QVariant(const QVariant&, const QVariant&)>& op,
    const QVariant& argument)
{
    KTList out = KTList::make();
    // Calling an empty std::function would throw, so no operation gives an empty list.
    if (!op)
        return out;
    for (const QVariant& element : list) {
        const QVariant result = op(element, argument);
        if (isSomething(result))
            out.append(result);
    }
    return out;
}

KTList arrayByValueForKey(const KTList& list, const QString& key)
{
    // The key travels as the argument and arrives in the lambda as k, so nothing has to be
    // captured.
    return arrayByMakingObjectsPerformSelector(
        list, [](const QVariant& e, const QVariant& k) { return valueForKey(e, k.toString()); }, key);
}

KTList arrayByValueForKeyWhereOtherKeyIsEqualTo(const KTList& list, const QString& key,
                                                const QString& otherKey, const QVariant& value)
{
    return valuesWhere(list, key, otherKey, value, true);
}

KTList arrayByValueForKeyWhereOtherKeyIsNotEqualTo(const KTList& list, const QString& key,
                                                   const QString& otherKey, const QVariant& value)
{
    return valuesWhere(list, key, otherKey, value, false);
}

KTList arrayByRemovingDuplicates(const KTList& list)
{
    KTList out = KTList::make();
    // Each element is looked up in the output so far, so the first of several equal ones stays:
    // [a, b, a] gives [a, b]. The cost grows with the square of the length when few repeat.
    for (const QVariant& element : list)
        if (!out.contains(element))
            out.append(element);
    return out;
}

int numberOfOccurrencesOfObject(const KTList& list, const QVariant& object)
{
    int n = 0;
    for (const QVariant& element : list)
        if (element == object)
            ++n;
    return n;
}

KTList intersectionArray(const KTList& list, const KTList& other)
{
    KTList out = KTList::make();
    // Only membership in other counts, not how often: [a, b, a] with [a] gives [a, a].
    for (const QVariant& element : list)
        if (other.contains(element))
            out.append(element);
    return out;
}

KTList unionArray(const KTList& list, const KTList& other)
{
    KTList out = KTList::make();
    out.append(list);
    out.append(other);
    return out;
}

KTList minusArray(const KTList& list, const KTList& other)
{
    KTList out = KTList::make();
    // One occurrence in other removes all equal elements: [a, b, a] without [a] gives [b].
    for (const QVariant& element : list)
        if (!other.contains(element))
            out.append(element);
    return out;
}

bool caseInsensitiveContainsString(const KTList& list, const QString& pattern)
{
    // Looks at the top level only; texts inside nested lists or records are found by
    // recursiveContainsStringLike() instead.
    for (const QVariant& element : list)
        if (isText(element) && DVIsCaseInsensitiveLike(element.toString(), pattern))
            return true;
    return false;
}

QVariant objectCaseInsenstiveLike(const KTList& list, const QString& pattern)
{
    for (const QVariant& element : list)
        if (isText(element) && DVIsCaseInsensitiveLike(element.toString(), pattern))
            return KTDict::deepCopyValue(element);
    // An invalid QVariant tells "no match" apart from a matching empty text.
    return QVariant();
}

bool recursiveContainsStringLike(const KTList& list, const QString& pattern)
{
    return DVRecursiveContainsLike(QVariant(list), pattern);
}

}  // namespace NSArray_ItemGetting
