/*
 * Sorts key presses into line breaks, tabs and closing braces, each with its own method, and
 * leaves the rest to QPlainTextEdit. These methods edit through a copy of the text cursor, so a
 * caret position set on the copy reaches the view only through setTextCursor(). The gutter is a
 * child widget over the left viewport margin; the number of digits in the line count sets the
 * width of both, and the gutter's painting calls visibleLines(). While a cut text is shown,
 * copying maps the selection back to the whole text.
 */
#include "scripting/editor/KTScriptEditorTextView.h"

#include "platform/KTTextLines.h"
#include "scripting/editor/KTScriptLineNumberView.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

namespace {

// Blanks: spaces, tabs and the other horizontal white space; line breaks are not blanks.
bool isBlank(QChar c)
{
    // QChar::isSpace() accepts line breaks too, so they are excluded one by one; a no-break space
    // still counts as a blank.
    return c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QChar::ParagraphSeparator
        && c != QChar::LineSeparator && c != QChar(0x0b) && c != QChar(0x0c) && c != QChar(0x85);
}

QString leadingBlanks(const QString& line)
{
    int i = 0;
    while (i < line.size() && isBlank(line.at(i)))
        ++i;
    return line.left(i);
}

}  // namespace

KTScriptEditorTextView::KTScriptEditorTextView(QWidget* parent) : KTBoundedPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Made before the first updateGutterWidth(), which uses gutter_ without a null check.
    gutter_ = new KTScriptLineNumberView(this);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { updateGutterWidth(); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        // A scroll moves the gutter's pixels by the same distance; any other request repaints only
        // the strip beside the changed text.
        if (dy)
            gutter_->scroll(0, dy);
        else
            gutter_->update(0, rect.y(), gutter_->width(), rect.height());
    });
    updateGutterWidth();
    updateTabStops();
    setRefusalText(refusalText() + QStringLiteral(" Edit Externally edits such a script."));
}

QMimeData* KTScriptEditorTextView::createMimeDataFromSelection() const
{
    if (!showsCut())
        return QPlainTextEdit::createMimeDataFromSelection();
    // The selection of the shown lines stands for the same lines of the whole text.
    const QTextCursor c = textCursor();
    // Goes through line number and column, because a plain position would be off after the first
    // cut line.
    auto inText = [this](int position) {
        const QTextBlock block = document()->findBlock(position);
        return KTTextLines::positionInText(cutOf_, block.blockNumber(), position - block.position());
    };
    const qsizetype from = inText(c.selectionStart());
    const qsizetype to = inText(c.selectionEnd());
    auto* data = new QMimeData;
    data->setText(cutOf_.mid(from, to - from));
    return data;
}

void KTScriptEditorTextView::updateTabStops()
{
    // A tab is four spaces wide.
    setTabStopDistance(4.0 * QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')));
}

void KTScriptEditorTextView::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    // Tab stops and gutter width are both measured in the font.
    if (event->type() == QEvent::FontChange) {
        updateTabStops();
        updateGutterWidth();
    }
}

void KTScriptEditorTextView::performFileFindPanelAction(int tag)
{
    // The cast gives null for a bar that is unset, destroyed or no KTFileFindTarget; the command
    // then does nothing.
    if (auto* target = dynamic_cast<KTFileFindTarget*>(fileFindView_.data()))
        target->action(tag);
}

bool KTScriptEditorTextView::validateFileFindPanelAction(int tag) const
{
    const auto* target = dynamic_cast<const KTFileFindTarget*>(fileFindView_.data());
    return target && target->validatesAction(tag);
}

void KTScriptEditorTextView::insertNewline()
{
    QTextCursor c = textCursor();
    c.beginEditBlock();
    c.insertText(QStringLiteral("\n"));
    // The line the break has just ended.
    const QString ended = c.block().previous().text();
    // Only the text before the break counts: breaking "    foo" at column 2 puts two blanks before
    // the remaining "  foo".
    const QString indentation = leadingBlanks(ended);
    if (!indentation.isEmpty())
        c.insertText(indentation);
    // Blanks after the brace are skipped; a line of blanks alone ends at -1 and gets no extra tab.
    int last = int(ended.size()) - 1;
    while (last >= 0 && isBlank(ended.at(last)))
        --last;
    if (last >= 0 && ended.at(last) == QLatin1Char('{'))
        c.insertText(QStringLiteral("\t"));
    c.endEditBlock();
    setTextCursor(c);
    ensureCursorVisible();
}

void KTScriptEditorTextView::insertTab()
{
    QTextCursor c = textCursor();
    if (!c.hasSelection()) {
        c.insertText(QStringLiteral("\t"));
        setTextCursor(c);
        return;
    }
    const int start = c.selectionStart();
    const int end = c.selectionEnd();
    const QTextBlock line = document()->findBlock(start);
    const QString text = line.text();
    int first = 0;
    while (first < text.size() && (text.at(first) == QLatin1Char(' ') || text.at(first) == QLatin1Char('\t')))
        ++first;
    // Only the selection's first line matters. In "  foo" first is 2, so a selection starting at
    // columns 0 to 2 is left alone, and one from column 3 on is dropped with the caret at its end.
    if (start - line.position() <= first)
        return;  // within the indentation: nothing happens
    c.setPosition(end);
    setTextCursor(c);
}

void KTScriptEditorTextView::insertText(const QString& text)
{
    QTextCursor c = textCursor();
    if (text != QLatin1String("}") || c.hasSelection()) {
        c.insertText(text);
        setTextCursor(c);
        return;
    }
    const int caret = c.position();
    const QTextBlock line = c.block();
    const QString lineText = line.text();
    const int column = caret - line.position();
    // With anything but blanks before the caret, the brace goes in where it was typed.
    for (int i = 0; i < column; ++i)
        if (!isBlank(lineText.at(i))) {
            c.insertText(text);
            setTextCursor(c);
            return;
        }
    // The opening brace that this one closes, counting every brace before the caret (those in
    // strings and comments too), line by line backwards.
    int depth = 0;
    int match = -1;
    QTextBlock block = line;
    // Later lines of the search start from INT_MAX, which std::min cuts to the line's last
    // character.
    int from = column - 1;
    while (block.isValid() && match < 0) {
        const QString t = block.text();
        for (int k = std::min(from, int(t.size()) - 1); k >= 0; --k) {
            const QChar ch = t.at(k);
            if (ch == QLatin1Char('}')) {
                ++depth;
            } else if (ch == QLatin1Char('{')) {
                // Going back over "a {", "b {", "}", the closing brace raises depth to 1, the
                // brace after b lowers it to 0, and the one after a is the match.
                if (depth == 0) {
                    match = block.position() + k;
                    break;
                }
                --depth;
            }
        }
        if (match >= 0)
            break;
        block = block.previous();
        from = INT_MAX;
    }
    if (match < 0) {
        c.insertText(text);
        setTextCursor(c);
        return;
    }
    // The indentation of the whole opening line, not the column of its brace.
    const QString indentation = leadingBlanks(document()->findBlock(match).text());
    // One edit: the blanks before the caret give way to the opening line's indentation.
    c.setPosition(line.position());
    c.setPosition(caret, QTextCursor::KeepAnchor);
    c.insertText(indentation + text);
    // Behind the indentation and the one character of the brace.
    c.setPosition(line.position() + int(indentation.size()) + 1);
    setTextCursor(c);
}

void KTScriptEditorTextView::keyPressEvent(QKeyEvent* event)
{
    // A long paste may still be going in; the key must act on the complete text.
    finishPasting();
    // Enter on the keypad carries this modifier and should count as a plain Enter.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier && !isReadOnly()) {
        insertNewline();
        return;
    }
    if (event->key() == Qt::Key_Tab && mods == Qt::NoModifier && !isReadOnly()) {
        insertTab();
        return;
    }
    // Tested by the text produced, since the key and modifiers for a brace differ between keyboard
    // layouts.
    if (event->text() == QLatin1String("}") && !isReadOnly()) {
        insertText(event->text());
        ensureCursorVisible();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

QList<KTScriptEditorTextView::VisibleLine> KTScriptEditorTextView::visibleLines() const
{
    QList<VisibleLine> lines;
    QTextBlock block = firstVisibleBlock();
    const QPointF offset = contentOffset();
    const int bottom = viewport()->height();
    while (block.isValid()) {
        const QRectF r = blockBoundingGeometry(block).translated(offset);
        if (r.top() > bottom)
            break;
        // Hidden blocks are left out, yet the numbers of later lines still count them.
        if (block.isVisible())
            lines.append({block.blockNumber() + 1, int(r.top()), int(r.height())});
        block = block.next();
    }
    return lines;
}

int KTScriptEditorTextView::gutterWidth() const
{
    // Room for at least two digits: at 7 pixels a digit, up to 99 lines take 12 + 14 = 26 and 100
    // lines take 33.
    return 12 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits_, 2);
}

void KTScriptEditorTextView::updateGutterWidth()
{
    int digits = 1;
    for (int n = std::max(1, blockCount()); n >= 10; n /= 10)
        ++digits;
    // A new font can change the width while the digits stay the same, so margin and gutter are
    // compared too.
    if (digits == digits_ && viewportMargins().left() == gutterWidth() && gutter_->width() == gutterWidth())
        return;
    // Set first, because gutterWidth() reads it.
    digits_ = digits;
    setViewportMargins(gutterWidth(), 0, 0, 0);
    const QRect cr = contentsRect();
    gutter_->setGeometry(cr.left(), cr.top(), gutterWidth(), cr.height());
}

void KTScriptEditorTextView::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    // No layout manages the gutter, so it follows each resize by hand.
    const QRect cr = contentsRect();
    gutter_->setGeometry(cr.left(), cr.top(), gutterWidth(), cr.height());
}
