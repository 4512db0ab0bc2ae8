#include "core/data/KTRelationshipAudit.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentServices.h"

namespace KTRelationshipAudit {

void untilSound(KTDatabase* database)
{
    KTDocumentServices* document = database ? database->document() : nullptr;
    if (!document)
        return;
    auto lineCount = [document] { return document->relationships().list(QStringLiteral("Lines")).count(); };
    for (;;) {
        const int before = lineCount();
        database->auditRelationships();
        if (lineCount() >= before)
            return;
    }
}

}  // namespace KTRelationshipAudit
