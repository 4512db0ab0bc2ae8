/*
 * Sends hand-made mouse events to the source list table and the panel button, and moves a fake
 * clock for the flashing attributes view, so that nothing depends on a real pointer or on elapsed
 * time. Small receiver objects count or collect what the widgets send, and the checks compare
 * those records after each step. Steps within a test build on one another, since selection,
 * pressed state and flash start carry over. The clock override is global and has to be removed
 * before the test that set it ends.
 */
#include "platform/KTEnvironment.h"
#include "shell/sourcelist/SourceListTableView.h"
#include "shell/sourcelist/SourceListTableViewDelegate.h"
#include "shell/sourcelist/SourceListTextCell.h"
#include "shell/tests/ShellTestSupport.h"
#include "shell/window/DVAttributesView.h"
#include "shell/window/KTCoolWindowButton.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace {

// It is both a QObject and an implementer of the delegate interface. The table also accepts a
// QObject without that interface, which the end of the first test relies on.
class ListDelegate : public QObject, public SourceListTableViewDelegate {
    Q_OBJECT
public:
    int notices = 0;
    void tableViewDidMouseUp(SourceListTableView*, QMouseEvent*) override { ++notices; }
};

class PanelOwner : public QObject {
    Q_OBJECT
public:
    QList<QObject*> clicks;

public slots:
    void connectPressed(QObject* sender) { clicks.append(sender); }
};

// The held buttons are empty on a release, as Qt reports the state after the event. Moves are sent
// with the left button held, so they count as drags.
void mouse(QWidget* widget, QEvent::Type type, const QPoint& point)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(point), QPointF(widget->mapToGlobal(point)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The events go to the viewport because a Qt item view takes its mouse input there, and visualRect
// gives points in the same coordinates.
void clickRow(SourceListTableView& table, const QPoint& point)
{
    mouse(table.viewport(), QEvent::MouseButtonPress, point);
    mouse(table.viewport(), QEvent::MouseButtonRelease, point);
}

}  // namespace

TEST(SourceListTableView, ClicksThatKeepTheSelectionAreReported)
{
    QStandardItemModel model(3, 2);
    for (int row = 0; row < 3; ++row)
        model.setItem(row, 1, new QStandardItem(QStringList({"Overview", "Users", "Groups"}).at(row)));
    SourceListTableView table;
    table.setModel(&model);
    table.resize(200, 200);
    table.show();
    ListDelegate listener;
    table.setDelegate(&listener);
    const QPoint row0 = table.visualRect(model.index(0, 1)).center();
    const QPoint row1 = table.visualRect(model.index(1, 1)).center();
    // Must lie under the third row yet inside the table's height of 200.
    const QPoint below(50, 180);

    // The notices are running totals and each step starts from the selection the step before left,
    // so the order of the rows matters.
    struct Step { QPoint at; int notices; int selected; };
    const Step steps[] = {
        {below, 1, -1},  // nothing selected before or after
        {row0, 1, 0},    // a new selection: no notice
        {row0, 2, 0},    // the selected row again
        {row1, 2, 1},
    };
    for (const Step& step : steps) {
        clickRow(table, step.at);
        EXPECT_EQ(listener.notices, step.notices) << step.at.y();
        const QModelIndexList rows = table.selectionModel()->selectedRows();
        EXPECT_EQ(rows.isEmpty() ? -1 : rows.first().row(), step.selected) << step.at.y();
    }

    // A delegate that does not take the notice gets nothing, and nothing fails.
    QObject plain;
    table.setDelegate(&plain);
    clickRow(table, row1);
    table.setDelegate(nullptr);
    clickRow(table, row1);
    // Row 1 was already selected, so each of the two clicks would have raised the count had the
    // listener still been attached.
    EXPECT_EQ(listener.notices, 2);
}

TEST(SourceListTableView, RowBackgroundsTileAndFollowTheOverviewRow)
{
    // The left edge 10.5 is rounded down to 10. Three tiles of 30 would end at 100, short of the
    // row's right edge at 110.5, so a fourth is needed and ends at 130.
    const QList<QRectF> tiles = SourceListTableView::tileRects(QRectF(10.5, 4, 100, 31), 30);
    ASSERT_EQ(tiles.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tiles.at(i), QRectF(10 + 30 * i, 4, 30, 31)) << i;  // the last reaches past the row

    QImage canvas(120, 40, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    struct Case { bool highlighted; bool overview; QString image; };
    const Case cases[] = {
        {true, true, "SelectedRowBackgroundTop"},
        {false, true, "UnselectedTop"},
        {true, false, "SelectedRowBackground"},
        {false, false, ""},
    };
    // The drawing call returns the name of the image it used. An ordinary row that is not
    // highlighted gets none, hence the empty name.
    for (const Case& c : cases)
        EXPECT_EQ(SourceListTextCell::drawRowBackground(painter, QRectF(0, 0, 100, 31), c.highlighted, c.overview),
                  c.image);
}

TEST(KTCoolWindowButton, OnlyAReleaseInsideSendsTheAction)
{
    KTCoolWindowButton button;
    button.resize(90, 24);
    button.setTitle("Connect");
    PanelOwner owner;

    // Without target and action (as the connect panel has them) a click does nothing.
    mouse(&button, QEvent::MouseButtonPress, {10, 10});
    // The button goes down even when it has nobody to tell; a missing target matters on release.
    EXPECT_TRUE(button.isDown());
    mouse(&button, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_FALSE(button.isDown());

    button.setTarget(&owner);
    button.setAction("connectPressed:");
    mouse(&button, QEvent::MouseButtonPress, {10, 10});
    // x 200 is outside the button's width of 90. The event still goes to the button, as it does
    // for a widget that holds the mouse during a drag.
    mouse(&button, QEvent::MouseMove, {200, 10});
    EXPECT_FALSE(button.isDown());  // dragged out: drawn up
    mouse(&button, QEvent::MouseMove, {20, 10});
    EXPECT_TRUE(button.isDown());
    // The pointer leaves again before the release, because having been inside earlier in the same
    // drag must not count.
    mouse(&button, QEvent::MouseMove, {200, 10});
    mouse(&button, QEvent::MouseButtonRelease, {200, 10});
    EXPECT_TRUE(owner.clicks.isEmpty());
    EXPECT_FALSE(button.isDown());

    mouse(&button, QEvent::MouseButtonPress, {10, 10});
    // The release need not hit the point of the press; anywhere inside the button will do.
    mouse(&button, QEvent::MouseButtonRelease, {12, 11});
    ASSERT_EQ(owner.clicks.size(), 1);
    EXPECT_EQ(owner.clicks.at(0), &button);
}

TEST(DVAttributesView, AFlashRisesAndEndsAtAlphaZero)
{
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'000'000'000'000);
    QDateTime clock = start;
    // The override holds a reference to the local clock, so changing that variable moves the time
    // the view sees.
    KTEnvironment::setClockOverride([&clock] { return clock; });
    DVAttributesView view;
    view.resize(200, 40);

    view.flash();
    EXPECT_EQ(view.alpha(), 0);
    struct Step { int ms; double alpha; };
    // Alpha follows the sine of the elapsed seconds times 3.1415: about 0.707 at 250 ms and almost
    // 1 at 500 ms. At 1000 ms it is still on the curve, about 0.00009, because 3.1415 is a little
    // less than pi. Past one second it is exactly 0.
    const Step steps[] = {{250, std::sin(0.25 * 3.1415)}, {500, std::sin(0.5 * 3.1415)}, {900, std::sin(0.9 * 3.1415)},
                          {1000, std::sin(3.1415)}, {1050, 0.0}};
    for (const Step& step : steps) {
        clock = start.addMSecs(step.ms);
        view.flashStep();
        EXPECT_DOUBLE_EQ(view.alpha(), step.alpha) << step.ms;
    }
    EXPECT_EQ(view.alpha(), 0.0);  // exactly
    EXPECT_GT(std::sin(0.5 * 3.1415), 0.999);

    // A new flash restarts the clock.
    clock = start.addSecs(10);
    view.flash();
    clock = start.addSecs(10).addMSecs(500);
    // Half a second into the second flash. Counted from the first flash this would be long over
    // and alpha would be 0.
    view.flashStep();
    EXPECT_GT(view.alpha(), 0.999);

    // Ended, the panel is its plain light blue with the blue line along the bottom.
    clock = start.addSecs(12);
    view.flashStep();
    const QImage picture = view.grab().toImage();
    // Row 10 is in the body of the panel and row 39 is the last of its 40 rows, where the line
    // lies. Comparing names compares red, green and blue and leaves alpha out.
    EXPECT_EQ(picture.pixelColor(100, 10).name(), DVAttributesView::panelColor().name());
    EXPECT_EQ(picture.pixelColor(100, 39).name(), DVAttributesView::lineColor().name());
    // Removed before clock goes out of scope, or later tests would call a function with a dangling
    // reference.
    KTEnvironment::setClockOverride({});
}

#include "PanelViewsTest.moc"
