/*
 * Hosts one page of the popover, cuts the window to that page's outline and asks the controller to
 * hide it when the user turns elsewhere. Loss of activation and presses seen by the
 * application-wide filter both end in resignKeyWindow(); Escape calls the controller directly. The
 * filter is installed only while the window is shown.
 */
#include "panels/info/KTInfoWindow.h"
#include "platform/KTCompositor.h"

#include "panels/info/KTInfoController.h"
#include "panels/info/KTInfoView.h"
#include "panels/info/KTInspectorView.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>

KTInfoWindow::KTInfoWindow(QWidget* host)
    : QWidget(host, Qt::Tool | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("KTInfoWindow"));
    KTCompositor::adaptWindow(this, Qt::white);
}

void KTInfoWindow::setContentView(QWidget* page)
{
    if (page == content_)
        return;
    if (content_)
        content_->hide();
    content_ = page;
    if (!page)
        return;
    // setParent() hides a widget, which is why show() follows below.
    if (page->parentWidget() != this)
        page->setParent(this);
    // The page must have its new size before updateShape(), because outline() scales to the page's
    // own width and height.
    page->setGeometry(rect());
    page->show();
    updateShape();
    if (isVisible())
        page->setFocus(Qt::OtherFocusReason);
}

void KTInfoWindow::resizeEvent(QResizeEvent*)
{
    if (content_)
        content_->setGeometry(rect());
    updateShape();
}

void KTInfoWindow::updateShape()
{
    QPainterPath shape;
    if (auto* menu = qobject_cast<KTInfoView*>(content_.data()))
        shape = menu->outline();
    else if (auto* inspector = qobject_cast<KTInspectorView*>(content_.data()))
        shape = inspector->outline();
    // An unknown page type or no page leaves the path empty, and the window then goes unmasked.
    if (shape.isEmpty() || width() < 4 || height() < 4)
        clearMask();
    else
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void KTInfoWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        resignKeyWindow();
    QWidget::changeEvent(event);
}

void KTInfoWindow::showEvent(QShowEvent*)
{
    qApp->installEventFilter(this);
}

void KTInfoWindow::hideEvent(QHideEvent*)
{
    qApp->removeEventFilter(this);
}

bool KTInfoWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        // The filter also sees objects that are not widgets; the cast yields null for those and
        // they are passed over.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() != this)
            resignKeyWindow();
    }
    // The press is only observed, so the widget under the pointer still receives it.
    return false;
}

void KTInfoWindow::resignKeyWindow()
{
    // A window without a host is not a popover of anything: it stays.
    if (parentWidget() && controller_)
        controller_->setShown(false);
}

void KTInfoWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && controller_) {
        controller_->setShown(false);
        return;
    }
    QWidget::keyPressEvent(event);
}
