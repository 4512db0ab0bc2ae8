#pragma once
// Moving and inserting elements of a list in place.

#include "platform/KTDict.h"

#include <QVariant>

namespace NSMutableArray_Additions {

// Moves one element. to is an insertion position counted in the list as it was before the
// move: moving forward leaves the element at to - 1, moving backward at to. [A, B, C, D] with
// 0 -> 3 gives [B, C, A, D]; with 3 -> 0 gives [D, A, B, C]. An index outside the list
// (from outside 0..count-1, to outside 0..count) changes nothing and answers false.
bool moveObjectAtIndex(KTList& list, int from, int to);
// Removes the element at the index and appends it; false (and no change) outside the list.
bool moveObjectAtIndexToEnd(KTList& list, int index);
// Inserts the object at the index when the index is within the list, else appends it (so a
// negative index, such as an outline view's drop-on-item -1, appends). Nothing for no object.
void softInsertObject(KTList& list, const QVariant& object, int index);

}  // namespace NSMutableArray_Additions
