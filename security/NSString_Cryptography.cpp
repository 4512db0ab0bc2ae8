#include "security/NSString_Cryptography.h"

#include <QByteArray>
#include <QList>
#include <atomic>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace NSString_Cryptography {

namespace {

const QLatin1StringView kScheme("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;
// A stored salt of 8 to 64 bytes: the Base64 texts of those lengths.
constexpr int kMinSaltBytes = 8;
constexpr int kMaxSaltBytes = 64;
constexpr qsizetype kMaxSaltText = (kMaxSaltBytes + 2) / 3 * 4;
constexpr qsizetype kDigestText = (kDigestBytes + 2) / 3 * 4;
constexpr qsizetype kMaxStored = 256;

std::atomic<int>& derivations()
{
    static std::atomic<int> count{0};
    return count;
}

QByteArray pbkdf2(const QString& password, const QByteArray& salt, int rounds)
{
    derivations().fetch_add(1, std::memory_order_relaxed);
    const QByteArray bytes = password.toUtf8();
    QByteArray out(kDigestBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(bytes.constData(), int(bytes.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), rounds, EVP_sha256(), kDigestBytes,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        return QByteArray();
    return out;
}

QByteArray strictBase64(QStringView text)
{
    const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return result ? result.decoded : QByteArray();
}

// The rounds of a stored text: plain decimal digits without sign, spaces or leading zeros, within
// the accepted range; 0 for anything else.
int parseRounds(QStringView text)
{
    if (text.isEmpty() || text.size() > 7 || text.front() == QLatin1Char('0'))
        return 0;
    int rounds = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        rounds = rounds * 10 + (c.unicode() - '0');
    }
    return rounds >= kMinPasswordRounds && rounds <= kMaxPasswordRounds ? rounds : 0;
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
    rounds = qBound(kMinPasswordRounds, rounds, kMaxPasswordRounds);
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
        // Every field is looked at before any work: a text whose rounds would keep the computer
        // busy for seconds, or that is malformed in any other way, matches nothing at once.
        const QList<QStringView> fields = QStringView(stored).split(QLatin1Char('$'));
        if (fields.size() != 4)
            return false;
        const int rounds = parseRounds(fields[1]);
        if (rounds == 0 || fields[2].size() > kMaxSaltText || fields[3].size() != kDigestText)
            return false;
        const QByteArray salt = strictBase64(fields[2]);
        const QByteArray expected = strictBase64(fields[3]);
        if (salt.size() < kMinSaltBytes || salt.size() > kMaxSaltBytes || expected.size() != kDigestBytes)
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

int keyDerivations() { return derivations().load(std::memory_order_relaxed); }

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
