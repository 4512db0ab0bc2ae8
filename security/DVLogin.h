#pragma once
// The login of whoever works with a document; it answers the document's permission questions.
//
// A new or opened document starts with the unrestricted login, which answers yes to every
// question without looking at any record. A successful login replaces it by the login of one user
// record (a UserRecord of the document's "users" list, held, not copied); such a login answers
// from the record:
//   isAllowedTo(section)         the boolean under the section name in "ClassDefaultPermissions"
//   isAllowedToEdit(first, key)  the boolean under "first/key" in "Permissions"
//   isAdmin()                    the boolean under "Admin" in "Permissions"
// A missing dictionary or entry reads as no. A login made by setPassword() with any value other
// than unrestrictedValue() has no user and answers no to everything.

#include "platform/KTDict.h"
#include "platform/KTList.h"

#include <QString>
#include <memory>

class DVLogin {
public:
    // A login without a user: unrestricted when the value is unrestrictedValue(), else one that
    // allows nothing.
    static std::shared_ptr<DVLogin> setPassword(const QString& value);

    // The login of one user record.
    explicit DVLogin(const KTDict& user);
    // Gives a login that carries no user yet the user record; a login that has one keeps it.
    DVLogin& initWithUser(const KTDict& user);

    bool isUnrestricted() const { return nilInit_; }
    KTDict user() const { return user_; }
    bool isAdmin() const;
    bool isAllowedTo(const QString& section) const;
    bool isAllowedToEdit(const QString& first, const QString& key) const;

    // The first record of the list whose "Name" is exactly the name and whose "Password" is the
    // digest of the typed password; a null record when none is. A later user of the same name
    // can match when an earlier one does not.
    static KTDict checkUsername(const QString& name, const QString& password, const KTList& users);

private:
    // Only the document makes the unrestricted login (for a new or opened document without
    // users); everyone else gets logins of users, or ones that allow nothing.
    friend class MyDocument;
    friend struct DVLoginTestAccess;
    static std::shared_ptr<DVLogin> unrestricted();
    // The value that makes setPassword() answer the unrestricted login. It is made once per run
    // from the system's random generator and is never stored.
    static QString unrestrictedValue();

    DVLogin() = default;
    KTDict user_;
    bool alreadyInit_ = false;
    bool nilInit_ = false;
};
