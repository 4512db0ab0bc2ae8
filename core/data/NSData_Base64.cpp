#include "core/data/NSData_Base64.h"

#include <openssl/evp.h>

namespace NSData_Base64 {

namespace {

// Work goes through in slices that stay in the processor's cache: 48 KiB of bytes, 64 KiB of
// text (OpenSSL's block calls also count in int).
constexpr qsizetype kBytesSlice = 3 * 16 * 1024;
constexpr qsizetype kTextSlice = 4 * 16 * 1024;

bool inAlphabet(uchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
           || c == '/';
}

int paddingOf(const auto& text, qsizetype n)
{
    if (n == 0 || text[n - 1] != '=')
        return 0;
    return text[n - 2] == '=' ? 2 : 1;
}

// Decodes ASCII text whose length is a multiple of four and whose padding is known; reads the
// text through fetch(at, count, buffer), which copies count characters into buffer and answers
// false for a character outside ASCII.
template <typename Fetch>
std::optional<QByteArray> decode(qsizetype n, int padding, Fetch fetch)
{
    QByteArray out;
    out.resize((n / 4) * 3);
    unsigned char slice[kTextSlice];
    qsizetype written = 0;
    for (qsizetype at = 0; at < n; at += kTextSlice) {
        const qsizetype len = qMin(kTextSlice, n - at);
        if (!fetch(at, len, slice))
            return std::nullopt;
        const qsizetype checked = at + len == n ? len - padding : len;
        for (qsizetype i = 0; i < checked; ++i)
            if (!inAlphabet(slice[i]))
                return std::nullopt;
        const int r = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data() + written), slice, int(len));
        if (r < 0)
            return std::nullopt;
        written += r;
    }
    out.truncate(written - padding);  // the block call counts the padding as zero bytes
    return out;
}

}  // namespace

QByteArray base64Ascii(const QByteArray& bytes)
{
    QByteArray out;
    out.resize(((bytes.size() + 2) / 3) * 4);
    qsizetype written = 0;
    for (qsizetype at = 0; at < bytes.size(); at += kBytesSlice) {
        const int n = int(qMin(kBytesSlice, bytes.size() - at));
        written += EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                   reinterpret_cast<const unsigned char*>(bytes.constData() + at), n);
    }
    out.truncate(written);
    return out;
}

QString base64Val(const QByteArray& bytes)
{
    QString out(((bytes.size() + 2) / 3) * 4, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    unsigned char slice[kTextSlice + 1];
    for (qsizetype at = 0; at < bytes.size(); at += kBytesSlice) {
        const int n = int(qMin(kBytesSlice, bytes.size() - at));
        const int w = EVP_EncodeBlock(slice, reinterpret_cast<const unsigned char*>(bytes.constData() + at), n);
        for (int i = 0; i < w; ++i)
            *dst++ = slice[i];
    }
    return out;
}

std::optional<QByteArray> unBase64Val(const QString& text)
{
    const qsizetype n = text.size();
    if (n % 4 != 0)
        return std::nullopt;
    const char16_t* src = reinterpret_cast<const char16_t*>(text.constData());
    return decode(n, paddingOf(src, n), [src](qsizetype at, qsizetype count, unsigned char* buffer) {
        char16_t any = 0;
        for (qsizetype i = 0; i < count; ++i) {
            const char16_t c = src[at + i];
            any |= c;
            buffer[i] = uchar(c);
        }
        return any < 0x80;
    });
}

std::optional<QByteArray> unBase64Val(const QByteArray& ascii)
{
    const qsizetype n = ascii.size();
    if (n % 4 != 0)
        return std::nullopt;
    const char* src = ascii.constData();
    return decode(n, paddingOf(src, n), [src](qsizetype at, qsizetype count, unsigned char* buffer) {
        memcpy(buffer, src + at, size_t(count));
        return true;
    });
}

}  // namespace NSData_Base64
