/*
 * Turns a document or database pointer into a permission answer by casting it to the rights
 * interface and forwarding the question. may() and check() answer yes when the cast finds no
 * rights, so a null document passes them too. mayOpenReport() is stricter: it needs a real
 * document and a listed report, then joins the report's right with that of the table reportTable()
 * finds.
 */
#include "core/data/KTDocumentRights.h"
#include "core/data/KTTableName.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentServices.h"

KTDocumentRights* KTDocumentRights::of(KTDocumentServices* document) { return dynamic_cast<KTDocumentRights*>(document); }

bool KTDocumentRights::may(KTDocumentServices* document, Right right, const QString& kind, const QString& name)
{
    KTDocumentRights* rights = of(document);
    return !rights || rights->mayPerform(right, kind, name);
}

bool KTDocumentRights::check(KTDocumentServices* document, Right right, const QString& kind, const QString& name)
{
    KTDocumentRights* rights = of(document);
    return !rights || rights->checkRight(right, kind, name);
}

QString KTDocumentRights::reportTable(KTDocumentServices* document, const KTDict& report)
{
    const QString table = report.isNull() ? QString() : report.string(QStringLiteral("Content Table"));
    KTDatabase* database = document ? document->database() : nullptr;
    if (table.isEmpty() || !database)
        return QString();
    return KTTableName::namedIn(database->tablesList(), table);
}

bool KTDocumentRights::mayOpenReport(KTDocumentServices* document, const QString& name)
{
    // The null test comes first because may() alone would answer yes for a null document.
    if (!document || !may(document, Right::Open, QStringLiteral("Report"), name))
        return false;
    for (const KTDict& report : document->reports().dicts()) {
        if (report.string(QStringLiteral("Name")) != name)
            continue;
        const QString table = reportTable(document, report);
        // A report over no table of this database needs only its own right.
        return table.isEmpty() || may(document, Right::Open, QStringLiteral("Table"), table);
    }
    return false;
}

bool KTDocumentRights::mayWriteTable(const KTDatabase* database, const QString& table, bool tell)
{
    // A null database leaves the document null, which both branches below answer with yes.
    KTDocumentServices* document = database ? database->document() : nullptr;
    return tell ? check(document, Right::Write, QStringLiteral("Table"), table)
                : may(document, Right::Write, QStringLiteral("Table"), table);
}
