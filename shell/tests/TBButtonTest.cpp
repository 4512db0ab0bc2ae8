/*
 * Checks that a button fires when the mouse is released over it, whatever path the pointer took
 * since the press. Synthetic mouse events go straight to the button, and a counter on its signal
 * shows the result.
 */
#include "shell/tabs/TBButton.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

void send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

TEST(TBButton, ReleaseAddsOnlyWithThePointerBackInside)
{
    TBButton button;
    button.resize(24, 24);
    int fired = 0;
    QObject::connect(&button, &TBButton::triggered, [&] { ++fired; });

    struct Case { const char* what; QList<QPoint> drags; int fired; };
    for (const Case& c : {Case{"released outside", {{40, 40}}, 0},
                          Case{"moved back inside", {{40, 40}, {5, 5}}, 1},
                          Case{"never left", {}, 1}}) {
        fired = 0;
        send(&button, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
        EXPECT_EQ(button.mouseState(), 1) << c.what;
        for (const QPoint& p : c.drags)
            send(&button, QEvent::MouseMove, p, Qt::LeftButton);
        // The release lands where the last drag ended, or on the press point if there was none. No
        // button is held any more, so the button set is empty.
        send(&button, QEvent::MouseButtonRelease, c.drags.isEmpty() ? QPoint(5, 5) : c.drags.last(), Qt::NoButton);
        EXPECT_EQ(fired, c.fired) << c.what;
        EXPECT_EQ(button.mouseState(), 0) << c.what;
    }
}

}  // namespace
