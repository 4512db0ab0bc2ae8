#pragma once
// The result of a search with RNICURegex: either the first match (its groups and their ranges),
// or, from findAllInString(), the list of all matches.
//
// Positions and lengths count UTF-16 code units of the searched QString, as QString::mid() and
// the record grid count them.

#include "core/data/RNICURegex.h"

#include <QList>
#include <QString>

class RNICURegexMatch {
public:
    RNICURegexMatch() = default;

    // First-match result: the whole match and its groups (group 0 is the whole match), the
    // searched text, and the expression that made it (for group names).
    RNICURegexMatch(const RNICURegex& regex, const QString& string,
                    const QList<RNRange>& groups);
    // All-matches result.
    static RNICURegexMatch allMatches(const QString& string, const QList<RNICURegexMatch>& matches);

    // First match: the number of groups, the whole match counting as group 0.
    // All matches: the number of matches.
    int count() const;

    QString group() const;                       // the whole match; empty when count() is 0
    QString groupAtIndex(int n) const;           // null QString for a group that took no part
    QString groupNamed(const QString& name) const;
    bool hasGroup(const QString& name) const;    // the expression defines a group of that name

    // Range of the whole match; a match that was not found reads as location 0.
    RNRange range() const;
    RNRange rangeAtIndex(int n) const;           // NotFound for a group that took no part
    RNRange rangeNamed(const QString& name) const;

    QString string() const { return string_; }
    void setString(const QString& s) { string_ = s; }

    bool findAll() const { return findAll_; }
    void setFindAll(bool f) { findAll_ = f; }
    void setRange(const RNRange& r) { range_ = r; }

    // The engine's result: the group ranges of one match, or the list of all matches.
    QList<RNRange> groupRanges() const { return groups_; }
    QList<RNICURegexMatch> matches() const { return matches_; }
    RNICURegexMatch matchAt(int i) const { return matches_.value(i); }
    void setMatcher(const QList<RNRange>& groups) { groups_ = groups; }
    void setMatcher(const QList<RNICURegexMatch>& matches) { matches_ = matches; }

private:
    int groupNumber(const QString& name) const;

    RNICURegex regex_;
    QString string_;
    QList<RNRange> groups_;
    QList<RNICURegexMatch> matches_;
    RNRange range_;
    bool findAll_ = false;
};
