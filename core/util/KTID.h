#pragma once
// The user's own contact details.

#include <QString>

class KTID {
public:
    // The user's e-mail address: the setting "KTIDEmail" when set, else the environment's EMAIL,
    // else the placeholder "nobody@localhost".
    static QString email();
    static QString get() { return QStringLiteral("Blah"); }
};
