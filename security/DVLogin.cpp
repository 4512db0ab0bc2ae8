#include "security/DVLogin.h"

std::shared_ptr<DVLogin> DVLogin::unrestricted()
{
    std::shared_ptr<DVLogin> login(new DVLogin);
    login->unrestricted_ = true;
    return login;
}

DVLogin::DVLogin(const KTDict& user)
    : user_(user)
{
}

bool DVLogin::isAdmin() const { return unrestricted_ || user_.dict(QStringLiteral("Permissions")).boolValue(QStringLiteral("Admin")); }

// Users' own permission answers come with the users and groups tools; until then a user login
// allows only what an administrator may do.
bool DVLogin::isAllowedTo(const QString&) const { return isAdmin(); }
bool DVLogin::isAllowedToEdit(const QString&, const QString&) const { return isAdmin(); }
