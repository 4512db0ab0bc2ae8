/*
 * Holds what a search found and cuts the matched text out of the searched string. One class serves
 * two shapes, told apart by findAll_: a single match uses groups_ and range_, a list uses
 * matches_. Lookups by name get a number through regex_, then go on as lookups by index.
 */
#include "core/data/RNICURegexMatch.h"

RNICURegexMatch::RNICURegexMatch(const RNICURegex& regex, const QString& string,
                                 const QList<RNRange>& groups)
    : regex_(regex)
    , string_(string)
    , groups_(groups)
    , range_(groups.value(0))
{
}

// regex_ and groups_ keep their defaults here, so group() is null and no group name is known; ask
// the entries of matches_ instead.
RNICURegexMatch RNICURegexMatch::allMatches(const QString& string,
                                            const QList<RNICURegexMatch>& matches)
{
    RNICURegexMatch m;
    m.string_ = string;
    m.matches_ = matches;
    m.findAll_ = true;
    return m;
}

int RNICURegexMatch::count() const
{
    return findAll_ ? int(matches_.size()) : int(groups_.size());
}

QString RNICURegexMatch::group() const
{
    return groups_.isEmpty() ? QString() : groupAtIndex(0);
}

QString RNICURegexMatch::groupAtIndex(int n) const
{
    // rangeAtIndex checks the bounds, so an index outside the groups also ends in a null string.
    const RNRange r = rangeAtIndex(n);
    if (!r.isFound())
        return QString();
    return string_.mid(r.location, r.length);
}

int RNICURegexMatch::groupNumber(const QString& name) const
{
    return regex_.groupNumber(name, groups_);
}

QString RNICURegexMatch::groupNamed(const QString& name) const
{
    const int n = groupNumber(name);
    return n < 0 ? QString() : groupAtIndex(n);
}

bool RNICURegexMatch::hasGroup(const QString& name) const
{
    return regex_.hasGroup(name);
}

RNRange RNICURegexMatch::range() const
{
    RNRange r = range_;
    if (!r.isFound())
        r.location = 0;
    return r;
}

RNRange RNICURegexMatch::rangeAtIndex(int n) const
{
    if (n < 0 || n >= groups_.size())
        return RNRange{};
    return groups_.at(n);
}

RNRange RNICURegexMatch::rangeNamed(const QString& name) const
{
    const int n = groupNumber(name);
    return n < 0 ? RNRange{} : rangeAtIndex(n);
}
