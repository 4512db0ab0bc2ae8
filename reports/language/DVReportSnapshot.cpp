/*
 * Takes deep copies of a document's tables, queries and relationships once, in the constructor,
 * and refuses to rename, read or write by returning false, with a message when the caller passed a
 * place for one.
 */
#include "reports/language/DVReportSnapshot.h"

#include "core/data/KTDatabase.h"

DVReportSnapshot::DVReportSnapshot(KTDatabase* database)
{
    KTDocumentServices* document = database ? database->document() : nullptr;
    // A null list, as when there is no database or no document, becomes a made empty one, so
    // readers of tables() and queries() need no case of their own for it.
    const auto copyOf = [](const KTList& list) { return list.isNull() ? KTList::make() : list.deepCopy(); };
    tables_ = copyOf(document ? document->tables() : KTList());
    queries_ = copyOf(document ? document->queries() : KTList());
    const KTDict relationships = document ? document->relationships() : KTDict();
    relationships_ = relationships.isNull() ? KTDict::make() : relationships.deepCopy();
}

DVReportSnapshot::~DVReportSnapshot() { withdrawServices(); }

bool DVReportSnapshot::renameObject(const QString&, const KTDict&, const QString&, QObject*, QString* error)
{
    if (error)
        *error = QStringLiteral("A copy of a document renames nothing.");
    return false;
}

bool DVReportSnapshot::readFromPath(const QString&, const QString&, QString* error)
{
    if (error)
        *error = QStringLiteral("A copy of a document reads nothing.");
    return false;
}

bool DVReportSnapshot::writeToPath(const QString&, const QString&, SaveOperation, QString* error)
{
    if (error)
        *error = QStringLiteral("A copy of a document writes nothing.");
    return false;
}
