// A picture of a table of every field type in its container, sorted by one column, with the
// path bar showing a nested view: /tmp/kelto-table-data.png. Probes check what a person sees.

#include "records/DVTableDataHeaderView.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditContainer.h"
#include "records/DVTableEditView.h"
#include "shell/bars/DVPathBar.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "RecordsTestSupport.h"

#include <QHeaderView>
#include <QImage>
#include <QTabWidget>
#include <gtest/gtest.h>

// Builds a small Books and Authors database, opens Books in an edit container, sorts it by title
// and nests an Authors view under it. It then brings the top view back to the front, shows the
// container and grabs it into an image. The checks at the end read the query, the first row, the
// tab count and one pixel, so they depend on the sort and the tab switch coming before the grab.
TEST(TableDataPicture, EveryFieldTypeSortedWithANestedView)
{
    RecordsDocument doc;
    doc.addTable("Authors", {"Name:Text"});
    doc.addRows("Authors", {"Name"}, {{"Ursula"}, {"Jane"}, {"Homer"}});
    // The settings list pairs with the fields by position, so empty entries hold places: Genre is
    // sixth and its options come sixth.
    doc.addTable("Books", {"Title:Text", "Price:Number", "Read:Yes/No", "Added:Date", "Tags:List", "Genre:Options",
                           "Path:File Path", "Cover:Image", "Sound:Audio", "Film:Video", "Notes:Attachment", "Authors:Relationship"},
                 {{}, {{"Format", "Currency"}}, {}, {{"Date Format", 1}, {"Time Format", 0}}, {},
                  {{"Options", KTList::fromStrings({"Poetry", "Prose", "Drama"})}}});
    doc.addRows("Books", {"Title", "Price", "Read", "Added", "Tags", "Genre", "Path", "Authors"},
                {{"The Dispossessed", "9.5", "1", "300000000", "sf, utopia", "Prose", "/home/ann/books/disp.epub", "1"},
                 {"Emma", "7.25", "0", "310000000", "classic", "Prose", "/home/ann/books/emma.pdf", "2"},
                 {"The Odyssey", "12", "1", "290000000", "epic, greek, verse", "Poetry", "", "3"},
                 {"Hamlet", "5", "0", "", "", "Drama", "", ""}});
    DVTableEditContainer container("Books", doc.db.get(), nullptr, &doc.doc);
    container.superviewDidChange(nullptr);
    container.refresh();
    DVTableEditView* books = container.activeEditor();
    books->tableViewDidClickTableColumn(int(books->columnNames().indexOf("Title")));  // ascending
    // Descending order gives The Odyssey, The Dispossessed, Hamlet, Emma, so row 1 from here on is
    // The Dispossessed.
    books->tableViewDidClickTableColumn(int(books->columnNames().indexOf("Title")));  // descending
    books->redisplayTable();
    books->tableView()->selectRow(1);
    container.addEditor(new DVTableEditView("Authors", doc.db.get(), nullptr, "1,3", &doc.doc, books, 1,
                                            KTDict{{"Start Table", "Books"}, {"Start Field", "Authors"}, {"End Table", "Authors"}}),
                        "Authors");
    // Show the sorted top view under a path of two crumbs.
    container.tabView()->blockSignals(true);
    // With signals blocked, listeners on the tab widget don't hear of this switch, so the path bar
    // is refreshed by hand below.
    container.tabView()->setCurrentIndex(0);
    container.tabView()->blockSignals(false);
    container.pathBar()->refreshNumItems();

    QWidget* view = container.view();
    view->resize(1200, 260);
    view->show();
    waitFor(120);
    books->tableView()->selectRow(1);
    books->tableView()->setCursor(1, int(books->columnNames().indexOf("Price")));
    waitFor(60);
    const QImage shot = view->grab().toImage();
    EXPECT_TRUE(shot.save("/tmp/kelto-table-data.png"));

    // The rows are sorted descending by title; the header shows it.
    EXPECT_TRUE(books->queriedStdSelect().endsWith("ORDER BY `Title` DESC"));
    EXPECT_EQ(books->objectValue("Title", 0, true).toString(), "The Odyssey");
    EXPECT_EQ(container.pathBar()->tabView()->count(), 2);
    // Below the last row the grid is dark.
    DVTableDataTableView* grid = books->tableView();
    // Row 3 is the last of the four books, so adding a row means changing this index. The point is
    // mapped into the container's view because the image was grabbed from there.
    const QPoint below = grid->viewport()->mapTo(view, QPoint(30, grid->rowViewportPosition(3) + grid->rowHeight(3) + 40));
    // Comparing names rounds both colours to eight bits a channel, here #454545.
    EXPECT_EQ(QColor(shot.pixel(below)).name(), QColor::fromRgbF(0.27f, 0.27f, 0.27f).name());
}
