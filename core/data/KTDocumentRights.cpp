#include "core/data/KTDocumentRights.h"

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

bool KTDocumentRights::mayWriteTable(const KTDatabase* database, const QString& table, bool tell)
{
    KTDocumentServices* document = database ? database->document() : nullptr;
    return tell ? check(document, Right::Write, QStringLiteral("Table"), table)
                : may(document, Right::Write, QStringLiteral("Table"), table);
}
