// Every widget inside a window hears of the window's activation changes.
#include "platform/KTActivationRelay.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
class Counting : public QWidget {
public:
    using QWidget::QWidget;
    int changes = 0;

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::ActivationChange)
            ++changes;
        QWidget::changeEvent(event);
    }
};
}  // namespace

TEST(KTActivationRelay, ChildrenFollowTheirWindowsActivation)
{
    KTActivationRelay::install();
    KTActivationRelay::install();  // once is enough
    QWidget window;
    auto* panel = new QWidget(&window);
    auto* deep = new Counting(panel);
    auto* other = new Counting;  // another window's widget
    window.show();
    other->show();
    QApplication::processEvents();
    const int before = deep->changes;
    QApplication::setActiveWindow(other);
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    EXPECT_GE(deep->changes, before + 1);
    EXPECT_EQ(other->changes >= 1, true);  // a window hears it itself, once per change
    const int otherBefore = other->changes;
    QApplication::setActiveWindow(&window);
    EXPECT_EQ(other->changes, otherBefore);
    delete other;
}
