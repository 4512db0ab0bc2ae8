/*
 * Paints a vertical grey gradient and turns a mouse release over the widget into triggered().
 */
#include "shell/tabs/DVAddTabButton.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

DVAddTabButton::DVAddTabButton(QWidget* parent)
    : QWidget(parent)
{
}

void DVAddTabButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor::fromRgbF(0.906f, 0.906f, 0.906f));
    g.setColorAt(1, QColor::fromRgbF(0.812f, 0.812f, 0.812f));
    p.fillRect(rect(), g);
}

// QWidget's own handler would ignore the press; this empty one leaves it accepted, so the matching
// release arrives here.
void DVAddTabButton::mousePressEvent(QMouseEvent*)
{
}

void DVAddTabButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (rect().contains(e->position().toPoint()))
        emit triggered(this);
}
