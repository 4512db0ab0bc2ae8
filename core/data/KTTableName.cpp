/*
 * Every comparison here comes down to one folding of single UTF-16 units, A to Z only: lookup,
 * prefix and bookkeeping tests go through same(), and isSuitable() ends in isBookkeeping().
 */
#include "core/data/KTTableName.h"

namespace {

inline char16_t foldedUnit(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; }

}  // namespace

QString KTTableName::folded(QStringView name)
{
    // The buffer starts uninitialized; folding keeps the length, so the loop fills every unit.
    QString out(name.size(), Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < name.size(); ++i)
        to[i] = foldedUnit(name.at(i).unicode());
    return out;
}

bool KTTableName::same(QStringView a, QStringView b)
{
    // Folding maps one unit to one unit, so names of different length can't match, and the loop
    // may index both by i.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (foldedUnit(a.at(i).unicode()) != foldedUnit(b.at(i).unicode()))
            return false;
    return true;
}

QString KTTableName::namedIn(const QStringList& names, QStringView name)
{
    // The first match is returned in the list's own spelling, which may differ in case from the
    // name asked for.
    for (const QString& other : names)
        if (same(other, name))
            return other;
    return QString();
}

bool KTTableName::startsWith(QStringView text, QStringView prefix)
{
    // The size test must come first: first() requires a count no larger than the text.
    return text.size() >= prefix.size() && same(text.first(prefix.size()), prefix);
}

bool KTTableName::isBookkeeping(QStringView name)
{
    if (startsWith(name, u"sqlite_"))
        return true;
    for (QStringView own : {QStringView(u"DV_Tables"), QStringView(u"DV_SearchIndex"), QStringView(u"DBL_SchemaTable"),
                            QStringView(u"DV_LinkLists"), QStringView(u"DV_LinkIndex")})
        if (same(name, own))
            return true;
    return false;
}

bool KTTableName::isSuitable(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u' '
                        || u == u'_' || u == u'-';
        if (!ok)
            return false;
    }
    // "dv_tables" passes the character loop but is refused here, as it folds to the same name as
    // DV_Tables.
    return !isBookkeeping(name);
}
