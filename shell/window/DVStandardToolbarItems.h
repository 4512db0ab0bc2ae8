#pragma once
// The items every toolbar of a document window shares: the source-list and Overview buttons at
// the left and the document search field at the right. A view controller with a toolbar of
// its own asks standardItemForIdentifier() first and builds its own item only when that
// answers nullptr, and frames its own identifier lists with the two Plus operations.

#include <QStringList>

class KTToolbarItem;
class QObject;

extern const QString DVStandardToolbarSourceListIdentifier;  // "DVST_Source List"
extern const QString DVStandardToolbarOverviewIdentifier;    // "DVST_Overview"
extern const QString DVStandardToolbarSearchIdentifier;      // "DVST_Search"

class DVStandardToolbarItems {
public:
    // A new item for a standard identifier, its target the document; nullptr for any other.
    static KTToolbarItem* standardItemForIdentifier(const QString& identifier, QObject* document);
    static QStringList standardAllowedItemIdentifiersPlus(const QStringList& own);
    static QStringList standardDefaultItemIdentifiersPlus(const QStringList& own);
};
