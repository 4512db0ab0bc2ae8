/*
 * Paints a dark rounded panel and hosts one content widget in a layout without margins.
 */
#include "services/DVFastAccessWindow.h"
#include "platform/KTCompositor.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

DVFastAccessWindow::DVFastAccessWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("DVFastAccessWindow"));
    // Lets the corners outside the rounded panel show what is behind the window.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowOpacity(0.85);
    KTCompositor::adaptWindow(this);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void DVFastAccessWindow::setContentView(QWidget* view)
{
    // Setting the current view again must stop here, or the code below would schedule that same
    // view for deletion.
    if (content_ == view)
        return;
    if (content_) {
        // Freed once control is back in the event loop: the old content may be the caller.
        layout()->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = view;
    if (view) {
        view->setParent(this);
        layout()->addWidget(view);
        view->show();
    }
}

void DVFastAccessWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    // The half-pixel inset centres the one-pixel outline on whole pixels, so it stays sharp and
    // inside the window.
    panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    painter.fillPath(panel, QColor(28, 28, 30, 240));
    painter.setPen(QColor(255, 255, 255, 60));
    painter.drawPath(panel);
}
