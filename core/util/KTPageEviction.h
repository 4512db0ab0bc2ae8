#pragma once
// Bounded page caches (a grid's rows, a record bar's labels): a map of pages, each stamped with
// `used` when it was last asked for, kept within a fixed number of pages.

#include <QtGlobal>
#include <algorithm>

// When the map holds `capacity` pages or more, drops the one used longest ago (the lowest
// `used` stamp), making room for one more.
template <typename PageMap>
void dropLeastRecentlyUsedPage(PageMap& pages, qsizetype capacity)
{
    if (pages.isEmpty() || pages.size() < capacity)
        return;
    const auto oldest = std::min_element(pages.begin(), pages.end(),
                                         [](const auto& a, const auto& b) { return a.used < b.used; });
    pages.erase(oldest);
}
