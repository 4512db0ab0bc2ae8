/*
 * Checks the path bar that shows a tab widget's pages as crumbs: their positions and separators,
 * the menu for crumbs that do not fit, and which selections reach the target. A fixture joins a
 * real tab widget, the bar and an owner that records each report. Drawing lays out the crumbs, so
 * tests draw before they read positions or images. Expected positions are built from measured
 * label widths and therefore do not depend on the installed font.
 */
#include "shell/bars/DVPathBar.h"
#include "shell/tests/ShellTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Keeps the sender of each report, so tests can check both how often the bar reported and that it
// passed itself.
class PathOwner : public QObject {
    Q_OBJECT
public:
    QList<QObject*> senders;

public slots:
    void pathChanged(QObject* bar) { senders.append(bar); }
};

struct Fixture {
    explicit Fixture(const QStringList& labels, int width = 600)
    {
        // The pages exist before the bar gets the tab widget, and the target is set last.
        for (const QString& label : labels)
            tabs.addTab(new QWidget, label);
        bar.resize(width, 23);
        bar.setTabView(&tabs);
        bar.setTarget(&owner);
        bar.setAction("pathChanged:");
    }
    // Grabbing renders the widget at once, which runs its painting without waiting for a paint
    // event.
    void draw() { bar.grab(); }
    void click(const QPointF& point)
    {
        // A press alone is sent, as the bar acts on it without a release.
        QMouseEvent press(QEvent::MouseButtonPress, point, bar.mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&bar, &press);
    }
    QStringList placed() const
    {
        QStringList names;
        for (const auto& image : bar.placedImages())
            names.append(image.name);
        return names;
    }
    // Gives the x of the first image with that name, or -1 if none was placed. Separator names can
    // repeat, so those are read by index instead.
    qreal placedAt(const QString& name) const
    {
        for (const auto& image : bar.placedImages())
            if (image.name == name)
                return image.x;
        return -1;
    }
    QStringList menuTitles() const
    {
        QStringList titles;
        for (QAction* item : bar.chevMenu()->actions())
            titles.append(item->text());
        return titles;
    }
    // Members are destroyed in reverse order, so the tab widget outlives the bar that was given
    // its address.
    QTabWidget tabs;
    DVPathBar bar;
    PathOwner owner;
};

qreal labelWidth(const QString& label)
{
    return QFontMetricsF(DVPathBar::labelFont()).horizontalAdvance(label);
}

}  // namespace

TEST(DVPathBar, CrumbsAreLaidOutFromTheLeftWithSeparators)
{
    Fixture one({"Customers"});
    one.draw();
    const qreal lw = labelWidth("Customers");
    // For a label 50 wide: the crumb starts at 12, its width is 68, and the closing image sits at
    // 12 + 50 + 6 = 68.
    EXPECT_EQ(one.bar.xCoords().at(0), 12);
    EXPECT_DOUBLE_EQ(one.bar.widths().at(0), lw + 18);
    EXPECT_EQ(one.placed(), QStringList({"SB2ExtremeLeft", "SB2ExtremeRight"}));
    EXPECT_DOUBLE_EQ(one.placedAt("SB2ExtremeRight"), 12 + lw + 6);
    EXPECT_TRUE(one.bar.chevMenu()->isEmpty());
    EXPECT_EQ(one.bar.chevMenu()->title(), "More Items");

    // Three that fit: the separator before the last leads into the selected look, whichever is
    // selected.
    for (int selected : {0, 2}) {
        Fixture three({"Customers", "Orders", "Lines"});
        three.tabs.setCurrentIndex(selected);
        three.draw();
        const auto& x = three.bar.xCoords();
        // Each crumb starts its predecessor's label width plus 23 further on, and its separator 17
        // before it. With a first label of 50 the second crumb is at 85 and the separator at 68, 6
        // past the label.
        EXPECT_DOUBLE_EQ(x.at(1) - x.at(0), labelWidth("Customers") + 23);
        EXPECT_DOUBLE_EQ(x.at(2) - x.at(1), labelWidth("Orders") + 23);
        EXPECT_EQ(three.placed(), QStringList({"SB2ExtremeLeft", "SB2NormalToNormal", "SB2NormalToSelected",
                                               "SB2ExtremeRight"}));
        EXPECT_DOUBLE_EQ(three.bar.placedImages().at(1).x, x.at(1) - 17);
        EXPECT_DOUBLE_EQ(three.bar.placedImages().at(2).x, x.at(2) - 17);
    }

    // With no tabs not even the end images are placed.
    Fixture none({});
    none.draw();
    EXPECT_TRUE(none.placed().isEmpty());
    EXPECT_TRUE(none.bar.chevMenu()->isEmpty());
}

TEST(DVPathBar, CrumbsThatDoNotFitAreReachedThroughTheMenu)
{
    const QStringList labels{"Customers", "Orders", "Lines", "Products", "Suppliers"};
    Fixture wide(labels, 2000);
    wide.draw();
    const qreal third = wide.bar.xCoords().at(2);
    // The third crumb needs up to third + its label + 6: one point less does not fit.
    const int width = int(std::ceil(third + labelWidth("Lines") + 6)) - 1;

    Fixture f(labels, width);
    f.tabs.setCurrentIndex(1);
    // Selecting a tab from outside is reported, so the list is emptied to leave only what the menu
    // causes.
    f.owner.senders.clear();
    f.draw();
    EXPECT_EQ(f.placed(), QStringList({"SB2ExtremeLeft", "SB2NormalToNormal", "SB2NormalToNormal", "SB2Chevrons"}));
    EXPECT_EQ(f.menuTitles(), QStringList({"Lines", "Products", "Suppliers"}));
    const QList<QAction*> items = f.bar.chevMenu()->actions();
    for (int i = 0; i < items.size(); ++i) {
        // The checked and disabled item is the last tab, "Suppliers", although tab 1 is the
        // current one.
        EXPECT_EQ(items.at(i)->isChecked(), i == 2) << i;
        EXPECT_EQ(items.at(i)->isEnabled(), i != 2) << i;
    }

    items.at(1)->trigger();  // "Products"
    // The menu starts at tab 2, the first that does not fit, so its item 1 selects tab 2 + 1 = 3.
    EXPECT_EQ(f.tabs.currentIndex(), 3);
    EXPECT_TRUE(f.owner.senders.isEmpty());  // the bar's own selection is not reported

    // A click on the crumb that does not fit opens the menu.
    f.click(QPointF(f.bar.xCoords().at(2) + 2, 10));
    EXPECT_TRUE(f.bar.chevMenu()->isVisible());
    f.bar.chevMenu()->hide();
}

TEST(DVPathBar, ClicksSelectQuietlyAndOtherSelectionsAreReported)
{
    Fixture f({"Customers", "Orders", "Lines"});
    f.draw();
    const auto& x = f.bar.xCoords();

    f.click(QPointF(x.at(1) + 3, 11));
    EXPECT_EQ(f.tabs.currentIndex(), 1);
    EXPECT_TRUE(f.owner.senders.isEmpty());

    f.click(QPointF(x.at(2) - 2, 11));  // the lead-in belongs to no crumb
    EXPECT_EQ(f.tabs.currentIndex(), 1);

    // The selection is made on the tab widget, not through the bar, and so reaches the owner,
    // unlike the click above.
    f.tabs.setCurrentIndex(2);
    ASSERT_EQ(f.owner.senders.size(), 1);
    EXPECT_EQ(f.owner.senders.at(0), &f.bar);
}

TEST(DVPathBar, PositionListsStayBoundedAndSafeWithoutARefresh)
{
    Fixture f({"Customers", "Orders"});
    // Repeated refreshes must reuse the entries rather than append to them.
    for (int i = 0; i < 50; ++i)
        f.bar.refreshNumItems();
    EXPECT_EQ(f.bar.xCoords().size(), 2);
    EXPECT_EQ(f.bar.widths().size(), 2);

    // Tabs added without telling the bar: clicks and drawing stay within the lists.
    f.tabs.addTab(new QWidget, "Lines");
    f.tabs.addTab(new QWidget, "Products");
    // The lists still hold two entries for four tabs here; the drawing that follows extends them
    // to four.
    f.click(QPointF(500, 11));
    f.draw();
    EXPECT_EQ(f.bar.xCoords().size(), 4);
    EXPECT_EQ(f.placed().last(), "SB2ExtremeRight");

    // Fewer tabs later: the lists keep their length and only the live entries are read.
    f.tabs.removeTab(3);
    f.tabs.removeTab(2);
    f.bar.refreshNumItems();
    f.click(QPointF(f.bar.xCoords().at(1) + 3, 11));
    EXPECT_EQ(f.tabs.currentIndex(), 1);
    EXPECT_EQ(f.bar.xCoords().size(), 4);
}

#include "DVPathBarTest.moc"
