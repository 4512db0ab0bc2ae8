/*
 * Paints the line numbers from the text view's current font, caret line and visibleLines(),
 * keeping no copy of them. The reported tops serve unchanged as its own y coordinates, because the
 * gutter and the viewport start at the same height.
 */
#include "scripting/editor/KTScriptLineNumberView.h"

#include "scripting/editor/KTScriptEditorTextView.h"

#include <QPainter>
#include <QTextBlock>

KTScriptLineNumberView::KTScriptLineNumberView(KTScriptEditorTextView* textView) : QWidget(textView), textView_(textView)
{
    setObjectName(QStringLiteral("lineNumberView"));
}

QSize KTScriptLineNumberView::sizeHint() const { return QSize(textView_ ? textView_->gutterWidth() : 24, 0); }

void KTScriptLineNumberView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), QColor::fromRgbF(0.933f, 0.933f, 0.933f));
    p.fillRect(QRect(width() - 1, 0, 1, height()), QColor::fromRgbF(0.576f, 0.576f, 0.576f));
    if (!textView_)
        return;
    QFont font = textView_->font();
    // At least 7 points, which also covers a font sized in pixels, whose point size is -1.
    font.setPointSizeF(std::max(7.0, font.pointSizeF() - 1.0));
    p.setFont(font);
    p.setPen(QColor::fromRgbF(0.45f, 0.45f, 0.45f));
    const int current = textView_->textCursor().blockNumber() + 1;
    for (const KTScriptEditorTextView::VisibleLine& line : textView_->visibleLines()) {
        // Lines outside the area to repaint are skipped.
        if (line.top + line.height < event->rect().top() || line.top > event->rect().bottom())
            continue;
        QFont f = font;
        f.setBold(line.number == current);
        p.setFont(f);
        p.drawText(QRect(0, line.top, width() - 6, line.height), Qt::AlignRight | Qt::AlignVCenter, QString::number(line.number));
    }
}
