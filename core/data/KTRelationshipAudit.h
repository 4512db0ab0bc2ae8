#pragma once
// Repairs the document's relationship lines completely. One run of
// KTDatabase::auditRelationships() removes at most one broken line; after a table is deleted, or
// several relationship fields go at once, more can be broken. This runs the audit until a pass
// removes nothing, so no line is left naming a missing table or field.

class KTDatabase;

namespace KTRelationshipAudit {

void untilSound(KTDatabase* database);

}  // namespace KTRelationshipAudit
