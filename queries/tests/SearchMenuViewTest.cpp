#include "core/tests/KTFullDisk.h"
#include "platform/KTNotificationCenter.h"
#include "queries/DVSearchMenuView.h"
#include "queries/DVSearchMenuWorker.h"
#include "queries/tests/SearchTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Results holding the given names per kind, one hit each.
KTDict resultsWith(const QList<std::pair<QString, QStringList>>& kinds)
{
    KTDict results = DVSearchMenuWorker::makeResults();
    for (const auto& [kind, names] : kinds)
        results.set(kind, KTList::fromStrings(names));
    return results;
}

struct ViewFixture {
    SearchDocument f;
    DVSearchMenuView view{QRect(0, 0, 339, 45)};
    ViewFixture() { view.setDocument(&f.doc); }
    void show(const KTDict& results)
    {
        view.setResults(results);
        view.updateList();
    }
};

}  // namespace

TEST(SearchMenuView, RowsAreLaidOutByKindAndSizeThePopUp)
{
    ViewFixture v;
    struct Case {
        QList<std::pair<QString, QStringList>> kinds;
        int height;
        QList<double> tops;
    } cases[] = {
        {{}, 37, {}},
        {{{"Forms", {"Card"}}}, 56, {33}},
        {{{"Tables", {"A", "B"}}}, 77, {33, 54}},
        {{{"Scripts", {"S"}}, {"Tables", {"T"}}}, 84, {33, 61}},
        {{{"Tables", {"A", "B"}}, {"Reports", {"R"}}}, 105, {33, 54, 82}},
    };
    for (const Case& c : cases) {
        v.show(resultsWith(c.kinds));
        EXPECT_EQ(v.view.height(), c.height);
        QList<double> tops;
        for (const auto& row : v.view.rows())
            tops << row.top;
        EXPECT_EQ(tops, c.tops);
        EXPECT_EQ(v.view.resCount(), c.tops.size());
    }
    // Anyone may ask the list to lay itself out again.
    v.view.setResults(resultsWith({{"Queries", {"Q"}}}));
    KTNotificationCenter::defaultCenter().post("Kelto_DVUpdateSearchList");
    EXPECT_EQ(v.view.height(), 56);
    v.show(resultsWith(cases[4].kinds));
    // Kinds keep their fixed order whatever order the results were filled in; only the first
    // row of a kind carries the label.
    const auto rows = v.view.rows();
    EXPECT_EQ(rows[0].kind, "Tables");
    EXPECT_TRUE(rows[0].firstOfKind);
    EXPECT_FALSE(rows[1].firstOfKind);
    EXPECT_EQ(rows[2].kind, "Reports");
    EXPECT_TRUE(rows[2].firstOfKind);
}

TEST(SearchMenuView, TypingSearchesTheDocument)
{
    ViewFixture v;
    v.f.addTable("Orders", {"Item"});
    v.f.doc.forms().append(KTDict{{"Name", "Order Entry"}});
    v.view.searchField()->setText("ord");
    emit v.view.searchField()->textEdited("ord");
    ASSERT_EQ(v.view.resCount(), 2);
    EXPECT_EQ(v.view.rows()[0].name, "Orders");
    EXPECT_EQ(v.view.rows()[1].name, "Order Entry");
    EXPECT_EQ(v.view.height(), 84);
    v.view.setSearchString("");
    EXPECT_EQ(v.view.resCount(), 0);
    EXPECT_EQ(v.view.height(), 37);
}

TEST(SearchMenuView, KeyCommandsMoveTheHighlight)
{
    ViewFixture v;
    struct Case {
        int rows;
        int from;
        const char* command;
        int to;
    } cases[] = {
        {3, 0, "moveUp:", 0},   {3, 2, "moveUp:", 1},   {3, 2, "moveDown:", 2}, {3, 0, "moveDown:", 1},
        {3, 5, "moveUp:", 0},   {3, 5, "moveDown:", 0}, {3, -1, "moveDown:", 0}, {3, 1, "scrollToEndOfDocument:", 2},
        {3, 2, "scrollToBeginningOfDocument:", 0},     {0, 0, "scrollToEndOfDocument:", -1},
    };
    for (const Case& c : cases) {
        QStringList names;
        for (int i = 0; i < c.rows; ++i)
            names << QString("T%1").arg(i);
        v.show(resultsWith({{"Tables", names}}));
        v.view.setSelectedRow(c.from);
        EXPECT_TRUE(v.view.doCommandBySelector(v.view.searchField(), c.command));
        EXPECT_EQ(v.view.selectedRow(), c.to) << c.command << " from " << c.from;
    }
    EXPECT_FALSE(v.view.doCommandBySelector(v.view.searchField(), "deleteBackward:"));

    // The field hands the keys over; arrow moves stop at the ends.
    v.show(resultsWith({{"Tables", {"A", "B"}}}));
    v.view.setSelectedRow(0);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(v.view.searchField(), &down);
    EXPECT_EQ(v.view.selectedRow(), 1);
    v.view.arrowKeyMove(Qt::Key_Down);
    EXPECT_EQ(v.view.selectedRow(), 1);
    v.view.arrowKeyMove(Qt::Key_Up);
    v.view.arrowKeyMove(Qt::Key_Up);
    EXPECT_EQ(v.view.selectedRow(), 0);
    // Typing still edits the text.
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(v.view.searchField(), &x);
    EXPECT_EQ(v.view.searchField()->text(), "x");
}

TEST(SearchMenuView, PointerHighlightsTheRowUnderIt)
{
    ViewFixture v;
    v.show(resultsWith({{"Tables", {"A", "B"}}}));
    auto moveTo = [&](double y) {
        QMouseEvent move(QEvent::MouseMove, QPointF(200, y), v.view.mapToGlobal(QPointF(200, y)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&v.view, &move);
    };
    moveTo(54 + 9);
    EXPECT_EQ(v.view.selectedRow(), 1);
    moveTo(33 + 2);
    EXPECT_EQ(v.view.selectedRow(), 0);
    moveTo(76);  // below the last row
    EXPECT_EQ(v.view.selectedRow(), 0);
}

TEST(SearchMenuView, ChoosingOpensTheObjectAndFlashesTheRow)
{
    ViewFixture v;
    v.show(resultsWith({{"Tables", {"Orders"}}, {"Queries", {"Late"}}, {"Forms", {"Card"}}, {"Reports", {"Sales"}},
                        {"Scripts", {"Nightly"}}}));
    for (int row = 0; row < 5; ++row) {
        v.view.setSelectedRow(row);
        v.view.doCommandBySelector(v.view.searchField(), "insertNewline:");
    }
    EXPECT_EQ(v.f.doc.opened,
              QStringList({"table:Orders", "query:Late", "form:Card", "report:Sales", "script:Nightly"}));

    v.view.setSelectedRow(1);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(200, 5), v.view.mapToGlobal(QPointF(200, 5)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&v.view, &release);  // the highlighted row, wherever the pointer is
    EXPECT_EQ(v.f.doc.opened.last(), "query:Late");
    EXPECT_EQ(v.view.selectedRow(), -1);
    // The flash ends on the chosen row: a timer of the flash's length, started after the
    // choice, fires after the flash's own last step.
    bool flashed = false;
    QTimer::singleShot(3 * DVSearchMenuView::flashDelay, &v.view, [&] { flashed = true; });
    KTTestWait::until([&] { return flashed; });
    EXPECT_EQ(v.view.selectedRow(), 1);

    // A highlight past the last row chooses nothing.
    v.f.doc.opened.clear();
    v.view.setSelectedRow(7);
    v.view.chooseSelectedRow();
    EXPECT_TRUE(v.f.doc.opened.isEmpty());
}

TEST(SearchMenuView, DrawsTitleStripLabelsAndHighlight)
{
    ViewFixture v;
    v.show(resultsWith({{"Tables", {"Orders", "Order Lines"}}}));
    v.view.setSelectedRow(0);
    QImage picture(v.view.size(), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    v.view.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    picture.save("/tmp/kelto-search-menu-view.png");
    auto blueish = [](QColor c) { return c.blue() > 200 && c.red() < 110; };
    EXPECT_TRUE(blueish(picture.pixelColor(300, 33 + 8)));   // the highlighted row
    EXPECT_FALSE(blueish(picture.pixelColor(300, 54 + 8)));  // the other row
    EXPECT_NEAR(picture.pixelColor(60, 29).redF(), 0.82, 0.03);  // bottom of the title strip
    EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0);               // rounded top corner
    EXPECT_NEAR(picture.pixelColor(123, 70).alphaF(), 0.84, 0.02);
}

namespace {

// The rows one synchronous search of everything gives for the text.
QStringList rowsOfOneSearch(MyDocument& doc, const QString& text)
{
    KTDict results = DVSearchMenuWorker::makeResults();
    DVSearchMenuWorker::searchString(text, &doc, results);
    QStringList rows;
    for (const QString& kind : DVSearchMenuWorker::kinds())
        for (const QString& name : DVSearchMenuWorker::rankedList(results, kind))
            rows << kind + ":" + name;
    return rows;
}

QStringList shownRows(const DVSearchMenuView& view)
{
    QStringList rows;
    for (const auto& row : view.rows())
        rows << row.kind + ":" + row.name;
    return rows;
}

bool waitForDataSearch(const DVSearchMenuView& view)
{
    return KTTestWait::until([&] { return !view.dataSearchPending(); });
}

}  // namespace

TEST(SearchMenuView, RowsSearchedOffTheWindowThreadGiveTheSameList)
{
    ViewFixture v;
    // Tables hit by name, by rows only, by both; ties broken by the order hits were found.
    v.f.addTable("Tea", {"Kind"}, {{"green"}});
    v.f.addTable("Stock", {"Item", "Note"}, {{"Teapot", "o'brien"}, {"cup", "50%"}});
    v.f.addTable("Links", {"Other:Relationship"});
    v.f.addTable("Tea Rooms", {"Town"}, {{"Bath"}});
    v.f.addTable("Empty", {"Text"});
    v.f.doc.reports().append(KTDict{{"Name", "Teatime"}, {"Attributed String", QString("tea for two")}});
    v.f.doc.scripts().append(KTDict{{"Name", "Brew"}, {"Code String", QString("make tea")}});
    const QString texts[] = {"tea", "Te", "o'b", "50%", "t_a", "%", "zz", "T", ""};
    // Rows searched at once on this thread (a small document), and always off it.
    for (const int quickSteps : {int(DVSearchMenuView::quickSearchSteps), 0}) {
        v.view.setQuickSearchSteps(quickSteps);
        for (const QString& text : texts) {
            v.view.setSearchString(text);
            EXPECT_EQ(v.view.dataSearchPending(), quickSteps == 0 && text.size() > 1) << text.toStdString();
            ASSERT_TRUE(waitForDataSearch(v.view)) << text.toStdString();
            EXPECT_EQ(shownRows(v.view), rowsOfOneSearch(v.f.doc, text)) << text.toStdString();
            EXPECT_EQ(v.view.height(), v.view.fittingHeight());
        }
    }
    // Found only in its rows: listed once the rows were searched.
    v.view.setSearchString("Bath");
    EXPECT_FALSE(shownRows(v.view).contains("Tables:Tea Rooms"));
    ASSERT_TRUE(waitForDataSearch(v.view));
    EXPECT_EQ(shownRows(v.view), QStringList{"Tables:Tea Rooms"});

    // A keystroke before the rows were searched drops that search: only the last text counts.
    v.view.setSearchString("green");
    v.view.setSearchString("cup");
    ASSERT_TRUE(waitForDataSearch(v.view));
    EXPECT_EQ(shownRows(v.view), QStringList{"Tables:Stock"});
}

// Rows the disk would not give are told as a failed read, in the words of the whole program
// (never SQLite's "disk I/O error" alone, nor damage), searched on the window's thread or off it.
TEST(SearchMenuView, RowsTheDiskWouldNotGiveAreToldAsAFailedRead)
{
    KTFullDisk disk;
    ViewFixture v;
    v.f.addTable("Kept", {"Note"}, {{"v55"}});
    const QString note = QStringLiteral("The rows of \u201CKept\u201D could not be searched. ")
                         + DBDatabase::failureText(SQLITE_IOERR_READ, "disk I/O error");
    for (const int quickSteps : {int(DVSearchMenuView::quickSearchSteps), 0}) {
        SCOPED_TRACE(quickSteps);
        v.view.setQuickSearchSteps(quickSteps);
        v.f.db->executeQuery("PRAGMA shrink_memory");  // nothing of the file left in memory
        const int before = disk.failedReads();
        disk.setUnreadable(true);
        v.view.setSearchString("v55");
        const bool searched = waitForDataSearch(v.view);
        disk.setUnreadable(false);
        ASSERT_TRUE(searched);
        EXPECT_GT(disk.failedReads(), before) << "the rows were not read from the disk";
        EXPECT_EQ(v.view.unsearchedTables(), QStringList{"Kept"});
        EXPECT_EQ(v.view.unsearchedText(), note);
    }
}

// A table whose rows could not be searched (its statement failed: here the table was dropped
// behind the document's back) is never shown as one without the text: a note under the hits
// names it with the database's answer, searched on the window's thread or off it. The note is no
// row: the keys and the count pass it by. The next search that meets no failure drops it.
TEST(SearchMenuView, TablesThatCouldNotBeSearchedAreNamedUnderTheHits)
{
    ViewFixture v;
    v.f.addTable("Gone", {"Note"}, {{"v55"}});
    v.f.addTable("Kept", {"Note"}, {{"v55"}});
    v.f.db->executeQuery("DROP TABLE `Gone`");
    const QString note = QStringLiteral("The rows of \u201CGone\u201D could not be searched. The database answered: "
                                        "no such table: Gone");
    for (const int quickSteps : {int(DVSearchMenuView::quickSearchSteps), 0}) {
        SCOPED_TRACE(quickSteps);
        v.view.setQuickSearchSteps(quickSteps);
        v.view.setSearchString("v55");
        ASSERT_TRUE(waitForDataSearch(v.view));
        EXPECT_EQ(shownRows(v.view), QStringList{"Tables:Kept"});
        EXPECT_EQ(v.view.resCount(), 1);
        EXPECT_EQ(v.view.unsearchedTables(), QStringList{"Gone"});
        EXPECT_EQ(v.view.unsearchedText(), note);
        EXPECT_EQ(v.view.toolTip(), note);
        EXPECT_GT(v.view.height(), 56) << "the pop-up has room for the note under its one row";
        EXPECT_EQ(v.view.height(), v.view.fittingHeight());
        v.view.doCommandBySelector(v.view.searchField(), "scrollToEndOfDocument:");
        EXPECT_EQ(v.view.selectedRow(), 0);

        v.f.db->executeQuery("CREATE TABLE `Gone` (`id` INTEGER PRIMARY KEY, `Note` TEXT)");
        v.view.setSearchString("v55");
        ASSERT_TRUE(waitForDataSearch(v.view));
        EXPECT_TRUE(v.view.unsearchedTables().isEmpty());
        EXPECT_TRUE(v.view.unsearchedText().isEmpty());
        EXPECT_EQ(v.view.height(), 56);
        v.f.db->executeQuery("DROP TABLE `Gone`");
    }
    // Drawn under the row, in the list's column.
    v.view.setQuickSearchSteps(DVSearchMenuView::quickSearchSteps);
    v.view.setSearchString("v55");
    QImage picture(v.view.size(), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    v.view.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    bool inked = false;
    for (int y = 33 + 18 + 10; y < picture.height() - 5 && !inked; ++y)
        for (int x = 130; x < picture.width() - 6 && !inked; ++x)
            inked = picture.pixelColor(x, y).red() > 100 && picture.pixelColor(x, y).green() < 60;
    EXPECT_TRUE(inked) << "no note drawn under the hits";
}
