#pragma once
// Table names as SQLite reads them. SQLite takes two names for one table when they differ only in
// the case of ASCII letters; every other character, whatever its case or its look ("Ä" and "ä",
// "K" and the Kelvin sign, "s" and the long s), names another table. Every place that asks whether
// two names are one table (a right, the bookkeeping tables, a rename, the Users window) compares
// through here, never through a Unicode case rule.
//
// The one rule for naming a table, however it is named (the designer, a rename, an import, a
// template, a script): ASCII letters, digits, spaces, underscores and hyphens, and not a name of
// the document's own bookkeeping. Names already stored are read as they are.

#include <QString>
#include <QStringList>
#include <QStringView>

class KTTableName {
public:
    // The name with its ASCII capitals made small, every other character kept.
    static QString folded(QStringView name);
    // Whether the two names are one table to SQLite.
    static bool same(QStringView a, QStringView b);
    // The name of the list that is the same table as the name, or a null text.
    static QString namedIn(const QStringList& names, QStringView name);
    // Whether the text begins with the prefix, its ASCII letters without regard to case.
    static bool startsWith(QStringView text, QStringView prefix);
    // A name of the document's own bookkeeping: the sqlite_ tables, DV_Tables, DV_SearchIndex,
    // DBL_SchemaTable and the link index's DV_LinkLists and DV_LinkIndex.
    static bool isBookkeeping(QStringView name);
    // Whether a table may be given this name (the characters above, and no bookkeeping name).
    static bool isSuitable(QStringView name);
};
