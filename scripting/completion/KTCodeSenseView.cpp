/*
 * Measures, places and paints the list from what the controller holds; the view keeps no copy of
 * the names. The controller's setShown calls sizeWindowToFit, which frames the window, and
 * paintEvent later reads the matches and the selection again. Both measure with rowFont and count
 * 5 points of space at each side, so a change to one has to be made in the other. The mouse
 * handlers pass a row to the controller and then ask for a repaint.
 */
#include "scripting/completion/KTCodeSenseView.h"

#include "scripting/completion/KTCodeSenseController.h"
#include "scripting/completion/KTCodeSenseWindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

KTCodeSenseView::KTCodeSenseView(KTCodeSenseController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller)
{
    setObjectName(QStringLiteral("codeSenseView"));
    setFocusPolicy(Qt::NoFocus);
}

QFont KTCodeSenseView::rowFont(bool bold)
{
    QFont font = QApplication::font();
    font.setPointSizeF(11);
    font.setBold(bold);
    return font;
}

void KTCodeSenseView::sizeWindowToFit(const QRect& caretRect)
{
    const QStringList matches = controller_->matches();
    const QFontMetricsF plain(rowFont(false), this);
    const QFontMetricsF bold(rowFont(true), this);
    qreal widest = 0;
    for (int i = 0; i < matches.size(); ++i)
        widest = std::max(widest, plain.horizontalAdvance(controller_->matchLeftForIndex(i))
                                      + bold.horizontalAdvance(controller_->matchRightForIndex(i)));
    // Rounded up, with a point to spare, so that the widest name is never cut short.
    const int width = std::max(60, 10 + int(std::ceil(widest)) + 1);
    // A widest name of 80.3 gives a width of 10 + 81 + 1 = 92; three names give a height of 4 + 57
    // = 61.
    const int height = 2 * margin + rowHeight * int(matches.size());
    // QRect's bottom is its last pixel row, so one more puts the window just under the caret: top
    // 100 and height 15 give bottom 114 and a window at 115.
    if (auto* window = qobject_cast<KTCodeSenseWindow*>(this->window()))
        window->setFrame(QRect(caretRect.bottomLeft() + QPoint(0, 1), QSize(width, height)));
}

QPainterPath KTCodeSenseView::almostRoundedBezierPathInRect(const QRectF& r, qreal radius)
{
    QPainterPath path;
    // Starts in the middle of the top edge and goes clockwise. arcTo draws the straight line that
    // leads to its arc, so the right and bottom edges need no lineTo. The radius has to fit twice
    // into either side.
    path.moveTo(r.center().x(), r.top());
    path.arcTo(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius, 90, -90);
    path.arcTo(r.right() - 2 * radius, r.bottom() - 2 * radius, 2 * radius, 2 * radius, 0, -90);
    path.arcTo(r.left(), r.bottom() - 2 * radius, 2 * radius, 2 * radius, 270, -90);
    path.lineTo(r.topLeft());
    path.closeSubpath();
    return path;
}

void KTCodeSenseView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int n = int(controller_->matches().size());
    const qreal w = width();
    painter.fillPath(almostRoundedBezierPathInRect(QRectF(0, 0, w, 2 * margin + rowHeight * n), 4),
                     QColor::fromRgbF(1, 1, 1, 0.9f));
    const QFont plain = rowFont(false);
    const QFont bold = rowFont(true);
    const int selected = controller_->selectedMatch();
    for (int i = 0; i < n; ++i) {
        const QRectF row(margin, margin + rowHeight * i, w - 2 * margin, rowHeight);
        QColor textColour = QColor::fromRgbF(0.18f, 0.18f, 0.18f);
        if (i == selected) {
            QLinearGradient gradient(row.topLeft(), row.bottomLeft());
            gradient.setColorAt(0, QColor::fromRgbF(0.32f, 0.55f, 0.83f));
            gradient.setColorAt(1, QColor::fromRgbF(0.06f, 0.34f, 0.67f));
            painter.fillPath(almostRoundedBezierPathInRect(row, 3), gradient);
            textColour = Qt::white;
        }
        const QString left = controller_->matchLeftForIndex(i);
        const QString right = controller_->matchRightForIndex(i);
        const QFontMetricsF plainMetrics(plain, this);
        const QFontMetricsF boldMetrics(bold, this);
        const qreal x = 5;
        const qreal available = w - 10;
        // Centres the text in the row: ascent 11 and descent 3 put the baseline 13.5 below the
        // row's top, leaving 2.5 free above and below.
        const qreal baseline = row.top() + (rowHeight + plainMetrics.ascent() - plainMetrics.descent()) / 2.0;
        // Cut short at the tail only what does not fit.
        const auto fit = [](const QFontMetricsF& m, const QString& text, qreal width) {
            return m.horizontalAdvance(text) <= width + 0.5 ? text : m.elidedText(text, Qt::ElideRight, std::max<qreal>(0, width));
        };
        // The typed part is fitted first and the bold rest gets what remains, so in a narrow
        // window the rest is cut before it.
        const QString leftShown = fit(plainMetrics, left, available);
        const qreal leftWidth = plainMetrics.horizontalAdvance(leftShown);
        const QString rightShown = fit(boldMetrics, right, available - leftWidth);
        auto drawRun = [&](const QColor& colour, qreal dy) {
            painter.setPen(colour);
            painter.setFont(plain);
            painter.drawText(QPointF(x, baseline + dy), leftShown);
            painter.setFont(bold);
            painter.drawText(QPointF(x + leftWidth, baseline + dy), rightShown);
        };
        if (i == selected)
            drawRun(QColor::fromRgbF(0, 0, 0, 0.3f), 1);  // the shadow under white text
        drawRun(textColour, 0);
    }
}

void KTCodeSenseView::mousePressEvent(QMouseEvent* event)
{
    const qreal y = event->position().y();
    if (y < margin || y > height() - margin)
        return;
    controller_->setSelectedMatch(int(y / rowHeight));
    update();
}

void KTCodeSenseView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // A drag can leave the view while the button is held; the row then falls outside the list and
    // setSelectedMatch clamps it to the first or last name.
    controller_->setSelectedMatch(int(std::floor(event->position().y() / rowHeight)));
    update();
}
