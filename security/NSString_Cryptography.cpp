#include "security/NSString_Cryptography.h"

#include <QByteArray>
#include <QList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace NSString_Cryptography {

namespace {

const QLatin1StringView kScheme("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;
constexpr int kMinRounds = 1000;
constexpr int kMaxRounds = 10000000;
constexpr qsizetype kMaxStored = 256;

QByteArray pbkdf2(const QString& password, const QByteArray& salt, int rounds)
{
    const QByteArray bytes = password.toUtf8();
    QByteArray out(kDigestBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(bytes.constData(), int(bytes.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), rounds, EVP_sha256(), kDigestBytes,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        return QByteArray();
    return out;
}

QByteArray strictBase64(const QString& text)
{
    const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return result ? result.decoded : QByteArray();
}

}  // namespace

QString sha1(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()), digest);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), SHA_DIGEST_LENGTH).toBase64());
}

bool equalBytes(const QByteArray& a, const QByteArray& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QString passwordDigest(const QString& password, int rounds)
{
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        return QString();
    rounds = qBound(kMinRounds, rounds, kMaxRounds);
    const QByteArray digest = pbkdf2(password, salt, rounds);
    if (digest.isEmpty())
        return QString();
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(rounds)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(digest.toBase64()));
}

bool verifyPassword(const QString& password, const QString& stored, bool* needsUpgrade)
{
    if (needsUpgrade)
        *needsUpgrade = false;
    if (stored.isEmpty() || stored.size() > kMaxStored)
        return false;
    bool matches = false;
    bool current = false;
    if (stored.startsWith(kScheme + QLatin1Char('$'))) {
        const QList<QStringView> parts = QStringView(stored).split(QLatin1Char('$'));
        if (parts.size() != 4)
            return false;
        bool ok = false;
        const int rounds = parts[1].toInt(&ok);
        if (!ok || rounds < kMinRounds || rounds > kMaxRounds)
            return false;
        const QByteArray salt = strictBase64(parts[2].toString());
        const QByteArray expected = strictBase64(parts[3].toString());
        if (salt.size() < 8 || expected.size() != kDigestBytes)
            return false;
        matches = equalBytes(pbkdf2(password, salt, rounds), expected);
        current = rounds >= kPasswordRounds;
    } else {
        // The older form: Base64 of a plain SHA-1 digest.
        matches = equalBytes(sha1(password).toLatin1(), stored.toLatin1());
    }
    if (matches && needsUpgrade)
        *needsUpgrade = !current;
    return matches;
}

QString randomPassword(int length)
{
    // No 0/O, 1/l/I: the password is read from a mail and typed by hand.
    static const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    constexpr unsigned kCount = sizeof(kAlphabet) - 1;
    QString out;
    out.reserve(length);
    while (out.size() < length) {
        unsigned char byte = 0;
        if (RAND_bytes(&byte, 1) != 1)
            return QString();
        // Rejection sampling keeps every character equally likely.
        if (byte >= 256 - (256 % kCount))
            continue;
        out.append(QLatin1Char(kAlphabet[byte % kCount]));
    }
    return out;
}

}  // namespace NSString_Cryptography
