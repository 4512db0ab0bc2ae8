/*
 * Fills the exposed area with a grey chosen at paint time from the window's active state: 0.251
 * when active, 0.529 otherwise.
 */
#include "shell/sourcelist/KTSourceListScrollView.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

KTSourceListScrollView::KTSourceListScrollView(QWidget* parent)
    : QWidget(parent)
{
}

void KTSourceListScrollView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const double g = window()->isActiveWindow() ? 0.251 : 0.529;
    p.fillRect(event->rect(), QColor::fromRgbF(g, g, g, 1));
}

void KTSourceListScrollView::changeEvent(QEvent* event)
{
    // Activation alone need not cause a repaint, so without this the old grey could remain.
    if (event->type() == QEvent::ActivationChange)
        update();
    QWidget::changeEvent(event);
}
