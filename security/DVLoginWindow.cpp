/*
 * Centres the window and fades it out through fade(), which reschedules itself until the opacity
 * reaches zero.
 */
#include "security/DVLoginWindow.h"

#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNGeometry.h"

DVLoginWindow::DVLoginWindow(const QSize& size, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    const QRect screen = RNGeometry::primaryScreen();
    setGeometry(QRect(screen.x() + (screen.width() - size.width()) / 2, screen.y() + (screen.height() - size.height()) / 2,
                      size.width(), size.height()));
}

void DVLoginWindow::orderOut()
{
    // A second call during a fade would start another chain of timers and double its speed.
    if (fading_ || !isVisible())
        return;
    fading_ = true;
    RNAnimationClock::schedule(0.05, this, [this] { fade(); });
}

void DVLoginWindow::fade()
{
    // Tenths, counted without rounding drift.
    const int tenths = int(windowOpacity() * 10 + 0.5);
    if (tenths > 0) {
        setWindowOpacity((tenths - 1) / 10.0);
        RNAnimationClock::schedule(0.05, this, [this] { fade(); });
        return;
    }
    fading_ = false;
    setWindowOpacity(1.0);
    hide();
}
