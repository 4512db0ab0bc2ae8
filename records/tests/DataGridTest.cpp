// The data grid: the cell cursor and its keys, the end-of-editing moves (Return and Tab append
// a record past the end), cell commands and menus per field type, column moves, and what the
// grid draws around and below its rows.

#include "records/DVTableDataCellDelegate.h"
#include "records/DVTableDataHeaderView.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditView.h"
#include "records/DVTableRowCache.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "RecordsTestSupport.h"

#include <QAbstractItemDelegate>
#include <QAbstractTableModel>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <algorithm>
#include <sqlite3.h>

namespace {

struct Grid {
    // Every field type, or (plain) three text and number fields that can all be edited in place.
    explicit Grid(bool plain = false)
    {
        if (plain)
            doc.addTable("Items", {"Name:Text", "Qty:Number", "Note:Text"});
        else
            doc.addTable("Items", {"Name:Text", "Qty:Number", "Done:Yes/No", "Tags:List", "Kind:Options", "Path:File Path",
                                   "Photo:Image", "When:Date", "Owner:Relationship"},
                         {{}, {}, {}, {}, {{"Options", KTList::fromStrings({"A", "B"})}}});
        doc.addRows("Items", {"Name", "Qty"}, {{"one", "1"}, {"two", "2"}, {"three", "3"}});
        view = std::make_unique<DVTableEditView>("Items", doc.db.get(), nullptr);
        view->refresh();
        grid = view->tableView();
        host = view->view();
        host->resize(900, 300);
        host->show();
        QApplication::processEvents();
    }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, k, m, text);
        QApplication::sendEvent(grid, &press);
    }
    // Types into the open editor and ends editing with a key, as the delegate sees it.
    void typeAndEnd(const QString& text, int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!editor)
            editor = grid->viewport()->findChild<QLineEdit*>("cellEditor");
        ASSERT_TRUE(editor) << "no editor open";
        if (!text.isNull()) {
            editor->selectAll();
            editor->insert(text);  // as typed
        }
        QKeyEvent press(QEvent::KeyPress, k, m);
        QApplication::sendEvent(editor, &press);
        QApplication::processEvents();
    }
    int column(const char* name) const { return int(view->columnNames().indexOf(name)); }
    QString cell(int row, const char* name) const { return view->objectValue(name, row, true).toString(); }

    RecordsDocument doc;
    std::unique_ptr<DVTableEditView> view;
    DVTableDataTableView* grid = nullptr;
    QWidget* host = nullptr;
};

}  // namespace

namespace {
// One List cell whose display text is given apart from its items.
class OneListCell : public QAbstractTableModel {
public:
    explicit OneListCell(QString display) : display_(std::move(display)) {}
    int rowCount(const QModelIndex& = {}) const override { return 1; }
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    QVariant data(const QModelIndex&, int role) const override
    {
        if (role == DVTableDataCellDelegate::TypeRole)
            return QStringLiteral("List");
        if (role == Qt::EditRole)
            return QStringList{"epic", "greek", "verse"};
        if (role == Qt::DisplayRole)
            return display_;
        return {};
    }

private:
    QString display_;
};

QImage paintCell(const QAbstractItemModel& model, int width)
{
    DVTableDataCellDelegate delegate;
    QImage image(width + 40, 24, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 2, width, 20);
    option.state = QStyle::State_Enabled;
    option.font = QApplication::font();
    option.fontMetrics = QFontMetrics(option.font);
    option.palette = QApplication::palette();
    delegate.paint(&p, option, model.index(0, 0));
    return image;
}
}  // namespace

// A List cell shows its items as chips only: its text is not drawn beneath them, and chips
// that do not fit end at the cell's edge.
TEST(DataGrid, ListCellsDrawChipsAlone)
{
    const OneListCell withText(QStringLiteral("epic, greek, verse")), without((QString()));
    EXPECT_EQ(paintCell(withText, 200), paintCell(without, 200));
    const QImage narrow = paintCell(without, 60);
    for (int y = 0; y < narrow.height(); ++y)
        for (int x = 60; x < narrow.width(); ++x)
            ASSERT_EQ(narrow.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
}

TEST(DataGrid, CursorKeys)
{
    Grid g;
    DVTableDataTableView* grid = g.grid;
    EXPECT_FALSE(grid->isEditing());
    grid->selectRow(1);  // a selection brings the cursor to column 1 of that row
    EXPECT_TRUE(grid->cursorIsValid());
    EXPECT_EQ(grid->editingRow(), 1);
    EXPECT_EQ(grid->editingColumn(), 1);
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        int column;
    } steps[] = {
        {Qt::Key_Left, Qt::NoModifier, 1},      // never into column 0
        {Qt::Key_Right, Qt::NoModifier, 2},
        {Qt::Key_Tab, Qt::NoModifier, 3},
        {Qt::Key_Backtab, Qt::ShiftModifier, 2},
        {Qt::Key_Left, Qt::NoModifier, 1},
    };
    for (const Step& s : steps) {
        g.key(s.key, s.mods);
        EXPECT_EQ(grid->editingColumn(), s.column);
        EXPECT_EQ(grid->editingRow(), 1);
    }
    for (int i = 0; i < 20; ++i)
        g.key(Qt::Key_Right);
    EXPECT_EQ(grid->editingColumn(), g.view->columnCount() - 1);
    // Escape: the cursor stays on but has no cell; Right then gives column 0, and a selection
    // change keeps it there.
    g.key(Qt::Key_Escape);
    EXPECT_TRUE(grid->isEditing());
    EXPECT_EQ(grid->editingRow(), -1);
    EXPECT_EQ(grid->editingColumn(), -1);
    g.key(Qt::Key_Right);
    EXPECT_EQ(grid->editingColumn(), 0);
    EXPECT_EQ(grid->editingRow(), -1);
    grid->selectRow(2);
    EXPECT_EQ(grid->editingColumn(), 0);
    EXPECT_EQ(grid->editingRow(), 2);
    // Not applicable: off and nowhere.
    grid->setToNA();
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(grid->editingColumn(), -1);
}

TEST(DataGrid, EditingStartsOnlyFromTheGrid)
{
    Grid g;
    const QModelIndex cell = g.view->index(0, g.column("Name"));
    g.grid->edit(cell);  // a request from outside opens nothing
    EXPECT_FALSE(g.grid->isEditingCell());
    g.grid->setCursor(0, g.column("Name"));
    g.key(Qt::Key_Return);
    EXPECT_TRUE(g.grid->isEditingCell());
    g.typeAndEnd("uno", Qt::Key_Escape);  // cancel: nothing written
    EXPECT_EQ(g.cell(0, "Name"), "one");
    EXPECT_FALSE(g.grid->isEditingCell());
}

TEST(DataGrid, EndOfEditingMoves)
{
    struct Case {
        const char* what;
        int row;
        const char* startColumn;
        int key;
        Qt::KeyboardModifiers mods;
        int rows;        // after
        int editRow;     // where editing goes on; -1 when it ended
        const char* editColumn;
    } cases[] = {
        {"Return mid-table", 0, "Qty", Qt::Key_Return, Qt::NoModifier, 3, 1, "Qty"},
        {"Return on the last row appends", 2, "Qty", Qt::Key_Return, Qt::NoModifier, 4, 3, "Qty"},
        {"Tab moves right", 1, "Name", Qt::Key_Tab, Qt::NoModifier, 3, 1, "Qty"},
        {"Tab in the last column wraps to column 1", 1, "Note", Qt::Key_Tab, Qt::NoModifier, 3, 2, "Name"},
        {"Tab in the last cell appends", 2, "Note", Qt::Key_Tab, Qt::NoModifier, 4, 3, "Name"},
        {"Shift-Tab moves left", 1, "Qty", Qt::Key_Backtab, Qt::ShiftModifier, 3, 1, "Name"},
        {"Shift-Tab from column 1 wraps up", 1, "Name", Qt::Key_Backtab, Qt::ShiftModifier, 3, 0, "Note"},
        {"Shift-Tab from column 1 of row 0 only commits", 0, "Name", Qt::Key_Backtab, Qt::ShiftModifier, 3, -1, ""},
    };
    for (const Case& c : cases) {
        Grid g(true);
        g.grid->newEditColumn(g.column(c.startColumn), c.row);
        ASSERT_TRUE(g.grid->isEditingCell()) << c.what;
        const QString typed = QString(c.startColumn) == "Qty" ? "42" : "typed";
        g.typeAndEnd(typed, c.key, c.mods);
        EXPECT_EQ(g.cell(c.row, c.startColumn), typed) << c.what;
        EXPECT_EQ(g.view->rowCount(), c.rows) << c.what;
        if (c.editRow < 0) {
            EXPECT_FALSE(g.grid->isEditingCell()) << c.what;
        } else {
            EXPECT_EQ(g.grid->editingRow(), c.editRow) << c.what;
            EXPECT_EQ(g.grid->editingColumn(), g.column(c.editColumn)) << c.what;
        }
    }
}

// An editor the person typed nothing into writes nothing as Return, Tab or Shift-Tab move on
// (nor as the tab is left): not into an empty cell of any type edited in place (an empty number
// would be stored as 0), not into one whose text shows less than is stored (a number rounded by
// its format, a date shown without its seconds). The editor then opens on the next cell.
TEST(DataGrid, AnEditorLeftAsItOpenedWritesNothing)
{
    RecordsDocument doc;
    doc.addTable("Items", {"Name:Text", "Qty:Number", "When:Date", "Path:File Path", "Tags:List", "Kind:Options"},
                 {{}, {{"Format", "Decimal"}}, {}, {}, {}, {{"Options", KTList::fromStrings({"A", "B"})}}});
    doc.addRows("Items", {"Name"}, {{"empty"}, {"empty too"}, {"last"}});
    doc.addRows("Items", {"Name", "Qty", "When"}, {{"shown less", "1.23456789", "2021-03-04 05:06:07 +0000"}});
    DVTableEditView view("Items", doc.db.get(), nullptr);
    view.refresh();
    DVTableDataTableView* grid = view.tableView();
    view.view()->resize(900, 300);
    view.view()->show();
    QApplication::processEvents();
    const auto contents = [&] {
        DBCursorRef c = doc.db->executeQuery("SELECT group_concat(quote(Qty) || quote(\"When\") || quote(Path) || quote(Tags) "
                                             "|| quote(Kind), ';') FROM Items");
        return c && c->rowCount() ? c->rowAtIndex(0).stringAt(0) : QString();
    };
    const QString before = contents();
    struct Case {
        const char* column;
        int row;
        int key;
        Qt::KeyboardModifiers mods;
        int nextRow;
        const char* nextColumn;
    } cases[] = {
        {"Qty", 0, Qt::Key_Return, Qt::NoModifier, 1, "Qty"},
        {"Qty", 0, Qt::Key_Tab, Qt::NoModifier, 0, "When"},
        {"When", 1, Qt::Key_Return, Qt::NoModifier, 2, "When"},
        {"When", 1, Qt::Key_Backtab, Qt::ShiftModifier, 1, "Qty"},
        {"Path", 0, Qt::Key_Return, Qt::NoModifier, 1, "Path"},
        {"Tags", 1, Qt::Key_Tab, Qt::NoModifier, 1, "Kind"},
        {"Kind", 0, Qt::Key_Tab, Qt::NoModifier, 1, "Name"},
        {"Qty", 3, Qt::Key_Backtab, Qt::ShiftModifier, 3, "Name"},
        {"When", 3, Qt::Key_Tab, Qt::NoModifier, 3, "Path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " row " + std::to_string(c.row) + " key " + std::to_string(c.key));
        const int column = int(view.columnNames().indexOf(c.column));
        ASSERT_EQ(grid->newEditColumn(column, c.row), c.row);
        QWidget* editor = grid->indexWidget(grid->currentIndex());
        ASSERT_TRUE(editor && grid->isEditingCell());
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods);
        QApplication::sendEvent(editor, &press);
        QApplication::processEvents();
        EXPECT_EQ(contents(), before);
        EXPECT_TRUE(grid->isEditingCell()) << "the next cell's editor stays open";
        EXPECT_EQ(grid->editingRow(), c.nextRow);
        EXPECT_EQ(grid->editingColumn(), int(view.columnNames().indexOf(c.nextColumn)));
        grid->commitEditing();  // the tab left with the next editor as it opened
        EXPECT_EQ(contents(), before);
    }
    EXPECT_EQ(view.rowCount(), 4) << "no record was added";
}

// Every editor of a cell writes to the record its row showed as it opened, whatever is read
// into that row meanwhile: another program deletes records above it, and the row's page is let
// go of and read again before the edit ends (the text, number, date and path typed in place, a
// pop-up's choice, a list typed in place or in the token editor). Its record gone, nothing is
// written anywhere.
TEST(DataGrid, EveryEditorWritesToTheRecordItOpenedOn)
{
    enum class End { Return, Choice, TokenEditor };
    struct Case {
        const char* column;
        const char* typed;
        End end;
        QVariant stored;  // the value of record 170 afterwards
        bool gone = false;
    } cases[] = {
        {"Name", "typed", End::Return, QString("typed")},
        {"Qty", "42", End::Return, 42.0},
        {"Path", "/tmp/typed", End::Return, QString("/tmp/typed")},
        {"When", "2024-05-06", End::Return, QDateTime(QDate(2024, 5, 6), QTime(0, 0))},
        {"Kind", nullptr, End::Choice, 1},
        {"Tags", "red, green", End::Return, QStringList{"red", "green"}},
        {"Tags", "red, green", End::TokenEditor, QStringList{"red", "green"}},
        {"Name", "typed", End::Return, QVariant(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + (c.gone ? ", its record gone" : ""));
        RecordsDocument doc;
        doc.addTable("Items", {"Name:Text", "Qty:Number", "When:Date", "Path:File Path", "Kind:Options", "Tags:List"},
                     {{}, {}, {}, {}, {{"Options", KTList::fromStrings({"A", "B"})}}});
        doc.db->executeQuery("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 6000) "
                             "INSERT INTO Items (id, Name, Qty, Kind) SELECT x, 'Row ' || x, x, 'A' FROM n");
        DVTableEditView view("Items", doc.db.get(), nullptr);
        view.refresh();
        DVTableDataTableView* grid = view.tableView();
        view.view()->resize(900, 300);
        view.view()->show();
        ASSERT_TRUE(KTTestWait::until([&] { return view.rowCache().isCounted(); }));
        const int column = int(view.columnNames().indexOf(c.column));
        const int row = view.rowOfRecord(170, 169);
        ASSERT_EQ(row, 169);
        grid->scrollTo(view.index(row, column));
        QWidget* editor = nullptr;
        if (c.end == End::TokenEditor) {
            const QRect cell = grid->visualRect(view.index(row, column));
            QMouseEvent dbl(QEvent::MouseButtonDblClick, cell.center(), grid->viewport()->mapToGlobal(cell.center()),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(grid->viewport(), &dbl);
            editor = grid->viewport()->findChild<QLineEdit*>("tokenEditor");
        } else {
            ASSERT_EQ(grid->newEditColumn(column, row), row);
            editor = grid->indexWidget(grid->currentIndex());
        }
        ASSERT_TRUE(editor);

        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(doc.db->path().toUtf8().constData(), &other), SQLITE_OK);
        const QByteArray deleted = c.gone ? "DELETE FROM Items WHERE id BETWEEN 130 AND 134 OR id = 170"
                                          : "DELETE FROM Items WHERE id BETWEEN 130 AND 134";
        ASSERT_EQ(sqlite3_exec(other, deleted.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        for (int r = 0; r < 64 * DVTableRowCache::kPageSize; r += DVTableRowCache::kPageSize)
            view.objectValue("Name", 1000 + r, true);  // far down: the row's page is let go of
        const std::vector<int> held = view.rowCache().heldPositions();
        ASSERT_FALSE(std::binary_search(held.begin(), held.end(), row));

        if (auto* field = qobject_cast<QLineEdit*>(editor)) {
            field->selectAll();
            field->insert(c.typed);
            if (c.end == End::TokenEditor) {
                grid->tokenFieldDone();
            } else {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(field, &press);
            }
        } else if (auto* box = qobject_cast<QComboBox*>(editor)) {
            box->setCurrentIndex(1);
            emit box->activated(1);
        }
        QApplication::processEvents();
        if (c.gone)
            EXPECT_FALSE(view.recordIsStored(170));
        else
            EXPECT_EQ(view.objectValueOfRecord(c.column, 170, false), c.stored);
        DBCursorRef others = doc.db->executeQuery(
            "SELECT count(*) FROM Items WHERE id <> 170 AND (Name <> 'Row ' || id OR Qty <> id OR coalesce(\"When\", '') <> '' "
            "OR coalesce(Path, '') <> '' OR Kind <> 'A' OR coalesce(Tags, '') <> '')");
        EXPECT_EQ(others->rowAtIndex(0).stringAt(0), "0") << "no other record changed";
    }
}

TEST(DataGrid, MenusPerFieldType)
{
    const QString e(QChar(0x2026));
    struct Case {
        const char* type;
        QStringList titles;
    } cases[] = {
        {"Text", {"Cut", "Copy", "Paste", "Clear", "-", "Edit in Table", "Edit in Data Panel" + e, "-", "Import File" + e, "Save as File" + e}},
        {"Number", {"Cut", "Copy", "Paste", "-", "Set to 0", "-", "Edit in Table"}},
        {"Date", {"Copy", "Paste", "-", "Set to Today", "-", "Edit in Data Panel" + e}},
        {"Yes/No", {"Copy", "Paste", "-", "Toggle"}},
        {"File Path", {"Cut", "Copy", "Paste", "Clear", "-", "Edit in Data Panel" + e, "-", "Set to File" + e, "Reveal in Finder" + e, "Open"}},
        {"Audio", {"Cut", "Copy", "Paste", "Clear", "-", "Edit in Data Panel" + e, "-", "Import File" + e, "Save as File" + e}},
        {"List", {"Cut", "Copy", "Paste", "Clear", "-", "Edit in Table", "Edit in Data Panel" + e}},
        {"Options", {"Copy", "Paste", "-", "Edit in Table"}},
        {"Primary Key", {}},
        {"Relationship", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DVTableDataTableView::menuTitles(c.type), c.titles) << c.type;

    Grid g;
    // No menu on the id column, and the cursor does not move.
    g.grid->setCursor(0, g.column("Name"));
    const QRect idCell = g.grid->visualRect(g.view->index(2, 0));
    EXPECT_EQ(g.grid->menuForPoint(idCell.center()), nullptr);
    EXPECT_EQ(g.grid->editingRow(), 0);
    // A menu elsewhere moves the cursor and selects the row first.
    const QRect qty = g.grid->visualRect(g.view->index(2, g.column("Qty")));
    QMenu* menu = g.grid->menuForPoint(qty.center());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), "Actions");
    EXPECT_EQ(g.grid->editingRow(), 2);
    EXPECT_EQ(g.grid->editingColumn(), g.column("Qty"));
    EXPECT_EQ(g.grid->selectionModel()->selectedRows().first().row(), 2);
    delete menu;
}

TEST(DataGrid, CellCommands)
{
    Grid g;
    g.grid->setCursor(0, g.column("Done"));
    g.grid->toggleBoolean();  // no value yet: YES
    EXPECT_TRUE(g.view->objectValue("Done", 0, true).toBool());
    g.grid->toggleBoolean();
    EXPECT_FALSE(g.view->objectValue("Done", 0, true).toBool());
    g.grid->setCursor(1, g.column("Qty"));
    EXPECT_TRUE(g.grid->clear());  // a Number clears to 0
    EXPECT_EQ(g.view->objectValue("Qty", 1, true).toDouble(), 0);
    g.grid->setCursor(1, g.column("Name"));
    EXPECT_TRUE(g.grid->clear());
    EXPECT_FALSE(g.view->objectValue("Name", 1, true).isValid());
    g.grid->setCursor(1, g.column("Kind"));
    EXPECT_FALSE(g.grid->clear());
    g.grid->setCursor(2, g.column("When"));
    g.grid->setToToday();
    EXPECT_LT(qAbs(g.view->objectValue("When", 2, true).toDateTime().secsTo(QDateTime::currentDateTime())), 5);
    // Outside the grid every command does nothing.
    g.grid->setCursor(7, g.column("Qty"));
    g.grid->setToZero();
    EXPECT_EQ(g.view->objectValue("Qty", 2, true).toDouble(), 3);
    // A check box click writes the other value.
    const QRect done = g.grid->visualRect(g.view->index(2, g.column("Done")));
    const QPoint box = DVTableDataCellDelegate::checkBoxRect(done).center();
    QMouseEvent press(QEvent::MouseButtonPress, box, g.grid->viewport()->mapToGlobal(box), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, box, g.grid->viewport()->mapToGlobal(box), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(g.grid->viewport(), &press);
    QApplication::sendEvent(g.grid->viewport(), &release);
    EXPECT_TRUE(g.view->objectValue("Done", 2, true).toBool());
}

TEST(DataGrid, ListAndOptionsEditInPlace)
{
    Grid g;
    g.grid->newEditColumn(g.column("Kind"), 0);
    auto* box = g.grid->viewport()->findChild<QComboBox*>("optionsEditor");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->count(), 2);
    box->setCurrentIndex(1);
    emit box->activated(1);  // chosen
    QApplication::processEvents();
    EXPECT_EQ(g.view->objectValue("Kind", 0, true).toInt(), 1);
    EXPECT_EQ(g.view->data(g.view->index(0, g.column("Kind"))).toString(), "B");

    const QRect tags = g.grid->visualRect(g.view->index(1, g.column("Tags")));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, tags.center(), g.grid->viewport()->mapToGlobal(tags.center()), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g.grid->viewport(), &dbl);
    auto* tokens = g.grid->viewport()->findChild<QLineEdit*>("tokenEditor");
    ASSERT_TRUE(tokens);
    tokens->insert("red, , green");
    g.grid->tokenFieldDone();
    EXPECT_EQ(g.view->objectValue("Tags", 1, true).toStringList(), (QStringList{"red", "green"}));
}

TEST(DataGrid, ColumnZeroNeverMoves)
{
    Grid g;
    QHeaderView* header = g.grid->horizontalHeader();
    header->moveSection(0, 3);
    EXPECT_EQ(header->logicalIndex(0), 0);
    header->moveSection(2, 0);
    EXPECT_EQ(header->logicalIndex(0), 0);
    // A move the data view allows reorders the model's columns; the sections stay in model order.
    header->moveSection(1, 2);
    EXPECT_EQ(header->logicalIndex(2), 2);
    EXPECT_EQ(g.view->columnNames().mid(0, 3), (QStringList{"id", "Qty", "Name"}));
    header->moveSection(2, 1);
    EXPECT_EQ(g.view->columnNames().mid(0, 3), (QStringList{"id", "Name", "Qty"}));
    // While the filter bar is open no column moves.
    g.view->queryView()->setOpen(true);
    header->moveSection(1, 2);
    EXPECT_EQ(header->logicalIndex(1), 1);
}

TEST(DataGrid, DrawsBelowTheRowsAndTheCursorBox)
{
    Grid g;
    g.grid->horizontalHeader()->setStretchLastSection(false);
    for (int c = 0; c < g.view->columnCount(); ++c)
        g.grid->setColumnWidth(c, 40);
    g.grid->setCursor(1, 1);
    g.grid->selectRow(2);
    g.grid->setCursor(1, 1);
    QApplication::processEvents();
    const QImage shot = g.grid->viewport()->grab().toImage();
    shot.save("/tmp/i18-grid-probe.png");
    const int bottom = g.grid->rowViewportPosition(2) + g.grid->rowHeight(2);
    const int last = g.view->columnCount() - 1;
    const int right = g.grid->columnViewportPosition(last) + g.grid->columnWidth(last);
    ASSERT_LT(right + 5, shot.width());
    // Dark area below the rows (past the shadow strip), grid colour right of the columns.
    EXPECT_EQ(QColor(shot.pixel(20, bottom + 30)).name(), QColor::fromRgbF(0.27f, 0.27f, 0.27f).name());
    EXPECT_EQ(QColor(shot.pixel(right + 5, 5)).name(), DVTableDataTableView::gridColour().name());
    // The cursor box in row 1 (not the selected row): the selection blue, or grey unfocused.
    const QRect cell = g.grid->visualRect(g.view->index(1, 1)).adjusted(2, 2, -2, -2);
    const QColor edge = shot.pixel(cell.center().x(), cell.top());
    EXPECT_NE(edge.name(), QColor(Qt::white).name());
    EXPECT_TRUE(edge.blue() > edge.red() || edge.name() == QColor::fromRgbF(0.706f, 0.706f, 0.706f).name()) << edge.name().toStdString();
    // In the selected row the box is white.
    g.grid->setCursor(2, 1);
    const QImage shot2 = g.grid->viewport()->grab().toImage();
    const QRect selected = g.grid->visualRect(g.view->index(2, 1)).adjusted(2, 2, -2, -2);
    EXPECT_EQ(QColor(shot2.pixel(selected.center().x(), selected.top())).name(), QColor(Qt::white).name());
}
