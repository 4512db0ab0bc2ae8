#include "security/NSString_Cryptography.h"

#include <QByteArray>
#include <openssl/sha.h>

namespace NSString_Cryptography {

QString sha1(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()), digest);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), SHA_DIGEST_LENGTH).toBase64());
}

}  // namespace NSString_Cryptography
