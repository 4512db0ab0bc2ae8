// The line that says why a typed text was refused is seen: a refusal found during a click (the
// press on another cell ends the edit) stays shown after the click is over.

#include "platform/testing/KTTestWait.h"
#include "toolkit/controls/KTRefusalTip.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <QToolTip>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A press or a release as the window system delivers it (the program's idea of the buttons held
// follows it).
void mouse(QWidget* w, QEvent::Type type)
{
    const QPointF at(10, 10);
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
        w->window()->windowHandle(), at, w->mapToGlobal(at), held, Qt::LeftButton, type);
}

// Refuses at the press of a click, as a cell whose edit the click ends.
class Refusing : public QWidget {
protected:
    void mousePressEvent(QMouseEvent*) override
    {
        KTRefusalTip::show(this, mapToGlobal(QPoint(0, height())), QStringLiteral("\u201CQty\u201D takes a number."));
    }
};

}  // namespace

TEST(KTRefusalTip, ARefusalFoundDuringAClickIsShownOnceTheClickIsOver)
{
    QToolTip::hideText();
    Refusing w;
    w.resize(200, 40);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(KTTestWait::until([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }));
    mouse(&w, QEvent::MouseButtonPress);
    // Turns go by with the button held: the line waits for it (shown now, the release would
    // hide it at once).
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_FALSE(QToolTip::isVisible());
    mouse(&w, QEvent::MouseButtonRelease);
    EXPECT_TRUE(KTTestWait::until([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("\u201CQty\u201D takes a number."));

    // A widget that went before the click was over shows nothing.
    QToolTip::hideText();
    auto* gone = new Refusing;
    gone->resize(200, 40);
    gone->show();
    ASSERT_TRUE(KTTestWait::until([&] { return gone->windowHandle() && gone->windowHandle()->isExposed(); }));
    mouse(gone, QEvent::MouseButtonPress);
    delete gone;
    mouse(&w, QEvent::MouseButtonRelease);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(QToolTip::isVisible());
}
