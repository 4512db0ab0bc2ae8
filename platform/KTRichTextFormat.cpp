/*
 * Writes plain text as a small RTF document and takes the plain text back out of RTF.
 * rtfFromPlainText() puts a header with one font before the escaped text. plainTextFromRtf() walks
 * the bytes once with a stack of groups, a count of fallback characters to drop and a buffer of
 * undecoded bytes. That buffer must be flushed before anything else is added to the result, or
 * characters would change their order.
 */
#include "platform/KTRichTextFormat.h"

#include <QStringDecoder>
#include <vector>

namespace KTRichTextFormat {

QByteArray rtfFromPlainText(const QString& text, const QString& fontName, qreal pointSize)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl{\\f0\\fnil ";
    QString font = fontName.isEmpty() ? QStringLiteral("Helvetica") : fontName;
    // Each of these would end or break the font's entry in the table of the header.
    font.remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('\\')).remove(QLatin1Char(';'));
    // \fs counts half points: 12 becomes 24, 10.5 becomes 21.
    out += font.toLatin1() + ";}}\\f0\\fs" + QByteArray::number(qRound((pointSize > 0 ? pointSize : 12) * 2)) + ' ';
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            out += '\\';
            out += char(u);
        } else if (c == QLatin1Char('\n')) {
            out += "\\par\n";
        } else if (c == QLatin1Char('\r')) {
            continue;
        } else if (c == QLatin1Char('\t')) {
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else {
            // Signed 16-bit value as RTF wants it, with "?" for readers without Unicode.
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    out += '}';
    return out;
}

std::optional<QString> plainTextFromRtf(const QByteArray& rtf)
{
    if (rtf.size() > maxInputBytes || !rtf.startsWith("{\\rtf"))
        return std::nullopt;
    QString out;
    struct Group {
        bool skip;
        int uc;
    };
    std::vector<Group> groups{{false, 1}};
    int skipChars = 0;  // fallback characters after a \uN still to skip
    QByteArray pending;  // bytes of \'hh escapes, decoded together
    auto flush = [&] {
        if (pending.isEmpty())
            return;
        QStringDecoder decoder("Windows-1252");
        // Where Qt has no such decoder, Latin-1 gives the same characters for the bytes A0 to FF.
        out += decoder.isValid() ? decoder.decode(pending) : QString::fromLatin1(pending);
        pending.clear();
    };
    const char* p = rtf.constData();
    const qsizetype n = rtf.size();
    qsizetype i = 0;
    bool lastWasGroupStart = false;
    while (i < n) {
        const char c = p[i];
        const bool skipping = groups.back().skip;
        if (c == '{') {
            flush();
            if (int(groups.size()) >= maxGroupDepth)
                return std::nullopt;
            groups.push_back(groups.back());
            lastWasGroupStart = true;
            ++i;
            continue;
        }
        if (c == '}') {
            flush();
            // The outermost entry stays, so groups.back() is valid even after surplus closing
            // braces.
            if (groups.size() > 1)
                groups.pop_back();
            lastWasGroupStart = false;
            ++i;
            continue;
        }
        if (c == '\\' && i + 1 < n) {
            const char d = p[i + 1];
            if (d == '\\' || d == '{' || d == '}') {
                if (!skipping && skipChars == 0) {
                    flush();
                    out += QLatin1Char(d);
                } else if (skipChars > 0) {
                    --skipChars;
                }
                i += 2;
                lastWasGroupStart = false;
                continue;
            }
            if (d == '\'' && i + 3 < n) {
                bool ok = false;
                const int value = QByteArray(p + i + 2, 2).toInt(&ok, 16);
                if (ok && !skipping) {
                    if (skipChars > 0)
                        --skipChars;
                    else
                        pending += char(value);
                }
                i += 4;
                lastWasGroupStart = false;
                continue;
            }
            if (d == '*') {
                // \* marks a group that a reader may pass over when it does not know its kind;
                // here each such group is dropped.
                groups.back().skip = true;
                i += 2;
                continue;
            }
            // A control word: letters, an optional signed number, an optional space.
            qsizetype j = i + 1;
            while (j < n && ((p[j] >= 'a' && p[j] <= 'z') || (p[j] >= 'A' && p[j] <= 'Z')))
                ++j;
            const QByteArray word(p + i + 1, j - i - 1);
            qsizetype k = j;
            if (k < n && (p[k] == '-' || (p[k] >= '0' && p[k] <= '9')))
                ++k;
            while (k < n && p[k] >= '0' && p[k] <= '9' && k - j < 12)
                ++k;
            const QByteArray number(p + j, k - j);
            if (k < n && p[k] == ' ')
                ++k;
            i = k == i + 1 ? i + 2 : k;  // a control symbol such as "\~" is two characters
            if (word.isEmpty()) {
                if (!skipping && d == '~') {
                    flush();
                    out += QChar(0xA0);
                }
                lastWasGroupStart = false;
                continue;
            }
            // These words open a table or another part outside the body text when they come first
            // in a group, so the whole group is dropped.
            if (lastWasGroupStart
                && (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" || word == "pict"
                    || word == "header" || word == "footer" || word == "listtable" || word == "listoverridetable"))
                groups.back().skip = true;
            lastWasGroupStart = false;
            if (groups.back().skip)
                continue;
            if (word == "uc") {
                groups.back().uc = qBound(0, number.toInt(), 8);
            } else if (word == "u") {
                flush();
                int value = number.toInt();
                // Undoes the signed form: -255 becomes 65281.
                if (value < 0)
                    value += 65536;
                out += QChar(ushort(value));
                skipChars = groups.back().uc;
            } else if (word == "par" || word == "line") {
                flush();
                out += QLatin1Char('\n');
            } else if (word == "tab") {
                flush();
                out += QLatin1Char('\t');
            }
            continue;
        }
        lastWasGroupStart = false;
        // Line ends in the source are layout, not text, and do not use up a fallback character.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (!skipping) {
            if (skipChars > 0) {
                --skipChars;
            } else {
                if (static_cast<unsigned char>(c) >= 0x80)
                    pending += c;
                else {
                    flush();
                    out += QLatin1Char(c);
                }
            }
        }
        ++i;
    }
    // Bytes at the very end are still pending; they must go in before the last character is looked
    // at.
    flush();
    // A closing \par of the document adds no line of its own.
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

}  // namespace KTRichTextFormat
