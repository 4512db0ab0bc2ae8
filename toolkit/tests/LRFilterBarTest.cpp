/*
 * Checks a bar of filter buttons whose titles fall into segments, with one selected member per
 * segment that has buttons. Fixture fills a bar of a given width and finds its buttons and
 * overflow menu items by title, and FilterClient counts the reports it receives. The tests click,
 * select by title and resize, then compare the selection, the positions and the number of reports.
 * Width decides the layout: what does not fit moves to a menu, and a resize rebuilds the bar while
 * keeping the selection.
 */
#include "toolkit/controls/LRFilterBar.h"
#include "toolkit/controls/LRFilterButton.h"
#include "toolkit/controls/LROverflowButton.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

// Reads the selection while the report is being delivered, which shows that the bar updates its
// state before it reports. The bar pointer must be set before the first report, as the slot uses
// it unchecked.
class FilterClient : public QObject {
    Q_OBJECT
public:
    LRFilterBar* bar = nullptr;
    int changes = 0;
    QString seenInSegment0;

public slots:
    void filterChanged()
    {
        ++changes;
        seenInSegment0 = bar->getSelectedTitleInSegment(0);
    }
};

// The bar gets its width before it is filled, because the width decides which titles become
// buttons. The client knows its bar before the fill too, so even an unexpected report could be
// counted.
struct Fixture {
    explicit Fixture(int width, const QStringList& titles)
    {
        bar.resize(width, 25);
        bar.show();
        client.bar = &bar;
        bar.addItemsWithTitles(titles, "filterChanged", &client);
    }
    // Goes by the type of each member's view: dividers and overflowed members have no
    // LRFilterButton there and are left out. The order is that of the titles.
    QList<LRFilterButton*> visibleButtons() const
    {
        QList<LRFilterButton*> buttons;
        for (const auto& segment : bar.segments())
            for (const auto& member : segment)
                if (auto* button = qobject_cast<LRFilterButton*>(member.view))
                    buttons.append(button);
        return buttons;
    }
    // Null for a title that is unknown or sits in the overflow menu, so tests call through the
    // result only for titles they know to be on the bar.
    LRFilterButton* button(const QString& title) const
    {
        for (LRFilterButton* b : visibleButtons())
            if (b->text() == title)
                return b;
        return nullptr;
    }
    // Null also when everything fits and there is no overflow menu.
    QAction* menuItem(const QString& title) const
    {
        if (!bar.overflowMenu())
            return nullptr;
        for (QAction* item : bar.overflowMenu()->actions())
            if (item->text() == title)
                return item;
        return nullptr;
    }
    LRFilterBar bar;
    FilterClient client;
};

// "DIVIDER" is not a button but ends a segment: All and Tables form segment 0, Queries and Forms
// segment 1.
const QStringList findTitles{"All", "Tables", "DIVIDER", "Queries", "Forms"};

}  // namespace

TEST(LRFilterBar, SegmentsSelectOneMemberEachAndReportClicks)
{
    Fixture f(800, findTitles);
    ASSERT_EQ(f.bar.segments().size(), 2);
    EXPECT_EQ(f.bar.getSelectedTitleInSegment(0), "All");
    EXPECT_EQ(f.bar.getSelectedTitleInSegment(1), "Queries");
    EXPECT_EQ(f.bar.getSelectedTitleInSegment(2), "");
    EXPECT_EQ(f.bar.getSelectedTitleInSegment(-1), "");
    EXPECT_EQ(f.client.changes, 0);  // the first fill selects without reporting
    EXPECT_FALSE(f.bar.overflowButton()->isVisible());

    f.button("Tables")->click();
    EXPECT_EQ(f.client.changes, 1);
    EXPECT_EQ(f.client.seenInSegment0, "Tables");
    EXPECT_FALSE(f.button("All")->isChecked());
    EXPECT_EQ(f.bar.getSelectedTitleInSegment(1), "Queries");

    // Clicking the selected button with the pointer coming and going keeps it selected, and the
    // pointer over a button shows the selected look without selecting it.
    LRFilterButton* tables = f.button("Tables");
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tables, &enter);
    tables->click();
    QApplication::sendEvent(tables, &leave);
    EXPECT_EQ(f.bar.getSelectedTitleInSegment(0), "Tables");
    // A click on the button already selected is reported again, so the count goes from 1 to 2.
    EXPECT_EQ(f.client.changes, 2);
    LRFilterButton* all = f.button("All");
    QApplication::sendEvent(all, &enter);
    EXPECT_TRUE(all->isHovered());
    EXPECT_EQ(f.bar.getSelectedTitleInSegment(0), "Tables");
    QApplication::sendEvent(all, &leave);
    EXPECT_FALSE(all->isChecked());

    struct Case { QString title; int segment; bool reported; QString segment0; QString segment1; };
    // The rows build on each other: Forms, selected in the fourth, is still the selection of
    // segment 1 in the fifth. The first three change and report nothing.
    const Case cases[] = {
        {"Nope", 0, false, "Tables", "Queries"},   // a title the segment lacks
        {"Queries", 0, false, "Tables", "Queries"}, // a title of another segment
        {"All", 5, false, "Tables", "Queries"},     // no such segment
        {"Forms", 1, true, "Tables", "Forms"},
        {"All", 0, true, "All", "Forms"},
    };
    for (const Case& c : cases) {
        const int before = f.client.changes;
        f.bar.selectTitle(c.title, c.segment);
        EXPECT_EQ(f.client.changes - before, c.reported ? 1 : 0) << c.title.toStdString();
        EXPECT_EQ(f.bar.getSelectedTitleInSegment(0), c.segment0) << c.title.toStdString();
        EXPECT_EQ(f.bar.getSelectedTitleInSegment(1), c.segment1) << c.title.toStdString();
    }
}

TEST(LRFilterBar, MembersArePlacedFromTheLeftAndCentred)
{
    Fixture f(800, findTitles);
    const auto& first = f.bar.segments().at(0);
    ASSERT_EQ(first.size(), 3);  // two buttons and the divider that closed the segment
    QAbstractButton* all = first.at(0).view;
    QAbstractButton* tables = first.at(1).view;
    QAbstractButton* divider = first.at(2).view;
    ASSERT_TRUE(all && tables && divider);
    EXPECT_TRUE(first.at(2).isDivider);
    EXPECT_EQ(all->x(), 5);
    EXPECT_EQ(tables->x(), 5 + all->width() + 2);
    // Buttons are 2 apart, and a divider has 3 more on either side, so the gap between a button
    // and a divider is 5.
    EXPECT_EQ(divider->x(), tables->x() + tables->width() + 2 + 3);
    const QAbstractButton* queries = f.bar.segments().at(1).at(0).view;
    EXPECT_EQ(queries->x(), divider->x() + divider->width() + 3 + 2);
    // Centred from the bottom edge, halves towards zero.
    EXPECT_EQ(25 - all->y() - all->height(), (25 - all->height()) / 2);
}

TEST(LRFilterBar, ButtonsThatDoNotFitGoToTheOverflowMenu)
{
    const QStringList titles{"All", "Tables", "Queries", "Forms", "DIVIDER", "Mine", "Shared"};
    int limitAfterThird = 0;
    {
        Fixture wide(1000, titles);
        QList<LRFilterButton*> buttons = wide.visibleButtons();
        ASSERT_EQ(buttons.size(), 6);
        // Measured on a bar where everything fits, since button widths depend on the font: the
        // right edge of the third button plus the gap of 2.
        limitAfterThird = buttons.at(2)->x() + buttons.at(2)->width() + 2;
    }
    LROverflowButton probe;
    // Room for three buttons, one pixel and the overflow button, whose width is taken from a loose
    // one. The fourth button does not fit.
    const int width = limitAfterThird + 1 + probe.width();
    Fixture f(width, titles);

    ASSERT_EQ(f.visibleButtons().size(), 3);
    EXPECT_TRUE(f.bar.overflowButton()->isVisible());
    EXPECT_EQ(f.bar.overflowButton()->x() + f.bar.overflowButton()->width(), width);
    ASSERT_TRUE(f.bar.overflowMenu());
    QStringList menu;
    for (QAction* item : f.bar.overflowMenu()->actions())
        menu.append(item->isSeparator() ? "-" : item->text());
    // Forms starts the menu although its segment began on the bar, and the divider becomes a
    // separator.
    EXPECT_EQ(menu, QStringList({"Forms", "-", "Mine", "Shared"}));
    ASSERT_EQ(f.bar.segments().size(), 2);
    EXPECT_EQ(f.bar.getSelectedTitleInSegment(1), "Mine");  // first member of a segment, even overflowed
    EXPECT_TRUE(f.menuItem("Mine")->isChecked());

    f.menuItem("Shared")->trigger();
    EXPECT_TRUE(f.menuItem("Shared")->isChecked());
    EXPECT_FALSE(f.menuItem("Mine")->isChecked());
    EXPECT_EQ(f.client.changes, 1);

    // A segment can span the bar and the menu: choosing Forms in the menu unchecks the All button.
    f.menuItem("Forms")->trigger();
    EXPECT_EQ(f.client.seenInSegment0, "Forms");
    EXPECT_FALSE(f.button("All")->isChecked());

    // Wider: rebuilt with every button on the bar and the same selection per segment.
    f.bar.resize(1000, 25);
    // The resize has rebuilt the bar, so buttons and menu items are looked up by title again
    // instead of being kept from before.
    EXPECT_EQ(f.visibleButtons().size(), 6);
    EXPECT_FALSE(f.bar.overflowButton()->isVisible());
    EXPECT_EQ(f.bar.overflowMenu(), nullptr);
    EXPECT_TRUE(f.button("Forms")->isChecked());
    EXPECT_EQ(f.bar.getSelectedTitleInSegment(0), "Forms");
    EXPECT_EQ(f.bar.getSelectedTitleInSegment(1), "Shared");
    EXPECT_EQ(f.client.changes, 2);  // rebuilding reports nothing

    // And narrow again: the overflowed selection is a checked menu item.
    f.bar.resize(width, 25);
    ASSERT_NE(f.menuItem("Forms"), nullptr);
    EXPECT_TRUE(f.menuItem("Forms")->isChecked());
    EXPECT_EQ(f.bar.getSelectedTitleInSegment(1), "Shared");
}

TEST(LRFilterBar, ATrailingDividerLeavesAnEmptyLastSegment)
{
    Fixture f(800, {"All", "Tables", "DIVIDER"});
    ASSERT_EQ(f.bar.segments().size(), 2);
    EXPECT_TRUE(f.bar.segments().at(1).isEmpty());
    EXPECT_EQ(f.bar.getSelectedTitleInSegment(0), "All");
    EXPECT_EQ(f.bar.getSelectedTitleInSegment(1), "");
    // The title exists in segment 0 only, so nothing is selected or reported for the empty
    // segment.
    f.bar.selectTitle("All", 1);
    EXPECT_EQ(f.client.changes, 0);
}

TEST(LRFilterBar, LaterFillsAddMembersButKeepTheFirstClient)
{
    Fixture f(800, {"All", "Tables"});
    FilterClient other;
    other.bar = &f.bar;
    f.bar.addItemsWithTitles({"DIVIDER", "Mine"}, "filterChanged", &other);
    // The new segment selects its first member just as the first fill does.
    EXPECT_EQ(f.bar.getSelectedTitleInSegment(1), "Mine");
    f.button("Tables")->click();
    EXPECT_EQ(f.client.changes, 1);
    EXPECT_EQ(other.changes, 0);
    // A rebuild lays out only the first fill's titles.
    f.bar.resize(700, 25);
    EXPECT_EQ(f.bar.segments().size(), 1);
    EXPECT_EQ(f.bar.getSelectedTitleInSegment(0), "Tables");
}

#include "LRFilterBarTest.moc"
