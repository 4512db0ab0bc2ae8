/*
 * Sets up a top-level window that Qt shows without giving it the focus, and keeps the content view
 * as large as the window.
 */
#include "scripting/completion/KTCodeSenseWindow.h"

#include "scripting/completion/KTCodeSenseView.h"

KTCodeSenseWindow::KTCodeSenseWindow(KTCodeSenseController* controller)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), controller_(controller)
{
    setObjectName(QStringLiteral("codeSenseWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 100, 100);
}

void KTCodeSenseWindow::setContentView(KTCodeSenseView* view)
{
    contentView_ = view;
    // Reparenting makes the window the view's owner, so deleting the window deletes the view too.
    view->setParent(this);
    view->setGeometry(rect());
}

void KTCodeSenseWindow::setFrame(const QRect& frame)
{
    setGeometry(frame);
    if (contentView_)
        contentView_->update();
}

void KTCodeSenseWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (contentView_)
        contentView_->setGeometry(rect());
}
