#pragma once
// Rich Text Format as the clipboard carries it: a plain text written as RTF, and the plain
// characters read back from RTF that another program put there. The reader is bounded (input
// size and group depth) and takes any bytes without failing: text it cannot read is skipped.

#include <QByteArray>
#include <QString>
#include <optional>

namespace KTRichTextFormat {

// RTF input larger than this is not read.
constexpr qsizetype maxInputBytes = qsizetype(32) << 20;
constexpr int maxGroupDepth = 256;

// The text as an RTF document (no document attributes; paragraphs for line breaks).
QByteArray rtfFromPlainText(const QString& text, const QString& fontName = QString(), qreal pointSize = 0);
// The plain characters of an RTF document; nothing when the bytes are not RTF or too large.
std::optional<QString> plainTextFromRtf(const QByteArray& rtf);

}  // namespace KTRichTextFormat
