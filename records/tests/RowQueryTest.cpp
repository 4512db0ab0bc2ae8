// The row query of the table data view: its SELECT texts, the rows they give, sort cycling,
// column widths, cell values by type, and lazy reading of large results.

#include "core/data/KTSavedQuery.h"
#include "platform/KTSettings.h"
#include "records/DVTableDataHeaderCell.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditView.h"
#include "RecordsTestSupport.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QMessageBox>
#include <QSet>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sqlite3.h>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

const QStringList kBookFields{"Title:Text",  "Cover:Image", "Price:Number",   "Read:Yes/No", "Added:Date",
                              "Tags:List",   "Genre:Options", "Path:File Path", "Author:Relationship", "Notes:Attachment",
                              "Sound:Audio", "Film:Video"};

struct Books : RecordsDocument {
    Books()
    {
        addTable("Books", kBookFields, {{}, {}, {}, {}, {}, {}, {{"Options", KTList::fromStrings({"Poetry", "Prose"})}}});
        addRows("Books", {"Title", "Price", "Read", "Tags", "Genre", "Author"},
                {{"Dune", "12.5", "1", "sf, classic", "Prose", "1,2"},
                 {"Emma", "7", "0", "", "Poetry", ""},
                 {"<null>", "", "", "", "", ""},
                 {"Beowulf", "30", "1", "epic", "Nothing", ""}});
    }
};

QList<qint64> modelIds(DVTableEditView& view)
{
    QList<qint64> ids;
    for (int r = 0; r < view.rowCount(); ++r)
        ids << view.rowidAt(r);
    return ids;
}

QList<qint64> idsOfText(KTDatabase& db, const QString& sql)
{
    QList<qint64> ids;
    DBCursorRef c = db.executeQuery(sql);
    EXPECT_TRUE(c) << sql.toStdString() << db.lastError().toStdString();
    const int idColumn = c ? int(c->orderedColumnNames().indexOf("Books.id")) : -1;
    for (int i = 0; c && i < c->rowCount(); ++i)
        ids << c->rowAtIndex(i).stringAt(idColumn < 0 ? 0 : idColumn).toLongLong();
    return ids;
}

// A document with the tables "Big" (numbered rows) and "Other" (three), and a grid on Big in
// the order of its ids (read by keyset) or sorted by the price (stepped).
struct BigGrid {
    BigGrid(int rows, bool sorted)
        : view("Big", fill(rows), nullptr)
    {
        view.refresh();
        if (sorted)
            view.tableViewDidClickTableColumn(2);
    }
    KTDatabase* fill(int rows)
    {
        doc.addNumberedTable("Big", rows);
        doc.addNumberedTable("Other", 3);
        return doc.db.get();
    }
    RecordsDocument doc;
    DVTableEditView view;
};

KTDict condition(const QString& field, const QString& type, const QString& op, const QString& operand)
{
    return KTDict{{"Type", "Parameters"}, {"Table", "Books"}, {"Field", field}, {"Datatype", type}, {"Compare Op", op},
                  {"Operand", operand}};
}

}  // namespace

TEST(RowQuery, SelectTextsAndTheRowsTheyGive)
{
    Books doc;
    const QString nonMedia = "`id`, `Title`, `Price`, `Read`, `Added`, `Tags`, `Genre`, `Path`, `Author`";
    struct Case {
        const char* what;
        QString commaIndexes;  // null: top data view
        bool barOpen;
        QList<KTDict> conditions;
        QString sort;
        bool ascending;
        QString text;
        QList<qint64> ids;
    } cases[] = {
        {"top, closed", QString(), false, {}, {}, true, "SELECT " + nonMedia + " FROM `Books` ", {1, 2, 3, 4}},
        {"top, sorted", QString(), false, {}, "Title", false,
         "SELECT " + nonMedia + " FROM `Books` ORDER BY `Title` DESC", {2, 1, 4, 3}},
        {"top, open, nothing filled in", QString(), true, {KTSavedQuery::emptyCondition()}, {}, true,
         "SELECT " + nonMedia + " FROM `Books` ", {1, 2, 3, 4}},
        {"top, open", QString(), true, {condition("Price", "Number", "> greater than", "10")}, {}, true,
         "SELECT " + nonMedia + " FROM `Books`  WHERE (`Books`.`Price` >'10' AND `Books`.`Price` <>'') ", {1, 4}},
        {"nested, closed", "1,4", false, {condition("Price", "Number", "> greater than", "20")}, {}, true,
         "SELECT " + nonMedia + " FROM `Books`  WHERE id IN ('1','4') ", {1, 4}},
        {"nested, open", "1,4", true, {condition("Price", "Number", "> greater than", "20")}, "Price", true,
         "SELECT " + nonMedia + " FROM `Books`  WHERE ((`Books`.`Price` >'20' AND `Books`.`Price` <>'')) AND (id IN ('1','4')) ORDER BY NULLIF(`Price`,'') ASC", {4}},
        {"nested, open, nothing filled in", "2", true, {KTSavedQuery::emptyCondition()}, {}, true,
         "SELECT " + nonMedia + " FROM `Books`  WHERE id IN ('2') ", {2}},
        {"nested on a row without links", "", false, {}, {}, true,
         "SELECT " + nonMedia + " FROM `Books`  WHERE id IN () ", {}},
        {"nested, quote in an id", "1'", false, {}, {}, true,
         "SELECT " + nonMedia + " FROM `Books`  WHERE id IN ('1''') ", {}},
    };
    for (const Case& c : cases) {
        const bool nested = !c.commaIndexes.isNull();
        DVTableEditView view("Books", doc.db.get(), nullptr, c.commaIndexes, &doc.doc, nullptr, nested ? 9 : -1,
                             nested ? KTDict{{"Start Table", "Authors"}} : KTDict(), false);
        view.refresh();
        KTDict q = KTSavedQuery::tableDefault(doc.db.get(), "Books");
        KTList params = KTList::make();
        for (const KTDict& cond : c.conditions)
            params.append(cond);
        q.set("Parameters", params);
        view.superviewDidChange(nullptr, q);
        view.queryView()->setOpen(c.barOpen);
        int clicks = c.sort.isEmpty() ? 0 : (c.ascending ? 1 : 2);
        for (int i = 0; i < clicks; ++i)
            view.tableViewDidClickTableColumn(int(view.columnNames().indexOf(c.sort)));
        view.requery();
        EXPECT_EQ(view.queriedStdSelect(), c.text) << c.what;
        EXPECT_EQ(modelIds(view), c.ids) << c.what;
        EXPECT_EQ(idsOfText(*doc.db, view.queriedStdSelect()), c.ids) << c.what;
    }
}

TEST(RowQuery, ColumnLists)
{
    Books doc;
    doc.addTable("Empty", {});
    doc.doc.tables().append(KTDict{{"Name", "NoFields"}, {"Fields", KTList::make()}});
    doc.addTable("Pictures", {"Photo:Image"});
    struct Case {
        const char* table;
        const char* all;
        const char* nonMedia;
    } cases[] = {
        {"Books",
         "`id`, `Title`, `Cover`, `Price`, `Read`, `Added`, `Tags`, `Genre`, `Path`, `Author`, `Notes`, `Sound`, `Film`",
         "`id`, `Title`, `Price`, `Read`, `Added`, `Tags`, `Genre`, `Path`, `Author`"},
        {"Empty", "`id`", "`id`"},
        {"NoFields", "*", "*"},
        {"Nowhere", "*", "*"},
    };
    for (const Case& c : cases) {
        DVTableEditView view(c.table, doc.db.get(), nullptr);
        EXPECT_EQ(view.buildAllColumns(), c.all) << c.table;
        EXPECT_EQ(view.buildNonMediaColumns(), c.nonMedia) << c.table;
        EXPECT_EQ(view.standardQuery(true), QString("SELECT %1 FROM `%2` ").arg(c.all, c.table));
    }
    // A table without a design shows one empty column and no rows.
    DVTableEditView none("Nowhere", doc.db.get(), nullptr);
    none.refresh();
    EXPECT_EQ(none.columnCount(), 1);
    EXPECT_EQ(none.columnNames(), QStringList{""});
    EXPECT_EQ(none.rowCount(), 0);
}

TEST(RowQuery, HeaderClicksCycleAscendingDescendingUnsorted)
{
    Books doc;
    DVTableEditView view("Books", doc.db.get(), nullptr);
    view.refresh();
    const int title = int(view.columnNames().indexOf("Title"));
    const int price = int(view.columnNames().indexOf("Price"));
    struct Step {
        int click;
        const char* order;  // end of the SELECT text
        int titleSort, priceSort;
        QList<qint64> ids;
    } steps[] = {
        {title, "ORDER BY `Title` ASC", 0, -1, {3, 4, 1, 2}},
        {title, "ORDER BY `Title` DESC", 1, -1, {2, 1, 4, 3}},
        {title, "FROM `Books` ", -1, -1, {1, 2, 3, 4}},
        {title, "ORDER BY `Title` ASC", 0, -1, {3, 4, 1, 2}},
        {price, "ORDER BY NULLIF(`Price`,'') ASC", -1, 0, {3, 2, 1, 4}},
    };
    for (const Step& s : steps) {
        view.tableViewDidClickTableColumn(s.click);
        EXPECT_TRUE(view.queriedStdSelect().endsWith(s.order)) << view.queriedStdSelect().toStdString();
        EXPECT_EQ(view.headerCell(title)->sortType(), s.titleSort);
        EXPECT_EQ(view.headerCell(price)->sortType(), s.priceSort);
        EXPECT_EQ(modelIds(view), s.ids);
    }
    // A refresh keeps the order but makes new headers: the next click sorts ascending again.
    view.tableViewDidClickTableColumn(price);  // descending
    view.refresh();
    EXPECT_TRUE(view.queriedStdSelect().endsWith("ORDER BY NULLIF(`Price`,'') DESC"));
    EXPECT_EQ(view.headerCell(price)->sortType(), -1);
    view.tableViewDidClickTableColumn(price);
    EXPECT_TRUE(view.queriedStdSelect().endsWith("ORDER BY NULLIF(`Price`,'') ASC"));
}

TEST(RowQuery, CellValuesByType)
{
    Books doc;
    QImage cover(4, 3, QImage::Format_ARGB32);
    cover.fill(Qt::red);
    ASSERT_FALSE(doc.db->insertNativeValue(cover, "Books", "Cover", "1"));
    DVTableEditView view("Books", doc.db.get(), nullptr);
    view.refresh();
    EXPECT_EQ(view.objectValue("Title", 0, true).toString(), "Dune");
    EXPECT_FALSE(view.objectValue("Title", 2, true).isValid());  // stored "<null>"
    EXPECT_EQ(view.objectValue("Price", 0, true).toDouble(), 12.5);
    EXPECT_FALSE(view.objectValue("Price", 2, true).isValid());
    EXPECT_TRUE(view.objectValue("Read", 0, true).toBool());
    EXPECT_EQ(view.objectValue("Tags", 0, true).toStringList(), (QStringList{"sf", "classic"}));
    EXPECT_EQ(view.objectValue("Genre", 0, true).toInt(), 1);
    EXPECT_EQ(view.objectValue("Genre", 3, true).toInt(), -1);
    EXPECT_EQ(view.objectValue("Author", 0, true).toString(), "1,2");
    // Media: the grid gets the button image; everyone else the stored value, read by id.
    EXPECT_EQ(view.objectValue("Cover", 0, true).typeId(), QMetaType::QPixmap);
    const QImage stored = view.objectValue("Cover", 0, false).value<QImage>();
    EXPECT_EQ(stored.size(), QSize(4, 3));
    EXPECT_FALSE(view.objectValue("Cover", 1, false).isValid());
    // Display texts.
    EXPECT_EQ(view.data(view.index(0, int(view.columnNames().indexOf("Genre")))).toString(), "Prose");
    EXPECT_EQ(view.data(view.index(0, int(view.columnNames().indexOf("Tags")))).toString(), "sf, classic");
    EXPECT_FALSE(view.flags(view.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(view.flags(view.index(0, 1)) & Qt::ItemIsEditable);
}

TEST(RowQuery, EditsAreValidatedAndReadBackAlone)
{
    RecordsDocument doc;
    doc.addTable("People", {"Name:Text", "Age:Number"}, {{{"Not Null", true}}});
    doc.addRows("People", {"Name", "Age"}, {{"Ann", "30"}, {"Bob", "40"}});
    DVTableEditView view("People", doc.db.get(), nullptr);
    view.refresh();
    ASSERT_EQ(view.rowCount(), 2);
    view.objectValue("Name", 1, true);
    const qint64 read = view.rowCache().rowsRead();
    int resets = 0;
    QObject::connect(&view, &QAbstractItemModel::modelReset, [&] { ++resets; });
    view.setObjectValue("Bea", "Name", 1);
    EXPECT_EQ(view.objectValue("Name", 1, true).toString(), "Bea");
    EXPECT_EQ(view.rowCache().rowsRead(), read + 1);  // the one row, by id
    EXPECT_EQ(resets, 0);
    // A refused value is shown and not stored.
    view.setObjectValue("", "Name", 0);
    EXPECT_EQ(view.objectValue("Name", 0, true).toString(), "Ann");
    bool alerted = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            alerted = box->text() == "Value is Null";
            box->close();
        }
    for (QWidget* w : view.tableView()->window()->findChildren<QMessageBox*>())
        if (w->isVisible()) {
            alerted = alerted || static_cast<QMessageBox*>(w)->text() == "Value is Null";
            w->close();
        }
    EXPECT_TRUE(alerted);
    // An appended record is shown last at once, without a new query.
    view.addButton(nullptr);
    EXPECT_EQ(view.rowCount(), 3);
    EXPECT_EQ(view.rowidAt(2), 3);
    EXPECT_EQ(resets, 0);
}

TEST(RowQuery, LargeResultsAreReadOnlyAsFarAsShown)
{
    RecordsDocument doc;
    doc.addNumberedTable("Big", 20000);
    DVTableEditView view("Big", doc.db.get(), nullptr);
    view.refresh();
    view.rowCache().countAll();
    EXPECT_EQ(view.rowCount(), 20000);
    // Read by keyset: a jump reads about the page it lands on, not the rows before it.
    EXPECT_EQ(view.objectValue("Title", 0, true).toString(), "Row 1");
    EXPECT_LE(view.rowCache().rowsRead(), DVTableRowCache::kPageSize);
    EXPECT_EQ(view.objectValue("Title", 10000, true).toString(), "Row 10001");
    EXPECT_LE(view.rowCache().rowsRead(), 2 * DVTableRowCache::kPageSize);
    EXPECT_EQ(view.objectValue("Title", 19999, true).toString(), "Row 20000");
    EXPECT_LE(view.rowCache().rowsRead(), 3 * DVTableRowCache::kPageSize);
    EXPECT_EQ(view.rowCache().rowsStepped(), 0);
    // Rows behind the statement come back by id; memory stays bounded.
    for (int r = 0; r < 20000; r += 97)
        ASSERT_EQ(view.objectValue("Title", r, true).toString(), QString("Row %1").arg(r + 1));
    EXPECT_LE(view.rowCache().cachedPages(), DVTableRowCache::kMaxPages);

    // Sorted descending, appended rows are not met again by the statement.
    view.tableViewDidClickTableColumn(2);
    view.tableViewDidClickTableColumn(2);
    view.rowCache().countAll();
    EXPECT_EQ(view.objectValue("Price", 0, true).toDouble(), 20000);
    view.addButton(nullptr);
    EXPECT_EQ(view.rowCount(), 20001);
    QSet<qint64> ids;
    for (int r = 0; r < view.rowCount(); ++r)
        ids.insert(view.rowidAt(r));
    EXPECT_EQ(ids.size(), 20001);
    EXPECT_EQ(view.rowidAt(20000), 20001);
}

TEST(RowQuery, AppendedRowIsNotMetTwiceByAnUnsortedScan)
{
    // Unsorted (read by keyset) and sorted by the price (stepped); the row is added while the
    // rows are still being counted, so the count meets it.
    for (bool sorted : {false, true}) {
        RecordsDocument doc;
        doc.addNumberedTable("Scan", 5000);
        DVTableEditView view("Scan", doc.db.get(), nullptr);
        view.refresh();
        if (sorted)
            view.tableViewDidClickTableColumn(2);
        ASSERT_EQ(view.rowCache().readsByKeyset(), !sorted);
        ASSERT_FALSE(view.rowCache().isCounted());
        view.objectValue("Title", 0, true);
        view.addButton(nullptr);
        view.rowCache().countAll();
        QList<qint64> ids;
        for (int r = 0; r < view.rowCount(); ++r)
            ids << view.rowidAt(r);
        EXPECT_EQ(ids.size(), 5001) << sorted;
        EXPECT_EQ(QSet<qint64>(ids.begin(), ids.end()).size(), 5001) << sorted;
        EXPECT_EQ(ids.last(), 5001) << sorted;
        EXPECT_EQ(ids.at(4999), 5000) << sorted;
    }
}

// The program changes the schema while a grid has read only part of its rows: the change runs,
// and the grid reads on from where it stood.
TEST(RowQuery, SchemaChangesRunWithAGridHalfReadAndTheGridReadsOn)
{
    const QStringList cases[] = {
        {"DROP TABLE `Other`"},
        {"ALTER TABLE `Other` RENAME TO `Else`"},
        {"SAVEPOINT s", "CREATE TABLE `Fleeting` (x)", "ROLLBACK TO s", "RELEASE s"},
        {"SAVEPOINT s", "ALTER TABLE `Big` RENAME TO `Aside`", "CREATE TABLE `Big` (id INTEGER PRIMARY KEY, Title TEXT, "
         "Price REAL)", "INSERT INTO `Big` SELECT * FROM `Aside`", "DROP TABLE `Aside`", "RELEASE s"},
    };
    // Sorted by the price, the grid steps one statement, which stands part-way while the rows
    // are counted; unsorted, it reads by keyset and leaves nothing standing.
    constexpr int kRows = DVTableRowCache::kCountedAtOnce + 300;
    for (bool sorted : {true, false})
        for (const QStringList& statements : cases) {
            BigGrid grid(kRows, sorted);
            RecordsDocument& doc = grid.doc;
            DVTableEditView& view = grid.view;
            EXPECT_EQ(view.objectValue("Title", 0, true).toString(), "Row 1");  // one page read
            view.addButton(nullptr);  // row kRows + 1, shown last
            for (const QString& sql : statements) {
                doc.db->executeQuery(sql);
                EXPECT_TRUE(doc.db->lastSucceeded()) << sql.toStdString() << ": " << doc.db->lastError().toStdString();
            }
            const std::string what = statements.join("; ").toStdString() + (sorted ? " (sorted)" : "");
            EXPECT_EQ(view.rowCache().isReleased(), sorted) << what;
            view.rowCache().countAll();
            ASSERT_EQ(view.rowCount(), kRows + 1) << what;
            for (int r = 0; r < kRows; ++r)
                ASSERT_EQ(view.objectValue("Title", r, true).toString(), QString("Row %1").arg(r + 1)) << what << " row " << r;
            EXPECT_EQ(view.rowidAt(kRows), kRows + 1);
            if (sorted)
                EXPECT_EQ(view.rowCache().rowsStepped(), kRows);
        }
}

TEST(RowQuery, SampleSizeAndRandomRows)
{
    struct Case {
        int columns, sample;
    } cases[] = {{1, 100}, {3, 100}, {8, 100}, {9, 89}, {40, 20}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(DVTableEditView::sampleSize(c.columns), c.sample) << c.columns;
    ::srandom(7);
    for (int i = 0; i < 2000; ++i) {
        const unsigned v = DVTableEditView::C9RandomUIntegerBetween(5, 9);
        ASSERT_GE(v, 5u);
        ASSERT_LE(v, 9u);
    }
    EXPECT_EQ(DVTableEditView::C9RandomUIntegerBetween(3, 3), 3u);
}

TEST(RowQuery, ColumnWidthsByType)
{
    Books doc;
    doc.addTable("Quiet", {"Read:Yes/No", "Cover:Image", "Author:Relationship"});
    const auto header = [](const QString& title) { return DVTableDataHeaderCell(title).idealWidth(); };
    for (const char* table : {"Books", "Quiet"}) {
        DVTableEditView view(table, doc.db.get(), nullptr);
        view.refresh();
        ASSERT_TRUE(view.needsRedisplay());
        view.redisplayTable();
        EXPECT_FALSE(view.needsRedisplay());
        const bool rows = view.rowCount() > 0;
        const QStringList names = view.columnNames();
        const auto width = [&](const char* f) { return view.tableView()->columnWidth(int(names.indexOf(f))); };
        EXPECT_EQ(width("Read"), int(std::ceil(qMax(header("Read") + 6, rows ? 21.0 : 0.0)))) << table;
        EXPECT_EQ(width("Cover"), int(std::ceil(qMax(header("Cover") + 6, rows ? 30.0 : 0.0)))) << table;
        EXPECT_GE(width("Author"), 42) << table;
        EXPECT_EQ(view.tableView()->horizontalHeader()->sectionResizeMode(int(names.indexOf("Author"))), QHeaderView::Fixed);
        if (rows) {
            // As many samples as rows (4 < 62): a title is never narrower than its header.
            EXPECT_GE(width("Title"), int(std::ceil(header("Title") + 6)));
        }
    }
    // Every row the same long title: it is sampled whatever rows are picked.
    doc.addTable("Same", {"Title:Text", "Other:Text"});
    doc.addRows("Same", {"Title"}, {{"A rather long title"}, {"A rather long title"}});
    DVTableEditView same("Same", doc.db.get(), nullptr);
    same.refresh();
    same.redisplayTable();
    const qreal long_ = 8 + QFontMetricsF(same.attribtuesForColumn(0)).horizontalAdvance("A rather long title");
    EXPECT_EQ(same.tableView()->columnWidth(1), int(std::ceil(long_)));
    DVTableEditView view("Books", doc.db.get(), nullptr);
    view.refresh();
    const int genre = int(view.columnNames().indexOf("Genre"));
    const QFontMetricsF fm(view.attribtuesForColumn(0));
    EXPECT_EQ(view.widthOfValue(true, "Yes/No", 1), 21);
    EXPECT_EQ(view.widthOfValue(QVariant(), "Text", 1), 42);
    EXPECT_EQ(view.widthOfValue(1, "Options", genre), 8 + fm.horizontalAdvance("Prose>>"));
    EXPECT_EQ(view.widthOfValue(7, "Options", genre), 8 + fm.horizontalAdvance(">>"));
    EXPECT_EQ(view.widthOfValue(QStringList{"a", "b"}, "List", 1), 8 + fm.horizontalAdvance("a____________b"));
    // A long value written into a cell widens its column no further than values may.
    EXPECT_EQ(view.widthOfValue(QString(234, QLatin1Char('w')), "Text", 1), 8 + view.widestText());
    EXPECT_LE(view.widestText(), DVTableEditView::kWidestText);
}

// A table of a few rows: every row is measured, so the widest value of each column fits
// wherever it lies. Column c holds its long value in row c.
TEST(RowQuery, FewRowsAreAllMeasured)
{
    Books doc;
    QStringList fields, columns;
    for (int c = 0; c < 8; ++c) {
        fields << QStringLiteral("F%1:Text").arg(c);
        columns << QStringLiteral("F%1").arg(c);
    }
    doc.addTable("Few", fields);
    QList<QStringList> rows;
    for (int r = 0; r < 8; ++r) {
        QStringList row;
        for (int c = 0; c < 8; ++c)
            row << (r == c ? QStringLiteral("a rather longer value %1").arg(c) : QStringLiteral("x"));
        rows << row;
    }
    doc.addRows("Few", columns, rows);
    DVTableEditView view("Few", doc.db.get(), nullptr);
    view.refresh();
    view.redisplayTable();
    const QFontMetricsF fm(view.attribtuesForColumn(0));
    for (int c = 0; c < 8; ++c) {
        const int column = int(view.columnNames().indexOf(columns[c]));
        EXPECT_GE(view.tableView()->columnWidth(column), 8 + fm.horizontalAdvance(QStringLiteral("a rather longer value %1").arg(c)))
            << columns[c].toStdString();
    }
}

// After a jump far down a large table (then a refresh, as a tab switch does), the widths are
// measured on the rows held already: no page is read for a sample.
TEST(RowQuery, WidthsAfterAJumpReadNoPagePerSample)
{
    RecordsDocument doc;
    doc.addNumberedTable("Big", 20000);
    doc.db->executeQuery("UPDATE Big SET Title = 'A much longer title far down the table' WHERE id = 15001");
    DVTableEditView view("Big", doc.db.get(), nullptr);
    view.refresh();
    view.rowCache().countAll();
    ASSERT_EQ(view.objectValue("Title", 15000, true).toString(), "A much longer title far down the table");
    const qint64 read = view.rowCache().rowsRead();
    view.redisplayTable();
    EXPECT_EQ(view.rowCache().rowsRead(), read);
    const QFontMetricsF fm(view.attribtuesForColumn(0));
    EXPECT_GE(view.tableView()->columnWidth(int(view.columnNames().indexOf("Title"))),
              8 + fm.horizontalAdvance("A much longer title far down the table"));
}

// Sorting by a narrow column widens it so that its title stays whole beside the triangle.
TEST(RowQuery, SortedNarrowColumnKeepsItsTitleWhole)
{
    Books doc;
    DVTableEditView view("Books", doc.db.get(), nullptr);
    view.refresh();
    view.redisplayTable();
    const int price = int(view.columnNames().indexOf("Price"));
    view.tableView()->setColumnWidth(price, int(view.headerCell(price)->idealWidth() + 6));
    view.tableViewDidClickTableColumn(price);
    DVTableDataHeaderCell* cell = view.headerCell(price);
    ASSERT_EQ(cell->sortType(), 0);
    const QRectF frame(0, 0, view.tableView()->columnWidth(price), 20);
    const QRectF title = cell->titleRect(frame);
    EXPECT_LE(title.right(), frame.width() - 11 - 2) << "the title ends before the triangle";
    EXPECT_GE(title.width() + 0.01, QFontMetricsF(DVTableDataHeaderCell::headerFont()).horizontalAdvance("Price"));
}

TEST(RowQuery, TableRenameFollowsAndQueriesAgain)
{
    Books doc;
    DVTableEditView view("Books", doc.db.get(), nullptr);
    view.refresh();
    doc.db->executeQuery("ALTER TABLE `Books` RENAME TO `Volumes`");
    doc.db->renameTableDesign("Books", "Volumes");
    view.itemDidRename("Forms", "Books", "Volumes");
    EXPECT_EQ(view.pureName(), "Books");
    view.itemDidRename("Tables", "Books", "Volumes");
    EXPECT_EQ(view.pureName(), "Volumes");
    EXPECT_EQ(view.rowCount(), 4);
}

// A refresh (each tab switch refreshes) keeps the rows counted, the place and the selection
// while nothing the query reads changed since it ran, reading again only what is shown; any
// change that may have touched them runs the query again and shows it.
TEST(RowQuery, ARefreshKeepsTheCountedRowsUntilWhatTheyWereReadFromChanges)
{
    constexpr int kRows = DVTableRowCache::kCountedAtOnce + 300;
    struct Case {
        const char* what;
        std::function<void(RecordsDocument&)> change;
        bool keptUnsorted;  // read by keyset: only its own table counts
        bool keptSorted;    // stepped: any change counts
        int rows;
        QString last;  // the last row's title, in the order of the ids or of the prices
    };
    const std::vector<Case> cases{
        {"nothing", [](RecordsDocument&) {}, true, true, kRows, QString("Row %1").arg(kRows)},
        {"another table's rows", [](RecordsDocument& d) { d.db->executeQuery("INSERT INTO Other (Title) VALUES ('x')"); },
         true, false, kRows, QString("Row %1").arg(kRows)},
        {"a value of its own",
         [](RecordsDocument& d) { d.db->executeQuery("UPDATE Big SET Title = 'Changed' WHERE id = ?", {kRows}); }, false,
         false, kRows, "Changed"},
        {"a row added by another connection",
         [](RecordsDocument& d) {
             sqlite3* other = nullptr;
             ASSERT_EQ(DBDatabase::openConnection(d.db->path(), SQLITE_OPEN_READWRITE, &other), SQLITE_OK);
             sqlite3_exec(other, "INSERT INTO Big (Title, Price) VALUES ('Added', 1e9)", nullptr, nullptr, nullptr);
             sqlite3_close(other);
         },
         false, false, kRows + 1, "Added"},
    };
    for (const bool sorted : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (sorted ? ", sorted" : ""));
            BigGrid grid(kRows, sorted);
            RecordsDocument& doc = grid.doc;
            DVTableEditView& view = grid.view;
            view.rowCache().countAll();
            view.gotoLastRow();
            ASSERT_EQ(view.selectedRow(), kRows - 1);
            const QString before = view.objectValue("Title", kRows - 1, true).toString();
            c.change(doc);
            const qint64 read = view.rowCache().rowsRead();
            view.refresh();
            const bool kept = sorted ? c.keptSorted : c.keptUnsorted;
            EXPECT_EQ(view.rowCache().isCounted(), kept);
            if (kept) {
                EXPECT_EQ(view.selectedRow(), kRows - 1);
                EXPECT_EQ(view.objectValue("Title", kRows - 1, true).toString(), before);
                EXPECT_LE(view.rowCache().rowsRead() - read, DVTableRowCache::kPageSize);
            }
            view.rowCache().countAll();
            EXPECT_EQ(view.rowCount(), c.rows);
            EXPECT_EQ(view.objectValue("Title", c.rows - 1, true).toString(), c.last);
        }
}

// Another connection deletes rows above and below the one selected, and one more; the rows are
// read again: every record is found where the rows now show it (read by keyset in either order,
// or stepped), a deleted one nowhere; the record selected stays selected, also when the count
// of the rows comes to it only after the rows are read again.
TEST(RowQuery, ARecordIsFoundWhereTheRowsReadAgainShowIt)
{
    constexpr int kRows = 2 * DVTableRowCache::kCountedAtOnce + 500;
    const struct {
        const char* what;
        int clicks;  // header clicks on the column
        int column;
        bool keyset;
    } orders[] = {
        {"in the order of the ids", 0, 0, true},
        {"ids descending", 2, 0, true},
        {"sorted by price", 1, 2, false},
    };
    for (const auto& o : orders) {
        SCOPED_TRACE(o.what);
        BigGrid grid(kRows, false);
        DVTableEditView& view = grid.view;
        for (int i = 0; i < o.clicks; ++i)
            view.tableViewDidClickTableColumn(o.column);
        ASSERT_EQ(view.rowCache().readsByKeyset(), o.keyset);
        view.rowCache().countAll();
        view.addButton(nullptr);  // a record appended, shown last
        const qint64 appended = view.rowidAt(view.rowCount() - 1);
        const int chosen = kRows - 400;  // past the rows counted at once
        const qint64 chosenId = view.rowidAt(chosen);
        view.tableView()->selectRow(chosen);

        sqlite3* other = nullptr;
        ASSERT_EQ(DBDatabase::openConnection(grid.doc.db->path(), SQLITE_OPEN_READWRITE, &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "DELETE FROM Big WHERE id BETWEEN 100 AND 300 OR id BETWEEN 7000 AND 7100 OR id = 2000",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
        view.showStoredRows();
        EXPECT_EQ(view.rowOfRecord(chosenId, chosen), -1) << "not counted yet";
        view.rowCache().countAll();
        ASSERT_EQ(view.rowCount(), kRows + 1 - 303);
        EXPECT_EQ(view.rowidAt(view.selectedRow()), chosenId) << "the selection is kept on its record";
        for (const qint64 id : {qint64(1), qint64(99), qint64(301), qint64(1999), qint64(2001), qint64(6999), qint64(7101),
                                chosenId, qint64(kRows), appended}) {
            int at = -1;
            for (int r = 0; r < view.rowCount() && at < 0; ++r)
                if (view.rowidAt(r) == id)
                    at = r;
            ASSERT_GE(at, 0) << id;
            EXPECT_EQ(view.rowOfRecord(id, 0), at) << id;
            EXPECT_EQ(view.rowOfRecord(id, view.rowCount() - 1), at) << id;
        }
        for (const qint64 gone : {qint64(100), qint64(2000), qint64(7050), qint64(kRows + 5)})
            EXPECT_EQ(view.rowOfRecord(gone, 0), -1) << gone;
    }
}

// Another connection deletes rows above the one the person then deletes: the rows after it,
// read from the positions counted before, would stand shifted; they are read again instead,
// whenever a page of them is read, and the record shown after the deleted one is selected.
TEST(RowQuery, RowsReadAfterAnotherProgramsDeleteAreReadAgain)
{
    BigGrid grid(40, false);
    DVTableEditView& view = grid.view;
    view.rowCache().countAll();
    ASSERT_TRUE(view.rowCache().readsByKeyset());
    KTSettings::standard().setValue("DVPromptWhenDelete", false);
    const auto sqlOrder = [&] {
        QList<qint64> ids;
        DBCursorRef c = grid.doc.db->executeQuery("SELECT id FROM Big ORDER BY id");
        for (int i = 0; c && i < c->rowCount(); ++i)
            ids << c->rowAtIndex(i).stringAt(0).toLongLong();
        return ids;
    };
    const auto shown = [&] {
        QList<qint64> ids;
        for (int r = 0; r < view.rowCount(); ++r)
            ids << view.rowidAt(r);
        return ids;
    };
    sqlite3* other = nullptr;
    ASSERT_EQ(DBDatabase::openConnection(grid.doc.db->path(), SQLITE_OPEN_READWRITE, &other), SQLITE_OK);
    const auto otherDeletes = [&](const char* sql) { ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK); };

    ASSERT_EQ(shown(), sqlOrder());  // the rows as the grid shows them
    otherDeletes("DELETE FROM Big WHERE id BETWEEN 14 AND 16");
    view.tableView()->selectRow(24);  // id 25, as shown
    view.removeButton(nullptr);
    EXPECT_EQ(grid.doc.db->rowCountForTable("Big"), 36);
    EXPECT_EQ(shown(), sqlOrder());
    EXPECT_EQ(view.rowidAt(view.selectedRow()), 26);

    sqlite3_close(other);
    KTSettings::standard().remove("DVPromptWhenDelete");

    // A page read after another program's commit (the grid scrolled on): the rows are read again.
    BigGrid big(5000, false);
    big.view.rowCache().countAll();
    EXPECT_EQ(big.view.rowidAt(1), 2);
    ASSERT_EQ(DBDatabase::openConnection(big.doc.db->path(), SQLITE_OPEN_READWRITE, &other), SQLITE_OK);
    otherDeletes("DELETE FROM Big WHERE id BETWEEN 2 AND 3");
    sqlite3_close(other);
    big.view.objectValue("Title", 4000, true);
    EXPECT_TRUE(KTTestWait::until([&] { return big.view.rowCount() == 4998; }));
    EXPECT_EQ(big.view.rowidAt(1), 4);
}
