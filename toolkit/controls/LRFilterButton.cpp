/*
 * Sizes a button from its title and paints it in one of two looks, taking the on look when the
 * button is checked or hovered. Entering and leaving only set hovered_ and ask for a repaint; the
 * checked state stays as it was. Measuring and drawing share titleFont and the padding, so the two
 * stay in step when either is changed.
 */
#include "toolkit/controls/LRFilterButton.h"

#include "toolkit/controls/LRFilterBar.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int horizontalPadding = 8;  // the off look draws its title 8 points in
}

LRFilterButton::LRFilterButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent)
{
    setCheckable(true);  // push on, push off
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setFont(titleFont());
}

QFont LRFilterButton::titleFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(12);
    return font;
}

// A title 40 wide in a font 15 high gives 40 + 2 * 8 = 56 by 15 + 4 = 19.
QSize LRFilterButton::sizeHint() const
{
    const QFontMetrics metrics(titleFont());
    const int width = metrics.horizontalAdvance(text()) + 2 * horizontalPadding;
    const int height = metrics.height() + 4;
    return {width, height};
}

void LRFilterButton::drawInterior(QPainter& painter, const QRectF& frame, bool on) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(titleFont());
    if (on) {
        // The recessed look: a dark pill, shaded from the top, with a white title.
        const QRectF pill = frame.adjusted(0.5, 0.5, -0.5, -0.5);
        // The half-unit inset puts the outline, 1 wide, on whole pixels. A frame 19 high gives a
        // pill of 18 and a radius of 9, so the ends are half circles.
        const qreal radius = pill.height() / 2;
        QLinearGradient fill(pill.topLeft(), pill.bottomLeft());
        fill.setColorAt(0, QColor::fromRgbF(0.36f, 0.39f, 0.44f));
        fill.setColorAt(1, QColor::fromRgbF(0.50f, 0.53f, 0.58f));
        QPainterPath path;
        path.addRoundedRect(pill, radius, radius);
        painter.fillPath(path, fill);
        painter.setPen(QPen(QColor::fromRgbF(0.30f, 0.32f, 0.36f, 0.8f), 1));
        painter.drawPath(path);
        // A light lower edge, as a groove pressed into the bar shows.
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.35f), 1));
        painter.drawLine(QPointF(pill.left() + radius, pill.bottom() + 0.5),
                         QPointF(pill.right() - radius, pill.bottom() + 0.5));
        painter.setPen(QColor::fromRgbF(0, 0, 0, 0.35f));
        // The dark copy goes first and one higher, so the white title covers all but its upper
        // rim.
        painter.drawText(frame.translated(0, -1), Qt::AlignCenter, text());
        painter.setPen(Qt::white);
        painter.drawText(frame, Qt::AlignCenter, text());
    } else {
        // Off: the bar's gradient over the whole frame, bottomColor at the top edge.
        QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
        fill.setColorAt(0, LRFilterBar::bottomColor());
        fill.setColorAt(1, LRFilterBar::topColor());
        painter.fillRect(frame, fill);
        painter.setPen(Qt::black);
        // At the width from sizeHint, the title starts where centring puts it in the on look, so
        // hovering does not shift it sideways.
        painter.drawText(frame.translated(horizontalPadding, -1), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
    painter.restore();
}

void LRFilterButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawInterior(painter, QRectF(rect()), isChecked() || (hovered_ && hoverLook_));
}

void LRFilterButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QPushButton::enterEvent(event);
}

void LRFilterButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QPushButton::leaveEvent(event);
}
