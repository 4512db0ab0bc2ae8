// The record switcher pop-up: where it opens against the document window and the screen, which
// segment a click presses, what a press, drag and release send, and showing and hiding.

#include "platform/KTEnvironment.h"
#include "shell/bars/KTRecordSwitcherBackgroundView.h"
#include "shell/bars/KTRecordSwitcherController.h"
#include "shell/bars/KTRecordSwitcherWindow.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class Recorder : public QObject {
    Q_OBJECT
public:
    QStringList calls;
    Q_INVOKABLE void gotoFirstRow(QObject*) { calls << "first"; }
    Q_INVOKABLE void gotoPreviousRow(QObject*) { calls << "previous"; }
    Q_INVOKABLE void gotoNextRow(QObject*) { calls << "next"; }
    Q_INVOKABLE void gotoLastRow(QObject*) { calls << "last"; }
    Q_INVOKABLE void refreshValueOfTextField(QObject*) { calls << "refresh"; }
};

void mouse(QWidget* w, QEvent::Type type, QPointF at)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace

TEST(RecordSwitcher, PlacementBelowTheWindowOrAboveTheScreenBottom)
{
    const QRect screen(0, 0, 1440, 900);
    struct Case {
        const char* what;
        QRect window;
        int buttonLeft, buttonWidth;
        QPoint topLeft;
        bool upsideDown;
    };
    const Case cases[] = {
        // Centred on the row button (100 + 20 + 30 - 81), 8 points under the window's bottom edge.
        {"well above the bottom", QRect(100, 100, 800, 500), 20, 60, QPoint(69, 608), false},
        {"just room enough (36 points)", QRect(0, 0, 800, 864), 0, 40, QPoint(-61, 872), false},
        // Less than 36 points below the window: 56 points above the screen's bottom, arrow down.
        {"35 points below", QRect(0, 0, 800, 865), 0, 40, QPoint(-61, 900 - 56 - 28), true},
        {"window off the bottom", QRect(200, 600, 600, 400), 100, 50, QPoint(200 + 100 + 25 - 81, 816), true},
    };
    for (const Case& c : cases) {
        const auto at = KTRecordSwitcherController::placement(c.window, c.buttonLeft, c.buttonWidth, screen);
        EXPECT_EQ(at.topLeft, c.topLeft) << c.what;
        EXPECT_EQ(at.upsideDown, c.upsideDown) << c.what;
    }
}

TEST(RecordSwitcher, SegmentsAndClicks)
{
    struct Case {
        double x, y;
        int segment;
    };
    // In the view's own coordinates: where segments touch, the lower number wins.
    const Case cases[] = {{-1, 0, 0},   {29.5, 10, 0}, {30, 10, 1}, {59.9, 21.9, 1}, {60, 10, -1}, {102.9, 10, -1},
                          {103, 10, 2}, {133.5, 5, 2}, {134, 5, 3}, {163.9, 5, 3},   {164, 5, -1}, {40, 22, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(KTRecordSwitcherBackgroundView::segmentAt({c.x, c.y}), c.segment) << c.x << "," << c.y;
    EXPECT_TRUE(KTRecordSwitcherBackgroundView::rectForSegment(4).isEmpty());
    EXPECT_EQ(KTRecordSwitcherBackgroundView::selectorForSegment(2), "gotoNextRow");

    Recorder delegate;
    KTRecordSwitcherBackgroundView view;
    view.resize(KTRecordSwitcherController::kWidth, KTRecordSwitcherController::kHeight);
    view.setDelegate(&delegate);
    // Arrow up: the body is the lower 22 points of the widget.
    EXPECT_EQ(view.toViewCoordinates({10, 27}), QPointF(10, 1));
    mouse(&view, QEvent::MouseButtonPress, {110, 20});  // next
    EXPECT_EQ(view.selIndex(), 2);
    mouse(&view, QEvent::MouseMove, {140, 20});  // dragged onto last
    EXPECT_EQ(view.selIndex(), 3);
    mouse(&view, QEvent::MouseButtonRelease, {140, 20});
    EXPECT_EQ(delegate.calls, QStringList{"last"});
    EXPECT_EQ(view.selIndex(), -1);
    // Released off every segment: nothing.
    mouse(&view, QEvent::MouseButtonPress, {10, 20});
    mouse(&view, QEvent::MouseMove, {80, 20});
    mouse(&view, QEvent::MouseButtonRelease, {80, 20});
    EXPECT_EQ(delegate.calls, QStringList{"last"});
    // Upside down the body is the top of the widget.
    view.setIsUpsideDown(true);
    mouse(&view, QEvent::MouseButtonPress, {10, 2});
    mouse(&view, QEvent::MouseButtonRelease, {10, 2});
    EXPECT_EQ(delegate.calls, (QStringList{"last", "first"}));
    // A delegate without the moves gets nothing and nothing breaks.
    QObject silent;
    view.setDelegate(&silent);
    mouse(&view, QEvent::MouseButtonPress, {10, 2});
    mouse(&view, QEvent::MouseButtonRelease, {10, 2});
    EXPECT_EQ(view.selIndex(), -1);
}

TEST(RecordSwitcher, ShowingAndHiding)
{
    KTEnvironment::setScreenRectOverride([] { return QRect(0, 0, 1440, 900); });
    QWidget window;
    window.setGeometry(100, 100, 600, 400);
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton("Record", &window);
    layout->addWidget(button);
    window.show();
    Recorder delegate;
    KTRecordSwitcherController switcher(&window, button, &delegate);
    EXPECT_FALSE(switcher.isShown());
    EXPECT_FALSE(switcher.row()->isEnabled());

    switcher.toggle();
    ASSERT_TRUE(switcher.isShown());
    EXPECT_EQ(switcher.mainWindow(), &window);
    EXPECT_TRUE(switcher.row()->isEnabled());
    EXPECT_EQ(delegate.calls, QStringList{"refresh"});
    EXPECT_FALSE(switcher.view()->isUpsideDown());
    EXPECT_EQ(switcher.window()->y(), window.frameGeometry().bottom() + 1 + 8);
    // Showing again does nothing.
    switcher.setShown(true);
    EXPECT_EQ(delegate.calls, QStringList{"refresh"});

    // Losing the keyboard hides it, and isShown follows the window.
    switcher.window()->resignKeyWindow();
    EXPECT_FALSE(switcher.isShown());
    EXPECT_FALSE(switcher.row()->isEnabled());
    switcher.toggle();
    EXPECT_TRUE(switcher.isShown());
    switcher.window()->hide();  // closed by a click elsewhere
    EXPECT_FALSE(switcher.isShown());
    EXPECT_FALSE(switcher.row()->isEnabled());
    switcher.toggle();
    EXPECT_TRUE(switcher.isShown());
    switcher.toggle();
    EXPECT_FALSE(switcher.isShown());
    KTEnvironment::setScreenRectOverride({});
}

#include "RecordSwitcherTest.moc"
