#pragma once
// A range of text (location and length, in UTF-16 code units of a QString), as searches and
// selections report them.

#include <QtGlobal>

// A range of text: location and length. A group that took no part in a match has the
// location RNRange::NotFound.
struct RNRange {
    static constexpr qsizetype NotFound = -1;
    qsizetype location = NotFound;
    qsizetype length = 0;

    bool isFound() const { return location != NotFound; }
    qsizetype end() const { return location + length; }
    bool operator==(const RNRange& o) const = default;
};
