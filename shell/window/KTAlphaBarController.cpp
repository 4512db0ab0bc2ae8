/*
 * Creates the strip in two steps and then resizes it with its window. The constructor only stores
 * the window; awakeFromNib() must be called to start the timer that builds the view. From then on
 * an event filter on the window passes its resizes to toolbarViewSizeDidChange().
 */
#include "shell/window/KTAlphaBarController.h"

#include "shell/window/KTAlphaBarView.h"

#include <QEvent>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

const double barHeight = 22.0;

QWidget* toolbarViewOfWindow(QWidget* window)
{
    if (!window)
        return nullptr;
    // Looks at direct children only; a toolbar nested deeper is not found.
    for (QObject* child : window->children())
        if (auto* bar = qobject_cast<QToolBar*>(child))
            return bar;
    return nullptr;
}

KTAlphaBarController::KTAlphaBarController(QWidget* window)
    : QObject(window)
    , window_(window)
{
}

void KTAlphaBarController::awakeFromNib()
{
    // With this object as the timer's context, a controller destroyed within the 50 ms is not
    // called.
    QTimer::singleShot(50, this, [this] { awakeFromSomething(); });
}

void KTAlphaBarController::awakeFromSomething()
{
    // The strip decorates the window it was made for, whichever document is current.
    if (!window_ || view_)
        return;
    toolbarView_ = toolbarViewOfWindow(window_);
    view_ = new KTAlphaBarView(window_);
    window_->installEventFilter(this);
    toolbarViewSizeDidChange();
    view_->lower();
    view_->show();
    view_->repaint();
}

void KTAlphaBarController::toolbarViewSizeDidChange()
{
    if (window_ && view_)
        view_->setGeometry(0, 0, window_->width(), int(barHeight));
}

bool KTAlphaBarController::eventFilter(QObject* watched, QEvent* event)
{
    // Only watches: the resize still reaches the window, whose width is already the new one here.
    if (watched == window_ && event->type() == QEvent::Resize)
        toolbarViewSizeDidChange();
    return QObject::eventFilter(watched, event);
}
