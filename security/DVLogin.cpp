/*
 * Answers permission questions from one user record, or with yes throughout when nilInit_ is set.
 * That flag comes only from setPassword() given the per-run random value, and initWithUser()
 * clears it when it binds a record.
 */
#include "security/DVLogin.h"

#include "security/NSString_Cryptography.h"

#include <QRandomGenerator>

QString DVLogin::unrestrictedValue()
{
    static const QString value = [] {
        quint32 words[8];
        QRandomGenerator::system()->fillRange(words);
        QString text;
        // Padding keeps each word at 8 digits (1f becomes 0000001f), so the text is always 64
        // long.
        for (quint32 w : words)
            text += QString::number(w, 16).rightJustified(8, QLatin1Char('0'));
        return text;
    }();
    return value;
}

std::shared_ptr<DVLogin> DVLogin::setPassword(const QString& value)
{
    std::shared_ptr<DVLogin> login(new DVLogin);
    // alreadyInit_ stays false, so initWithUser() can still bind a user to this login.
    login->nilInit_ = value == unrestrictedValue();
    return login;
}

std::shared_ptr<DVLogin> DVLogin::unrestricted() { return setPassword(unrestrictedValue()); }

DVLogin::DVLogin(const KTDict& user) { initWithUser(user); }

DVLogin& DVLogin::initWithUser(const KTDict& user)
{
    // The first record wins; a later call changes nothing.
    if (alreadyInit_)
        return *this;
    alreadyInit_ = true;
    nilInit_ = false;
    user_ = user;
    return *this;
}

bool DVLogin::isAdmin() const
{
    return nilInit_ || user_.dict(QStringLiteral("Permissions")).boolValue(QStringLiteral("Admin"));
}

bool DVLogin::isAllowedTo(const QString& section) const
{
    // An administrator may do everything: every section shows, whatever the switches say.
    return isAdmin() || user_.dict(QStringLiteral("ClassDefaultPermissions")).boolValue(section);
}

bool DVLogin::isAllowedToEdit(const QString& first, const QString& key) const
{
    // The switch sits under one joined key: "A" and "b" read "A/b".
    return isAdmin() || user_.dict(QStringLiteral("Permissions")).boolValue(first + QLatin1Char('/') + key);
}

KTDict DVLogin::checkUsername(const QString& name, const QString& password, const KTList& users)
{
    for (const KTDict& user : users.dicts()) {
        if (user.string(QStringLiteral("Name")) != name)
            continue;
        // A password that was never set is the empty text, which matches nothing.
        if (NSString_Cryptography::verifyPassword(password, user.value(QStringLiteral("Password")).toString()))
            return user;
    }
    return KTDict();
}
