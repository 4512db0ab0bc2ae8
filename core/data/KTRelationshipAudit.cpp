/*
 * Repeats the database's audit, counting the document's relationship lines before and after each
 * pass.
 */
#include "core/data/KTRelationshipAudit.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentServices.h"
#include "core/data/RelationshipDefinition.h"

namespace KTRelationshipAudit {

void untilSound(KTDatabase* database)
{
    KTDocumentServices* document = database ? database->document() : nullptr;
    if (!document)
        return;
    auto lineCount = [document] { return RelationshipDefinition::lines(document->relationships()).count(); };
    for (;;) {
        const int before = lineCount();
        database->auditRelationships();
        // Going on needs a lower count, so the loop must end, even when an audit leaves a broken
        // line standing.
        if (lineCount() >= before)
            return;
    }
}

}  // namespace KTRelationshipAudit
