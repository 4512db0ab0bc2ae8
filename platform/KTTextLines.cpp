#include "platform/KTTextLines.h"

#include "platform/KTTextLimits.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {

bool endsLine(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
}

// The end of the line that starts at `from` (the text's end when it has none), and the length
// of its line break (0 at the text's end).
qsizetype lineEnd(QStringView text, qsizetype from, qsizetype* breakLength)
{
    qsizetype i = from;
    const qsizetype n = text.size();
    while (i < n && !endsLine(text[i]))
        ++i;
    *breakLength = i == n ? 0 : (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
    return i;
}

// How much of a long line a text shown with its long lines cut keeps (never half a character).
qsizetype keptOf(QStringView line)
{
    if (line.size() <= KTTextLines::shownLineChars)
        return line.size();
    qsizetype kept = KTTextLines::shownLineChars;
    if (line[kept - 1].isHighSurrogate())
        --kept;
    return kept;
}

}  // namespace

bool KTTextLines::Meter::add(qsizetype length)
{
    if (!fits_)
        return false;
    const qsizetype slot = count_ % screenLines;
    sum_ += length - window_[slot];
    window_[slot] = length;
    ++count_;
    fits_ = length <= maxLineChars && sum_ <= maxScreenChars;
    return fits_;
}

void KTTextLines::eachLine(const QList<QStringView>& texts, const std::function<bool(qsizetype)>& line)
{
    qsizetype length = 0;
    bool afterReturn = false;  // a "\n" right after "\r" ends no further line
    for (const QStringView text : texts) {
        qsizetype at = 0;
        if (afterReturn && !text.isEmpty()) {
            if (text[0] == u'\n')
                at = 1;
            afterReturn = false;
        }
        while (at <= text.size()) {
            qsizetype breakLength = 0;
            const qsizetype end = lineEnd(text, at, &breakLength);
            length += end - at;
            if (breakLength == 0)
                break;  // the line goes on in the next text
            if (!line(length))
                return;
            length = 0;
            afterReturn = breakLength == 1 && text[end] == u'\r' && end + 1 == text.size();
            at = end + breakLength;
        }
    }
    line(length);
}

bool KTTextLines::fits(QStringView text)
{
    Meter meter;
    eachLine({text}, [&meter](qsizetype length) { return meter.add(length); });
    return meter.fits();
}

bool KTTextLines::fitsReplacing(const QTextDocument* document, int from, int to, QStringView with)
{
    if (!document)
        return false;
    const int count = document->characterCount() - 1;
    from = std::clamp(from, 0, count);
    to = std::clamp(to, from, count);
    if (qsizetype(count) - (to - from) + with.size() > KTTextLimits::maxScriptChars)
        return false;
    const QTextBlock first = document->findBlock(from);
    const QTextBlock last = document->findBlock(to);
    // The screen above the replaced lines, the replaced lines as they would be, the screen below.
    QList<qsizetype> above;
    for (QTextBlock b = first.previous(); b.isValid() && above.size() < screenLines - 1; b = b.previous())
        above.prepend(b.length() - 1);
    Meter meter;
    for (const qsizetype length : std::as_const(above))
        meter.add(length);
    const QString head = first.text().left(from - first.position());
    const QString tail = last.text().mid(to - last.position());
    eachLine({head, with, tail}, [&meter](qsizetype length) { return meter.add(length); });
    qsizetype below = 0;
    for (QTextBlock b = last.next(); b.isValid() && below < screenLines - 1 && meter.fits(); b = b.next(), ++below)
        meter.add(b.length() - 1);
    return meter.fits();
}

QString KTTextLines::shownText(QStringView text)
{
    QString shown;
    shown.reserve(std::min<qsizetype>(text.size() + 1, qsizetype(64) << 20));
    for (qsizetype at = 0; at <= text.size();) {
        qsizetype breakLength = 0;
        const qsizetype end = lineEnd(text, at, &breakLength);
        const QStringView line = text.mid(at, end - at);
        const qsizetype kept = keptOf(line);
        shown += line.left(kept);
        if (kept < line.size())
            shown += QChar(0x2026);
        if (breakLength == 0)
            break;
        shown += QLatin1Char('\n');
        at = end + breakLength;
    }
    return shown;
}

qsizetype KTTextLines::positionInText(QStringView text, int line, int column)
{
    qsizetype at = 0;
    for (int k = 0; k < line; ++k) {
        qsizetype breakLength = 0;
        const qsizetype end = lineEnd(text, at, &breakLength);
        if (breakLength == 0)
            return text.size();
        at = end + breakLength;
    }
    qsizetype breakLength = 0;
    const qsizetype end = lineEnd(text, at, &breakLength);
    const QStringView shownLine = text.mid(at, end - at);
    const qsizetype kept = keptOf(shownLine);
    if (column < 0)
        return at;
    return column <= kept ? at + column : end;
}
