#pragma once
// The permission level a document grants for one key and one object: the highest level of the
// current login and of the document's temporary logins (the administrators who authenticated
// for the operation being carried out, see DVAuthenticationController).
//
// Levels run from minPermission (0, none) to maxPermission (2). A login's levels come from its
// user record:
//   every key, level 2           an administrator, or the unrestricted login of a document
//                                without users
//   key "<Kind>/data", object    1 for "<Kind>/<object>/data/Read", 2 for ".../data/Write"
//   key "<Kind>/design", object  1 for "<Kind>/<object>/design/Read", 2 for ".../design/Write"
//                                or ".../design/Delete"
// where Kind is "Query", "Form", "Report" or "Script" and the object is the object's name.

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class DVLogin;
class KTDocumentServices;

inline constexpr int minPermission = 0;
inline constexpr int maxPermission = 2;

// The levels of one login, as PermissionToAccess reads them. A missing entry is level 0.
struct DVLoginRecord {
    int everyKey = minPermission;                         // the global level of any key
    QHash<QString, int> globalPermissions;                // key -> level
    QHash<QString, QHash<QString, int>> permissions;      // key -> object -> level

    int globalLevel(const QString& key) const;
    int objectLevel(const QString& key, const QString& object) const;
    static DVLoginRecord fromLogin(const DVLogin* login);
};

// The highest level over the login and then the temporary logins, each global level before its
// per-object level; stops as soon as maxPermission is reached, so the temporary logins are not
// asked for when the login alone reaches it.
int PermissionToAccess(const DVLoginRecord& login, const std::function<QList<DVLoginRecord>()>& temporaryLogins,
                       const QString& key, const QString& object);
// The same over the document's current login and its temporary logins.
int PermissionToAccess(KTDocumentServices* document, const QString& key, const QString& object);
