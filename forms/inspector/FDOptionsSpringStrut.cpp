/*
 * Keeps a three-state value and draws it as a dotted line, a double line or both. A mouse release
 * goes through click, which changes the value before sending the action, so the target reads the
 * new one; setOn changes it without telling the target.
 */
#include "forms/inspector/FDOptionsSpringStrut.h"

#include "platform/KTTargetAction.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

FDOptionsSpringStrut::FDOptionsSpringStrut(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void FDOptionsSpringStrut::setOn(int on)
{
    on_ = (on < Off || on > Mixed) ? Off : on;
    update();
}

void FDOptionsSpringStrut::setEnabled(bool enabled)
{
    on_ = Off;
    enabled_ = enabled;
    update();
}

void FDOptionsSpringStrut::click(const QPoint& at)
{
    // Releasing the mouse outside the toggle cancels the click.
    if (!rect().contains(at))
        return;
    // Mixed counts as not Off, so it goes to Off and a click never produces Mixed.
    on_ = on_ == Off ? On : Off;
    update();
    if (target_)
        KTTargetAction::send(target_, action_, this);
}

void FDOptionsSpringStrut::mouseReleaseEvent(QMouseEvent* event)
{
    click(event->position().toPoint());
}

void FDOptionsSpringStrut::drawDottedLine(QPainter& p, const QRect& r, const QColor& c)
{
    // The longer side gives the direction; a square counts as vertical. The dots take the middle
    // row or column of the 3-point band.
    if (r.width() > r.height()) {
        for (int i = 1; i < r.width(); i += 2)
            p.fillRect(QRect(r.x() + i, r.y() + 1, 1, 1), c);
    } else {
        for (int i = 1; i < r.height(); i += 2)
            p.fillRect(QRect(r.x() + 1, r.y() + i, 1, 1), c);
    }
}

void FDOptionsSpringStrut::drawDoubleLine(QPainter& p, const QRect& r, const QColor& c)
{
    // Uses the outer two rows or columns and leaves the middle free, so in the mixed state the
    // dots show between the lines.
    if (r.width() > r.height()) {
        p.fillRect(QRect(r.x(), r.y(), r.width(), 1), c);
        p.fillRect(QRect(r.x(), r.y() + 2, r.width(), 1), c);
    } else {
        p.fillRect(QRect(r.x(), r.y(), 1, r.height()), c);
        p.fillRect(QRect(r.x() + 2, r.y(), 1, r.height()), c);
    }
}

void FDOptionsSpringStrut::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor c = inside_ ? QColor(Qt::white) : QColor::fromRgbF(0.031, 0.176, 0.302);
    c.setAlphaF(enabled_ ? 1.0 : 0.5);
    // Centres the 3-point band: a height of 10 puts it on rows 4 to 6.
    const QRect band = horizontal_ ? QRect(0, int(std::round(height() / 2.0 - 1)), width(), 3)
                                   : QRect(int(std::round(width() / 2.0 - 1)), 0, 3, height());
    if (on_ == On || on_ == Mixed)
        drawDottedLine(p, band, c);
    if (on_ == Off || on_ == Mixed)
        drawDoubleLine(p, band, c);
}
