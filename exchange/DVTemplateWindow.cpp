/*
 * Sets up a translucent tool window of fixed size, which can be centred and closes on Escape.
 */
#include "exchange/DVTemplateWindow.h"

#include <QKeyEvent>

DVTemplateWindow::DVTemplateWindow(const QRect& contentRect, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(contentRect);
    setFixedSize(contentRect.size());
}

void DVTemplateWindow::centreOver(const QWidget* other)
{
    if (!other)
        return;
    // Takes the top-level frame, so other may be a child widget: x 100, width 800 and own width
    // 300 give 350.
    const QRect main = other->window()->frameGeometry();
    move(main.x() + main.width() / 2 - width() / 2, main.y() + main.height() / 2 - height() / 2);
}

void DVTemplateWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}
