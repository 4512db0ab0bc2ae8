// An Options field made as a person makes it: added in the designer, its choices typed in the
// options pane and its default picked from the pane's pop-up; in the grid its cells are pop-ups
// chosen from with the mouse and with the keyboard, and new records take the chosen default.

#include "app/tests/KTJourney.h"

#include "core/data/KTDatabase.h"
#include "design/DVTableDesignView.h"
#include "design/DVTableOptionsPane.h"
#include "platform/KTToolbar.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditContainer.h"
#include "records/DVTableEditView.h"
#include "records/DVTableRowCache.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace {

QString stored(KTDatabase* db, const QString& sql)
{
    const DBCursorRef cursor = db->executeQuery(sql);
    return cursor && cursor->rowCount() > 0 ? cursor->rowAtIndex(0).stringAt(0) : QStringLiteral("<none>");
}

}  // namespace

class JourneyOptionsField : public Journey {
protected:
    // Adds a field with the toolbar's Add Field and types its name.
    void addField(MyDocument* doc, DVTableDesignView* d, const QString& name)
    {
        const int rows = d->numberOfRowsInTableView();
        QToolButton* add = nullptr;
        for (auto* button : doc->window()->toolbar()->widget()->findChildren<QToolButton*>())
            if (button->objectName() == QLatin1String("Add Field"))
                add = button;
        ASSERT_NE(add, nullptr);
        QTest::mouseClick(add, Qt::LeftButton);
        ASSERT_TRUE(settleUntil([&] { return d->numberOfRowsInTableView() == rows + 1; }));
        RNEasyTableView* grid = d->tableView();
        QLineEdit* editor = nullptr;
        ASSERT_TRUE(settleUntil([&] {
            editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(rows, 0)));
            return editor != nullptr;
        })) << "the new field's name is not being edited";
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
    }

    // Chooses the type of a row in the designer's type list.
    void chooseType(DVTableDesignView* d, int row, const QString& type)
    {
        RNEasyTableView* grid = d->tableView();
        const QModelIndex cell = grid->model()->index(row, 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
        settle();
        auto* menu = qobject_cast<QComboBox*>(grid->indexWidget(cell));
        ASSERT_NE(menu, nullptr) << "no type list on row " << row;
        menu->showPopup();
        // The list goes with the pop-up once the choice is made.
        const QPointer<QAbstractItemView> list = menu->view();
        ASSERT_TRUE(settleUntil([&] { return list->isVisible(); }));
        list->setCurrentIndex(menu->model()->index(menu->findText(type), 0));
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_TRUE(settleUntil([&] { return !list || !list->isVisible(); }));
        settle();
    }

    // Adds a choice with the pane's + button and types it into the list.
    void addChoice(DVTableOptionsPane* pane, const QString& text)
    {
        auto* plus = pane->findChild<QPushButton*>(QStringLiteral("optionsAddButton"));
        ASSERT_NE(plus, nullptr);
        QTest::mouseClick(plus, Qt::LeftButton);
        QTableView* list = pane->optionsTable();
        const int last = list->model()->rowCount() - 1;
        QLineEdit* editor = nullptr;
        ASSERT_TRUE(settleUntil([&] {
            editor = qobject_cast<QLineEdit*>(list->indexWidget(list->model()->index(last, 0)));
            return editor != nullptr;
        })) << "the new choice is not being edited";
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
    }

    DVTableEditView* grid(MyDocument* doc)
    {
        auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
        DVTableEditView* view = container ? container->activeEditor() : nullptr;
        if (!view || !settleUntil([&] { return view->rowCache().isCounted(); }))
            return nullptr;
        return view;
    }

    static int columnOf(DVTableEditView* view, const QString& field)
    {
        for (int c = 0; c < view->columnCount(); ++c)
            if (view->headerData(c, Qt::Horizontal).toString() == field)
                return c;
        return -1;
    }

    // The pop-up of the Options cell being edited, once its list shows.
    QComboBox* shownPopup(DVTableDataTableView* table, int row, int column)
    {
        QComboBox* box = nullptr;
        settleUntil([&] {
            box = qobject_cast<QComboBox*>(table->indexWidget(table->model()->index(row, column)));
            return box && box->view()->isVisible();
        });
        return box && box->view()->isVisible() ? box : nullptr;
    }
};

TEST_F(JourneyOptionsField, TheDefaultPickedIsWrittenAndCellsAreChosenFromTheirPopup)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    QApplication::setActiveWindow(doc->window());
    KTDatabase* db = doc->database();
    const QString before = stored(db, QStringLiteral("SELECT COUNT(*) FROM Orders"));

    openFromSourceList(doc, QStringLiteral("Orders"), Qt::AltModifier);
    auto* d = dynamic_cast<DVTableDesignView*>(selectedController(doc));
    ASSERT_NE(d, nullptr);
    const int row = d->numberOfRowsInTableView();
    addField(doc, d, QStringLiteral("Status"));
    chooseType(d, row, QStringLiteral("Options"));
    ASSERT_EQ(d->schema().dictAt(row).string("Type"), QStringLiteral("Options"));
    DVTableOptionsPane* pane = d->optionsPane();
    addChoice(pane, QStringLiteral("Open"));
    addChoice(pane, QStringLiteral("Closed"));
    ASSERT_EQ(d->schema().dictAt(row).list("Options").toStringList(), (QStringList{"Open", "Closed"}));
    // Nothing picked yet: the pane shows no default, as the field has none.
    EXPECT_EQ(pane->optionsDefaultMenuControl()->currentIndex(), -1);
    choosePopUp(pane->optionsDefaultMenuControl(), QStringLiteral("Open"));
    EXPECT_EQ(d->schema().dictAt(row).string("Default"), QStringLiteral("Open"));

    clickViewButton(doc, 1);  // to the records: the design is committed
    DVTableEditView* view = grid(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(stored(db, QStringLiteral("SELECT dflt_value FROM pragma_table_info('Orders') WHERE name = 'Status'")),
              QStringLiteral("'Open'"));
    const int status = columnOf(view, QStringLiteral("Status"));
    ASSERT_GE(status, 0);

    // A record added from the toolbar takes the default.
    const int rows = view->rowCount();
    KTToolbarItem* add = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Add Record"));
    ASSERT_NE(add, nullptr);
    add->sendAction();
    ASSERT_TRUE(settleUntil([&] { return view->rowCount() == rows + 1; }));
    EXPECT_EQ(stored(db, QStringLiteral("SELECT Status FROM Orders ORDER BY id DESC LIMIT 1")), QStringLiteral("Open"));
    EXPECT_EQ(view->data(view->index(rows, status), Qt::DisplayRole).toString(), QStringLiteral("Open"));
    ASSERT_EQ(stored(db, QStringLiteral("SELECT COUNT(*) FROM Orders")).toInt(), before.toInt() + 1);

    // The mouse: a click on a cell opens its choices; one is taken with the arrows and Return.
    DVTableDataTableView* table = view->tableView();
    QApplication::setActiveWindow(table->window());
    table->setFocus();
    const QRect first = table->visualRect(table->model()->index(0, status));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    QComboBox* box = shownPopup(table, 0, status);
    ASSERT_NE(box, nullptr) << "a click on the Options cell opened no pop-up";
    QAbstractItemView* list = box->view();
    list->setCurrentIndex(box->model()->index(box->findText(QStringLiteral("Closed")), 0));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return !table->indexWidget(table->model()->index(0, status)); }));
    const QString firstId = stored(db, QStringLiteral("SELECT id FROM Orders ORDER BY id LIMIT 1"));
    EXPECT_EQ(stored(db, QStringLiteral("SELECT Status FROM Orders WHERE id = ") + firstId), QStringLiteral("Closed"));
    EXPECT_EQ(view->data(view->index(0, status), Qt::DisplayRole).toString(), QStringLiteral("Closed"));

    // The keyboard: the cursor moves down a row, Space opens the choices, Down and Return choose.
    QTest::keyClick(table, Qt::Key_Down);
    settle();
    QTest::keyClick(table, Qt::Key_Space);
    box = shownPopup(table, 1, status);
    ASSERT_NE(box, nullptr) << "Space on the Options cell opened no pop-up";
    EXPECT_EQ(box->currentText(), QStringLiteral("Open")) << "the pop-up starts on the stored choice";
    QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return !table->indexWidget(table->model()->index(1, status)); }));
    const QString secondId = stored(db, QStringLiteral("SELECT id FROM Orders ORDER BY id LIMIT 1 OFFSET 1"));
    EXPECT_EQ(stored(db, QStringLiteral("SELECT Status FROM Orders WHERE id = ") + secondId), QStringLiteral("Closed"));

    // Alt+Down opens the choices too, and Escape leaves the stored value.
    QTest::keyClick(table, Qt::Key_Down, Qt::AltModifier);
    box = shownPopup(table, 1, status);
    ASSERT_NE(box, nullptr) << "Alt+Down on the Options cell opened no pop-up";
    EXPECT_EQ(table->currentIndex().row(), 1) << "Alt+Down moved the row";
    QTest::keyClick(box->view(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(stored(db, QStringLiteral("SELECT Status FROM Orders WHERE id = ") + secondId), QStringLiteral("Closed"));
}

// A field's default typed in the designer's options pane as a person types it, in the person's
// locale: a Number's and a Date's are read when the typing ends (Return), as their cells read a
// value; text they cannot read is refused with the field's words under the box, and the default
// before stays. An Options field's default is picked from its pop-up alone: the pane shows no
// Default box for it. Leaving the designer writes each default as read: "2,5" in German is the
// column's default 2.5, never 2 or a text.
TEST_F(JourneyOptionsField, ADefaultIsReadAsItsFieldReadsAValueAndAnOptionsDefaultIsAChoice)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    QApplication::setActiveWindow(doc->window());
    KTDatabase* db = doc->database();
    openFromSourceList(doc, QStringLiteral("Orders"), Qt::AltModifier);
    auto* d = dynamic_cast<DVTableDesignView*>(selectedController(doc));
    ASSERT_NE(d, nullptr);
    DVTableOptionsPane* pane = d->optionsPane();
    QLineEdit* box = pane->defaultControl();
    RNEasyTableView* fields = d->tableView();
    auto selectField = [&](const QString& name) {
        for (int r = 0; r < d->numberOfRowsInTableView(); ++r)
            if (d->schema().dictAt(r).string("Name") == name) {
                QTest::mouseClick(fields->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  fields->visualRect(fields->model()->index(r, 0)).center());
                settle();
                return r;
            }
        return -1;
    };
    // Types into the Default box and ends the typing with Return, as a person does.
    auto typeDefault = [&](const QString& text) {
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        settle();
    };

    const int quantity = selectField(QStringLiteral("Quantity"));
    ASSERT_GE(quantity, 0);
    ASSERT_TRUE(box->isVisible());
    typeDefault(QStringLiteral("abc"));
    EXPECT_EQ(pane->defaultRefusalLine()->text(), QStringLiteral("“Quantity” takes a number."));
    EXPECT_TRUE(pane->defaultRefusalLine()->isVisible());
    EXPECT_EQ(d->schema().dictAt(quantity).string("Default"), QString());
    EXPECT_EQ(box->text(), QString()) << "the default before is shown again";
    typeDefault(QStringLiteral("2,5"));
    EXPECT_FALSE(pane->defaultRefusalLine()->isVisible());
    EXPECT_EQ(d->schema().dictAt(quantity).string("Default"), QStringLiteral("2.5"));
    EXPECT_EQ(box->text(), QStringLiteral("2,5"));

    const int ordered = selectField(QStringLiteral("Ordered"));
    ASSERT_GE(ordered, 0);
    typeDefault(QStringLiteral("bald"));
    EXPECT_TRUE(pane->defaultRefusalLine()->text().startsWith(QStringLiteral("“Ordered” takes a date"))) << pane->defaultRefusalLine()->text().toStdString();
    typeDefault(QStringLiteral("31.12.2008"));
    const QString day = KTDatabase::stringFromDate(QDate(2008, 12, 31).startOfDay());
    EXPECT_EQ(d->schema().dictAt(ordered).string("Default"), day);

    const int row = d->numberOfRowsInTableView();
    addField(doc, d, QStringLiteral("Status"));
    chooseType(d, row, QStringLiteral("Options"));
    EXPECT_FALSE(box->isVisible()) << "an Options field's default is picked from its pop-up alone";
    addChoice(pane, QStringLiteral("Open"));
    addChoice(pane, QStringLiteral("Closed"));
    choosePopUp(pane->optionsDefaultMenuControl(), QStringLiteral("Closed"));

    clickViewButton(doc, 1);  // to the records: the design is committed
    ASSERT_NE(grid(doc), nullptr);
    auto columnDefault = [&](const QString& column) {
        return stored(db, QStringLiteral("SELECT dflt_value FROM pragma_table_info('Orders') WHERE name = '%1'").arg(column));
    };
    EXPECT_EQ(columnDefault(QStringLiteral("Quantity")), QStringLiteral("'2.5'"));
    EXPECT_EQ(columnDefault(QStringLiteral("Ordered")), QStringLiteral("'%1'").arg(day));
    EXPECT_EQ(columnDefault(QStringLiteral("Status")), QStringLiteral("'Closed'"));
}

// An Options cell's pop-up left with Escape, or with a click beside it: the edit ends with the
// stored value (empty, or a choice: nothing is written, not even the same choice again), and the
// keys go back to the grid: Down moves the cursor to the next record and chooses nothing.
TEST_F(JourneyOptionsField, EscapeFromAChoiceCellsPopupLeavesItAndDownMovesOn)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    QApplication::setActiveWindow(doc->window());
    KTDatabase* db = doc->database();
    openFromSourceList(doc, QStringLiteral("Orders"), Qt::AltModifier);
    auto* d = dynamic_cast<DVTableDesignView*>(selectedController(doc));
    ASSERT_NE(d, nullptr);
    const int row = d->numberOfRowsInTableView();
    addField(doc, d, QStringLiteral("Status"));
    chooseType(d, row, QStringLiteral("Options"));
    addChoice(d->optionsPane(), QStringLiteral("Open"));
    addChoice(d->optionsPane(), QStringLiteral("Closed"));
    clickViewButton(doc, 1);
    DVTableEditView* view = grid(doc);
    ASSERT_NE(view, nullptr);
    ASSERT_GE(view->rowCount(), 3);
    const int status = columnOf(view, QStringLiteral("Status"));
    ASSERT_GE(status, 0);
    db->executeQuery("UPDATE Orders SET Status = 'Open' WHERE id = (SELECT id FROM Orders ORDER BY id LIMIT 1 OFFSET 1)");
    view->showStoredRows();
    settle();
    const auto statuses = [&] { return stored(db, QStringLiteral("SELECT group_concat(coalesce(Status, '-'), ',') FROM Orders")); };
    const QString before = statuses();
    choose(QStringLiteral("Save"));
    ASSERT_FALSE(doc->isDocumentEdited());

    DVTableDataTableView* table = view->tableView();
    const struct {
        const char* what;
        int row;
        bool byClick;  // leaves the pop-up with a click beside it, else with Escape
    } cases[] = {
        {"an empty cell, Escape", 0, false},
        {"a cell holding a choice, Escape", 1, false},
        {"a cell holding a choice, a click beside the pop-up", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QApplication::setActiveWindow(table->window());
        table->setFocus();
        const QRect cell = table->visualRect(table->model()->index(c.row, status));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QComboBox* box = shownPopup(table, c.row, status);
        ASSERT_NE(box, nullptr) << "a click on the Options cell opened no pop-up";
        if (c.byClick)
            box->hidePopup();  // as a click beside the list closes it
        else
            QTest::keyClick(box->view(), Qt::Key_Escape);
        ASSERT_TRUE(settleUntil([&] { return !table->indexWidget(table->model()->index(c.row, status)); }))
            << "the cell is still being edited";
        // The document window is the active one, as on the desktop once the pop-up's window went
        // (without a window manager the pop-up's going may leave another active, or none).
        QApplication::setActiveWindow(table->window());
        EXPECT_EQ(statuses(), before);
        EXPECT_FALSE(doc->isDocumentEdited()) << "the stored choice was written again";
        EXPECT_EQ(QApplication::focusWidget(), table) << "the keys do not go to the grid";
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : table, Qt::Key_Down);
        settle();
        EXPECT_EQ(statuses(), before) << "Down chose a value";
        EXPECT_EQ(table->currentIndex().row(), c.row + 1) << "Down did not move the cursor";
        EXPECT_EQ(table->editingRow(), c.row + 1);
    }
}
