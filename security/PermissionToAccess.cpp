/*
 * Turns a login's user record into levels by key and object, then takes the highest level over the
 * current and the temporary logins. The comparing overload works on plain records alone and needs
 * no document; the document overload builds those records and passes the temporary ones as a
 * callback.
 */
#include "security/PermissionToAccess.h"

#include "core/data/KTDocumentServices.h"
#include "platform/KTDict.h"
#include "security/DVAuthenticationController.h"
#include "security/DVLogin.h"

#include <algorithm>

// QHash::value() gives 0 for an absent key, so a missing entry never raises the level.
int DVLoginRecord::globalLevel(const QString& key) const { return std::max(everyKey, globalPermissions.value(key)); }

int DVLoginRecord::objectLevel(const QString& key, const QString& object) const
{
    return permissions.value(key).value(object);
}

DVLoginRecord DVLoginRecord::fromLogin(const DVLogin* login)
{
    DVLoginRecord record;
    if (!login)
        return record;
    if (login->isAdmin()) {
        // This alone covers an administrator, since globalLevel() then returns at least 2 for
        // whatever key.
        record.everyKey = maxPermission;
        return record;
    }
    const KTDict switches = login->user().dict(QStringLiteral("Permissions"));
    if (switches.isNull())
        return record;
    for (const QString& name : switches.keys()) {
        if (!switches.boolValue(name))
            continue;
        // "<Kind>/<object>/<data|design>/<right>"; the object's name may itself hold "/".
        const QStringList parts = name.split(QLatin1Char('/'));
        // Shorter names, such as "Admin", name no object; leaving here also keeps the indexes
        // below in range.
        if (parts.size() < 4)
            continue;
        const QString kind = parts.first(), area = parts.at(parts.size() - 2), right = parts.last();
        // "Report/a/b/design/Delete" has 5 parts, so the 2 after the kind are joined back to
        // "a/b".
        const QString object = parts.mid(1, parts.size() - 3).join(QLatin1Char('/'));
        int level = minPermission;
        if (right == QLatin1String("Read"))
            level = 1;
        else if (right == QLatin1String("Write") || (right == QLatin1String("Delete") && area == QLatin1String("design")))
            level = maxPermission;
        // A "Delete" right on data is still at minPermission here and so grants nothing.
        if (level == minPermission || (area != QLatin1String("data") && area != QLatin1String("design")))
            continue;
        int& slot = record.permissions[kind + QLatin1Char('/') + area][object];
        // Taking the maximum makes the order of the switches irrelevant: a Read met after a Write
        // leaves 2 in place.
        slot = std::max(slot, level);
    }
    return record;
}

int PermissionToAccess(const DVLoginRecord& login, const std::function<QList<DVLoginRecord>()>& temporaryLogins,
                       const QString& key, const QString& object)
{
    int level = login.globalLevel(key);
    if (level >= maxPermission)
        return maxPermission;
    level = std::max(level, login.objectLevel(key, object));
    if (level >= maxPermission)
        return maxPermission;
    if (!temporaryLogins)
        return level;
    // Levels are compared, not added: a login at 1 with a temporary login at 1 stays at 1.
    for (const DVLoginRecord& temporary : temporaryLogins()) {
        level = std::max(level, temporary.globalLevel(key));
        if (level >= maxPermission)
            return maxPermission;
        level = std::max(level, temporary.objectLevel(key, object));
        if (level >= maxPermission)
            return maxPermission;
    }
    return level;
}

int PermissionToAccess(KTDocumentServices* document, const QString& key, const QString& object)
{
    if (!document)
        return minPermission;
    // The shared pointer keeps the login alive while fromLogin() reads it through the raw pointer.
    const std::shared_ptr<DVLogin> login = document->getLoginWithAuth(document->documentBase());
    return PermissionToAccess(DVLoginRecord::fromLogin(login.get()),
                              [document] {
                                  QList<DVLoginRecord> records;
                                  for (const auto& temporary : DVAuthenticationController::temporaryLogins(document))
                                      records.append(DVLoginRecord::fromLogin(temporary.get()));
                                  return records;
                              },
                              key, object);
}
