#pragma once
// Digests of text. A stored password is the Base64 text (standard alphabet, "=" padding, no line
// breaks) of the 20-byte SHA-1 digest of the password's UTF-8 bytes: 28 characters ending in one
// "=". Every place that stores or checks a password uses sha1(), so only digests are compared.

#include <QString>

namespace NSString_Cryptography {

QString sha1(const QString& text);

}  // namespace NSString_Cryptography
