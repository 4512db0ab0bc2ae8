/*
 * Reorders and inserts elements directly in the caller's list. The two move functions refuse a bad
 * index with a warning and leave the list alone, while softInsertObject() turns one into an
 * append.
 */
#include "core/util/NSMutableArray_Additions.h"

#include <QDebug>

namespace NSMutableArray_Additions {

bool moveObjectAtIndex(KTList& list, int from, int to)
{
    const int n = list.count();
    // to may equal the count, which means behind the last element.
    if (from < 0 || from >= n || to < 0 || to > n) {
        qWarning("moveObjectAtIndex: index %d or %d outside a list of %d", from, to, n);
        return false;
    }
    // Insert at the insertion position of the list before the move, then drop the old place.
    const QVariant element = list.at(from);
    list.insert(to, element);
    // Inserting at or before the old place shifts it up by one. Moving 3 to 0 in [A, B, C, D]
    // gives [D, A, B, C, D] first, so index 4 is dropped.
    list.removeAt(to <= from ? from + 1 : from);
    return true;
}

bool moveObjectAtIndexToEnd(KTList& list, int index)
{
    if (index < 0 || index >= list.count()) {
        qWarning("moveObjectAtIndexToEnd: index %d outside a list of %d", index, list.count());
        return false;
    }
    const QVariant element = list.at(index);
    list.removeAt(index);
    list.append(element);
    return true;
}

void softInsertObject(KTList& list, const QVariant& object, int index)
{
    if (!object.isValid())
        return;
    if (index >= 0 && index < list.count())
        list.insert(index, object);
    else
        list.append(object);
}

}  // namespace NSMutableArray_Additions
