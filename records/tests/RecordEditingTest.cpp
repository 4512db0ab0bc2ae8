// Editing in the table data view: which cell writes happen and mark the document changed,
// adding and deleting records with the delete question, reordering fields by dragging columns,
// and the row moves of the record switcher and the row field.

#include "platform/KTEnvironment.h"
#include "platform/KTSettings.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditView.h"
#include "shell/bars/DVQueryFilterView.h"
#include "RecordsTestSupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSet>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

struct Shop : RecordsDocument {
    Shop()
    {
        addTable("Items", {"Name:Text", "Price:Number", "Size:Options", "Note:Text"},
                 {{{"Not Null", true}}, {}, {{"Options", KTList::fromStrings({"Small", "Large"})}}});
        addRows("Items", {"Name", "Price", "Size"}, {{"Cup", "12.5", "Small"}, {"Jug", "30", "Large"}, {"Pot", "7", ""}});
        KTEnvironment::setBeepOverride([this] { ++beeps; });
    }
    ~Shop() { KTEnvironment::setBeepOverride({}); }
    int writes() const { return sqlite3_total_changes(db->handle()); }
    QString stored(const QString& sql) const
    {
        DBCursorRef c = db->executeQuery(sql);
        if (!c || c->rowCount() == 0)
            return QString();
        return c->rowAtIndex(0).isNullAt(0) ? QString("<null>") : c->rowAtIndex(0).stringAt(0);
    }
    int beeps = 0;
};

QStringList buttonTexts(QMessageBox* box)
{
    QStringList texts;
    for (QAbstractButton* b : box->buttons())
        texts << b->text();
    return texts;
}

// Presses the button of a sheet by its text.
void answer(QMessageBox* box, const QString& text)
{
    ASSERT_TRUE(box);
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) {
            b->click();
            return;
        }
    FAIL() << "no button " << text.toStdString();
}

}  // namespace

TEST(RecordEditing, WritesOnlyWhatChangesAndMarksOnlyThen)
{
    struct Case {
        const char* what;
        const char* column;
        QVariant value;
        bool writes;
        const char* storedAfter;  // Items row 1
    };
    const Case cases[] = {
        {"same text", "Name", "Cup", false, "Cup"},
        {"new text", "Name", "Mug", true, "Mug"},
        {"same number typed as text", "Price", "12.5", false, "12.5"},
        {"same number", "Price", 12.5, false, "12.5"},
        {"same pop-up item still writes", "Size", 0, true, "Small"},
        {"empty text into an empty cell", "Note", "", false, ""},
        {"the id column", "id", 5, false, "1"},
        {"refused by the field's check", "Name", "", false, "Cup"},
    };
    for (const Case& c : cases) {
        Shop shop;
        DVTableEditView view("Items", shop.db.get(), nullptr, QString(), &shop.doc);
        view.refresh();
        shop.doc.setChanged(false);
        const int before = shop.writes();
        view.setObjectValue(c.value, c.column, 0);
        EXPECT_EQ(shop.writes() > before, c.writes) << c.what;
        EXPECT_EQ(shop.doc.isDocumentEdited(), c.writes) << c.what;
        const QString column = QString(c.column);
        EXPECT_EQ(shop.stored(QString("SELECT `%1` FROM Items WHERE id = 1").arg(column)), c.storedAfter) << c.what;
        if (QString(c.what).startsWith("refused")) {
            ASSERT_TRUE(view.currentSheet()) << c.what;
            EXPECT_EQ(view.currentSheet()->text(), "Value is Null");
            EXPECT_EQ(view.objectValue("Name", 0, true).toString(), "Cup");
        }
    }
}

TEST(RecordEditing, AddSelectsTheNewLastRowAndDeleteAsksFirst)
{
    Shop shop;
    DVTableEditView view("Items", shop.db.get(), nullptr, QString(), &shop.doc);
    view.refresh();
    int resets = 0;
    QObject::connect(&view, &QAbstractItemModel::modelReset, [&] { ++resets; });
    view.addButton(nullptr);
    ASSERT_EQ(view.rowCount(), 4);
    EXPECT_EQ(view.selectedRow(), 3);
    EXPECT_FALSE(view.tableView()->isEditingCell());
    EXPECT_TRUE(shop.doc.isDocumentEdited());

    // With the setting on, a question; "Don't Delete" leaves everything.
    KTSettings::standard().setValue("DVPromptWhenDelete", true);
    view.tableView()->selectRow(1);
    view.removeButton(nullptr);
    QMessageBox* box = view.currentSheet();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Are you sure you want to delete this row?");
    EXPECT_EQ(box->informativeText(), "This action cannot be undone.");
    EXPECT_EQ(buttonTexts(box), (QStringList{"Delete", "Don't Delete"}));
    answer(box, "Don't Delete");
    EXPECT_EQ(view.rowCount(), 4);
    view.removeButton(nullptr);
    answer(view.currentSheet(), "Delete");
    EXPECT_EQ(view.rowCount(), 3);
    EXPECT_EQ(shop.stored("SELECT COUNT(*) FROM Items WHERE Name = 'Jug'"), "0");

    // Without it, at once; the rows after the deleted one move up, and nothing is read again.
    KTSettings::standard().setValue("DVPromptWhenDelete", false);
    view.tableView()->selectRow(0);
    view.removeButton(nullptr);
    EXPECT_FALSE(view.currentSheet());
    EXPECT_EQ(view.rowCount(), 2);
    EXPECT_EQ(view.objectValue("Name", 0, true).toString(), "Pot");
    EXPECT_EQ(view.rowidAt(1), 4);
    EXPECT_EQ(resets, 0);
    KTSettings::standard().remove("DVPromptWhenDelete");
}

TEST(RecordEditing, DeletingInALargeTableKeepsEveryRowInPlace)
{
    RecordsDocument doc;
    doc.addNumberedTable("Big", 5000);
    DVTableEditView view("Big", doc.db.get(), nullptr);
    view.refresh();
    view.rowCache().countAll();
    view.objectValue("Title", 150, true);  // the statement stands past row 150
    view.addButton(nullptr);               // row 5000, id 5001
    KTSettings::standard().setValue("DVPromptWhenDelete", false);
    const int stepped = view.rowCache().rowsStepped();
    for (int row : {100, 4999, 0}) {  // one behind the statement, the appended one, the first
        view.tableView()->selectRow(row);
        view.removeButton(nullptr);
    }
    EXPECT_EQ(view.rowCount(), 4998);
    EXPECT_LE(view.rowCache().rowsStepped(), stepped);
    QList<qint64> ids;
    QSet<qint64> seen;
    for (int r = 0; r < view.rowCount(); ++r) {
        ids << view.rowidAt(r);
        seen.insert(ids.last());
    }
    EXPECT_EQ(seen.size(), 4998);
    EXPECT_EQ(ids.first(), 2);
    EXPECT_EQ(ids.at(99), 102);  // id 102 moved up past the deleted 101
    EXPECT_EQ(ids.last(), 5000);
    EXPECT_EQ(view.objectValue("Title", 99, true).toString(), "Row 102");
    KTSettings::standard().remove("DVPromptWhenDelete");
}

// The first screen shows before every row is counted; rows deleted and added meanwhile keep
// their places when the count comes in, the grid takes the new rows in (no reset), and a jump
// then lands on the right row. Unsorted the rows are read by keyset, sorted by a statement.
TEST(RecordEditing, EditsWhileCountingKeepEveryRowInPlace)
{
    constexpr int kRows = 3 * DVTableRowCache::kCountedAtOnce;
    KTSettings::standard().setValue("DVPromptWhenDelete", false);
    for (bool sorted : {false, true}) {
        RecordsDocument doc;
        doc.addNumberedTable("Big", kRows);
        DVTableEditView view("Big", doc.db.get(), nullptr);
        view.refresh();
        if (sorted)
            view.tableViewDidClickTableColumn(2);  // by price: the order of the ids
        ASSERT_FALSE(view.rowCache().isCounted());
        ASSERT_EQ(view.rowCount(), DVTableRowCache::kCountedAtOnce);
        int resets = 0, insertedFirst = -1, insertedLast = -1;
        bool contiguous = true;
        QObject::connect(&view, &QAbstractItemModel::modelReset, [&] { ++resets; });
        QObject::connect(&view, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
            if (insertedFirst < 0)
                insertedFirst = first;
            else
                contiguous = contiguous && first == insertedLast + 1;
            insertedLast = last;
        });
        view.tableView()->selectRow(100);  // id 101
        view.removeButton(nullptr);
        view.addButton(nullptr);  // id kRows + 1, shown last
        view.tableView()->selectRow(0);
        view.removeButton(nullptr);
        EXPECT_EQ(view.rowCount(), DVTableRowCache::kCountedAtOnce - 1);
        insertedFirst = -1;  // the added row's own insertion is no counted row
        ASSERT_TRUE(KTTestWait::until([&] { return view.rowCache().isCounted(); }));
        EXPECT_EQ(resets, 0);
        // The counted rows come in below the ones shown, before the added row, turn by turn.
        EXPECT_EQ(insertedFirst, DVTableRowCache::kCountedAtOnce - 2) << sorted;
        EXPECT_EQ(insertedLast, kRows - 3) << sorted;
        EXPECT_TRUE(contiguous) << sorted;
        ASSERT_EQ(view.rowCount(), kRows - 1);
        EXPECT_EQ(view.tableView()->verticalHeader()->count(), kRows - 1);
        struct Jump {
            int row;
            qint64 id;
        } jumps[] = {{kRows - 2, kRows + 1}, {kRows - 3, kRows}, {0, 2}, {98, 100}, {99, 102},
                     {DVTableRowCache::kCountedAtOnce - 2, DVTableRowCache::kCountedAtOnce + 1}, {7000, 7003}};
        for (const Jump& j : jumps) {
            EXPECT_EQ(view.rowidAt(j.row), j.id) << sorted << " row " << j.row;
            if (j.id <= kRows)
                EXPECT_EQ(view.objectValue("Title", j.row, true).toString(), QString("Row %1").arg(j.id)) << sorted;
        }
    }
    KTSettings::standard().remove("DVPromptWhenDelete");
}

// "Last row" asked for before the count came in ends on the last row once it is in, whether the
// count is finished at once or comes in turn by turn: a large table's rows come into the grid a
// turn's worth at a time (never all in one pass), and the selection follows each turn. While a
// person waits for the last row the turns are longer (fewer redraws share the count).
TEST(RecordEditing, LastRowFollowsTheCount)
{
    constexpr int kRows = 100000;
    RecordsDocument doc;
    doc.addNumberedTable("Big", kRows);
    {
        // A turn bounded by steps, not by time: the count takes more than one on any machine.
        const int oldBudget = DVTableRowCache::setStepBudget(2000);
        DVTableEditView view("Big", doc.db.get(), nullptr);
        view.refresh();
        int inserts = 0;
        QObject::connect(&view, &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
        EXPECT_FALSE(view.rowCache().isHurried());
        EXPECT_TRUE(KTTestWait::until([&] { return view.rowCache().isCounted(); }));
        EXPECT_GE(inserts, 2);
        DVTableRowCache::setStepBudget(oldBudget);
    }
    for (bool atOnce : {true, false}) {
        DVTableEditView view("Big", doc.db.get(), nullptr);
        view.refresh();
        int inserts = 0;
        bool followed = true;
        QObject::connect(&view, &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
        QObject::connect(&view, &DVTableEditView::rowsCounted,
                         [&] { followed = followed && view.selectedRow() == view.rowCount() - 1; });
        view.gotoLastRow();
        EXPECT_EQ(view.selectedRow(), DVTableRowCache::kCountedAtOnce - 1);
        EXPECT_TRUE(view.rowCache().isHurried());
        if (atOnce) {
            view.rowCache().countAll();
        } else {
            EXPECT_TRUE(KTTestWait::until([&] { return view.rowCache().isCounted(); }));
            EXPECT_GE(inserts, 1);
        }
        EXPECT_FALSE(view.rowCache().isHurried());
        EXPECT_TRUE(followed) << atOnce;
        EXPECT_EQ(view.selectedRow(), kRows - 1) << atOnce;
        EXPECT_EQ(view.objectValue("Title", view.selectedRow(), true).toString(), QString("Row %1").arg(kRows));
    }
}

TEST(RecordEditing, DraggingAColumnReordersTheFields)
{
    Shop shop;
    DVTableEditView view("Items", shop.db.get(), nullptr, QString(), &shop.doc);
    view.refresh();
    view.tableView()->setColumnWidth(1, 123);
    shop.doc.setChanged(false);
    QHeaderView* header = view.tableView()->horizontalHeader();
    header->moveSection(1, 3);  // Name after Price and Size
    const QStringList order{"id", "Price", "Size", "Name", "Note"};
    EXPECT_EQ(view.columnNames(), order);
    EXPECT_EQ(shop.db->allNamesForTable("Items"), order);
    EXPECT_TRUE(shop.doc.isDocumentEdited());
    for (int c = 0; c < order.size(); ++c)
        EXPECT_EQ(header->visualIndex(c), c);
    EXPECT_EQ(view.tableView()->columnWidth(3), 123);
    EXPECT_EQ(view.data(view.index(0, 3)).toString(), "Cup");
    // The stored table keeps its column order.
    EXPECT_EQ(shop.stored("SELECT name FROM pragma_table_info('Items') WHERE cid = 1"), "Name");

    // While the filter bar is open the grid and the design stay as they are.
    view.toggleQueryView();
    ASSERT_TRUE(view.queryView()->isOpen());
    shop.doc.setChanged(false);
    header->moveSection(1, 2);
    EXPECT_EQ(view.columnNames(), order);
    EXPECT_EQ(shop.db->allNamesForTable("Items"), order);
    EXPECT_EQ(header->visualIndex(1), 1);
    EXPECT_FALSE(shop.doc.isDocumentEdited());
}

// The grid's columns laid out anew while a cell is typed into (a column moved, the columns of a
// changed design shown): what was typed goes to the record and field it was typed into first.
TEST(RecordEditing, ColumnsLaidOutAnewKeepWhatIsTypedIntoACell)
{
    Shop shop;
    DVTableEditView view("Items", shop.db.get(), nullptr, QString(), &shop.doc);
    view.refresh();
    DVTableDataTableView* grid = view.tableView();
    const auto typeInto = [&](const QString& field, int row, const QString& text) {
        ASSERT_EQ(grid->newEditColumn(int(view.columnNames().indexOf(field)), row), row);
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
        ASSERT_TRUE(editor);
        editor->setText(text);
        editor->setModified(true);
    };
    const struct {
        const char* what;
        std::function<void()> layOut;
    } cases[] = {
        {"a column moved", [&] { grid->horizontalHeader()->moveSection(1, 3); }},
        {"a field's type changed in the design, shown", [&] {
             KTDict design = shop.db->tableDesign("Items");
             for (KTDict field : design.list("Fields").dicts())
                 if (field.string("Name") == "Size")
                     field.set("Type", "Text");
             ASSERT_TRUE(shop.db->updateTableDesign("Items", design));
             ASSERT_EQ(shop.db->typeForTable("Items", "Size"), "Text");
             view.refresh();
         }},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        typeInto("Note", row, QStringLiteral("typed %1").arg(row));
        c.layOut();
        EXPECT_FALSE(grid->isEditingCell());
        EXPECT_EQ(shop.stored(QStringLiteral("SELECT Note FROM Items WHERE id = %1").arg(row + 1)), QStringLiteral("typed %1").arg(row));
        EXPECT_EQ(shop.stored("SELECT group_concat(Name, ' ') FROM Items"), "Cup Jug Pot");
        ++row;
    }
}

TEST(RecordEditing, RowMovesAndTheRowField)
{
    Shop shop;
    DVTableEditView view("Items", shop.db.get(), nullptr, QString(), &shop.doc);
    view.refresh();
    struct Step {
        const char* what;
        void (DVTableEditView::*move)(QObject*);
        int selected;
        int beeps;
        const char* field;
    };
    const Step steps[] = {
        {"next without a selection", &DVTableEditView::gotoNextRow, -1, 1, ""},
        {"previous without a selection", &DVTableEditView::gotoPreviousRow, -1, 2, ""},
        {"last", &DVTableEditView::gotoLastRow, 2, 2, "3"},
        {"next on the last row", &DVTableEditView::gotoNextRow, 2, 3, "3"},
        {"previous", &DVTableEditView::gotoPreviousRow, 1, 3, "2"},
        {"first", &DVTableEditView::gotoFirstRow, 0, 3, "1"},
        {"previous on the first row", &DVTableEditView::gotoPreviousRow, 0, 4, "1"},
        {"next", &DVTableEditView::gotoNextRow, 1, 4, "2"},
    };
    for (const Step& s : steps) {
        (view.*s.move)(nullptr);
        EXPECT_EQ(view.selectedRow(), s.selected) << s.what;
        EXPECT_EQ(shop.beeps, s.beeps) << s.what;
        EXPECT_EQ(view.rowTextField()->text(), s.field) << s.what;
    }
    // Typing a row number selects it when it is a row; the field's action beeps otherwise.
    view.rowTextField()->setText("3");
    view.controlTextDidChange();
    EXPECT_EQ(view.selectedRow(), 2);
    view.rowTextField()->setText("9");
    view.controlTextDidChange();
    EXPECT_EQ(view.selectedRow(), 2);
    view.gotoRowTextField();
    EXPECT_EQ(shop.beeps, 5);

    // The bottom bar's own moves act only while the switcher is shown.
    view.gotoStartButton();
    EXPECT_EQ(view.selectedRow(), 2);

    // An empty grid beeps for every move.
    RecordsDocument empty;
    empty.addTable("None", {"Name:Text"});
    DVTableEditView nothing("None", empty.db.get(), nullptr);
    nothing.refresh();
    nothing.gotoLastRow();
    nothing.gotoFirstRow();
    EXPECT_EQ(shop.beeps, 7);
    EXPECT_EQ(nothing.rowTextField()->text(), "");
}
