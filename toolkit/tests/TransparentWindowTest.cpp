/*
 * Builds one frameless, see-through window and checks its starting state, that switching the
 * shadow off leaves the frameless flag alone, and that mouse events sent straight to it are
 * accepted without moving it.
 */
#include "toolkit/controls/TransparentWindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

TEST(TransparentWindow, FramelessClearAndStill)
{
    TransparentWindow w(QRect(40, 50, 200, 100));
    EXPECT_EQ(w.geometry(), QRect(40, 50, 200, 100));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(w.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(w.backgroundColor().alpha(), 0);
    EXPECT_FALSE(w.isOpaque());
    EXPECT_TRUE(w.hasShadow());
    EXPECT_DOUBLE_EQ(w.windowOpacity(), 1.0);
    EXPECT_TRUE(w.canBecomeKeyWindow());

    w.setHasShadow(false);
    EXPECT_FALSE(w.hasShadow());
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));

    // A drag on the background neither moves the window nor goes further.
    w.show();
    // Local and global positions differ by the window's origin, (10, 10) + (40, 50) = (50, 60), so
    // the two events describe a consistent drag of 20 pixels each way.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(50, 60), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 30), QPointF(70, 80), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    EXPECT_TRUE(press.isAccepted());
    QApplication::sendEvent(&w, &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(w.geometry(), QRect(40, 50, 200, 100));
}
