#include "reports/print/DVReportNSTextView.h"

#include "reports/print/DVReportTextView.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>
#include <QTextCursor>

DVReportNSTextView::DVReportNSTextView(DVReportTextView* pages)
    : KTBoundedTextEdit(pages), pages_(pages), completer_(new QCompleter(this))
{
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptRichText(true);
    setUndoRedoEnabled(true);
    // Pasted or dropped data comes in bounded, as in every text view of the program (its pictures
    // are never read either: the text is a sealed document); once in, the pages are laid out.
    connect(this, &KTBoundedTextEdit::pasted, pages, [pages] { pages->relayoutPages(); });
    // The sheets show through; the text is black on them whatever the desktop's colours are.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // (A style sheet of a view around it would paint a background of its own otherwise.)
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; color: black; border: none; }"));

    // The text stays where the sheets are: the scroll view around the pages does the scrolling.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value != 0)
            verticalScrollBar()->setValue(0);
    });

    completer_->setModel(new QStringListModel(DVReportTextView::completions(), completer_));
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setWidget(this);
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), this,
            &DVReportNSTextView::insertCompletion);
}

QString DVReportNSTextView::partialWord() const
{
    const QTextCursor cursor = textCursor();
    const QString text = cursor.block().text();
    int at = cursor.positionInBlock();
    const int end = at;
    while (at > 0 && (text.at(at - 1).isLetterOrNumber() || text.at(at - 1) == QLatin1Char('@')))
        --at;
    return text.mid(at, end - at);
}

void DVReportNSTextView::insertCompletion(const QString& completion)
{
    if (isReadOnly())
        return;
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, int(partialWord().size()));
    cursor.insertText(completion);
    setTextCursor(cursor);
}

void DVReportNSTextView::complete()
{
    if (isReadOnly())
        return;
    // Every partial word is offered the same three completions.
    completer_->setCompletionPrefix(QString());
    QRect at = cursorRect();
    at.setWidth(completer_->popup()->sizeHintForColumn(0) + completer_->popup()->verticalScrollBar()->sizeHint().width() + 8);
    completer_->complete(at);
}

bool DVReportNSTextView::event(QEvent* event)
{
    // The keys that replace a text shown read-only are this view's, not the menus'.
    if (event->type() == QEvent::ShortcutOverride && pages_->takesReadOnlyKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return KTBoundedTextEdit::event(event);
}

void DVReportNSTextView::keyPressEvent(QKeyEvent* event)
{
    // A text shown read-only is replaced whole by the person (Select All, then Delete or Paste).
    if (isReadOnly()) {
        if (event->matches(QKeySequence::SelectAll)) {
            selectAll();
            return;
        }
        const QTextCursor cursor = textCursor();
        const bool whole = cursor.hasSelection() && cursor.selectionStart() == 0
                           && cursor.selectionEnd() >= document()->characterCount() - 1;
        if (pages_->takeReadOnlyKey(event, whole, false))
            return;
    }
    if (completer_->popup()->isVisible()) {
        switch (event->key()) {
        case Qt::Key_Enter:
        case Qt::Key_Return:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            event->ignore();  // the list takes them
            return;
        default:
            break;
        }
    }
    // Return on an empty line makes a new line in the same style, as on any other line. (Qt's
    // text control would instead drop the line's style there and make no new line: the blank
    // line typed would be lost and the text after it come out in another size.)
    const bool plainReturn = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
                             && !(event->modifiers() & ~(Qt::KeypadModifier));
    if (plainReturn && !isReadOnly()) {
        QTextCursor cursor = textCursor();
        if (cursor.block().text().isEmpty() && !cursor.hasSelection() && !cursor.currentList()) {
            cursor.insertBlock(cursor.blockFormat(), cursor.charFormat());
            setTextCursor(cursor);
            ensureCursorVisible();
            event->accept();
            return;
        }
    }
    const bool ctrlSpace = event->key() == Qt::Key_Space && (event->modifiers() & Qt::ControlModifier);
    const bool altEscape = event->key() == Qt::Key_Escape && (event->modifiers() & Qt::AltModifier);
    if (ctrlSpace || altEscape) {
        complete();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

