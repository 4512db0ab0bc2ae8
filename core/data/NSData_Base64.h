#pragma once
// Base64 text of bytes, the one form the program stores media values, file values and template
// archives in: the standard alphabet (RFC 4648) with "=" padding and no line breaks.

#include <QByteArray>
#include <QString>
#include <optional>

namespace NSData_Base64 {

// The Base64 text of the bytes; empty bytes give empty text.
QString base64Val(const QByteArray& bytes);
// The same text as ASCII bytes (for callers that store UTF-8).
QByteArray base64Ascii(const QByteArray& bytes);
// The bytes of unbroken Base64 text (a multiple of four characters of the alphabet, no white
// space or line breaks, "=" only as padding at the end); nothing for any other text.
std::optional<QByteArray> unBase64Val(const QString& text);
std::optional<QByteArray> unBase64Val(const QByteArray& ascii);

}  // namespace NSData_Base64
