#pragma once
// The rights of a document's current login, as the parts of the program below the document ask
// for them. The document answers (MyDocument implements it); a document that does not allows
// everything.
//
// What an operation does to an object of a kind ("Table", "Query", "Form", "Report", "Script";
// none for the document as a whole): open its data, open its design, write its data, delete it,
// rename it, create one of the kind, or administer the document (users and groups, permissions,
// the SQL console, uploads). Every one of the document's operations asks before it acts; all are
// refused while a login window waits for a login.

#include "platform/KTDict.h"

#include <QString>

class KTDatabase;
class KTDocumentServices;

class KTDocumentRights {
public:
    enum class Right { Open, Design, Write, Delete, Rename, Create, Administer };
    virtual ~KTDocumentRights() = default;
    // Whether the current login may.
    virtual bool mayPerform(Right right, const QString& kind = QString(), const QString& name = QString()) const = 0;
    // mayPerform(), and when not, tells the user on the document's window.
    virtual bool checkRight(Right right, const QString& kind = QString(), const QString& name = QString()) = 0;

    // The rights of a document; nothing for nothing or a document without them.
    static KTDocumentRights* of(KTDocumentServices* document);
    // The same questions of a document that may have no rights (then: yes).
    static bool may(KTDocumentServices* document, Right right, const QString& kind = QString(),
                    const QString& name = QString());
    static bool check(KTDocumentServices* document, Right right, const QString& kind = QString(),
                      const QString& name = QString());
    // The table a report shows: its "Content Table" when the document's database has a table of
    // that name; empty for a report over none ("None", nothing).
    static QString reportTable(KTDocumentServices* document, const KTDict& report);
    // Whether the login may open the document's report named so: the report's own right, and
    // the right to read the table it shows. NO for a report the document does not have.
    static bool mayOpenReport(KTDocumentServices* document, const QString& name);
    // Whether the database's document lets its current login change the table's data; with
    // tell, a refusal is shown on the document's window.
    static bool mayWriteTable(const KTDatabase* database, const QString& table, bool tell = false);
};
