/*
 * Encrypts a file with a key made from a password, and turns such a file back into plain text.
 * encrypt() writes a header with the round count, salt and nonce, then the AES-256-GCM output,
 * then the tag; decrypt() reads the header back, makes the same key and checks the tag. Both
 * stream the body through pump() and write by way of QSaveFile, so the target is replaced only by
 * a successful commit(). Failures return false through fail(), which fills in the message when the
 * caller wants one.
 */
#include "security/DVMasterProcessor.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

// The header is these 8 bytes, 4 for the rounds, 16 for the salt and 12 for the nonce, 40 in all.
// decrypt() reads at offsets 8, 12 and 28, so a change of one size moves what follows.
const QByteArray kMagic("KTLOCK01");
constexpr int kSaltBytes = 16;
constexpr int kNonceBytes = 12;
constexpr int kKeyBytes = 32;
// The same bounds as a stored password's: a header asking for more rounds would make the
// decryption work for many seconds before the wrong password is noticed.
constexpr int kMinRounds = NSString_Cryptography::kMinPasswordRounds;
constexpr int kMaxRounds = NSString_Cryptography::kMaxPasswordRounds;
constexpr qint64 kChunk = 64 * 1024;

using Context = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytes(const QByteArray& a) { return reinterpret_cast<const unsigned char*>(a.constData()); }

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// PBKDF2 with SHA-256 over the UTF-8 text: the same password, salt and rounds give the same key,
// which is why the file carries the last two. An empty result means failure.
QByteArray deriveKey(const QString& password, const QByteArray& salt, int rounds)
{
    const QByteArray utf8 = password.toUtf8();
    QByteArray key(kKeyBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()), bytes(salt), int(salt.size()), rounds, EVP_sha256(),
                          kKeyBytes, reinterpret_cast<unsigned char*>(key.data())) != 1)
        return QByteArray();
    return key;
}

// Runs the cipher over `length` bytes of the input into the output.
bool pump(EVP_CIPHER_CTX* ctx, QFile& in, qint64 length, QSaveFile& out)
{
    QByteArray buffer;
    QByteArray result;
    // A length of 150000 goes through as 65536, 65536 and 18928 bytes when the reads come back
    // full. Length 0 succeeds without a read, so an empty file becomes just header and tag.
    while (length > 0) {
        buffer = in.read(qMin(kChunk, length));
        if (buffer.isEmpty())
            return false;
        length -= buffer.size();
        result.resize(buffer.size() + 16);
        int written = 0;
        if (EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(result.data()), &written, bytes(buffer),
                             int(buffer.size())) != 1)
            return false;
        if (out.write(result.constData(), written) != written)
            return false;
    }
    return true;
}

}  // namespace

bool DVMasterProcessor::encrypt(const QString& source, const QString& target, const QString& password, QString* error,
                                int rounds)
{
    // Clamped, not refused, because decrypt() rejects a count outside these bounds and the file
    // could not be opened again.
    rounds = qBound(kMinRounds, rounds, kMaxRounds);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(error, in.errorString());
    // New for each file: GCM must not use a nonce twice with one key, and a fresh salt gives equal
    // passwords different keys.
    QByteArray salt(kSaltBytes, '\0'), nonce(kNonceBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1
        || RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceBytes) != 1)
        return fail(error, QStringLiteral("No random numbers are available."));
    const QByteArray key = deriveKey(password, salt, rounds);
    if (key.isEmpty())
        return fail(error, QStringLiteral("The key could not be made."));

    QByteArray header = kMagic;
    char roundBytes[4];
    qToBigEndian(quint32(rounds), roundBytes);
    header.append(roundBytes, 4).append(salt).append(nonce);

    Context ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int ignored = 0;
    // The nonce length has to be set between choosing the cipher and giving it key and nonce. The
    // last call has no output buffer, so the header is authenticated but not encrypted, and a
    // change to it makes the tag fail.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1
        || EVP_EncryptUpdate(ctx.get(), nullptr, &ignored, bytes(header), int(header.size())) != 1)
        return fail(error, QStringLiteral("The cipher could not be started."));

    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return fail(error, out.errorString());
    QByteArray tag(tagBytes, '\0');
    unsigned char tail[16];
    int tailBytes = 0;
    // The order matters: the tag can be fetched only after EVP_EncryptFinal_ex().
    if (out.write(header) != header.size() || !pump(ctx.get(), in, in.size(), out)
        || EVP_EncryptFinal_ex(ctx.get(), tail, &tailBytes) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagBytes, tag.data()) != 1
        || out.write(reinterpret_cast<const char*>(tail), tailBytes) != tailBytes || out.write(tag) != tag.size()) {
        out.cancelWriting();
        return fail(error, QStringLiteral("The file could not be encrypted."));
    }
    if (!out.commit())
        return fail(error, out.errorString());
    return true;
}

bool DVMasterProcessor::decrypt(const QString& source, const QString& target, const QString& password, QString* error)
{
    // One message for several cases, since a failed tag cannot tell a wrong password from a
    // damaged file.
    const QString refused = QStringLiteral("The password is wrong or the file is not one that Kelto encrypted.");
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(error, in.errorString());
    const qint64 size = in.size();
    if (size < headerBytes + tagBytes)
        return fail(error, refused);
    const QByteArray header = in.read(headerBytes);
    if (header.size() != headerBytes || !header.startsWith(kMagic))
        return fail(error, refused);
    const int rounds = int(qFromBigEndian<quint32>(header.constData() + 8));
    if (rounds < kMinRounds || rounds > kMaxRounds)
        return fail(error, refused);
    const QByteArray salt = header.mid(12, kSaltBytes);
    const QByteArray nonce = header.mid(12 + kSaltBytes, kNonceBytes);
    const QByteArray key = deriveKey(password, salt, rounds);
    if (key.isEmpty())
        return fail(error, QStringLiteral("The key could not be made."));

    Context ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int ignored = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1
        || EVP_DecryptUpdate(ctx.get(), nullptr, &ignored, bytes(header), int(header.size())) != 1)
        return fail(error, QStringLiteral("The cipher could not be started."));

    // The plain text is written to a temporary file and becomes the target only when the tag
    // at the end confirms every byte.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return fail(error, out.errorString());
    // pump() stops right before the tag, so the next read gets the tag.
    const qint64 body = size - headerBytes - tagBytes;
    if (!pump(ctx.get(), in, body, out)) {
        out.cancelWriting();
        return fail(error, refused);
    }
    QByteArray tag = in.read(tagBytes);
    unsigned char tail[16];
    int tailBytes = 0;
    // The expected tag must be set before EVP_DecryptFinal_ex(), which makes the comparison. GCM
    // holds back no plain text, so tail stays empty and is not written.
    if (tag.size() != tagBytes || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagBytes, tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), tail, &tailBytes) != 1) {
        out.cancelWriting();
        return fail(error, refused);
    }
    if (!out.commit())
        return fail(error, out.errorString());
    return true;
}
