/*
 * Shows the notes on ruled paper that scrolls with the text. The paper is painted on the viewport
 * first and the base class then draws the text over it, which works because the editor's own
 * background is transparent. The line height and the ruling share kRuling, and applyLineHeight()
 * must run after each replacement of the text to keep them in step. Notes too long to lay out are
 * shown in part and read-only.
 */
#include "panels/info/KTInspectorNotesTextView.h"

#include "platform/KTTextLines.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <cmath>

namespace {
constexpr double kRuling = 17;
QColor rgb(double r, double g, double b) { return QColor::fromRgbF(r, g, b, 1); }
}  // namespace

double KTInspectorInterpolate(double a, double b, double t)
{
    // t weights the first value: 1 gives a and 0 gives b, the reverse of the common order.
    return a * t + (1 - t) * b;
}

KTInspectorNotesTextView::KTInspectorNotesTextView(QWidget* parent)
    : KTBoundedTextEdit(parent)
{
    setObjectName(QStringLiteral("notes"));
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setFont(notesFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Text, rgb(0.25, 0.25, 0.25));
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    // Without the document's own margin, the root frame's margins set in applyLineHeight() are the
    // whole inset.
    document()->setDocumentMargin(0);
    applyLineHeight();
}

QFont KTInspectorNotesTextView::notesFont()
{
    QFont f;
    // A marker face where the system has one; the serif face stands in for it elsewhere.
    f.setFamilies({QStringLiteral("Marker Felt"), QStringLiteral("MarkerFelt-Thin"), QStringLiteral("Comic Neue"),
                   QStringLiteral("Bitstream Vera Serif"), QStringLiteral("DejaVu Serif")});
    // Size and slant depend on this one family alone; any other face from the list is set at 14
    // pixels in italics.
    const bool marker = QFontDatabase::hasFamily(QStringLiteral("Marker Felt"));
    f.setPixelSize(marker ? 16 : 14);
    f.setItalic(!marker);
    return f;
}

void KTInspectorNotesTextView::applyLineHeight()
{
    // The text container's inset: 27 points from the sides, 2 from the top (a new text makes
    // a new root frame, so this follows every replacement).
    QTextFrameFormat frame = document()->rootFrame()->frameFormat();
    frame.setLeftMargin(27);
    frame.setRightMargin(27);
    frame.setTopMargin(2);
    frame.setBottomMargin(2);
    document()->rootFrame()->setFrameFormat(frame);
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat block;
    block.setLineHeight(kRuling, QTextBlockFormat::FixedHeight);
    cursor.mergeBlockFormat(block);
    QTextCursor typing = textCursor();
    typing.mergeBlockFormat(block);
    setTextCursor(typing);
}

void KTInspectorNotesTextView::setNotes(const QString& text)
{
    // A start that costs no more to lay out than maxShownCharacters plain characters.
    const qsizetype end = KTTextLines::startWithin(text, maxShownCharacters, true);
    cut_ = end < text.size();
    if (!cut_) {
        // Undoes the read-only state and the tooltip that an earlier, longer text may have left.
        setReadOnly(false);
        setToolTip(QString());
        setPlainText(text);
        applyLineHeight();
        return;
    }
    const QString word = QStringLiteral("The notes go on: %L1 characters in all, of which the first %L2 are shown. "
                                        "They cannot be edited here.")
                             .arg(text.size())
                             .arg(end);
    // The editor now holds a shortened text plus the notice, not the notes themselves, so typing
    // into it is barred.
    setReadOnly(true);
    setToolTip(word);
    setPlainText(text.left(end) + QStringLiteral("\u2026\n\n") + word);
    applyLineHeight();
}

void KTInspectorNotesTextView::drawViewBackgroundInRect(QPainter& p, const QRectF& b)
{
    QLinearGradient paper(b.topLeft(), b.bottomLeft());
    paper.setColorAt(0, rgb(0.87, 0.87, 0.88));
    paper.setColorAt(1, rgb(0.75, 0.76, 0.78));
    p.fillRect(QRectF(0, 0, b.width(), b.height()), paper);
    // A height of 170 gives 10 lines, at 17, 34 and so on to 170. The shade runs from t = 1 at the
    // first, red 0.8, to t = 0.1 at the last, red 0.692. With no lines the loop is skipped, and so
    // is the division by n.
    const int n = int(std::lround(b.height() / kRuling));
    for (int i = 0; i < n; ++i) {
        const double t = 1 - double(i) / n;
        p.fillRect(QRectF(b.x(), b.y() + kRuling * (i + 1), b.width(), 1),
                   rgb(KTInspectorInterpolate(0.8, 0.68, t), KTInspectorInterpolate(0.8, 0.69, t),
                       KTInspectorInterpolate(0.81, 0.71, t)));
    }
    for (double x : {b.x() + 22, b.x() + 26}) {
        QLinearGradient margin(QPointF(x, b.top()), QPointF(x, b.bottom()));
        margin.setColorAt(0, rgb(0.78, 0.79, 0.80));
        margin.setColorAt(1, rgb(0.68, 0.70, 0.72));
        p.fillRect(QRectF(x, b.y(), 1, b.height()), margin);
    }
}

void KTInspectorNotesTextView::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before the base class opens its own on the same
        // viewport; two cannot be active on it at once.
        QPainter p(viewport());
        // The ruling moves with the text when it scrolls.
        const int scrolled = verticalScrollBar() ? verticalScrollBar()->value() : 0;
        // The ruling repeats every 17 points, so the remainder is shift enough: scrolled by 40,
        // the paper moves up by 6. The extra kRuling of height below covers the strip this bares
        // at the bottom.
        p.translate(0, -(scrolled % int(kRuling)));
        drawViewBackgroundInRect(p, QRectF(0, 0, viewport()->width(), viewport()->height() + kRuling));
    }
    QTextEdit::paintEvent(event);
}
