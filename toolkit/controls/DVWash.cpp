/*
 * Fills its area with one colour and swallows the mouse, wheel and key events it receives, so they
 * do not reach the parent.
 */
#include "toolkit/controls/DVWash.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

DVWash::DVWash(QWidget* parent) : QWidget(parent)
{
    // Key events go to the focus widget, so the wash must be able to take focus by click or tab.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoMousePropagation);
}

DVWash::DVWash(const QRect& frame, const QColor& color, QWidget* parent) : DVWash(parent)
{
    setGeometry(frame);
    color_ = color;
}

void DVWash::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void DVWash::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // A translucent colour blends with what lies beneath.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillRect(event->rect(), color_);
}

void DVWash::mousePressEvent(QMouseEvent* event) { event->accept(); }
void DVWash::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void DVWash::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void DVWash::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void DVWash::wheelEvent(QWheelEvent* event) { event->accept(); }
void DVWash::keyPressEvent(QKeyEvent* event) { event->accept(); }
void DVWash::keyReleaseEvent(QKeyEvent* event) { event->accept(); }
