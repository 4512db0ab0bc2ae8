#pragma once
// A first-in first-out queue of values; the front is at index 0 of array().

#include "platform/KTList.h"

class RNQueue {
public:
    int count() const { return array_.count(); }
    void push(const QVariant& value) { array_.append(value); }
    QVariant front() const { return array_.at(0); }  // no value when empty
    QVariant pop();                                  // no value when empty
    KTList array() const { return array_; }

private:
    KTList array_ = KTList::make();
};
