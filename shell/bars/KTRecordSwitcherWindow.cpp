#include "shell/bars/KTRecordSwitcherWindow.h"

#include "shell/bars/KTRecordSwitcherController.h"

KTRecordSwitcherWindow::KTRecordSwitcherWindow(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    setObjectName(QStringLiteral("recordSwitcherWindow"));
    setAttribute(Qt::WA_TranslucentBackground);
    // A click outside only closes the pop-up; it does not reach what lies under it (a click on
    // the row button closes it rather than opening it again).
    setAttribute(Qt::WA_NoMouseReplay);
}

void KTRecordSwitcherWindow::resignKeyWindow()
{
    if (controller_)
        controller_->setShown(false);
}

void KTRecordSwitcherWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (controller_)
        controller_->windowDidHide();
}
