#pragma once
// The login of whoever works with a document: it answers the permission questions. A new or
// opened document starts with the unrestricted login, which allows everything.

#include "platform/KTDict.h"

#include <QString>
#include <memory>

class DVLogin {
public:
    static std::shared_ptr<DVLogin> unrestricted();
    // The login of one user record.
    explicit DVLogin(const KTDict& user);

    bool isUnrestricted() const { return unrestricted_; }
    KTDict user() const { return user_; }
    bool isAdmin() const;
    bool isAllowedTo(const QString& section) const;
    bool isAllowedToEdit(const QString& first, const QString& second) const;

private:
    DVLogin() = default;
    bool unrestricted_ = false;
    KTDict user_;
};
