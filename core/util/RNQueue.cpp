/*
 * Takes the front value off the list, or answers an invalid QVariant when it is empty.
 */
#include "core/util/RNQueue.h"

QVariant RNQueue::pop()
{
    if (array_.isEmpty())
        return QVariant();
    const QVariant value = array_.at(0);
    array_.removeAt(0);
    return value;
}
