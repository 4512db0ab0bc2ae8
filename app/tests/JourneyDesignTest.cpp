// Tables designed as a person designs them: fields renamed with the edit key and typed names
// ended with Return, a field added while the type list is open, fields that trade names through
// a passing name, Number fields changed to Text in the type list, the relationship diagram opened
// on the sample, the search field of the grid's toolbar, and a table renamed in its designer named
// anew in its grid's path bar.

#include "app/tests/KTJourney.h"

#include "core/data/KTDatabase.h"
#include "design/DVRelationshipsBox.h"
#include "design/DVRelationshipsView.h"
#include "design/DVTableDesignView.h"
#include "records/DVTableEditContainer.h"
#include "records/DVTableEditView.h"
#include "records/DVTableRowCache.h"
#include "shell/bars/DVPathBar.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

DVTableDesignView* designer(QObject* controller)
{
    return dynamic_cast<DVTableDesignView*>(controller);
}

QStringList fieldNames(DVTableDesignView* d)
{
    QStringList names;
    for (int row = 0; row < d->numberOfRowsInTableView(); ++row)
        names << d->objectValue(QStringLiteral("Name"), row).toString();
    return names;
}

QStringList displayedFields(MyDocument* doc, const QString& query)
{
    QStringList fields;
    for (const KTDict& record : doc->queries().dicts())
        if (record.string("Name") == query)
            for (const KTDict& entry : record.list("Displays").dicts())
                fields << entry.string("Field");
    return fields;
}

// The fields the form's controls show, in the order of its controls.
QStringList boundFields(MyDocument* doc, const QString& form)
{
    QStringList fields;
    for (const KTDict& record : doc->forms().dicts())
        if (record.string("Name") == form)
            for (const KTDict& control : record.list("Controls").dicts())
                if (control.dict("Info").contains("Value Path"))
                    fields << control.dict("Info").string("Value Path");
    return fields;
}

}  // namespace

class JourneyDesign : public Journey {
protected:
    // Opens the designer of a table of the sample with Alt and a double click.
    DVTableDesignView* openDesigner(MyDocument* doc, const QString& table)
    {
        openFromSourceList(doc, table, Qt::AltModifier);
        EXPECT_EQ(selectedTabType(doc), DVTabType::TableDesign);
        return designer(selectedController(doc));
    }

    // The row is selected with a click, renamed with the edit key, the name typed and ended
    // with Return.
    void renameWithEditKey(DVTableDesignView* d, int row, const QString& name)
    {
        RNEasyTableView* grid = d->tableView();
        const QModelIndex cell = grid->model()->index(row, 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
        settle(QApplication::doubleClickInterval() + 50);  // no double click with the next one
        ASSERT_EQ(d->selectedRow(), row);
        QTest::keyClick(grid, Qt::Key_F2);
        settle();
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(row, 0)));
        ASSERT_NE(editor, nullptr) << "the edit key opened no name editor on row " << row;
        editor->selectAll();
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
    }

    // The type of the row is opened for a choice with a click and a double click, and the
    // type is chosen in its list with Return.
    void chooseType(DVTableDesignView* d, int row, const QString& type)
    {
        RNEasyTableView* grid = d->tableView();
        const QModelIndex cell = grid->model()->index(row, 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
        settle();
        auto* menu = qobject_cast<QComboBox*>(grid->indexWidget(cell));
        ASSERT_NE(menu, nullptr) << "no type list on row " << row;
        const int at = menu->findText(type);
        ASSERT_GE(at, 0) << type.toStdString() << " is not in the type list";
        menu->showPopup();
        // The list goes with the pop-up once the choice is made.
        const QPointer<QAbstractItemView> list = menu->view();
        ASSERT_TRUE(settleUntil([&] { return list->isVisible(); })) << "the type list did not open";
        list->setCurrentIndex(menu->model()->index(at, 0));
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_TRUE(settleUntil([&] { return !list || !list->isVisible(); }));
        settle();
    }

    // The texts the grid of the selected tab shows in a column, row by row, once it has counted
    // its rows.
    QStringList shownColumn(MyDocument* doc, const QString& field)
    {
        auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
        DVTableEditView* view = container ? container->activeEditor() : nullptr;
        QStringList texts;
        if (!view || !settleUntil([&] { return view->rowCache().isCounted(); }))
            return {QStringLiteral("no grid")};
        for (int c = 0; c < view->columnCount(); ++c)
            if (view->headerData(c, Qt::Horizontal).toString() == field)
                for (int r = 0; r < view->rowCount(); ++r)
                    texts << view->data(view->index(r, c), Qt::DisplayRole).toString();
        return texts;
    }

    QToolButton* toolbarButton(MyDocument* doc, const QString& identifier)
    {
        QToolBar* bar = doc->window()->toolbar()->widget();
        for (auto* button : bar->findChildren<QToolButton*>())
            if (button->objectName() == identifier)
                return button;
        return nullptr;
    }
};

TEST_F(JourneyDesign, FieldsAreRenamedWithTheEditKeyAndReturnEndsTheName)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    QApplication::setActiveWindow(doc->window());
    DVTableDesignView* d = openDesigner(doc, QStringLiteral("Contacts"));
    ASSERT_NE(d, nullptr);
    const QStringList before = fieldNames(d);
    ASSERT_EQ(before, (QStringList{"id", "Name", "Email", "Birthday", "Member"}));

    // The first field and a later one are renamed; no field is added.
    renameWithEditKey(d, 1, QStringLiteral("Full Name"));
    renameWithEditKey(d, 3, QStringLiteral("Born"));
    EXPECT_EQ(fieldNames(d), (QStringList{"id", "Full Name", "Email", "Born", "Member"}));

    // A new field named and ended with Return is the only new field; Return once more, on the
    // grid itself with the new last row selected, adds the next one.
    d->addRowButtonPressed(nullptr);
    settle();
    RNEasyTableView* grid = d->tableView();
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(5, 0)));
    ASSERT_NE(editor, nullptr) << "the new field's name is not being edited";
    QTest::keyClicks(editor, QStringLiteral("Phone"));
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(fieldNames(d), (QStringList{"id", "Full Name", "Email", "Born", "Member", "Phone"}));
    QTest::keyClick(grid, Qt::Key_Return);
    settle();
    EXPECT_EQ(fieldNames(d).size(), 7);
}

TEST_F(JourneyDesign, AddFieldWhileTheTypeListIsOpenAddsOneField)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    QApplication::setActiveWindow(doc->window());
    DVTableDesignView* d = openDesigner(doc, QStringLiteral("Orders"));
    ASSERT_NE(d, nullptr);
    const int rows = d->numberOfRowsInTableView();

    // The type of the last field is opened for a choice, its list shown.
    RNEasyTableView* grid = d->tableView();
    const QModelIndex type = grid->model()->index(rows - 1, 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(type).center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(type).center());
    settle();
    auto* menu = qobject_cast<QComboBox*>(grid->indexWidget(type));
    ASSERT_NE(menu, nullptr) << "no type list";
    menu->showPopup();
    settle();

    QToolButton* add = toolbarButton(doc, QStringLiteral("Add Field"));
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    settle(100);
    if (d->numberOfRowsInTableView() == rows) {  // the click only closed the list, as menus do
        QTest::mouseClick(add, Qt::LeftButton);
        settle(100);
    }
    EXPECT_EQ(d->numberOfRowsInTableView(), rows + 1);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(rows, 0)));
    ASSERT_NE(editor, nullptr) << "the new field's name is not being edited";
    QTest::keyClicks(editor, QStringLiteral("Note"));
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(fieldNames(d).mid(rows), QStringList{"Note"}) << "a blank field was left behind";
    clickViewButton(doc, 1);  // to the records: the design is committed
    settle(100);
    EXPECT_EQ(doc->database()->allNamesForTable(QStringLiteral("Orders")),
              (QStringList{"id", "Item", "Quantity", "Price", "Ordered", "Note"}));
}

// Name and Email trade places through a passing name in one visit of the designer: the rows
// keep their values under the new names, and the saved query follows its values.
TEST_F(JourneyDesign, FieldsThatTradeNamesCarryTheQueryToTheirData)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    QApplication::setActiveWindow(doc->window());
    ASSERT_EQ(displayedFields(doc, QStringLiteral("Members")), (QStringList{"Name", "Email"}));
    const QStringList formBefore = boundFields(doc, QStringLiteral("Contact Card"));
    ASSERT_TRUE(formBefore.contains("Name") && formBefore.contains("Email"));
    DVTableDesignView* d = openDesigner(doc, QStringLiteral("Contacts"));
    ASSERT_NE(d, nullptr);
    renameWithEditKey(d, 1, QStringLiteral("Passing"));
    renameWithEditKey(d, 2, QStringLiteral("Name"));
    renameWithEditKey(d, 1, QStringLiteral("Email"));
    ASSERT_EQ(fieldNames(d), (QStringList{"id", "Email", "Name", "Birthday", "Member"}));
    clickViewButton(doc, 1);  // to the records: the design is committed
    settle(100);

    const DBCursorRef row = doc->database()->executeQuery(QStringLiteral("SELECT Name, Email FROM Contacts WHERE id = 1"));
    ASSERT_TRUE(row && row->rowCount() == 1);
    EXPECT_EQ(row->rowAtIndex(0).stringAt(0), QStringLiteral("ada@example.org"));
    EXPECT_EQ(row->rowAtIndex(0).stringAt(1), QStringLiteral("Ada Lovelace"));
    // The query showed the names, then the addresses: it still does; so does the form.
    EXPECT_EQ(displayedFields(doc, QStringLiteral("Members")), (QStringList{"Email", "Name"}));
    QStringList traded = formBefore;
    for (QString& field : traded)
        field = field == QLatin1String("Name") ? QStringLiteral("Email") : field == QLatin1String("Email") ? QStringLiteral("Name") : field;
    EXPECT_EQ(boundFields(doc, QStringLiteral("Contact Card")), traded);
}

// Quantity (a Number without a format) and Price (a Number in the Decimal format) are changed to
// Text in the designer's type list: the grid of the orders shows each value as it did before,
// 999 and 12.5 among them (never "999.0"), and the values are stored as that text.
TEST_F(JourneyDesign, NumberFieldsChangedToTextKeepTheTextTheGridShowed)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    QApplication::setActiveWindow(doc->window());
    doc->database()->executeQuery(QStringLiteral("INSERT INTO Orders (Item, Quantity, Price) VALUES "
                                                 "('Crate', 999, 1234.5), ('Half', 12.5, -3), ('Nothing', 0, 0.1)"));
    openFromSourceList(doc, QStringLiteral("Orders"));
    const QStringList quantities = shownColumn(doc, QStringLiteral("Quantity"));
    const QStringList prices = shownColumn(doc, QStringLiteral("Price"));
    ASSERT_EQ(quantities, (QStringList{"3", "12", "1", "999", "12.5", "0"}));
    ASSERT_EQ(prices.size(), 6);

    clickViewButton(doc, 0);  // to the design
    auto* d = designer(selectedController(doc));
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(fieldNames(d), (QStringList{"id", "Item", "Quantity", "Price", "Ordered"}));
    chooseType(d, 2, QStringLiteral("Text"));
    chooseType(d, 3, QStringLiteral("Text"));
    ASSERT_EQ(d->schema().dictAt(2).string("Type"), QStringLiteral("Text"));
    ASSERT_EQ(d->schema().dictAt(3).string("Type"), QStringLiteral("Text"));
    clickViewButton(doc, 1);  // to the records: the design is committed
    settle(100);

    KTDatabase* db = doc->database();
    EXPECT_EQ(db->typeForTable(QStringLiteral("Orders"), QStringLiteral("Quantity")), QStringLiteral("Text"));
    EXPECT_EQ(shownColumn(doc, QStringLiteral("Quantity")), quantities);
    EXPECT_EQ(shownColumn(doc, QStringLiteral("Price")), prices);
    const DBCursorRef stored = db->executeQuery(QStringLiteral("SELECT quote(Quantity), Price FROM Orders WHERE Item = 'Crate'"));
    ASSERT_TRUE(stored && stored->rowCount() == 1);
    EXPECT_EQ(stored->rowAtIndex(0).stringAt(0), QStringLiteral("'999'"));
    EXPECT_EQ(stored->rowAtIndex(0).stringAt(1), prices.at(3));
}

TEST_F(JourneyDesign, TheSampleDiagramShowsItsBoxesWhereTheyWereStored)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    choose(QStringLiteral("Relationships"));
    auto* diagram = dynamic_cast<DVRelationshipsView*>(selectedController(doc));
    ASSERT_NE(diagram, nullptr);
    const auto boxes = diagram->boxesRef();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_FALSE(boxes.at(0)->rect().intersects(boxes.at(1)->rect()))
        << "the boxes lie on one another at " << boxes.at(0)->rect().x() << "," << boxes.at(0)->rect().y();
    for (const auto& box : boxes)
        EXPECT_TRUE(diagram->rect().contains(box->rect().toRect())) << box->tableName().toStdString();
}

// At the window's first size on a screen with the room for it, the grid's toolbar has room for
// the search field.
TEST_F(JourneyDesign, TheGridToolbarShowsTheSearchField)
{
    KTEnvironment::setScreenRectOverride([] { return QRect(0, 0, 1440, 900); });
    MyDocument* doc = openSample();
    KTEnvironment::setScreenRectOverride({});
    ASSERT_NE(doc, nullptr);
    for (const QString& table : {QStringLiteral("Contacts"), QStringLiteral("Contact Card")}) {
        openFromSourceList(doc, table);
        settle(100);
        KTToolbarItem* search = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("DVST_Search"));
        ASSERT_NE(search, nullptr);
        ASSERT_NE(search->view(), nullptr);
        QToolBar* bar = doc->window()->toolbar()->widget();
        EXPECT_TRUE(search->view()->isVisibleTo(bar)) << table.toStdString() << ": the search field is in the overflow";
        const QRect inBar(search->view()->mapTo(bar, QPoint()), search->view()->size());
        EXPECT_TRUE(bar->rect().contains(inBar)) << table.toStdString();
    }
}

// A table renamed in its designer while its grid is open: the grid's path bar names it by its
// new name at once, as its tab and the source list do.
TEST_F(JourneyDesign, ATableRenamedInItsDesignerIsNamedAnewInTheGridsPathBar)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Contacts"));
    auto* grid = qobject_cast<DVTableEditContainer*>(selectedController(doc));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->pathBar()->tabView()->tabText(0), QStringLiteral("Contacts"));

    DVTableDesignView* d = openDesigner(doc, QStringLiteral("Contacts"));
    ASSERT_NE(d, nullptr);
    QToolButton* rename = toolbarButton(doc, QStringLiteral("Rename"));
    ASSERT_NE(rename, nullptr);
    QTest::mouseClick(rename, Qt::LeftButton);
    QLineEdit* name = d->askForNameText();
    ASSERT_TRUE(settleUntil([&] { return name->isVisible(); }));
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("People"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return sourceListRows(doc).contains(QStringLiteral("People")); }));

    // Back to the grid's tab, the one of the two "People" tabs that shows the data.
    TBTabItemIdentifier* data = nullptr;
    for (TBTabItemIdentifier* ident : doc->tabManager()->openItems())
        if (ident->item() && DVNSIdentifiedView::identifier(ident->item()->view()) == DVTabType::TableEdit)
            data = ident;
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->name(), QStringLiteral("People"));
    const QRectF frame = data->view()->frame();
    QTest::mouseClick(doc->tabManager()->tabbar(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(frame.center().x()), doc->tabManager()->tabbar()->height() / 2));
    ASSERT_TRUE(settleUntil([&] { return selectedController(doc) == grid; }));
    DVPathBar* bar = grid->pathBar();
    EXPECT_EQ(bar->tabView()->tabText(0), QStringLiteral("People"));
    // The crumb drawn is as wide as the new name.
    bar->repaint();
    ASSERT_FALSE(bar->widths().isEmpty());
    EXPECT_DOUBLE_EQ(bar->widths().first(), QFontMetricsF(DVPathBar::labelFont()).horizontalAdvance(QStringLiteral("People")) + 18);
}

// A field added in the designer while another program holds the database's write lock: leaving
// the designer is refused and said, and makes no form; the design stays as typed, pending (the
// designer says why), also when its tab is shown again; once the lock is let go, leaving the
// designer stores it, and only then is a form offered for a new table.
TEST_F(JourneyDesign, ADesignRefusedWhileAnotherProgramWritesStaysAsTypedUntilItIsStored)
{
    QStringList asked;
    DVTableDesignView::setResponder([&](const QString& title, const QString&, const QStringList& buttons) {
        asked << title;
        return buttons.contains(QStringLiteral("Don't Create")) ? QStringLiteral("Don't Create") : buttons.value(0);
    });
    const auto quiet = qScopeGuard([] { DVTableDesignView::setResponder({}); });
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();

    const struct {
        const char* what;
        QString table;
        bool made;  // made in this designer (Ctrl+1 and its name), else the sample's
    } cases[] = {
        {"a table made and named here", QStringLiteral("Notes"), true},
        {"a table of the sample", QStringLiteral("Orders"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        DVTableDesignView* d = nullptr;
        if (c.made) {
            pressKeys(doc->window(), QKeySequence(QStringLiteral("Ctrl+1")));
            ASSERT_TRUE(settleUntil([&] { return (d = designer(selectedController(doc))); }));
            QLineEdit* name = d->askForNameText();
            ASSERT_TRUE(settleUntil([&] { return name->isVisible() && name->isEnabled(); }));
            QTest::keyClicks(name, c.table);
            QTest::keyClick(name, Qt::Key_Return);
            ASSERT_TRUE(settleUntil([&] { return db->tablesList().contains(c.table); }));
        } else {
            d = openDesigner(doc, c.table);
        }
        ASSERT_NE(d, nullptr);
        const QStringList before = db->allNamesForTable(c.table);
        QToolButton* add = toolbarButton(doc, QStringLiteral("Add Field"));
        ASSERT_NE(add, nullptr);
        QTest::mouseClick(add, Qt::LeftButton);
        settle();
        const int row = d->numberOfRowsInTableView() - 1;
        auto* editor = qobject_cast<QLineEdit*>(d->tableView()->indexWidget(d->tableView()->model()->index(row, 0)));
        ASSERT_NE(editor, nullptr) << "the new field's name is not being edited";
        QTest::keyClicks(editor, QStringLiteral("Remark"));
        QTest::keyClick(editor, Qt::Key_Return);
        settle();

        {
            OutsideWriter other(db->path());
            ASSERT_TRUE(other.writing());
            openFromSourceList(doc, QStringLiteral("Contacts"));  // leaves the designer
            ASSERT_EQ(selectedTabType(doc), DVTabType::TableEdit);
            EXPECT_EQ(asked, QStringList{QStringLiteral("The table could not be changed")});
            EXPECT_EQ(db->allNamesForTable(c.table), before);
            EXPECT_EQ(committedAnswer(db->path(), QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('%1') WHERE name = 'Remark'").arg(c.table)),
                      QStringLiteral("0"));

            // Back in the designer: the field typed is there, and the designer says it is not stored.
            clickTab(doc, c.table);
            ASSERT_TRUE(settleUntil([&] { return selectedController(doc) == d; }));
            EXPECT_EQ(fieldNames(d), before + QStringList{QStringLiteral("Remark")});
            EXPECT_TRUE(d->refusalLine()->isVisible());
            EXPECT_TRUE(d->refusalLine()->text().startsWith(QStringLiteral("Not stored yet"))) << d->refusalLine()->text().toStdString();

            // A Save meanwhile writes the rest, but the document stays changed: the design
            // typed is not in what was saved.
            QSignalSpy saved(doc, &KTDocumentBase::saved);
            choose(QStringLiteral("Save"));
            ASSERT_TRUE(settleUntil([&] { return saved.count() == 1; }));
            EXPECT_TRUE(doc->isDocumentEdited());
            EXPECT_EQ(fieldNames(d), before + QStringList{QStringLiteral("Remark")});
            asked.clear();
        }

        // The lock let go, leaving the designer stores the design (and offers a form for the new table).
        openFromSourceList(doc, QStringLiteral("Contacts"));
        EXPECT_EQ(db->allNamesForTable(c.table), before + QStringList{QStringLiteral("Remark")});
        EXPECT_EQ(committedAnswer(db->path(), QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('%1') WHERE name = 'Remark'").arg(c.table)),
                  QStringLiteral("1"));
        EXPECT_EQ(asked, c.made ? QStringList{QStringLiteral("Create Form?")} : QStringList());
        EXPECT_FALSE(d->refusalLine()->isVisibleTo(d->view()));
        EXPECT_TRUE(d->refusal().isEmpty());
    }
}

// The type of Orders' Item changed to Number in the designer, asked with the count of values that
// will be emptied; another program adds orders before the designer is left: the commit counts
// again and asks with the count it would empty. "Change Datatype" empties exactly those; Cancel
// keeps Item as text with every value, its own and the new orders'.
TEST_F(JourneyDesign, ATypeChangeIsAskedAgainWhenRowsCameBeforeItsCommit)
{
    QStringList asked;
    QStringList answers;
    DVTableDesignView::setResponder([&](const QString& title, const QString&, const QStringList& buttons) {
        asked << title;
        return answers.isEmpty() ? buttons.value(0) : answers.takeFirst();
    });
    const auto quiet = qScopeGuard([] { DVTableDesignView::setResponder({}); });
    const struct {
        const char* what;
        QString answer;  // at the commit
        QString type;    // of Item afterwards
    } cases[] = {
        {"agreed again", QStringLiteral("Change Datatype"), QStringLiteral("Number")},
        {"cancelled", QStringLiteral("Cancel"), QStringLiteral("Text")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MyDocument* doc = open(copyOfSample(QStringLiteral("Types %1.kelto").arg(++n)));
        ASSERT_NE(doc, nullptr);
        QApplication::setActiveWindow(doc->window());
        KTDatabase* db = doc->database();
        auto count = [&](const QString& sql) { return committedAnswer(db->path(), sql).toLongLong(); };
        const qint64 texts = count(QStringLiteral("SELECT COUNT(*) FROM Orders WHERE Item <> '' AND CAST(Item AS NUMERIC) <> Item"));
        const qint64 nulls = count(QStringLiteral("SELECT COUNT(*) FROM Orders WHERE Item IS NULL"));
        ASSERT_GT(texts, 0);
        auto question = [](qint64 n) {
            return n == 1 ? QStringLiteral("1 value of the field \u201CItem\u201D cannot be converted to Number and will be emptied.")
                          : QStringLiteral("%1 values of the field \u201CItem\u201D cannot be converted to Number and will be "
                                           "emptied.").arg(n);
        };

        DVTableDesignView* d = openDesigner(doc, QStringLiteral("Orders"));
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(fieldNames(d).value(1), QStringLiteral("Item"));
        asked.clear();
        answers = QStringList{QStringLiteral("Change Datatype")};
        chooseType(d, 1, QStringLiteral("Number"));
        ASSERT_EQ(asked, QStringList{question(texts)});

        // Another program adds orders meanwhile.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(db->path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(other, 10000);
        const int added = sqlite3_exec(other,
                                       "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 234) "
                                       "INSERT INTO Orders (Item) SELECT 'Added ' || x FROM n",
                                       nullptr, nullptr, nullptr);
        sqlite3_close(other);
        ASSERT_EQ(added, SQLITE_OK);
        const qint64 rows = count(QStringLiteral("SELECT COUNT(*) FROM Orders"));

        asked.clear();
        answers = QStringList{c.answer};
        openFromSourceList(doc, QStringLiteral("Contacts"));  // leaves the designer: the commit
        ASSERT_EQ(selectedTabType(doc), DVTabType::TableEdit);
        EXPECT_EQ(asked, QStringList{question(texts + 234)});
        EXPECT_EQ(db->typeForTable(QStringLiteral("Orders"), QStringLiteral("Item")), c.type);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Orders")), rows) << "no order is lost";
        const bool retyped = c.type == QLatin1String("Number");
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Orders WHERE Item IS NULL")), nulls + (retyped ? texts + 234 : 0))
            << "what was agreed to is what is emptied";
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Orders WHERE Item LIKE 'Added %'")), retyped ? 0 : 234);
        asked.clear();
        clickTab(doc, QStringLiteral("Orders"));
        ASSERT_TRUE(settleUntil([&] { return selectedController(doc) == d; }));
        openFromSourceList(doc, QStringLiteral("Contacts"));
        EXPECT_EQ(asked, QStringList()) << "nothing is asked again";
        doc->close();
        settle(100);
    }
}

// The form question comes when the person leaves the designer of a table just made, once: not at
// a Save while the designer stays, nor ever again after it was answered; and never for a table
// that has its form already (made by the designer's Form Design button).
TEST_F(JourneyDesign, TheFormQuestionComesOnceOnLeavingTheDesignerOfANewTable)
{
    QStringList asked;
    DVTableDesignView::setResponder([&](const QString& title, const QString&, const QStringList& buttons) {
        asked << title;
        return buttons.contains(QStringLiteral("Don't Create")) ? QStringLiteral("Don't Create") : buttons.value(0);
    });
    const auto quiet = qScopeGuard([] { DVTableDesignView::setResponder({}); });
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    const QStringList formQuestion{QStringLiteral("Create Form?")};

    // A table made and named in a new designer.
    const auto newTable = [&](const QString& name) -> DVTableDesignView* {
        pressKeys(doc->window(), QKeySequence(QStringLiteral("Ctrl+1")));
        DVTableDesignView* d = nullptr;
        if (!settleUntil([&] { return (d = designer(selectedController(doc))) && d->isNewInstance(); }))
            return nullptr;
        QLineEdit* field = d->askForNameText();
        if (!settleUntil([&] { return field->isVisible() && field->isEnabled(); }))
            return nullptr;
        QTest::keyClicks(field, name);
        QTest::keyClick(field, Qt::Key_Return);
        return settleUntil([&] { return db->tablesList().contains(name); }) ? d : nullptr;
    };
    const auto save = [&] {
        QSignalSpy saved(doc, &KTDocumentBase::saved);
        choose(QStringLiteral("Save"));
        ASSERT_TRUE(settleUntil([&] { return saved.count() == 1; }));
    };

    ASSERT_NE(newTable(QStringLiteral("Loans")), nullptr);
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_EQ(asked, QStringList()) << "asked while the designer stays";

    // Leaving it for another table's records: asked, once.
    openFromSourceList(doc, QStringLiteral("Contacts"));
    EXPECT_EQ(asked, formQuestion);

    // Back in the designer, saved, and left again: never again.
    asked.clear();
    clickTab(doc, QStringLiteral("Loans"));
    ASSERT_TRUE(settleUntil([&] { return selectedTabType(doc) == DVTabType::TableDesign; }));
    ASSERT_NO_FATAL_FAILURE(save());
    openFromSourceList(doc, QStringLiteral("Contacts"));
    EXPECT_EQ(asked, QStringList());

    // A table whose form the designer's Form Design button made: never asked for it.
    ASSERT_NE(newTable(QStringLiteral("Returns")), nullptr);
    clickViewButton(doc, 2);
    ASSERT_TRUE(settleUntil([&] { return selectedTabType(doc) == DVTabType::FormDesign; }));
    bool formMade = false;
    for (const KTDict& form : doc->forms().dicts())
        formMade = formMade || form.string("Content Table") == QLatin1String("Returns");
    EXPECT_TRUE(formMade);
    ASSERT_NO_FATAL_FAILURE(save());
    openFromSourceList(doc, QStringLiteral("Contacts"));
    EXPECT_EQ(asked, QStringList());
}
