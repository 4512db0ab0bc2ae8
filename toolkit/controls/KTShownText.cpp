#include "toolkit/controls/KTShownText.h"

#include "platform/KTTextLines.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

const QChar kEllipsis(0x2026);

// Marks an editor given a part of its text, and keeps whether it was read-only before.
constexpr const char* kPart = "ktShownPart";
constexpr const char* kOwnReadOnly = "ktOwnReadOnly";

// How far past a cut line the next line break is looked for; a line longer than this ends what
// is shown.
constexpr qsizetype kBreakSearch = qsizetype(1) << 16;

// Where to cut before `at` without parting a surrogate pair.
qsizetype cutBefore(QStringView text, qsizetype at)
{
    if (at > 0 && at < text.size() && text[at - 1].isHighSurrogate() && text[at].isLowSurrogate())
        return at - 1;
    return at;
}

// The end of the line that begins at `from`, looked for no further than `limit` characters on:
// the position of its line break or the text's end; -1 when neither lies that near.
qsizetype lineEnd(QStringView text, qsizetype from, qsizetype limit)
{
    const qsizetype end = std::min(text.size(), from + limit);
    for (qsizetype i = from; i < end; ++i)
        if (KTShownText::isLineBreak(text[i]))
            return i;
    return end == text.size() ? end : -1;
}

template <typename Editor>
void showIn(Editor* editor, const QString& text, bool multiLine, void (Editor::*set)(const QString&))
{
    const bool wasPart = editor->property(kPart).toBool();
    const bool ownReadOnly = wasPart ? editor->property(kOwnReadOnly).toBool() : editor->isReadOnly();
    if (KTShownText::fitsEditor(text, multiLine)) {
        editor->setProperty(kPart, false);
        editor->setReadOnly(ownReadOnly);
        (editor->*set)(text);
        return;
    }
    editor->setProperty(kOwnReadOnly, ownReadOnly);
    editor->setProperty(kPart, true);
    editor->setReadOnly(true);
    (editor->*set)(KTShownText::editorPreview(text));
}

}  // namespace

QString KTShownText::cut(const QString& text, qreal width, int lines, bool wraps)
{
    const qreal usable = std::clamp<qreal>(std::isnan(width) ? 0 : width, 0, kWidest);
    const qsizetype perLine = qsizetype(std::ceil(usable)) + 1;
    const int most = std::max(1, lines);
    const QStringView all(text);
    const qsizetype size = all.size();
    // Nothing to cut: no more characters than one line shows, and no more lines than shown.
    if (size <= perLine) {
        int breaks = 0;
        for (const QChar c : all)
            breaks += isLineBreak(c) ? 1 : 0;
        if (breaks < most)
            return text;
    }
    qsizetype budget = wraps ? perLine * most : 0;  // the room the wrapped lines share
    QString shown;
    qsizetype at = 0;
    for (int line = 0; line < most && at < size; ++line) {
        const qsizetype room = wraps ? budget : perLine;
        const qsizetype end = lineEnd(all, at, room + 1);
        const bool longer = end < 0 || end - at > room;
        if (longer) {
            // The line is longer than can show: its start, and then the next line if any.
            const qsizetype cutAt = cutBefore(all, at + room);
            shown += all.mid(at, cutAt - at);
            shown += kEllipsis;
            if (wraps)
                return shown;
            const qsizetype next = lineEnd(all, cutAt, kBreakSearch);
            if (next < 0 || next >= size)
                return shown;
            at = next;
        } else {
            shown += all.mid(at, end - at);
            budget -= end - at;
            at = end;
        }
        // `at` is at a line break or at the end.
        if (at >= size)
            return shown;
        if (line + 1 == most || (wraps && budget <= 0)) {
            if (!longer)
                shown += kEllipsis;
            return shown;
        }
        shown += all[at];
        ++at;
    }
    return shown;
}

QString KTShownText::forToolTip(const QString& text)
{
    QSize screen{int(kWidest), int(kWidest)};
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screen = primary->availableGeometry().size();
    const qreal lineHeight = std::max<qreal>(1, QFontMetricsF(QToolTip::font()).lineSpacing());
    return cut(text, screen.width(), int(std::ceil(screen.height() / lineHeight)));
}

bool KTShownText::fitsEditor(const QString& text, bool multiLine)
{
    if (!multiLine)
        return text.size() <= kEditorLine && KTTextLines::layoutCost(text) <= KTTextLines::maxLineChars;
    if (text.size() > kEditorText)
        return false;
    // A text editor lays a paragraph out whole: every one must be short, and not too many.
    qsizetype lines = 1;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QChar::ParagraphSeparator)
            continue;
        if (i - start > kEditorLine || ++lines > kEditorLines)
            return false;
        start = i + 1;
    }
    // ... and cheap to lay out, wrapped at the editor's width.
    return text.size() - start <= kEditorLine && KTTextLines::fits(text, true);
}

QString KTShownText::start(const QString& text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    const QStringView all(text);
    return all.left(cutBefore(all, std::max<qsizetype>(0, length))).toString() + kEllipsis;
}

QString KTShownText::editorPreview(const QString& text)
{
    // The start that costs no more to lay out than kPreview plain characters.
    const qsizetype kept = KTTextLines::startWithin(text, kPreview - 1);
    return kept == text.size() ? text : text.left(kept) + kEllipsis;
}

void KTShownText::showInEditor(QLineEdit* editor, const QString& text)
{
    showIn(editor, text, false, &QLineEdit::setText);
}

void KTShownText::showInEditor(QPlainTextEdit* editor, const QString& text)
{
    showIn(editor, text, true, &QPlainTextEdit::setPlainText);
}

bool KTShownText::holdsWhole(const QWidget* editor)
{
    return !editor || !editor->property(kPart).toBool();
}

QString KTShownText::cutToFrame(const QString& text, const QWidget* control)
{
    return cut(text, control->width(), control->height() / std::max(1, control->fontMetrics().lineSpacing()) + 1);
}

QSize KTShownText::buttonSize(const QWidget* button, QStyleOptionButton option, QStyle::ContentsType type)
{
    option.text = cut(option.text, kWidest, kMeasuredLines);
    QStyle* style = button->style();
    const QSize text = style->itemTextRect(button->fontMetrics(), QRect(), Qt::TextShowMnemonic, false, option.text).size();
    QSize contents = text;
    if (!option.icon.isNull())
        contents = QSize(text.width() + option.iconSize.width() + 4, std::max(text.height(), option.iconSize.height()));
    return style->sizeFromContents(type, &option, contents, button);
}
