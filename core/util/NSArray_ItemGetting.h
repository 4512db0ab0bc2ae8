#pragma once
// Lookups on any list of records (KTList): find a record by its "Name" or by the value of one
// key, collect the values of a key, remove duplicates, intersect, and find texts by a wildcard
// pattern.
//
// All searches walk the list from index 0 upward; the first hit wins. "Text equality" is exact
// (case matters) and only texts are ever text-equal; "object equality" is QVariant equality
// (records compare by contents). A pattern has "*" for any run of characters and "?" for one,
// ignores case and must match the whole text (DVIsCaseInsensitiveLike).
//
// The value of an element for a key is the entry of that key when the element is a record,
// nothing otherwise.

#include "platform/KTDict.h"

#include <QString>
#include <QVariant>
#include <functional>

namespace NSArray_ItemGetting {

// The first record whose "Name" is text-equal to name; a null record when none.
KTDict objectWithName(const KTList& list, const QString& name);
KTDict itemWithNameKeyEqualling(const KTList& list, const QString& name);
// The first record whose value for key is text-equal to text; a null record when the key or
// the text is empty, or when none matches.
KTDict itemWithValueForKey(const KTList& list, const QString& key, const QString& text);

// For each element in order, op(element, argument); results that are something are collected.
KTList arrayByMakingObjectsPerformSelector(
    const KTList& list, const std::function<QVariant(const QVariant&, const QVariant&)>& op,
    const QVariant& argument = QVariant());
// The elements' values for the key, elements without one left out (so positions may shift).
KTList arrayByValueForKey(const KTList& list, const QString& key);
// The values for key of the elements whose value for otherKey is (is not) equal to value; an
// element without a value for otherKey never matches isEqualTo and always matches isNotEqualTo.
// Elements without a value for key are left out.
KTList arrayByValueForKeyWhereOtherKeyIsEqualTo(const KTList& list, const QString& key,
                                                const QString& otherKey, const QVariant& value);
KTList arrayByValueForKeyWhereOtherKeyIsNotEqualTo(const KTList& list, const QString& key,
                                                   const QString& otherKey, const QVariant& value);

// A new list holding each element once, at the position of its first occurrence.
KTList arrayByRemovingDuplicates(const KTList& list);
int numberOfOccurrencesOfObject(const KTList& list, const QVariant& object);
// The elements of list that other contains, in list order, repeats kept.
KTList intersectionArray(const KTList& list, const KTList& other);
// list followed by other, duplicates kept.
KTList unionArray(const KTList& list, const KTList& other);
// A copy of list without every element that other contains.
KTList minusArray(const KTList& list, const KTList& other);

// True when some text element matches the pattern.
bool caseInsensitiveContainsString(const KTList& list, const QString& pattern);
// A copy of the first text element that matches the pattern; nothing when none.
QVariant objectCaseInsenstiveLike(const KTList& list, const QString& pattern);
// DVRecursiveContainsLike on the list.
bool recursiveContainsStringLike(const KTList& list, const QString& pattern);

// The value of an element for a key (see above).
QVariant valueForKey(const QVariant& element, const QString& key);

}  // namespace NSArray_ItemGetting
