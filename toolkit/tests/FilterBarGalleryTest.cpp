// Pictures of the filter bar and the array table view in their states, saved as PNG files in a
// temporary folder (or in $KELTO_GALLERY_DIR, to look at them).
#include "toolkit/controls/LRFilterBar.h"
#include "toolkit/controls/LRFilterButton.h"
#include "toolkit/controls/RNArrayTableView.h"
#include "toolkit/controls/RNArrayTableViewScrollView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QMenu>
#include <QTemporaryDir>
#include "platform/testing/KTGallery.h"

#include <gtest/gtest.h>

namespace {

using Gallery = KTGallery;

// Searches the segments in order and returns the first match. Members without a view are skipped,
// and the result is null when no title matches or the matching view is not an LRFilterButton.
LRFilterButton* buttonTitled(LRFilterBar& bar, const QString& title)
{
    for (const auto& segment : bar.segments())
        for (const auto& member : segment)
            if (member.view && member.view->text() == title)
                return qobject_cast<LRFilterButton*>(member.view);
    return nullptr;
}

}  // namespace

TEST(FilterBarGallery, FilterBarAndArrayTable)
{
    Gallery g;
    // "DIVIDER" is no button title: it ends segment 0, so "Mine" and "Shared" belong to segment 1,
    // the number passed to selectTitle() below.
    const QStringList titles{"All", "Tables", "Queries", "Forms", "Reports", "Scripts", "DIVIDER", "Mine", "Shared"};

    LRFilterBar wide;
    wide.resize(560, 25);
    wide.show();
    wide.addItemsWithTitles(titles, "", nullptr);
    g.save("filterbar-wide", &wide);
    wide.selectTitle("Queries", 0);
    wide.selectTitle("Shared", 1);
    g.save("filterbar-selected", &wide);

    // The pointer over an unselected button shows the selected look.
    LRFilterButton* forms = buttonTitled(wide, "Forms");
    ASSERT_NE(forms, nullptr);
    // The event is sent by hand, so the hover look does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(forms, &enter);
    g.save("filterbar-hover", &wide);

    LRFilterBar narrow;
    narrow.resize(260, 25);
    narrow.show();
    narrow.addItemsWithTitles(titles, "", nullptr);
    // The same titles that are given 560 points above do not fit in 260, so the bar must move some
    // behind its overflow button.
    EXPECT_TRUE(narrow.overflowButton() != nullptr && narrow.isOverflowing());
    g.save("filterbar-overflow", &narrow);

    RNArrayTableViewScrollView list;
    list.resize(220, 140);
    list.show();
    // Taken before any value is set, to show the list without rows.
    g.save("arraytable-empty", &list);
    list.setObjectValue(KTList::fromStrings({"Red", "Green", "Blue"}));
    list.cell()->selectRow(1);
    g.save("arraytable-selected", &list);
    // Saved straight afterwards, so the picture holds the editing state that adding a row leaves
    // behind.
    list.cell()->addButton();
    g.save("arraytable-editing", &list);
}
