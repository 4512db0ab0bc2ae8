// Records typed into the grid as a person types them: a date into a Date cell, and the fields
// of a record just added with the toolbar's Add Record; the filter bar's "is yes" and "is no" over
// every kind of Yes/No cell, and the question its Save asks.

#include "app/tests/KTJourney.h"

#include "core/data/DBRow.h"
#include "core/data/KTDatabase.h"
#include "core/data/KTFieldFormatting.h"
#include "core/tests/KTFullDisk.h"
#include "exchange/DVCSVImporterExporter.h"
#include "forms/data/DVFormDataContainer.h"
#include "forms/data/DVFormDataController.h"
#include "forms/data/FEControl.h"
#include "forms/data/FESourceList.h"
#include "forms/data/FEView.h"
#include "forms/controls/FDTextField.h"
#include "forms/controls/RNFormDatePicker.h"
#include "forms/design/FDFormGenerator.h"
#include "records/DVTableDataCellDelegate.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditContainer.h"
#include "records/DVTableEditView.h"
#include "records/DVTableRowCache.h"
#include "scripting/runner/KTJavascriptRunController.h"
#include "design/FieldDesign.h"
#include "core/data/RelationshipDefinition.h"
#include "shell/bars/DVPathBar.h"
#include "shell/datapanel/DVDataPanel.h"
#include "toolkit/controls/RNArrayTableView.h"
#include "toolkit/controls/RNArrayTableViewScrollView.h"
#include "platform/KTEnvironment.h"
#include "platform/KTToolbar.h"
#include "shell/bars/DVQueryFilterComponent.h"
#include "shell/bars/DVQueryFilterDatePicker.h"
#include "shell/bars/DVQueryFilterHeader.h"
#include "shell/bars/DVQueryFilterNumberField.h"
#include "shell/bars/DVQueryFilterView.h"
#include "shell/bars/KTRecordSwitcherController.h"
#include "toolkit/controls/WhiteButton.h"
#include "toolkit/controls/WhitePopUpButton.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QScopeGuard>
#include <QToolButton>
#include <QTextCursor>
#include <QToolTip>
#include <algorithm>

// A step budget far below the sort of a journey's table, so that its rows are read aside.
struct SmallBudget {
    int old = DVTableRowCache::setStepBudget(2000);
    ~SmallBudget() { DVTableRowCache::setStepBudget(old); }
};

class JourneyRecords : public Journey {
protected:
    // Opens the Contacts grid; answers its grid.
    DVTableDataTableView* openContacts(MyDocument* doc)
    {
        openFromSourceList(doc, QStringLiteral("Contacts"));
        auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
        EXPECT_NE(container, nullptr);
        if (!container || !container->activeEditor())
            return nullptr;
        DVTableDataTableView* grid = container->activeEditor()->tableView();
        grid->window()->activateWindow();
        grid->setFocus();
        settle();
        return grid;
    }

    // Opens the table's grid with the keyboard in it; answers the grid's view (null without one).
    DVTableEditView* openGrid(MyDocument* doc, const QString& table)
    {
        openFromSourceList(doc, table);
        auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
        DVTableEditView* view = container ? container->activeEditor() : nullptr;
        if (view) {
            QApplication::setActiveWindow(view->tableView()->window());
            view->tableView()->setFocus();
        }
        return view;
    }

    // Clicks the toolbar's Query item, as a person opens the grid's filter bar; answers the bar.
    DVQueryFilterView* openFilterBar(MyDocument* doc)
    {
        auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
        EXPECT_NE(container, nullptr);
        KTToolbarItem* query = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Query"));
        EXPECT_NE(query, nullptr);
        if (!container || !query)
            return nullptr;
        if (query->view() && query->view()->isVisible())
            QTest::mouseClick(query->view(), Qt::LeftButton, Qt::NoModifier, query->view()->rect().center());
        else
            query->sendAction();
        return container->activeEditor()->queryView();
    }

    // What the grid shows in the column, once its rows are counted, sorted.
    static QStringList shownInColumn(DVTableEditView* view, const QString& name)
    {
        QStringList shown;
        if (!settleUntil([&] { return view->rowCache().isCounted(); }))
            return shown;
        const int column = columnNamed(view, name);
        for (int r = 0; r < view->rowCount(); ++r)
            shown << view->data(view->index(r, column), Qt::DisplayRole).toString();
        shown.sort();
        return shown;
    }

    static int columnNamed(QAbstractItemModel* model, const QString& name)
    {
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == name)
                return c;
        return -1;
    }

    // Each key goes where the keyboard focus is at that moment, as a person's keys do.
    static void type(QWidget* fallback, const QString& text)
    {
        for (const QChar c : text) {
            QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
            if (c.unicode() < 128)
                QTest::keyClick(keys, c.toLatin1());
            else  // such as the narrow space before "AM"
                QTest::sendKeyEvent(QTest::Click, keys, Qt::Key_unknown, QString(c), Qt::NoModifier);
            settle(5);
        }
    }
    static void press(QWidget* fallback, Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : fallback, key);
        settle();
    }

    // Clicks the cell, types the text and presses Return.
    void typeIntoCell(DVTableDataTableView* grid, int row, int column, const QString& text)
    {
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        settle();
        type(grid, text);
        press(grid, Qt::Key_Return);
    }

    // Opens the Contacts grid and clicks the Name column's header; answers the grid's view.
    DVTableEditView* openContactsSortedByName(MyDocument* doc)
    {
        DVTableDataTableView* grid = openContacts(doc);
        if (!grid)
            return nullptr;
        QHeaderView* header = grid->horizontalHeader();
        const int name = columnNamed(grid->model(), QStringLiteral("Name"));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(name) + header->sectionSize(name) / 2, header->height() / 2));
        auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
        return container ? container->activeEditor() : nullptr;
    }
    // Adds `n` contacts named "Person 1".."Person n"; answers how many contacts there are now.
    static int addContacts(KTDatabase* db, int n)
    {
        db->executeQuery("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ?) "
                         "INSERT INTO Contacts (Name) SELECT 'Person ' || x FROM c",
                         {n});
        return stored(db, "SELECT COUNT(*) FROM Contacts").toInt();
    }
    static QString stored(KTDatabase* db, const QString& sql)
    {
        DBCursorRef cursor = db->executeQuery(sql);
        return cursor && cursor->rowCount() > 0 ? cursor->rowAtIndex(0).stringAt(0) : QStringLiteral("<no row>");
    }
    // A table of the document made as the table designer makes one: "id", then the fields given
    // as "Name:Type" (an Options field offers "A" and "B"); the source list shows it.
    static bool makeTable(MyDocument* doc, const QString& name, const QStringList& fieldsGiven)
    {
        KTList fields = KTList::make();
        fields.append(FieldDesign::idField());
        for (const QString& given : fieldsGiven) {
            KTDict field = FieldDesign::newField();
            field.set(QStringLiteral("Name"), given.section(QLatin1Char(':'), 0, 0));
            field.set(QStringLiteral("Type"), given.section(QLatin1Char(':'), 1));
            if (given.endsWith(QLatin1String(":Options")))
                field.set(QStringLiteral("Options"), KTList::fromStrings({QStringLiteral("A"), QStringLiteral("B")}));
            fields.append(field);
        }
        const KTDict design{{QStringLiteral("Name"), name}, {QStringLiteral("Fields"), fields}};
        if (!doc->database()->createTableFromDesign(design))
            return false;
        doc->database()->createTableDesign(design);
        doc->sourceList()->reloadData();
        return true;
    }
};

TEST_F(JourneyRecords, ADateTypedIntoItsCellIsStoredAsThatDate)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    DVTableDataTableView* grid = openContacts(doc);
    ASSERT_NE(grid, nullptr);
    QAbstractItemModel* model = grid->model();
    const int birthday = columnNamed(model, QStringLiteral("Birthday"));
    ASSERT_GE(birthday, 0);
    KTDatabase* db = doc->database();

    // The ISO form, in local time.
    typeIntoCell(grid, 0, birthday, QStringLiteral("1990-05-01 00:00:00"));
    EXPECT_EQ(stored(db, "SELECT Birthday FROM Contacts ORDER BY id LIMIT 1").toDouble(),
              KTDatabase::stringFromDate(QDateTime(QDate(1990, 5, 1), QTime(0, 0))).toDouble());
    EXPECT_EQ(model->index(0, birthday).data().toString(),
              KTFieldFormatting(*db, "Contacts", "Birthday").text(QDateTime(QDate(1990, 5, 1), QTime(0, 0))));

    // The form the cell shows, typed into another row's cell.
    const QDateTime other(QDate(1977, 11, 23), QTime(8, 15));
    const QString shown = KTFieldFormatting(*db, "Contacts", "Birthday").text(other);
    ASSERT_FALSE(shown.isEmpty());
    typeIntoCell(grid, 1, birthday, shown);
    EXPECT_EQ(KTDatabase::dateFromString(stored(db, "SELECT Birthday FROM Contacts ORDER BY id LIMIT 1 OFFSET 1")), other);

    // Text that is no date leaves the stored date as it was.
    typeIntoCell(grid, 1, birthday, QStringLiteral("soon"));
    EXPECT_EQ(KTDatabase::dateFromString(stored(db, "SELECT Birthday FROM Contacts ORDER BY id LIMIT 1 OFFSET 1")), other);
}

// A Date cell double-clicked takes the keys itself, as a Text cell does: a date typed in the
// form the cell shows, or as an ISO date, is stored whole (its year too), and the data panel
// (which follows the cell) takes none of the keys.
TEST_F(JourneyRecords, ADateTypedIntoADoubleClickedCellIsStoredWhole)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    DVTableDataTableView* grid = openContacts(doc);
    ASSERT_NE(grid, nullptr);
    QAbstractItemModel* model = grid->model();
    const int birthday = columnNamed(model, QStringLiteral("Birthday"));
    ASSERT_GE(birthday, 0);
    KTDatabase* db = doc->database();
    const KTFieldFormatting shown(*db, "Contacts", "Birthday");
    const QDateTime mayDay(QDate(1990, 5, 1), QTime(12, 0));
    const QDateTime midnight(QDate(1990, 5, 1), QTime(0, 0));

    const struct {
        const char* what;
        QString typed;
        QDateTime stored;
        bool pickerForm;  // a form the form's date picker reads too
    } cases[] = {
        {"the form the cell shows", shown.text(mayDay), mayDay, false},
        {"the form with its time", QStringLiteral("May 1, 1990, 12:00:00"), mayDay, false},
        {"an ISO date", QStringLiteral("1990-05-01 00:00:00"), midnight, true},
        // Every form the form's date picker reads: the written date without a time, the ISO
        // date alone, the picker's own short form.
        {"the written date alone", QStringLiteral("May 1, 1990"), midnight, true},
        {"the ISO date alone", QStringLiteral("1990-05-01"), midnight, true},
        {"the picker's form", QLocale().toString(QDate(1990, 5, 1), KTFieldFormatting::shortDateFormat()), midnight, true},
    };
    RNFormDatePicker picker;
    for (const auto& c : cases)
        if (c.pickerForm)
            EXPECT_EQ(picker.dateFromTypedText(c.typed), c.stored) << "the form's picker reads " << c.typed.toStdString();
    // The person has the Data window open too.
    KTToolbarItem* data = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Data"));
    ASSERT_NE(data, nullptr);
    data->sendAction();
    settle();
    DVDataPanel* panel = DVDataPanel::lazySharedManager();
    ASSERT_TRUE(panel && panel->panel()->isVisible());
    const QRect screen = panel->panel()->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(panel->panel()->frameGeometry())) << "the Data window opens whole on the screen";

    int typedIn = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int row = typedIn++ % model->rowCount();  // the sample has four contacts
        const QRect cell = grid->visualRect(model->index(row, birthday));
        QApplication::setActiveWindow(grid->window());  // as the click on the document window does
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        settle();
        QWidget* keys = QApplication::focusWidget();
        ASSERT_NE(keys, nullptr);
        EXPECT_EQ(keys->window(), grid->window()) << "the keys go to " << keys->objectName().toStdString();
        EXPECT_TRUE(grid->isAncestorOf(keys)) << "the cell's editor has the keys";
        EXPECT_EQ(panel->currentPaneName(), QStringLiteral("Date")) << "the Data window follows the cell";
        // The editor shows the stored date selected: the typed text replaces it.
        type(grid, c.typed);
        press(grid, Qt::Key_Return);
        const QString id = stored(db, QStringLiteral("SELECT id FROM Contacts ORDER BY id LIMIT 1 OFFSET %1").arg(row));
        EXPECT_EQ(KTDatabase::dateFromString(stored(db, "SELECT Birthday FROM Contacts WHERE id = " + id)), c.stored)
            << c.typed.toStdString();
        EXPECT_EQ(model->index(row, birthday).data().toString(), shown.text(c.stored));
    }

    // Text that is no date: Return beeps and keeps the editor open with the text, and the
    // stored date stays; the text mended into a date, Return stores it.
    int beeps = 0;
    KTEnvironment::setBeepOverride([&beeps] { ++beeps; });
    const QString id = stored(db, "SELECT id FROM Contacts ORDER BY id LIMIT 1");
    const QString before = stored(db, "SELECT Birthday FROM Contacts WHERE id = " + id);
    const QRect cell = grid->visualRect(model->index(0, birthday));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    settle();
    type(grid, QStringLiteral("May 41, 1990"));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Tab}) {
        press(grid, key);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "the editor stays open";
        EXPECT_TRUE(grid->isAncestorOf(editor));
        EXPECT_EQ(editor->text(), QStringLiteral("May 41, 1990"));
    }
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(stored(db, "SELECT Birthday FROM Contacts WHERE id = " + id), before);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    type(grid, QStringLiteral("May 4, 1990"));
    press(grid, Qt::Key_Return);
    KTEnvironment::setBeepOverride({});
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(KTDatabase::dateFromString(stored(db, "SELECT Birthday FROM Contacts WHERE id = " + id)),
              QDate(1990, 5, 4).startOfDay());
    panel->panel()->hide();  // the person closes the Data window (it is one for the whole program)
}

// A date typed into the form's empty date picker of a new record is stored from its first key,
// and Tab leaves the picker for the next control (the Member box of the sample's card), so that
// what is typed next does not land in the date.
TEST_F(JourneyRecords, ADateTypedIntoTheFormsPickerOfANewRecordIsStored)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Contact Card"));
    auto* container = qobject_cast<DVFormDataContainer*>(selectedController(doc));
    ASSERT_NE(container, nullptr);
    DVFormDataController* form = container->activeEditor();
    ASSERT_NE(form, nullptr);
    auto* add = form->view()->findChild<QToolButton*>(QStringLiteral("addButton"));
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    settle();
    const QString id = form->shownRecord();
    ASSERT_FALSE(id.isEmpty());
    KTDatabase* db = doc->database();
    auto controlFor = [form](const QString& path) -> QWidget* {
        for (FEControl* control : form->feview()->controls())
            if (control->info().valuePath() == path)
                return control->NSControl();
        return nullptr;
    };
    auto* picker = qobject_cast<RNFormDatePicker*>(controlFor(QStringLiteral("Birthday")));
    ASSERT_NE(picker, nullptr);
    QWidget* member = controlFor(QStringLiteral("Member"));
    ASSERT_NE(member, nullptr);
    ASSERT_FALSE(picker->objectValue().isValid()) << "a new record has no date";
    const auto birthday = [&] { return KTDatabase::dateFromString(stored(db, "SELECT Birthday FROM Contacts WHERE id = " + id)); };

    QApplication::setActiveWindow(picker->window());
    QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, QPoint(10, picker->height() / 2));
    settle();
    ASSERT_TRUE(picker->hasFocus() || picker->isAncestorOf(QApplication::focusWidget()));
    type(picker, QStringLiteral("1871-12-01"));
    press(picker, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), member) << "Tab leaves the picker for the next control";
    EXPECT_EQ(birthday(), QDate(1871, 12, 1).startOfDay());
    EXPECT_EQ(picker->objectValue().toDateTime(), QDate(1871, 12, 1).startOfDay());

    type(picker, QStringLiteral("green"));
    press(picker, Qt::Key_Tab);
    EXPECT_FALSE(picker->text().contains(QStringLiteral("green"))) << picker->text().toStdString();
    EXPECT_FALSE(picker->text().contains(QStringLiteral("871-12-01"))) << "the date shows in the picker's own form";
    EXPECT_EQ(birthday(), QDate(1871, 12, 1).startOfDay());

    // Back in the picker: the shown form typed over the date, Return stores it; text that is no
    // date brings the date back.
    QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, QPoint(10, picker->height() / 2));
    settle();
    const QString shown = QLocale().toString(QDate(1990, 4, 12), picker->displayFormat());
    picker->selectAll();
    type(picker, shown);
    press(picker, Qt::Key_Return);
    EXPECT_EQ(birthday(), QDate(1990, 4, 12).startOfDay()) << shown.toStdString();
    type(picker, QStringLiteral("soon"));
    press(picker, Qt::Key_Tab);
    EXPECT_EQ(birthday(), QDate(1990, 4, 12).startOfDay());
    EXPECT_EQ(picker->objectValue().toDateTime(), QDate(1990, 4, 12).startOfDay());
}

TEST_F(JourneyRecords, TextTypedAfterAddRecordFillsTheNewRecord)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    DVTableDataTableView* grid = openContacts(doc);
    ASSERT_NE(grid, nullptr);
    KTDatabase* db = doc->database();
    const int rowsBefore = grid->model()->rowCount();

    KTToolbarItem* add = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Add Record"));
    ASSERT_NE(add, nullptr);
    if (add->view() && add->view()->isVisible())
        QTest::mouseClick(add->view(), Qt::LeftButton, Qt::NoModifier, add->view()->rect().center());
    else
        add->sendAction();
    settle();
    ASSERT_EQ(grid->model()->rowCount(), rowsBefore + 1);
    const QString newId = stored(db, "SELECT MAX(id) FROM Contacts");

    type(grid, QStringLiteral("Zoe Quill"));
    press(grid, Qt::Key_Tab);
    EXPECT_EQ(stored(db, "SELECT Name FROM Contacts WHERE id = " + newId), QStringLiteral("Zoe Quill"));
}

// A large table sorted by a field reads its rows off the window's thread; its tab is closed
// while they come, the document saved, closed and opened again, and sorted again it shows
// every row in order.
TEST_F(JourneyRecords, ABigTableClosedWhileItsSortedRowsComeSavesAndOpensAgain)
{
    SmallBudget budget;
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const int total = addContacts(doc->database(), 8000);
    ASSERT_GT(total, 8000);

    const auto sortByName = [this](MyDocument* d) { return openContactsSortedByName(d); };
    DVTableEditView* view = sortByName(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->rowCache().isLoading());
    clickTabClose(doc, QStringLiteral("Contacts"));
    EXPECT_FALSE(tabLabels(doc).contains(QStringLiteral("Contacts")));
    doc->updateChangeCount(KTDocumentBase::ChangeDone);

    MyDocument* again = saveCloseAndReopen(doc);
    ASSERT_NE(again, nullptr);
    view = sortByName(again);
    ASSERT_NE(view, nullptr);
    settleUntil([&] { return view->rowCache().isCounted(); });
    QAbstractItemModel* model = view->tableView()->model();
    ASSERT_EQ(model->rowCount(), total);
    const int name = columnNamed(model, QStringLiteral("Name"));
    DBCursorRef sorted = again->database()->executeQuery("SELECT Name FROM Contacts ORDER BY Name, id");
    ASSERT_TRUE(sorted);
    for (int r = 0; r < total; r += 331)
        ASSERT_EQ(model->index(r, name).data().toString(), sorted->rowAtIndex(r).stringAt(0)) << r;
}

// Sorting a large table takes a while: the bar under the grid tells how many rows came so far,
// and Stop keeps those rows. Closed, saved and opened again, the table shows every row.
TEST_F(JourneyRecords, StopWhileASortedBigTableReadsKeepsTheRowsReadSoFar)
{
    SmallBudget budget;
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    const int total = addContacts(db, 8000);
    DVTableEditView* view = openContactsSortedByName(doc);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->rowCache().isLoading());
    // A write inside a transaction holds the read aside back until it ends: the sort stays
    // under way for as long as the test needs it to.
    db->beginTransaction();
    db->executeQuery("UPDATE Contacts SET Name = Name WHERE id = 1");
    QWidget* indicator = view->loadingIndicator();
    EXPECT_FALSE(indicator->isVisible());  // not at once: most sorts are done before it shows
    settleUntil([&] { return indicator->isVisible(); });
    ASSERT_TRUE(indicator->isVisible());
    auto* label = indicator->findChild<QLabel*>(QStringLiteral("loadingLabel"));
    auto* stop = indicator->findChild<QPushButton*>(QStringLiteral("stopLoadingButton"));
    ASSERT_TRUE(label && stop);
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("Reading rows")));
    QTest::mouseClick(stop, Qt::LeftButton);
    db->commit();
    settle(50);
    const int shown = view->tableView()->model()->rowCount();
    EXPECT_TRUE(view->rowCache().wasStopped());
    EXPECT_LT(shown, total);
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_FALSE(stop->isVisible());
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("Stopped: the first")));
    settle(100);
    EXPECT_EQ(view->tableView()->model()->rowCount(), shown);

    clickTabClose(doc, QStringLiteral("Contacts"));
    MyDocument* again = saveCloseAndReopen(doc);
    ASSERT_NE(again, nullptr);
    DVTableDataTableView* grid = openContacts(again);
    ASSERT_NE(grid, nullptr);
    auto* container = qobject_cast<DVTableEditContainer*>(selectedController(again));
    ASSERT_TRUE(container && container->activeEditor());
    settleUntil([&] { return container->activeEditor()->rowCache().isCounted(); });
    EXPECT_EQ(grid->model()->rowCount(), total);
    EXPECT_FALSE(container->activeEditor()->loadingIndicator()->isVisible());
}

// A large table's grid asked for its end before every row was counted ends at the table's true
// last row once the count is in: Ctrl+End selects it, the scroll bar dragged to its end shows it
// at the bottom, and its number typed into the row field (Return) selects it.
TEST_F(JourneyRecords, TheEndAskedForWhileRowsAreCountedIsTheTablesLastRow)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const int total = addContacts(doc->database(), 3 * DVTableRowCache::kCountedAtOnce);
    enum Gesture { CtrlEnd, ScrollBarToEnd, RowTyped };
    for (Gesture gesture : {CtrlEnd, ScrollBarToEnd, RowTyped}) {
        // The count stands still after its first rows until the gesture is made.
        const bool held = DVTableRowCache::setCountHeld(true);
        DVTableDataTableView* grid = openContacts(doc);
        ASSERT_NE(grid, nullptr);
        auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
        ASSERT_TRUE(container && container->activeEditor());
        DVTableEditView* view = container->activeEditor();
        ASSERT_FALSE(view->rowCache().isCounted());
        ASSERT_LT(grid->model()->rowCount(), total);
        QScrollBar* bar = grid->verticalScrollBar();
        if (gesture == CtrlEnd) {
            QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        } else if (gesture == ScrollBarToEnd) {
            // The handle pressed and dragged past the bar's bottom.
            QStyleOptionSlider option;
            option.initFrom(bar);
            option.orientation = Qt::Vertical;
            option.minimum = bar->minimum();
            option.maximum = bar->maximum();
            option.sliderPosition = option.sliderValue = bar->value();
            option.pageStep = bar->pageStep();
            option.singleStep = bar->singleStep();
            option.subControls = QStyle::SC_All;
            const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
            ASSERT_FALSE(handle.isEmpty());
            QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, handle.center());
            QMouseEvent move(QEvent::MouseMove, QPointF(handle.center().x(), bar->height() + 40),
                             bar->mapToGlobal(QPointF(handle.center().x(), bar->height() + 40)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &move);
            QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(handle.center().x(), bar->height() + 40));
            ASSERT_EQ(bar->value(), bar->maximum());
        } else {
            QTest::mouseClick(view->rowButton(), Qt::LeftButton);
            settleUntil([&] { return view->recordSwitcher()->isShown(); });
            QLineEdit* field = view->rowTextField();
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, QString::number(total));
            QTest::keyClick(field, Qt::Key_Return);
        }
        settle();
        ASSERT_FALSE(view->rowCache().isCounted());
        DVTableRowCache::setCountHeld(held);

        const auto atEnd = [&] {
            if (!view->rowCache().isCounted())
                return false;
            if (gesture == ScrollBarToEnd)
                return bar->maximum() > 0 && bar->value() == bar->maximum();
            return view->selectedRow() == total - 1;
        };
        EXPECT_TRUE(settleUntil(atEnd)) << gesture;
        EXPECT_EQ(grid->model()->rowCount(), total);
        const int name = columnNamed(grid->model(), QStringLiteral("Name"));
        const QRect last = grid->visualRect(grid->model()->index(total - 1, name));
        EXPECT_TRUE(grid->viewport()->rect().intersects(last)) << gesture;
        EXPECT_EQ(grid->model()->index(total - 1, name).data().toString(),
                  stored(doc->database(), "SELECT Name FROM Contacts ORDER BY id DESC LIMIT 1"));
        clickTabClose(doc, QStringLiteral("Contacts"));
    }
}

// Each tab switch refreshes the grid. Back on a large table whose rows were all counted, the
// grid stays on the last row it showed, with every row, at once; a row added meanwhile comes in
// as the table's last row.
TEST_F(JourneyRecords, BackOnALargeGridItStaysOnItsLastRowAndShowsARowAddedMeanwhile)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    int total = addContacts(db, 3 * DVTableRowCache::kCountedAtOnce);
    DVTableDataTableView* grid = openContacts(doc);
    ASSERT_NE(grid, nullptr);
    auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
    ASSERT_TRUE(container && container->activeEditor());
    DVTableEditView* view = container->activeEditor();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(settleUntil([&] { return view->rowCache().isCounted() && view->selectedRow() == total - 1; }));
    const int name = columnNamed(grid->model(), QStringLiteral("Name"));
    const auto lastRowShown = [&] {
        return grid->viewport()->rect().intersects(grid->visualRect(grid->model()->index(total - 1, name)));
    };
    ASSERT_TRUE(lastRowShown());

    for (const bool added : {false, true}) {
        SCOPED_TRACE(added ? "a row added meanwhile" : "nothing changed");
        openFromSourceList(doc, QStringLiteral("Orders"));
        ASSERT_NE(tabNamed(doc, QStringLiteral("Orders")), nullptr);
        if (added)
            db->executeQuery("INSERT INTO Contacts (Name) VALUES ('Added meanwhile')");
        clickTab(doc, QStringLiteral("Contacts"));
        ASSERT_EQ(selectedController(doc), container);
        ASSERT_EQ(container->activeEditor(), view);
        if (!added) {
            EXPECT_TRUE(view->rowCache().isCounted());
            EXPECT_EQ(grid->model()->rowCount(), total);
            EXPECT_EQ(view->selectedRow(), total - 1);
            EXPECT_TRUE(lastRowShown());
        } else {
            ++total;
            QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
            ASSERT_TRUE(settleUntil([&] { return view->rowCache().isCounted() && view->selectedRow() == total - 1; }));
            EXPECT_EQ(grid->model()->index(total - 1, name).data().toString(), "Added meanwhile");
            EXPECT_TRUE(lastRowShown());
        }
        clickTabClose(doc, QStringLiteral("Orders"));
    }
}

// A form over a large table: the record bar shows its first records at once and counts the rest
// while the window goes on; clicking a record there shows it and its number, the last-record
// button reaches the last one, and a record added there is kept through Save and reopening.
TEST_F(JourneyRecords, AFormOverALargeTableListsItsRecordsAndKeepsOneAdded)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const int total = addContacts(doc->database(), 50000);
    const auto openCard = [this](MyDocument* d) -> DVFormDataController* {
        openFromSourceList(d, QStringLiteral("Contact Card"));
        auto* container = qobject_cast<DVFormDataContainer*>(selectedController(d));
        return container ? container->activeEditor() : nullptr;
    };
    DVFormDataController* form = openCard(doc);
    ASSERT_NE(form, nullptr);
    FESourceList* bar = form->recordBar();
    // The rest is counted while the window goes on: what shows at once is what is counted so
    // far (all of it, on a machine quick enough to be done already).
    EXPECT_GT(bar->count(), 0);
    EXPECT_TRUE(!bar->isCounted() || bar->count() == total);
    EXPECT_EQ(form->shownRecord(), "1");
    settleUntil([&] { return bar->isCounted(); });
    ASSERT_EQ(bar->count(), total);

    const QRect fifth = bar->visualRect(bar->model()->index(4, 0));
    QTest::mouseClick(bar->viewport(), Qt::LeftButton, Qt::NoModifier, fifth.center());
    settle();
    EXPECT_EQ(form->rowTextField()->text(), "5");
    EXPECT_EQ(form->shownRecord(), QString::number(bar->idAt(4)));

    auto* last = form->view()->findChild<QToolButton*>(QStringLiteral("lastButton"));
    auto* add = form->view()->findChild<QToolButton*>(QStringLiteral("addButton"));
    ASSERT_TRUE(last && add);
    QTest::mouseClick(last, Qt::LeftButton);
    settle();
    EXPECT_EQ(form->rowTextField()->text(), QString::number(total));
    QTest::mouseClick(add, Qt::LeftButton);
    settle();
    EXPECT_EQ(bar->count(), total + 1);
    EXPECT_EQ(bar->selectedRow(), total);
    const QString added = form->shownRecord();
    EXPECT_FALSE(added.isEmpty());

    clickTabClose(doc, QStringLiteral("Contact Card"));
    MyDocument* again = saveCloseAndReopen(doc);
    ASSERT_NE(again, nullptr);
    form = openCard(again);
    ASSERT_NE(form, nullptr);
    QTest::mouseClick(form->view()->findChild<QToolButton*>(QStringLiteral("lastButton")), Qt::LeftButton);
    settle();
    EXPECT_EQ(form->recordBar()->count(), total + 1);
    EXPECT_EQ(form->shownRecord(), added);
}

// Contacts whose Member box shows unchecked: 0, the empty text (a cleared cell) and NULL (as an
// import leaves an empty Yes/No cell). "is yes" and "is no", chosen in the filter bar of the real
// grid, take every contact between them, the unchecked ones all in "is no"; the query saved, the
// document closed and opened again, the query shows the same contacts.
TEST_F(JourneyRecords, IsYesAndIsNoInTheFilterBarTakeEveryContactBetweenThem)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    doc->database()->executeQuery("INSERT INTO Contacts (Name, Member) VALUES ('Cleared', ''), ('Imported', NULL)");
    const QStringList members{"Ada Lovelace", "Alan Turing"};
    const QStringList others{"Grace Hopper", "Edsger Dijkstra", "Cleared", "Imported"};
    ASSERT_EQ(stored(doc->database(), "SELECT COUNT(*) FROM Contacts"), "6");

    // The names the grid lists, once it has counted its rows.
    const auto listed = [this](MyDocument* d) {
        auto* container = qobject_cast<DVTableEditContainer*>(selectedController(d));
        DVTableEditView* view = container ? container->activeEditor() : nullptr;
        QStringList names;
        if (!view || !settleUntil([&] { return view->rowCache().isCounted(); }))
            return names;
        const int name = columnNamed(view, QStringLiteral("Name"));
        for (int r = 0; r < view->rowCount(); ++r)
            names << view->data(view->index(r, name), Qt::DisplayRole).toString();
        names.sort();
        return names;
    };
    const auto sorted = [](QStringList names) {
        names.sort();
        return names;
    };

    ASSERT_NE(openContacts(doc), nullptr);
    DVQueryFilterView* bar = openFilterBar(doc);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(settleUntil([&] { return bar->isOpen() && !bar->parameterComps().isEmpty(); }));
    DVQueryFilterComponent* row = bar->parameterComps().first();
    choosePopUp(row->fieldPopUp(), QStringLiteral("Member"));
    choosePopUp(row->operatorPopUp(), QStringLiteral("is yes"));
    EXPECT_EQ(listed(doc), sorted(members));
    choosePopUp(row->operatorPopUp(), QStringLiteral("is no"));
    EXPECT_EQ(listed(doc), sorted(others));

    // Saved under a name, with the document.
    QTest::mouseClick(bar->mainHeader()->saveB(), Qt::LeftButton);
    ASSERT_TRUE(settleUntil([&] { return bar->isAskingForName() && bar->askForNameField(); }));
    QTest::keyClicks(bar->askForNameField(), QStringLiteral("Not members"));
    QTest::keyClick(bar->askForNameField(), Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return !bar->isAskingForName(); }));
    MyDocument* again = saveCloseAndReopen(doc);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(stored(again->database(), "SELECT COUNT(*) FROM Contacts WHERE Member IS NULL"), "1");

    openFromSourceList(again, QStringLiteral("Not members"));
    EXPECT_EQ(listed(again), sorted(others));
    auto* container = qobject_cast<DVTableEditContainer*>(selectedController(again));
    ASSERT_NE(container, nullptr);
    bar = container->activeEditor()->queryView();
    ASSERT_TRUE(bar->isOpen());
    ASSERT_FALSE(bar->parameterComps().isEmpty());
    choosePopUp(bar->parameterComps().first()->operatorPopUp(), QStringLiteral("is yes"));
    EXPECT_EQ(listed(again), sorted(members));
}

// The filter bar's Save asks its question before the name field: "Save query as:", and once the
// query has a name, its Rename asks "Rename query to:". The question stands on the bar, left of
// the field, and goes with the field.
TEST_F(JourneyRecords, TheFilterBarsSaveAsksForTheQuerysName)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(openContacts(doc), nullptr);
    DVQueryFilterView* bar = openFilterBar(doc);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(settleUntil([&] { return bar->isOpen(); }));

    struct Step {
        const char* question;
        const char* name;
    };
    for (const Step& step : {Step{"Save query as:", "Friends"}, Step{"Rename query to:", "Old friends"}}) {
        SCOPED_TRACE(step.question);
        QTest::mouseClick(bar->mainHeader()->saveB(), Qt::LeftButton);
        ASSERT_TRUE(settleUntil([&] { return bar->isAskingForName() && bar->askForNameLabel(); }));
        QLabel* label = bar->askForNameLabel();
        QLineEdit* field = bar->askForNameField();
        ASSERT_TRUE(settleUntil([&] { return label->isVisible() && field->isVisible(); }));
        EXPECT_EQ(label->text(), QString::fromUtf8(step.question));
        EXPECT_EQ(label->buddy(), field);
        EXPECT_TRUE(bar->rect().contains(label->geometry()));
        EXPECT_LE(label->geometry().right(), field->geometry().left());
        EXPECT_GE(label->width(), label->sizeHint().width()) << "the question is cut";
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(step.name));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(settleUntil([&] { return !bar->isAskingForName() && !label->isVisible(); }));
        EXPECT_EQ(bar->dictionary().string(QStringLiteral("Name")), QString::fromUtf8(step.name));
    }
}

// Queries ▸ Members of the sample, opened from the source list, lists the members and only them;
// its condition row shows the operator it holds.
TEST_F(JourneyRecords, TheSamplesMembersQueryListsTheMembersAlone)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Members"));
    auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
    ASSERT_NE(container, nullptr);
    DVTableEditView* view = container->activeEditor();
    ASSERT_NE(view, nullptr);
    DVQueryFilterView* bar = view->queryView();
    ASSERT_TRUE(bar && bar->isOpen());
    ASSERT_EQ(bar->parameterComps().size(), 1);
    DVQueryFilterComponent* row = bar->parameterComps().first();
    EXPECT_EQ(row->fieldPopUp()->currentText(), QStringLiteral("Member"));
    EXPECT_TRUE(row->operatorPopUp()->isVisible());
    EXPECT_EQ(row->operatorPopUp()->currentText(), QStringLiteral("is yes"));
    EXPECT_FALSE(row->unknownOperator());

    QAbstractItemModel* model = view->tableView()->model();
    const int name = columnNamed(model, QStringLiteral("Name"));
    ASSERT_GE(name, 0);
    const auto names = [&] {
        QStringList shown;
        for (int r = 0; r < model->rowCount(); ++r)
            shown << model->index(r, name).data().toString();
        return shown;
    };
    ASSERT_TRUE(settleUntil([&] { return names() == QStringList{"Ada Lovelace", "Alan Turing"}; }))
        << names().join(", ").toStdString();
}

// A name typed into the grid, or into the Data window, that the database does not take (another
// program holds the write lock, the disk is full): the person is told why in the window's alert
// (never "corrupt"), the grid shows the stored name again, and the document is not marked
// changed. Once the way is free, the same typing is stored.
TEST_F(JourneyRecords, AnEditThatDidNotLandIsToldAndNotShownAsStored)
{
    KTFullDisk disk;  // before the document opens, so its connection goes through it
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    DVTableDataTableView* grid = openContacts(doc);
    ASSERT_NE(grid, nullptr);
    QAbstractItemModel* model = grid->model();
    const int name = columnNamed(model, QStringLiteral("Name"));
    ASSERT_GE(name, 0);
    const QString firstName = stored(db, "SELECT Name FROM Contacts ORDER BY id LIMIT 1");
    KTToolbarItem* data = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Data"));
    ASSERT_NE(data, nullptr);

    std::unique_ptr<OutsideWriter> other;
    const struct {
        const char* what;
        bool dataWindow;  // typed into the Data window, else into the cell
        std::function<void()> hinder, free;
        QString said;
    } cases[] = {
        {"the grid, another program writes", false,
         [&] { other = std::make_unique<OutsideWriter>(db->path()); }, [&] { other.reset(); },
         QStringLiteral("another program, or the SQL editor, is writing to it")},
        {"the Data window, the disk is full", true, [&] { disk.setFull(true); }, [&] { disk.setFull(false); },
         QStringLiteral("The disk is full")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        doc->updateChangeCount(KTDocumentBase::ChangeCleared);
        c.hinder();
        if (c.dataWindow) {
            data->sendAction();
            settle();
            DVDataPanel* panel = DVDataPanel::lazySharedManager();
            ASSERT_TRUE(panel && panel->panel()->isVisible());
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(model->index(0, name)).center());
            settle();
            panel->panel()->activateWindow();
            panel->windowDidBecomeKey();
            panel->textCtrl()->selectAll();
            QTest::keyClicks(panel->textCtrl(), QStringLiteral("Typed Name"));
            panel->windowDidResignKey();  // the person clicks back into the document window
        } else {
            typeIntoCell(grid, 0, name, QStringLiteral("Typed Name"));
        }
        ASSERT_TRUE(settleUntil([&] { return !shownAlertText().isEmpty(); }));
        EXPECT_TRUE(shownAlertText().contains(c.said)) << shownAlertText().toStdString();
        EXPECT_FALSE(shownAlertText().contains(QStringLiteral("corrupt"))) << shownAlertText().toStdString();
        answer(QStringLiteral("OK"));
        c.free();
        settle();
        EXPECT_EQ(stored(db, "SELECT Name FROM Contacts ORDER BY id LIMIT 1"), firstName);
        EXPECT_EQ(committedAnswer(db->path(), QStringLiteral("SELECT Name FROM Contacts ORDER BY id LIMIT 1")), firstName);
        EXPECT_EQ(model->index(0, name).data().toString(), firstName);
        EXPECT_FALSE(doc->isDocumentEdited());
        EXPECT_FALSE(db->inTransaction());
    }

    // Back in the grid (the Data window closed), the same typing is stored.
    DVDataPanel::lazySharedManager()->panel()->hide();
    QApplication::setActiveWindow(grid->window());
    grid->setFocus();
    settle();
    typeIntoCell(grid, 0, name, QStringLiteral("Typed Name"));
    EXPECT_TRUE(shownAlertText().isEmpty()) << shownAlertText().toStdString();
    EXPECT_EQ(committedAnswer(db->path(), QStringLiteral("SELECT Name FROM Contacts ORDER BY id LIMIT 1")), QStringLiteral("Typed Name"));
    EXPECT_TRUE(doc->isDocumentEdited());
}

// Reads failing while a table's grid is away (a failing disk) after another program added a
// contact: shown again, the grid keeps the rows it showed and where the person stood, its bottom
// bar says that the rows could not be read and why, never that the document is damaged, and Add
// Record stays offered. Shown again once the disk reads, it reads the rows again (the other
// program's contact among them) and says nothing more.
TEST_F(JourneyRecords, AGridWhoseRowsCannotBeReadKeepsWhatItShowedAndSaysSo)
{
    KTFullDisk disk;  // before the document opens, so its connection goes through it
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    DVTableEditView* view = openGrid(doc, QStringLiteral("Contacts"));
    ASSERT_NE(view, nullptr);
    DVTableDataTableView* grid = view->tableView();
    QAbstractItemModel* model = grid->model();
    const int name = columnNamed(model, QStringLiteral("Name"));
    ASSERT_GE(name, 0);
    const auto names = [&] {
        QStringList shown;
        for (int r = 0; r < model->rowCount(); ++r)
            shown << model->index(r, name).data().toString();
        return shown;
    };
    settle();
    QStringList shown = names();
    ASSERT_GE(shown.size(), 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(model->index(1, name)).center());
    settle();
    ASSERT_EQ(view->selectedRow(), 1);
    openFromSourceList(doc, QStringLiteral("Orders"));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db->path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "INSERT INTO Contacts (Name) VALUES ('Outside Contact')", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    sqlite3_db_release_memory(db->handle());  // nothing of the file left in memory
    const int failedBefore = disk.failedReads();
    disk.setUnreadable(true);
    clickTab(doc, QStringLiteral("Contacts"));
    const bool told = settleUntil([&] { return view->readFailureLabel() && view->readFailureLabel()->isVisible(); });
    const QStringList kept = names();  // the grid draws them meanwhile: nothing reads
    const int keptSelection = view->selectedRow();
    KTToolbarItem* add = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Add Record"));
    const bool addOffered = add && add->isEnabled();
    disk.setUnreadable(false);
    EXPECT_GT(disk.failedReads(), failedBefore) << "the rows were not read from the disk";
    ASSERT_TRUE(told);
    const QString said = view->readFailureLabel()->toolTip();
    EXPECT_TRUE(view->readFailureLabel()->text().startsWith(QStringLiteral("The rows could not be read."))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("could not be read: the disk answered with an error"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("damaged"))) << said.toStdString();
    EXPECT_EQ(kept, shown);
    EXPECT_EQ(keptSelection, 1);
    EXPECT_TRUE(addOffered);

    // Shown again, with the disk reading: the rows are read again.
    clickTab(doc, QStringLiteral("Orders"));
    clickTab(doc, QStringLiteral("Contacts"));
    shown << QStringLiteral("Outside Contact");
    EXPECT_TRUE(settleUntil([&] { return !view->readFailureLabel()->isVisible() && names() == shown; }))
        << names().join('|').toStdString();
}

// The Data window showing a cell when the document is reverted: it lets go of the cell (the
// revert replaces the database under it), and what is typed into it afterwards reaches no
// database, the old one least of all.
TEST_F(JourneyRecords, TheDataWindowLetsGoOfItsCellAtRevert)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    DVTableDataTableView* grid = openContacts(doc);
    ASSERT_NE(grid, nullptr);
    const int name = columnNamed(grid->model(), QStringLiteral("Name"));
    KTToolbarItem* data = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Data"));
    ASSERT_NE(data, nullptr);
    data->sendAction();
    settle();
    DVDataPanel* panel = DVDataPanel::lazySharedManager();
    ASSERT_TRUE(panel && panel->panel()->isVisible());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(grid->model()->index(0, name)).center());
    settle();
    ASSERT_EQ(panel->database(), doc->database());

    doc->updateChangeCount(KTDocumentBase::ChangeDone);
    choose(QStringLiteral("Revert to Saved"));
    ASSERT_TRUE(answer(QStringLiteral("Revert")));
    settle();
    EXPECT_EQ(panel->database(), nullptr);
    panel->panel()->activateWindow();
    panel->windowDidBecomeKey();
    QTest::keyClicks(panel->textCtrl(), QStringLiteral("After"));
    panel->windowDidResignKey();
    settle();
    EXPECT_EQ(stored(doc->database(), "SELECT COUNT(*) FROM Contacts WHERE Name LIKE '%After%'"), QStringLiteral("0"));
    panel->panel()->hide();
}

// Text typed into a Number or a Date cell that its field cannot read: Return keeps the cell
// being edited, a line says what the field takes, and Escape leaves the stored value as it was,
// shown in the cell (nothing stored, nothing marked changed); a number typed is stored, and
// Return goes on to the next record's cell.
TEST_F(JourneyRecords, TextANumberOrDateCellCannotReadIsRefusedWithWhatTheFieldTakes)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    const struct {
        const char* what;
        QString table, field, typed, line;
    } cases[] = {
        {"letters over a number", "Orders", "Quantity", "abc", "“Quantity” takes a number."},
        {"a number followed by letters", "Orders", "Quantity", "12abc", "“Quantity” takes a number."},
        {"text that is no date", "Contacts", "Birthday", "soon", "“Birthday” takes a date, such as "},
        // Numbers no value can hold, which ICU reads.
        {"NaN", "Orders", "Quantity", "NaN", "“Quantity” takes a number."},
        {"a number too large", "Orders", "Quantity", "1e400", "“Quantity” takes a number."},
        {"minus infinity", "Orders", "Quantity", "-inf", "“Quantity” takes a number."},
        {"the infinity sign", "Orders", "Quantity", "∞", "“Quantity” takes a number."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DVTableEditView* view = openGrid(doc, c.table);
        ASSERT_NE(view, nullptr);
        DVTableDataTableView* grid = view->tableView();
        const int column = columnNamed(grid->model(), c.field);
        ASSERT_GE(column, 0);
        const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY id LIMIT 1").arg(c.field, c.table);
        const QString before = stored(db, sql);
        const QString shown = grid->model()->index(0, column).data().toString();
        doc->updateChangeCount(KTDocumentBase::ChangeCleared);

        typeIntoCell(grid, 0, column, c.typed);
        EXPECT_TRUE(grid->isEditingCell()) << "the refused text was let go";
        EXPECT_TRUE(view->lastRefusalLine().startsWith(c.line)) << view->lastRefusalLine().toStdString();
        EXPECT_EQ(QToolTip::text(), view->lastRefusalLine());
        press(grid, Qt::Key_Escape);
        EXPECT_EQ(stored(db, sql), before);
        EXPECT_EQ(grid->model()->index(0, column).data().toString(), shown);
        EXPECT_FALSE(doc->isDocumentEdited());
        QToolTip::hideText();
    }

    // A number, and the field's own form of one, are stored.
    openFromSourceList(doc, QStringLiteral("Orders"));
    auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
    ASSERT_NE(container, nullptr);
    DVTableDataTableView* grid = container->activeEditor()->tableView();
    const int quantity = columnNamed(grid->model(), QStringLiteral("Quantity"));
    typeIntoCell(grid, 0, quantity, QStringLiteral("1942"));
    EXPECT_TRUE(grid->isEditingCell() && grid->editingRow() == 1) << "Return goes on to the next record's cell";
    press(grid, Qt::Key_Escape);
    EXPECT_EQ(stored(db, "SELECT Quantity FROM Orders ORDER BY id LIMIT 1").toDouble(), 1942.0);
    EXPECT_TRUE(doc->isDocumentEdited());

    // Refused as the person clicks another cell: the line is there once the click is over (a
    // tip shown during the press would go with the button's release).
    QToolTip::hideText();
    const QRect cell = grid->visualRect(grid->model()->index(1, quantity));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_TRUE(settleUntil([&] { return grid->isEditingCell(); }));
    type(grid, QStringLiteral("lots"));
    const QRect other = grid->visualRect(grid->model()->index(2, columnNamed(grid->model(), QStringLiteral("Item"))));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, other.center());
    ASSERT_TRUE(settleUntil([] { return QToolTip::isVisible(); }));
    EXPECT_TRUE(QToolTip::text().startsWith(QStringLiteral("“Quantity” takes a number."))) << QToolTip::text().toStdString();
    EXPECT_EQ(stored(db, "SELECT Quantity FROM Orders ORDER BY id LIMIT 1 OFFSET 1").toDouble(), 12.0);
}

// The Orders grid in front while a script adds two orders and deletes the first: once the run
// has ended, the grid shows the orders stored. Another program then deletes the last order: Return
// on that row (as on any last row, to add a record) adds none; the grid shows what is stored.
TEST_F(JourneyRecords, TheGridShowsTheRowsStoredAfterARunAndAnotherProgramsDelete)
{
    KTJavascriptRunController::setConsentQuestion([](QWidget*, const QString&) { return true; });
    const auto consent = qScopeGuard([] { KTJavascriptRunController::setConsentQuestion({}); });
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    const QString script = QStringLiteral("Two In One Out");
    ASSERT_TRUE(doc->addObject(QStringLiteral("Scripts"),
                               KTDict{{"Name", script},
                                      {"Code String", QStringLiteral("Data.addRow('Orders'); Data.addRow('Orders'); "
                                                                     "Data.removeRow('Orders', 1);")}}));
    DVTableEditView* view = openGrid(doc, QStringLiteral("Orders"));
    ASSERT_NE(view, nullptr);
    QObject* const container = selectedController(doc);
    DVTableDataTableView* grid = view->tableView();
    ASSERT_TRUE(settleUntil([&] { return view->rowCache().isCounted(); }));
    ASSERT_EQ(grid->model()->rowCount(), 3);
    const int item = columnNamed(grid->model(), QStringLiteral("Item"));
    auto shownItems = [&] {
        QStringList items;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            items << grid->model()->index(r, item).data().toString();
        return items;
    };

    const qsizetype runs = runsOf(script).size();
    openFromSourceList(doc, script, Qt::AltModifier);  // Alt: run
    ASSERT_TRUE(settleUntil([&] { return runEnded(script, runs); }));
    ASSERT_EQ(selectedController(doc), container) << "the grid is no longer in front";
    EXPECT_TRUE(settleUntil([&] { return grid->model()->rowCount() == 4; })) << grid->model()->rowCount();
    EXPECT_EQ(shownItems(), (QStringList{"Pencil", "Desk lamp", "", ""}));

    // Another program deletes the last order.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db->path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(other, 10000);
    const int deleted = sqlite3_exec(other, "DELETE FROM Orders WHERE id = (SELECT MAX(id) FROM Orders)", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_EQ(deleted, SQLITE_OK);

    const QRect last = grid->visualRect(grid->model()->index(grid->model()->rowCount() - 1, item));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, last.center());
    settle();
    press(grid, Qt::Key_Return);  // edits the cell
    press(grid, Qt::Key_Return);  // ends the edit on the last row
    EXPECT_EQ(stored(db, "SELECT COUNT(*) FROM Orders"), QStringLiteral("3"));
    EXPECT_TRUE(settleUntil([&] { return grid->model()->rowCount() == 3; })) << grid->model()->rowCount();
    EXPECT_EQ(shownItems(), (QStringList{"Pencil", "Desk lamp", ""}));
}

// A form over Orders: text its Quantity field cannot read ("abc", "7abc", and numbers no value
// holds: "NaN", "1e400", "-inf", "∞"), typed into the real field with Return, is refused with
// the words the grid says, and the stored quantity stays, shown again in the field; a number
// typed is stored. The same texts pasted into the Orders grid's Quantity cell are refused there
// with the same line, the stored value kept.
TEST_F(JourneyRecords, AFormsNumberFieldAndAPastedCellRefuseWhatTheyCannotReadWithTheGridsWords)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    const QString refusals[] = {"abc", "7abc", "NaN", "1e400", "-inf", "∞"};

    // Pasted into the grid's cell.
    DVTableEditView* view = openGrid(doc, QStringLiteral("Orders"));
    ASSERT_NE(view, nullptr);
    DVTableDataTableView* grid = view->tableView();
    const int column = columnNamed(grid->model(), QStringLiteral("Quantity"));
    ASSERT_GE(column, 0);
    const QString first = "SELECT Quantity FROM Orders ORDER BY id LIMIT 1 OFFSET 1";
    const QString kept = stored(db, first);
    for (const QString& pasted : refusals) {
        SCOPED_TRACE(pasted.toStdString());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(grid->model()->index(1, column)).center());
        settle();
        QGuiApplication::clipboard()->setText(pasted);
        pressKeys(grid, QKeySequence::Paste);
        EXPECT_EQ(view->lastRefusalLine(), QStringLiteral("“Quantity” takes a number."));
        EXPECT_EQ(stored(db, first), kept);
        QToolTip::hideText();
    }

    // The form.
    ASSERT_TRUE(FDFormGenerator::generateForm(doc, QStringLiteral("Orders")));
    openFromSourceList(doc, QStringLiteral("Orders"));
    auto* container = qobject_cast<DVFormDataContainer*>(selectedController(doc));
    ASSERT_NE(container, nullptr) << "the Orders form did not open";
    DVFormDataController* form = container->activeEditor();
    ASSERT_NE(form, nullptr);
    const QString id = form->shownRecord();
    ASSERT_FALSE(id.isEmpty());
    FDTextField* quantity = nullptr;
    for (FEControl* control : form->feview()->controls())
        if (control->info().valuePath() == QLatin1String("Quantity"))
            quantity = qobject_cast<FDTextField*>(control->NSControl());
    ASSERT_NE(quantity, nullptr);
    const QString sql = "SELECT Quantity FROM Orders WHERE id = " + id;
    const QString before = stored(db, sql);
    const QString shown = quantity->text();
    ASSERT_FALSE(shown.isEmpty());
    for (const QString& typed : refusals) {
        SCOPED_TRACE(typed.toStdString());
        doc->updateChangeCount(KTDocumentBase::ChangeCleared);
        QApplication::setActiveWindow(quantity->window());
        QTest::mouseClick(quantity, Qt::LeftButton);
        quantity->selectAll();
        type(quantity, typed);
        press(quantity, Qt::Key_Return);
        ASSERT_TRUE(settleUntil([&] { return !shownAlertText().isEmpty(); })) << "nothing was said";
        EXPECT_TRUE(shownAlertText().startsWith("“Quantity” takes a number.")) << shownAlertText().toStdString();
        answer(QStringLiteral("OK"));
        EXPECT_EQ(stored(db, sql), before);
        EXPECT_EQ(quantity->text(), shown);
        EXPECT_FALSE(doc->isDocumentEdited());
    }
    QTest::mouseClick(quantity, Qt::LeftButton);
    quantity->selectAll();
    type(quantity, QStringLiteral("7"));
    press(quantity, Qt::Key_Return);
    EXPECT_TRUE(shownAlertText().isEmpty()) << shownAlertText().toStdString();
    EXPECT_EQ(stored(db, sql).toDouble(), 7.0);
    EXPECT_TRUE(doc->isDocumentEdited());
}

// An infinity stored in a Number field (as an import or a script stores one: SQLite's own) shows
// as "∞" or "-∞" in the grid and in a form's field, never as 0; a cell left as it was keeps it.
TEST_F(JourneyRecords, AStoredInfinityShowsAsInfinityInTheGridAndTheForm)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    const QString first = stored(db, "SELECT id FROM Orders ORDER BY id LIMIT 1");
    const QString second = stored(db, "SELECT id FROM Orders ORDER BY id LIMIT 1 OFFSET 1");
    db->executeQuery("UPDATE Orders SET Quantity = 9e999, Price = -9e999 WHERE id = " + first);
    db->executeQuery("UPDATE Orders SET Quantity = -9e999 WHERE id = " + second);
    const QString infinity = QString::fromUtf8("\u221E"), minus = QString::fromUtf8("-\u221E");

    DVTableEditView* view = openGrid(doc, QStringLiteral("Orders"));
    ASSERT_NE(view, nullptr);
    DVTableDataTableView* grid = view->tableView();
    ASSERT_TRUE(settleUntil([&] { return grid->model()->rowCount() == 3; }));
    const int quantity = columnNamed(grid->model(), QStringLiteral("Quantity"));
    const int price = columnNamed(grid->model(), QStringLiteral("Price"));
    ASSERT_GE(quantity, 0);
    ASSERT_GE(price, 0);
    EXPECT_EQ(grid->model()->index(0, quantity).data().toString(), infinity);
    EXPECT_EQ(grid->model()->index(0, price).data().toString(), minus);
    EXPECT_EQ(grid->model()->index(1, quantity).data().toString(), minus);
    // Into the cell and out again with Return: nothing typed, the infinity stays.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(grid->model()->index(0, quantity)).center());
    settle();
    press(grid, Qt::Key_Return);
    press(grid, Qt::Key_Escape);
    EXPECT_EQ(stored(db, "SELECT quote(Quantity) FROM Orders WHERE id = " + first), QStringLiteral("Inf"));

    ASSERT_TRUE(FDFormGenerator::generateForm(doc, QStringLiteral("Orders")));
    openFromSourceList(doc, QStringLiteral("Orders"));
    auto* container = qobject_cast<DVFormDataContainer*>(selectedController(doc));
    ASSERT_NE(container, nullptr) << "the Orders form did not open";
    DVFormDataController* form = container->activeEditor();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->shownRecord(), first);
    auto field = [&](const QString& name) -> FDTextField* {
        for (FEControl* control : form->feview()->controls())
            if (control->info().valuePath() == name)
                return qobject_cast<FDTextField*>(control->NSControl());
        return nullptr;
    };
    ASSERT_NE(field(QStringLiteral("Quantity")), nullptr);
    ASSERT_NE(field(QStringLiteral("Price")), nullptr);
    EXPECT_EQ(field(QStringLiteral("Quantity"))->text(), infinity);
    EXPECT_EQ(field(QStringLiteral("Price"))->text(), minus);
}

// Another program deletes rows while the grid shows them: the grid shows what is stored when its
// window comes to the front, when a cell is clicked, and when Return or Tab goes on from a cell
// being edited; an edit typed before the window went behind stays stored and shown.
TEST_F(JourneyRecords, RowsAnotherProgramDeletedGoWhenTheWindowComesBackOrACellIsEntered)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    QWidget elsewhere;  // another window, to come back from
    elsewhere.resize(200, 100);
    elsewhere.show();
    enum class Step { Activate, Click, Return, Tab };
    const struct {
        const char* what;
        Step step;
    } cases[] = {
        {"the window comes to the front", Step::Activate},
        {"a click on a cell of a deleted row", Step::Click},
        {"Return in a cell of a deleted row", Step::Return},
        {"Tab in a cell of a deleted row", Step::Tab},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // 53 orders, as the sample's with orders added by a person.
        db->executeQuery("DELETE FROM Orders");
        db->executeQuery("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 53) "
                         "INSERT INTO Orders (id, Item) SELECT x, 'Order ' || x FROM n");
        ASSERT_EQ(stored(db, "SELECT COUNT(*) FROM Orders"), QStringLiteral("53"));
        DVTableEditView* view = openGrid(doc, QStringLiteral("Orders"));
        ASSERT_NE(view, nullptr);
        DVTableDataTableView* grid = view->tableView();
        view->showStoredRows();
        ASSERT_TRUE(settleUntil([&] { return view->rowCache().isCounted() && grid->model()->rowCount() == 53; }))
            << grid->model()->rowCount();
        const int item = columnNamed(grid->model(), QStringLiteral("Item"));
        auto clickCell = [&](int row) {
            grid->scrollTo(grid->model()->index(row, item));
            settle();
            const QRect cell = grid->visualRect(grid->model()->index(row, item));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            settle(QApplication::doubleClickInterval() + 50);
        };
        // Rows 20 and 30 on screen with their values, as before the delete.
        ASSERT_EQ(grid->model()->index(19, item).data().toString(), QStringLiteral("Order 20"));
        if (c.step == Step::Activate) {
            clickCell(1);
            press(grid, Qt::Key_Return);  // edits the cell
            ASSERT_TRUE(grid->isEditingCell());
            type(grid, QStringLiteral("Kept"));
            QApplication::setActiveWindow(&elsewhere);
            settle();
        } else if (c.step == Step::Return || c.step == Step::Tab) {
            clickCell(19);
            press(grid, Qt::Key_Return);  // edits the cell
            ASSERT_TRUE(grid->isEditingCell());
        }

        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(db->path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(other, 10000);
        const int deleted = sqlite3_exec(other, "DELETE FROM Orders WHERE id > 10", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        ASSERT_EQ(deleted, SQLITE_OK);
        settle();
        ASSERT_EQ(grid->model()->rowCount(), 53) << "nothing tells the grid yet";

        switch (c.step) {
        case Step::Activate:
            QApplication::setActiveWindow(grid->window());
            break;
        case Step::Click:
            clickCell(29);
            break;
        case Step::Return:
            type(grid, QStringLiteral("x"));
            press(grid, Qt::Key_Return);
            break;
        case Step::Tab:
            type(grid, QStringLiteral("x"));
            press(grid, Qt::Key_Tab);
            break;
        }
        EXPECT_TRUE(settleUntil([&] { return grid->model()->rowCount() == 10; })) << grid->model()->rowCount();
        QStringList shown;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            shown << grid->model()->index(r, item).data().toString();
        EXPECT_EQ(shown.value(9), QStringLiteral("Order 10"));
        EXPECT_FALSE(shown.contains(QStringLiteral("Order 20")));
        EXPECT_EQ(stored(db, "SELECT COUNT(*) FROM Orders"), QStringLiteral("10")) << "no row came back";
        if (c.step == Step::Activate) {
            // The edit typed before the window went behind was stored then, and stays shown.
            EXPECT_EQ(stored(db, "SELECT Item FROM Orders WHERE id = 2"), QStringLiteral("Kept"));
            EXPECT_EQ(shown.value(1), QStringLiteral("Kept"));
        }
        if (grid->isEditingCell())
            press(grid, Qt::Key_Escape);
    }
}

// A stored document with tables whose names hold other characters (made by another program or
// the SQL editor): each is listed, opens from the source list with its columns and rows, and is
// exported with its rows.
TEST_F(JourneyRecords, TablesNamedWithAnyCharactersOpenWithTheirRows)
{
    const QStringList names = {QStringLiteral("Prix €"), QStringLiteral("a/b"), QStringLiteral("x.y"),
                               QStringLiteral("q\"t"), QStringLiteral("back`tick"), QStringLiteral("two\nlines"),
                               QStringLiteral("it's"), QStringLiteral("[x]")};
    const QString package = copyOfSample(QStringLiteral("Names.kelto"));
    {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2((package + "/MainDatabase").toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        for (const QString& name : names) {
            const QByteArray q = DBDatabase::quoteIdentifier(name).toUtf8();
            const QByteArray sql = "CREATE TABLE " + q + " (id INTEGER PRIMARY KEY AUTOINCREMENT, Item TEXT);"
                                   "INSERT INTO " + q + " (Item) VALUES ('first'), ('second');";
            ASSERT_EQ(sqlite3_exec(other, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sql.constData();
        }
        sqlite3_close(other);
        std::optional<KTDict> top = objectsOf(package);
        ASSERT_TRUE(top.has_value());
        KTList tables = top->list(QStringLiteral("Tables"));
        KTDict orders;
        for (const KTDict& t : tables.dicts())
            if (t.string(QStringLiteral("Name")) == QLatin1String("Orders"))
                orders = t;
        ASSERT_FALSE(orders.isNull());
        const KTList fields = orders.list(QStringLiteral("Fields"));
        for (const QString& name : names)
            tables.append(KTDict{{"Name", name},
                                 {"Fields", KTList{fields.dictAt(0).deepCopy(), fields.dictAt(1).deepCopy()}}});
        ASSERT_TRUE(writeObjects(package, *top));
    }

    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(sourceListRows(doc).contains(name));
        DVTableEditView* view = openGrid(doc, name);
        ASSERT_NE(view, nullptr);
        DVTableDataTableView* grid = view->tableView();
        ASSERT_TRUE(settleUntil([&] { return view->rowCache().isCounted(); }));
        const int item = columnNamed(grid->model(), QStringLiteral("Item"));
        ASSERT_GE(item, 0) << "the grid shows no columns";
        ASSERT_EQ(grid->model()->rowCount(), 2);
        EXPECT_EQ(grid->model()->index(0, item).data().toString(), QStringLiteral("first"));
        EXPECT_EQ(grid->model()->index(1, item).data().toString(), QStringLiteral("second"));

        // Typed into, the value is stored in that table.
        typeIntoCell(grid, 0, item, QStringLiteral("typed"));
        EXPECT_EQ(stored(doc->database(), QStringLiteral("SELECT Item FROM %1 WHERE id = 1").arg(DBDatabase::quoteIdentifier(name))),
                  QStringLiteral("typed"));
        if (grid->isEditingCell())
            press(grid, Qt::Key_Escape);

        // Another door: the table's export holds its rows.
        const QByteArray csv = DVCSVImporterExporter::exportTable(name, doc->database());
        EXPECT_TRUE(csv.contains("typed") && csv.contains("second")) << csv.constData();
    }
}

// The Data window over a List cell: + adds "New Item" to the list, selected and open for
// editing, so that the text typed next replaces it and Return stores it; an entry typed with a
// comma and a space is as many entries, shown so at once and said; − takes the selected entry
// away. The list is kept through Save and opening again.
TEST_F(JourneyRecords, TheListEditorsPlusOpensTheNewEntryForWhatIsTypedNext)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    ASSERT_TRUE(makeTable(doc, QStringLiteral("Tasks"), {QStringLiteral("Title:Text"), QStringLiteral("Tags:List")}));
    db->executeQuery(QStringLiteral("INSERT INTO Tasks (Title) VALUES ('Paint the shed')"));

    DVTableEditView* view = openGrid(doc, QStringLiteral("Tasks"));
    ASSERT_NE(view, nullptr);
    DVTableDataTableView* grid = view->tableView();
    // The Data window shows (the toolbar's Data opens it when it is not open yet).
    DVDataPanel* panel = DVDataPanel::lazySharedManager();
    if (!panel->panel()->isVisible()) {
        KTToolbarItem* data = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Data"));
        ASSERT_NE(data, nullptr);
        data->sendAction();
        settle();
    }
    ASSERT_TRUE(panel->panel()->isVisible());
    const QRect cell = grid->visualRect(grid->model()->index(0, columnNamed(grid->model(), QStringLiteral("Tags"))));
    QApplication::setActiveWindow(grid->window());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    settle();
    ASSERT_EQ(panel->currentPaneName(), QStringLiteral("List"));
    auto* list = panel->panel()->findChild<RNArrayTableViewScrollView*>();
    ASSERT_TRUE(list && list->isVisible());
    ASSERT_TRUE(settleUntil([&] { return list->addButton() && list->addButton()->isVisible(); }));
    const auto tags = [db] { return stored(db, "SELECT Tags FROM Tasks"); };

    for (const auto& [typed, after] : {std::pair{"urgent", "urgent"}, std::pair{"outdoors", "urgent, outdoors"}}) {
        SCOPED_TRACE(typed);
        QApplication::setActiveWindow(list->window());
        QTest::mouseClick(list->addButton(), Qt::LeftButton);
        settle();
        RNArrayTableView* table = list->cell();
        const int last = table->model()->rowCount() - 1;
        ASSERT_GE(last, 0);
        EXPECT_EQ(table->model()->index(last, 0).data().toString(), QStringLiteral("New Item"));
        EXPECT_EQ(table->selectionModel()->selectedRows().value(0).row(), last) << "the new entry is selected";
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor && table->isAncestorOf(editor)) << "the new entry is open for editing";
        type(table, QString::fromLatin1(typed));
        press(table, Qt::Key_Return);
        EXPECT_EQ(tags(), QString::fromLatin1(after));
        EXPECT_EQ(table->model()->index(last, 0).data().toString(), QString::fromLatin1(typed));
    }

    // "red, blue" is stored as two entries (a stored list parts its entries so): the list shows
    // the two and says why.
    RNArrayTableView* table = list->cell();
    QApplication::setActiveWindow(list->window());
    QTest::mouseClick(list->addButton(), Qt::LeftButton);
    settle();
    type(table, QStringLiteral("red, blue"));
    press(table, Qt::Key_Return);
    EXPECT_EQ(tags(), QStringLiteral("urgent, outdoors, red, blue"));
    ASSERT_EQ(table->model()->rowCount(), 4);
    EXPECT_EQ(table->model()->index(2, 0).data().toString(), QStringLiteral("red"));
    EXPECT_EQ(table->model()->index(3, 0).data().toString(), QStringLiteral("blue"));
    EXPECT_EQ(table->lastNote(), QStringLiteral("“red, blue” became 2 entries, “red” and “blue”: a list keeps its entries "
                                                "apart by a comma and a space."));

    // − takes the selected entry away.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(table->model()->index(0, 0)).center());
    settle();
    QTest::mouseClick(list->removeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(tags(), QStringLiteral("outdoors, red, blue"));

    panel->panel()->hide();
    clickTabClose(doc, QStringLiteral("Tasks"));
    doc = saveCloseAndReopen(doc);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(stored(doc->database(), "SELECT Tags FROM Tasks"), QStringLiteral("outdoors, red, blue"));
}

namespace {

// Another program's statement, through a connection of its own to the document's database.
bool anotherProgramRuns(KTDatabase* db, const QString& sql)
{
    sqlite3* other = nullptr;
    if (sqlite3_open_v2(db->path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(other);
        return false;
    }
    sqlite3_busy_timeout(other, 10000);
    const int done = sqlite3_exec(other, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(other);
    return done == SQLITE_OK;
}

}  // namespace

// Forty records in the grid, as a person has them in front; another program deletes five above
// the one in row 20 (id 20), and the grid still shows them. A click, a double click, a key on the
// selected record, a Yes/No box clicked: the edit goes to the record the person saw and chose
// (not the one that moves into its row as the rows are read again); when that record is gone,
// nothing is written and the person is told.
TEST_F(JourneyRecords, AnEditAfterAnotherProgramsDeleteGoesToTheRecordChosen)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    enum class Way { Click, DoubleClick, DownFromSelected, ReturnOnSelected, Box };
    const struct {
        const char* what;
        const char* table;
        Way way;
        const char* deleted;  // which records the other program deletes
        int changed;          // the record that takes the edit; 0: none (it is gone)
        int top = 0;          // the row the grid is scrolled to show at its top
    } cases[] = {
        {"a click on the cell, typing, Return", "Orders", Way::Click, "id BETWEEN 5 AND 9", 20},
        {"a double click on the cell, typing, Return", "Orders", Way::DoubleClick, "id BETWEEN 5 AND 9", 20},
        {"Down from the record selected, typing, Return", "Orders", Way::DownFromSelected, "id BETWEEN 5 AND 9", 21},
        {"Return on the record selected, typing, Return", "Orders", Way::ReturnOnSelected, "id BETWEEN 5 AND 9", 20},
        {"a click on a Yes/No box", "Contacts", Way::Box, "id BETWEEN 5 AND 9", 20},
        {"a click on a record deleted too", "Orders", Way::Click, "id BETWEEN 5 AND 9 OR id = 20", 0},
        {"Down from a selected record deleted too", "Orders", Way::DownFromSelected, "id BETWEEN 5 AND 9 OR id = 20", 0},
        // The rows in sight stay where they are as the rows deleted above them go: the grid
        // scrolls with them, and the click stays on the cell under the mouse.
        {"scrolled, a click on the cell, typing, Return", "Orders", Way::Click, "id BETWEEN 5 AND 9", 20, 11},
        {"scrolled, a double click on the cell, typing, Return", "Orders", Way::DoubleClick, "id BETWEEN 5 AND 9", 20, 11},
        {"scrolled, a click on a Yes/No box", "Contacts", Way::Box, "id BETWEEN 5 AND 9", 20, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString table = QString::fromLatin1(c.table);
        const QString field = c.way == Way::Box ? QStringLiteral("Member")
                              : table == QLatin1String("Orders") ? QStringLiteral("Item") : QStringLiteral("Name");
        db->executeQuery("DELETE FROM " + table);
        db->executeQuery(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 40) "
                                        "INSERT INTO %1 (id, %2) SELECT x, %3 FROM n")
                             .arg(table, field, c.way == Way::Box ? QStringLiteral("0") : QStringLiteral("'Record ' || x")));
        DVTableEditView* view = openGrid(doc, table);
        ASSERT_NE(view, nullptr);
        DVTableDataTableView* grid = view->tableView();
        view->showStoredRows();
        ASSERT_TRUE(settleUntil([&] { return view->rowCache().isCounted() && grid->model()->rowCount() == 40; }));
        settle(100);  // what opening the tab set going (its window's activation) is done
        grid->verticalScrollBar()->setValue(c.top);
        ASSERT_EQ(grid->rowAt(0), c.top);
        const int column = columnNamed(grid->model(), field);
        ASSERT_GE(column, 0);
        const auto cell = [&](int row) {
            grid->scrollTo(grid->model()->index(row, column));
            return grid->visualRect(grid->model()->index(row, column));
        };
        const auto contents = [&] {
            return stored(db, QStringLiteral("SELECT group_concat(id || '=' || %1, ' ') FROM (SELECT * FROM %2 ORDER BY id)")
                                  .arg(field, table));
        };
        if (c.way == Way::DownFromSelected || c.way == Way::ReturnOnSelected) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell(19).center());
            settle(QApplication::doubleClickInterval() + 50);
            ASSERT_EQ(view->rowidAt(grid->currentIndex().row()), 20);
        }

        ASSERT_TRUE(anotherProgramRuns(db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, c.deleted)));
        settle();
        ASSERT_EQ(grid->model()->rowCount(), 40) << "nothing tells the grid yet";
        ASSERT_EQ(view->rowidAt(19), 20) << "row 20 shows record 20";
        const QString before = contents();

        switch (c.way) {
        case Way::Click:
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell(19).center());
            break;
        case Way::DoubleClick:
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell(19).center());
            break;
        case Way::DownFromSelected:
            press(grid, Qt::Key_Down);
            break;
        case Way::ReturnOnSelected:
            press(grid, Qt::Key_Return);
            break;
        case Way::Box:
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                              DVTableDataCellDelegate::checkBoxRect(cell(19)).center());
            break;
        }
        settle();
        EXPECT_EQ(grid->model()->rowCount(), c.changed ? 35 : 34) << "the rows stored are shown";
        if (c.changed == 0) {
            ASSERT_TRUE(settleUntil([&] { return shownAlertText().startsWith(QStringLiteral("Record not found")); }))
                << "nothing was said";
            EXPECT_TRUE(shownAlertText().contains(QStringLiteral("no longer exists"))) << shownAlertText().toStdString();
            ASSERT_TRUE(answer(QStringLiteral("OK")));
        }
        if (c.way != Way::Box) {
            type(grid, QStringLiteral("Changed"));
            press(grid, Qt::Key_Return);
        }
        settle();
        EXPECT_TRUE(shownAlertText().isEmpty()) << shownAlertText().toStdString();
        QString expected = before;
        if (c.changed) {
            const QString was = QStringLiteral("%1=%2").arg(c.changed).arg(c.way == Way::Box ? QStringLiteral("0")
                                                                                            : QStringLiteral("Record %1").arg(c.changed));
            const QString now = QStringLiteral("%1=%2").arg(c.changed).arg(c.way == Way::Box ? QStringLiteral("1")
                                                                                            : QStringLiteral("Changed"));
            ASSERT_TRUE(expected.contains(was + QLatin1Char(' ')));
            expected.replace(was + QLatin1Char(' '), now + QLatin1Char(' '));
        }
        EXPECT_EQ(contents().toStdString(), expected.toStdString());
        if (grid->isEditingCell())
            press(grid, Qt::Key_Escape);
        if (!shownAlertText().isEmpty())
            answer(QStringLiteral("OK"));
    }
}

// Work that waits for the person while another program deletes rows, and the grid reads its rows
// again as its window comes back to the front: the answer to "Delete Record", a file chosen for
// the cell's Import File…, the text typed into the data panel go to the record they began on;
// when it went meanwhile, nothing is deleted and the person is told.
TEST_F(JourneyRecords, AnswersGivenWhileAnotherProgramDeletesActOnTheRecordChosen)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    QWidget elsewhere;  // another window, to come back from
    elsewhere.resize(200, 100);
    elsewhere.show();
    const QString file = path(QStringLiteral("note.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("From the file");
    }
    enum class Way { DeleteRecord, ImportFile, DataPanel };
    const struct {
        const char* what;
        Way way;
        const char* deleted;
        const char* expected;  // record 20 afterwards; null: deleted
        int count;             // records left
    } cases[] = {
        {"Delete Record", Way::DeleteRecord, "id BETWEEN 5 AND 9", nullptr, 34},
        {"Delete Record on a record deleted meanwhile", Way::DeleteRecord, "id BETWEEN 5 AND 9 OR id = 20", nullptr, 34},
        {"Import File\u2026", Way::ImportFile, "id BETWEEN 5 AND 9", "From the file", 35},
        {"the data panel", Way::DataPanel, "id BETWEEN 5 AND 9", "From the panel", 35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db->executeQuery("DELETE FROM Orders");
        db->executeQuery("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 40) "
                         "INSERT INTO Orders (id, Item) SELECT x, 'Record ' || x FROM n");
        DVTableEditView* view = openGrid(doc, QStringLiteral("Orders"));
        ASSERT_NE(view, nullptr);
        DVTableDataTableView* grid = view->tableView();
        view->showStoredRows();
        ASSERT_TRUE(settleUntil([&] { return view->rowCache().isCounted() && grid->model()->rowCount() == 40; }));
        const int item = columnNamed(grid->model(), QStringLiteral("Item"));
        const auto cell = [&](int row) {
            grid->scrollTo(grid->model()->index(row, item));
            return grid->visualRect(grid->model()->index(row, item));
        };
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell(19).center());
        settle(QApplication::doubleClickInterval() + 50);
        ASSERT_EQ(view->rowidAt(grid->currentIndex().row()), 20);

        DVDataPanel* panel = nullptr;
        QFileDialog* files = nullptr;
        switch (c.way) {
        case Way::DeleteRecord: {
            KTToolbarItem* remove = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Delete Record"));
            ASSERT_NE(remove, nullptr);
            remove->sendAction();
            ASSERT_TRUE(settleUntil([&] { return shownButton(QStringLiteral("Delete")) != nullptr; }));
            break;
        }
        case Way::ImportFile: {
            QMenu* menu = grid->menuForPoint(cell(19).center());
            ASSERT_NE(menu, nullptr);
            QAction* import = nullptr;
            for (QAction* a : menu->actions())
                if (a->text() == QStringLiteral("Import File\u2026"))
                    import = a;
            ASSERT_NE(import, nullptr);
            import->trigger();
            delete menu;
            ASSERT_TRUE(settleUntil([&] { return (files = grid->window()->findChild<QFileDialog*>("importPanel")) != nullptr; }));
            break;
        }
        case Way::DataPanel: {
            KTToolbarItem* data = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Data"));
            ASSERT_NE(data, nullptr);
            data->sendAction();
            settle();
            panel = DVDataPanel::lazySharedManager();
            ASSERT_TRUE(panel && panel->panel()->isVisible());
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell(19).center());
            settle(QApplication::doubleClickInterval() + 50);
            ASSERT_EQ(panel->textCtrl()->toPlainText(), QStringLiteral("Record 20"));
            panel->panel()->activateWindow();
            panel->windowDidBecomeKey();
            panel->textCtrl()->selectAll();
            QTest::keyClicks(panel->textCtrl(), QStringLiteral("From the panel"));
            break;
        }
        }

        // Meanwhile another program deletes records, and the person's window comes to the front:
        // the grid reads its rows again.
        ASSERT_TRUE(anotherProgramRuns(db, QStringLiteral("DELETE FROM Orders WHERE %1").arg(c.deleted)));
        QApplication::setActiveWindow(&elsewhere);
        settle();
        QApplication::setActiveWindow(grid->window());
        ASSERT_TRUE(settleUntil([&] { return grid->model()->rowCount() < 40; })) << "the rows were not read again";

        switch (c.way) {
        case Way::DeleteRecord:
            ASSERT_TRUE(answer(QStringLiteral("Delete")));
            break;
        case Way::ImportFile: {
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(file);
            QTest::keyClick(name, Qt::Key_Return);
            break;
        }
        case Way::DataPanel:
            // The person clicks another record's cell: the panel's text is committed.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell(0).center());
            panel->windowDidResignKey();
            break;
        }
        settle();
        if (c.count == 34 && QString::fromLatin1(c.deleted).contains(QStringLiteral("id = 20"))) {
            ASSERT_TRUE(settleUntil([&] { return shownAlertText().startsWith(QStringLiteral("Record not found")); }))
                << "nothing was said";
            ASSERT_TRUE(answer(QStringLiteral("OK")));
        }
        EXPECT_TRUE(shownAlertText().isEmpty()) << shownAlertText().toStdString();
        EXPECT_EQ(stored(db, "SELECT COUNT(*) FROM Orders").toInt(), c.count);
        EXPECT_EQ(stored(db, "SELECT Item FROM Orders WHERE id = 20"),
                  c.expected ? QString::fromUtf8(c.expected) : QStringLiteral("<no row>"));
        EXPECT_EQ(stored(db, "SELECT Item FROM Orders WHERE id = 25"), QStringLiteral("Record 25")) << "the record now in row 20";
        EXPECT_EQ(stored(db, "SELECT coalesce(group_concat(id), '') FROM Orders WHERE Item <> 'Record ' || id"),
                  c.expected ? QStringLiteral("20") : QString()) << "no other record changed";
        if (panel)
            panel->panel()->hide();
    }
}

// A Number condition in the filter bar, in a German locale, typed as the grid shows numbers:
// "> 129,5" over Orders' Price finds the orders above 129.5, and "> 1.000" those above a
// thousand, as a Price cell reads what is typed into it; "12 EUR" is refused with what the field
// takes, and the condition stays.
TEST_F(JourneyRecords, ANumberConditionTypedAsTheGridShowsNumbersFindsTheRowsItSays)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    for (const auto& [item, price] : {std::pair{"Oven", 129.5}, std::pair{"Mixer", 130.0}, std::pair{"Van", 1000.0},
                                      std::pair{"Shop", 1500.0}})
        db->executeQuery("INSERT INTO Orders (Item, Price) VALUES (?, ?)", {QString::fromLatin1(item), price});
    DVTableEditView* view = openGrid(doc, QStringLiteral("Orders"));
    ASSERT_NE(view, nullptr);
    const auto listed = [&] { return shownInColumn(view, QStringLiteral("Item")); };
    DVQueryFilterView* bar = openFilterBar(doc);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(settleUntil([&] { return bar->isOpen() && !bar->parameterComps().isEmpty(); }));
    DVQueryFilterComponent* row = bar->parameterComps().first();
    choosePopUp(row->fieldPopUp(), QStringLiteral("Price"));
    choosePopUp(row->operatorPopUp(), QStringLiteral("> greater than"));
    auto* operand = qobject_cast<DVQueryFilterNumberField*>(row->operandControl());
    ASSERT_NE(operand, nullptr);
    const auto typeIntoOperand = [&](const QString& text) {
        QApplication::setActiveWindow(operand->window());
        operand->setFocus();
        operand->selectAll();
        QTest::keyClick(operand, Qt::Key_Backspace);
        QTest::keyClicks(operand, text);
        QTest::keyClick(operand, Qt::Key_Return);
        settle();
    };
    typeIntoOperand(QStringLiteral("129,5"));
    EXPECT_EQ(listed(), (QStringList{"Mixer", "Shop", "Van"}));
    EXPECT_EQ(operand->text(), QStringLiteral("129,5"));
    typeIntoOperand(QStringLiteral("1.000"));
    EXPECT_EQ(listed(), (QStringList{"Shop"}));
    EXPECT_EQ(operand->text(), QStringLiteral("1000")) << "the number read, as it reads back";

    typeIntoOperand(QStringLiteral("12 EUR"));
    EXPECT_EQ(operand->lastRefusalLine(), QStringLiteral("\u201CPrice\u201D takes a number."));
    EXPECT_EQ(operand->text(), QStringLiteral("1000"));
    EXPECT_EQ(listed(), (QStringList{"Shop"}));
}

// A Date condition in the filter bar takes the moment its field shows, to the second: set with the
// arrows, typed as an ISO date or typed as the field shows it, "is after or equal to" 1 Dec 2026
// 00:00:00 takes the contact born at exactly that moment, and "is equal to" finds it alone. A text
// that is no date is refused with what the field takes, and the moment stays.
TEST_F(JourneyRecords, ADateConditionTakesTheMomentItsFieldShows)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    const QDateTime moment(QDate(2026, 12, 1), QTime(0, 0));
    for (const auto& [name, at] : {std::pair{"Before", moment.addSecs(-1)}, std::pair{"At", moment}, std::pair{"After", moment.addSecs(1)}})
        db->executeQuery("INSERT INTO Contacts (Name, Birthday) VALUES (?, ?)",
                         {QString::fromLatin1(name), KTDatabase::stringFromDate(at)});
    ASSERT_NE(openContacts(doc), nullptr);
    auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
    ASSERT_NE(container, nullptr);
    DVTableEditView* view = container->activeEditor();
    const auto listed = [&] { return shownInColumn(view, QStringLiteral("Name")); };
    DVQueryFilterView* bar = openFilterBar(doc);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(settleUntil([&] { return bar->isOpen() && !bar->parameterComps().isEmpty(); }));
    DVQueryFilterComponent* row = bar->parameterComps().first();
    choosePopUp(row->fieldPopUp(), QStringLiteral("Birthday"));
    auto* picker = qobject_cast<DVQueryFilterDatePicker*>(row->operandControl());
    ASSERT_NE(picker, nullptr);
    // It starts at the present moment, as it shows it: no part of a second.
    EXPECT_EQ(picker->dateTime().time().msec(), 0);
    EXPECT_EQ(QLocale().toDateTime(picker->text(), picker->displayFormat()), picker->dateTime());

    const auto typeIntoPicker = [&](const QString& text) {
        QApplication::setActiveWindow(picker->window());
        picker->setFocus();
        QTest::keyClicks(picker, text);
        QTest::keyClick(picker, Qt::Key_Return);
        settle();
    };
    enum class Way { Arrows, ISO, AsShown };
    const struct {
        const char* what;
        Way way;
    } ways[] = {{"the arrows", Way::Arrows}, {"the ISO date typed", Way::ISO}, {"the date typed as shown", Way::AsShown}};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        choosePopUp(row->operatorPopUp(), QStringLiteral("is after or equal to"));
        typeIntoPicker(QStringLiteral("1999-01-01"));  // from elsewhere
        ASSERT_EQ(picker->dateTime(), QDateTime(QDate(1999, 1, 1), QTime(0, 0)));
        switch (w.way) {
        case Way::Arrows:
            // Five seconds on, then five steps of the seconds back with the arrow.
            typeIntoPicker(QStringLiteral("2026-12-01 00:00:05"));
            picker->setCurrentSection(QDateTimeEdit::SecondSection);
            for (int i = 0; i < 5; ++i)
                QTest::keyClick(picker, Qt::Key_Down);
            settle();
            break;
        case Way::ISO:
            typeIntoPicker(QStringLiteral("2026-12-01"));
            break;
        case Way::AsShown:
            typeIntoPicker(QLocale().toString(moment, picker->displayFormat()));
            break;
        }
        ASSERT_EQ(picker->dateTime(), moment) << picker->text().toStdString();
        EXPECT_EQ(picker->text(), QLocale().toString(moment, picker->displayFormat()));
        EXPECT_EQ(listed(), (QStringList{"After", "At"}));
        choosePopUp(row->operatorPopUp(), QStringLiteral("is equal to"));
        EXPECT_EQ(listed(), (QStringList{"At"}));
        choosePopUp(row->operatorPopUp(), QStringLiteral("is before"));
        EXPECT_TRUE(listed().contains(QStringLiteral("Before")));
        EXPECT_FALSE(listed().contains(QStringLiteral("At")));
    }

    // Text that is no date: refused, said, and the moment stays.
    choosePopUp(row->operatorPopUp(), QStringLiteral("is equal to"));
    typeIntoPicker(QStringLiteral("soon"));
    EXPECT_EQ(picker->dateTime(), moment);
    EXPECT_TRUE(picker->lastRefusalLine().startsWith(QStringLiteral("\u201CBirthday\u201D takes a date")))
        << picker->lastRefusalLine().toStdString();
    EXPECT_EQ(listed(), (QStringList{"At"}));
}

namespace {

// Whether the row's values are held by the grid now (its page was read and not let go of).
bool rowIsHeld(DVTableEditView* view, int row)
{
    const std::vector<int> held = view->rowCache().heldPositions();
    return std::binary_search(held.begin(), held.end(), row);
}

}  // namespace

// Ten thousand orders in the grid; the person double-clicks a cell of record 170 and types,
// without Return; another program deletes or adds records above it; the person scrolls far
// down (the rows there are read, those of record 170 let go of) and back, the editor open, and
// presses Return: what was typed goes to record 170 and to no other, in the grid unsorted,
// sorted and filtered, for text and for a date. When record 170 itself went, nothing is written
// and the person is told.
TEST_F(JourneyRecords, WhatIsTypedIntoACellGoesToItsRecordWhateverTheRowsShowMeanwhile)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    const QDateTime typedDate(QDate(2024, 5, 6), QTime(0, 0));
    enum class Shown { Unsorted, Sorted, Filtered };
    const char* deleteAbove = "DELETE FROM Orders WHERE id BETWEEN 130 AND 134";
    const struct {
        const char* what;
        Shown shown;
        const char* before;  // what the table went through before the grid opened
        const char* other;   // what the other program runs while the cell is typed into
        const char* field;
        bool gone;
    } cases[] = {
        {"unsorted, records deleted above", Shown::Unsorted, "", deleteAbove, "Item", false},
        {"unsorted, records added above", Shown::Unsorted, deleteAbove,
         "INSERT INTO Orders (id, Item, Quantity, Ordered) VALUES (131, 'New', 131, 789048000), (132, 'New', 132, 789048000)",
         "Item", false},
        {"unsorted, a date typed", Shown::Unsorted, "", deleteAbove, "Ordered", false},
        {"sorted, records deleted above", Shown::Sorted, "", deleteAbove, "Item", false},
        {"sorted, records added above", Shown::Sorted, "",
         "INSERT INTO Orders (Item, Quantity, Ordered) VALUES ('New', 150.5, 789048000), ('New', 150.25, 789048000)", "Item", false},
        {"sorted, a date typed", Shown::Sorted, "", deleteAbove, "Ordered", false},
        {"filtered, records deleted above", Shown::Filtered, "", deleteAbove, "Item", false},
        {"unsorted, the record itself deleted", Shown::Unsorted, "", "DELETE FROM Orders WHERE id BETWEEN 130 AND 134 OR id = 170",
         "Item", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db->executeQuery("DELETE FROM Orders");
        db->executeQuery("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 10000) "
                         "INSERT INTO Orders (id, Item, Quantity, Price, Ordered) SELECT x, 'Record ' || x, x, 1, 789048000 FROM n");
        if (*c.before)
            db->executeQuery(QString::fromLatin1(c.before));
        DVTableEditView* view = openGrid(doc, QStringLiteral("Orders"));
        ASSERT_NE(view, nullptr);
        DVTableDataTableView* grid = view->tableView();
        ASSERT_TRUE(settleUntil([&] { return view->rowCache().isCounted() && view->rowCount() >= 9990; }));
        if (c.shown == Shown::Sorted) {
            QHeaderView* header = grid->horizontalHeader();
            const int quantity = columnNamed(grid->model(), QStringLiteral("Quantity"));
            QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(header->sectionViewportPosition(quantity) + header->sectionSize(quantity) / 2,
                                     header->height() / 2));
        } else if (c.shown == Shown::Filtered) {
            DVQueryFilterView* bar = openFilterBar(doc);
            ASSERT_NE(bar, nullptr);
            ASSERT_TRUE(settleUntil([&] { return bar->isOpen() && !bar->parameterComps().isEmpty(); }));
            DVQueryFilterComponent* condition = bar->parameterComps().first();
            choosePopUp(condition->fieldPopUp(), QStringLiteral("Quantity"));
            choosePopUp(condition->operatorPopUp(), QStringLiteral("> greater than"));
            auto* operand = qobject_cast<QLineEdit*>(condition->operandControl());
            ASSERT_NE(operand, nullptr);
            QApplication::setActiveWindow(operand->window());
            operand->setFocus();
            QTest::keyClicks(operand, QStringLiteral("100"));
            QTest::keyClick(operand, Qt::Key_Return);
        }
        ASSERT_TRUE(settleUntil([&] { return view->rowCache().isCounted() && view->rowCount() >= 9890; }));
        ASSERT_EQ(view->rowCache().readsByKeyset(), c.shown == Shown::Unsorted);
        const int field = columnNamed(grid->model(), QString::fromLatin1(c.field));
        ASSERT_GE(field, 0);
        const int row = view->rowOfRecord(170, 169);
        ASSERT_GE(row, 0);
        const QModelIndex cell = grid->model()->index(row, field);
        grid->scrollTo(cell, QAbstractItemView::PositionAtCenter);
        settle();
        QApplication::setActiveWindow(grid->window());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
        ASSERT_TRUE(settleUntil([&] { return grid->isEditingCell(); }));
        const bool date = QString::fromLatin1(c.field) == QLatin1String("Ordered");
        type(grid, date ? QStringLiteral("2024-05-06") : QStringLiteral("EDITED-170"));

        ASSERT_TRUE(anotherProgramRuns(db, QString::fromLatin1(c.other)));
        // Far down, a screen at a time, until the rows of record 170 are let go of; then back.
        QScrollBar* scroller = grid->verticalScrollBar();
        const int was = scroller->value();
        for (int step = 0; step < 1000 && rowIsHeld(view, row); ++step) {
            scroller->setValue(scroller->value() + scroller->pageStep());
            grid->viewport()->repaint();
        }
        ASSERT_FALSE(rowIsHeld(view, row)) << "the rows of the record were never let go of";
        scroller->setValue(was);
        grid->viewport()->repaint();
        settle();
        ASSERT_TRUE(grid->isEditingCell()) << "the editor stays open";
        press(grid, Qt::Key_Return);
        settle();

        const QString changed = date ? QStringLiteral("Ordered <> 789048000") : QStringLiteral("Item NOT IN ('Record ' || id, 'New')");
        if (c.gone) {
            ASSERT_TRUE(settleUntil([&] { return shownAlertText().contains(QStringLiteral("no longer exists")); }))
                << "nothing was said: " << shownAlertText().toStdString();
            ASSERT_TRUE(answer(QStringLiteral("OK")));
            EXPECT_EQ(stored(db, "SELECT count(*) FROM Orders WHERE " + changed), QStringLiteral("0")) << "nothing was written";
        } else {
            EXPECT_TRUE(shownAlertText().isEmpty()) << shownAlertText().toStdString();
            EXPECT_EQ(stored(db, "SELECT group_concat(id) FROM Orders WHERE " + changed), QStringLiteral("170"));
            if (date)
                EXPECT_EQ(KTDatabase::dateFromString(stored(db, "SELECT Ordered FROM Orders WHERE id = 170")), typedDate);
            else
                EXPECT_EQ(stored(db, "SELECT Item FROM Orders WHERE id = 170"), QStringLiteral("EDITED-170"));
        }
        if (grid->isEditingCell())
            press(grid, Qt::Key_Escape);
        clickTabClose(doc, QStringLiteral("Orders"));
        ASSERT_TRUE(settleUntil([&] { return !tabNamed(doc, QStringLiteral("Orders")); }));
    }
}

// The Data window shows and writes the cell the person chose, however it opens: Space on a cell
// (also the first Space of the run, and after the window was hidden from another cell), the
// toolbar's Data, the cell's "Edit in Data Panel…", a double click on a picture's cell; shown
// already, it follows the cell clicked. Shown while another table's tab, or another document, is
// in front, it shows no cell of the table left behind, and typing there writes nothing to it.
TEST_F(JourneyRecords, TheDataWindowShowsAndWritesTheCellChosenHoweverItOpens)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    DVTableDataTableView* grid = openContacts(doc);
    ASSERT_NE(grid, nullptr);
    const int name = columnNamed(grid->model(), QStringLiteral("Name"));
    const int email = columnNamed(grid->model(), QStringLiteral("Email"));
    const auto cellAt = [&](int row, int column) { return grid->visualRect(grid->model()->index(row, column)).center(); };
    const auto click = [&](int row, int column) {
        QApplication::setActiveWindow(grid->window());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cellAt(row, column));
        settle(QApplication::doubleClickInterval() + 50);
    };
    // The toolbar's Data of the document's window, clicked.
    const auto clickData = [this](MyDocument* d) {
        KTToolbarItem* item = d->window()->toolbar()->itemWithIdentifier(QStringLiteral("Data"));
        ASSERT_NE(item, nullptr);
        QApplication::setActiveWindow(d->window());
        item->sendAction();
        settle();
    };
    DVDataPanel* panel = DVDataPanel::sharedManager();
    const auto hidePanel = [&] {
        if (panel->panel()->isVisible())
            clickData(doc);
        ASSERT_FALSE(panel->panel()->isVisible());
    };
    // Typed into the Data window at the end of its text, then another cell clicked: the cell the
    // window showed takes it.
    const auto typeIntoPanel = [&](const QString& text) {
        panel->panel()->activateWindow();
        panel->windowDidBecomeKey();
        QTextCursor end = panel->textCtrl()->textCursor();
        end.movePosition(QTextCursor::End);
        panel->textCtrl()->setTextCursor(end);
        QTest::keyClicks(panel->textCtrl(), text);
        panel->windowDidResignKey();
        click(3, name);
    };
    const auto contents = [&] { return stored(db, "SELECT group_concat(Name || '/' || Email, ' ') FROM Contacts"); };
    const QString original = contents();

    enum class Way { Space, Toolbar, Menu };
    const struct {
        const char* what;
        Way way;
        bool shownFromAnotherCell;  // the window was shown on Alan Turing's Name, then hidden
    } cases[] = {
        {"the first Space", Way::Space, false},
        {"Space after it was hidden from another cell", Way::Space, true},
        {"the toolbar's Data after it was hidden from another cell", Way::Toolbar, true},
        {"Edit in Data Panel\u2026 after it was hidden from another cell", Way::Menu, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.shownFromAnotherCell) {
            click(1, name);
            clickData(doc);
            ASSERT_TRUE(settleUntil([&] { return panel->panel()->isVisible(); }));
            ASSERT_EQ(panel->textCtrl()->toPlainText(), QStringLiteral("Alan Turing"));
            hidePanel();
        }
        click(2, email);  // Grace Hopper's Email
        switch (c.way) {
        case Way::Space:
            QTest::keyClick(grid, Qt::Key_Space);
            break;
        case Way::Toolbar:
            clickData(doc);
            break;
        case Way::Menu: {
            QMenu* menu = grid->menuForPoint(cellAt(2, email));
            ASSERT_NE(menu, nullptr);
            for (QAction* a : menu->actions())
                if (a->text() == QStringLiteral("Edit in Data Panel\u2026"))
                    a->trigger();
            delete menu;
            break;
        }
        }
        ASSERT_TRUE(settleUntil([&] { return panel->panel()->isVisible(); }));
        EXPECT_EQ(panel->currentPaneName(), QStringLiteral("Text"));
        EXPECT_EQ(panel->textCtrl()->toPlainText(), QStringLiteral("grace@example.org"));
        typeIntoPanel(QStringLiteral("ZZ"));
        EXPECT_EQ(stored(db, "SELECT Email FROM Contacts WHERE id = 3"), QStringLiteral("grace@example.orgZZ"));
        EXPECT_EQ(stored(db, "SELECT Name FROM Contacts WHERE id = 2"), QStringLiteral("Alan Turing"));
        db->executeQuery("UPDATE Contacts SET Email = 'grace@example.org' WHERE id = 3");
        ASSERT_EQ(contents(), original);
        hidePanel();
    }

    // Shown already, it follows the cell clicked, and writes there.
    clickData(doc);
    ASSERT_TRUE(settleUntil([&] { return panel->panel()->isVisible(); }));
    click(0, email);
    EXPECT_EQ(panel->textCtrl()->toPlainText(), QStringLiteral("ada@example.org"));
    typeIntoPanel(QStringLiteral("ZZ"));
    EXPECT_EQ(stored(db, "SELECT Email FROM Contacts WHERE id = 1"), QStringLiteral("ada@example.orgZZ"));
    db->executeQuery("UPDATE Contacts SET Email = 'ada@example.org' WHERE id = 1");
    hidePanel();

    // A double click on a picture's cell shows the Data window on that record's picture.
    ASSERT_TRUE(makeTable(doc, QStringLiteral("Pictures"), {QStringLiteral("Title:Text"), QStringLiteral("Photo:Image")}));
    db->executeQuery("INSERT INTO Pictures (Title) VALUES ('first'), ('second')");
    DVTableEditView* pictures = openGrid(doc, QStringLiteral("Pictures"));
    ASSERT_NE(pictures, nullptr);
    DVTableDataTableView* picturesGrid = pictures->tableView();
    const int photo = columnNamed(picturesGrid->model(), QStringLiteral("Photo"));
    QApplication::setActiveWindow(picturesGrid->window());
    QTest::mouseDClick(picturesGrid->viewport(), Qt::LeftButton, Qt::NoModifier,
                       picturesGrid->visualRect(picturesGrid->model()->index(1, photo)).center());
    ASSERT_TRUE(settleUntil([&] { return panel->panel()->isVisible(); }));
    EXPECT_EQ(panel->currentPaneName(), QStringLiteral("Image"));
    EXPECT_EQ(panel->table(), QStringLiteral("Pictures"));
    EXPECT_EQ(panel->recordId(), 2);
    hidePanel();

    // Hidden on a picture, shown from the Contacts tab: no cell of Pictures is shown.
    clickTab(doc, QStringLiteral("Contacts"));
    clickData(doc);
    ASSERT_TRUE(settleUntil([&] { return panel->panel()->isVisible(); }));
    EXPECT_NE(panel->table(), QStringLiteral("Pictures"));
    hidePanel();

    // Pointed at a cell of this document while hidden, then shown from another document's grid:
    // none of this document's cells is shown, and nothing is written to it.
    click(2, email);
    MyDocument* other = open(copyOfSample(QStringLiteral("Other.kelto")));
    ASSERT_NE(other, nullptr);
    openFromSourceList(other, QStringLiteral("Orders"));
    clickData(other);
    ASSERT_TRUE(settleUntil([&] { return panel->panel()->isVisible(); }));
    EXPECT_NE(panel->database(), db);
    EXPECT_FALSE(panel->currentPaneName() == QLatin1String("Text")
                 && panel->textCtrl()->toPlainText() == QLatin1String("grace@example.org"));
    EXPECT_EQ(contents(), original);
}

// An editor writes nothing until the person changes its value. In a table of every field type
// edited in the grid, with empty cells (empty, and the empty text an import leaves): a number
// typed into the first record and Return; Return over the empty numbers below, Shift-Tab, and
// Tab over an empty cell of every type, each editor left as it opened; Escape. Only the number
// typed is stored, in English and in German.
TEST_F(JourneyRecords, ReturnAndTabOverEmptyCellsWriteNothing)
{
    const QLocale was;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(was); });
    const QStringList order{"Text", "Number", "Date", "Yes", "Choice", "Tags", "Path"};
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        MyDocument* doc = openSample(locale.name() + QStringLiteral(".kelto"));
        ASSERT_NE(doc, nullptr);
        KTDatabase* db = doc->database();
        ASSERT_TRUE(makeTable(doc, QStringLiteral("Every"),
                              {"Text:Text", "Number:Number", "Date:Date", "Yes:Yes/No", "Choice:Options", "Tags:List",
                               "Path:File Path"}));
        db->executeQuery("INSERT INTO Every (id, Text, Number, \"Date\", Yes, Choice, Tags, Path) VALUES "
                         "(1, 'first', NULL, NULL, NULL, NULL, NULL, NULL), (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
                         "(4, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
        db->executeQuery("INSERT INTO Every (id, Text, Number, \"Date\", Yes, Choice, Tags, Path) VALUES (3, '', '', '', '', '', '', '')");
        const auto contents = [&] {
            return stored(db, "SELECT group_concat(id || ':' || quote(Text) || quote(Number) || quote(\"Date\") || quote(Yes) "
                              "|| quote(Choice) || quote(Tags) || quote(Path), ' ') FROM (SELECT * FROM Every ORDER BY id)");
        };
        const QString before = contents();
        DVTableEditView* view = openGrid(doc, QStringLiteral("Every"));
        ASSERT_NE(view, nullptr);
        DVTableDataTableView* grid = view->tableView();
        const auto column = [&](const char* field) { return columnNamed(grid->model(), QString::fromLatin1(field)); };
        typeIntoCell(grid, 0, column("Number"), QStringLiteral("13"));
        const auto at = [&](int row, const char* field) {
            return grid->isEditingCell() && grid->editingRow() == row && grid->editingColumn() == column(field);
        };
        EXPECT_TRUE(at(1, "Number")) << "the next record's editor opens";
        press(grid, Qt::Key_Return);
        EXPECT_TRUE(at(2, "Number"));
        press(grid, Qt::Key_Return);
        EXPECT_TRUE(at(3, "Number"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        settle();
        EXPECT_TRUE(at(3, "Text"));
        for (int i = 1; i < order.size(); ++i) {
            press(grid, Qt::Key_Tab);
            EXPECT_TRUE(at(3, order[i].toLatin1().constData())) << order[i].toStdString();
        }
        press(grid, Qt::Key_Escape);
        settle();
        EXPECT_FALSE(grid->isEditingCell());
        EXPECT_TRUE(shownAlertText().isEmpty()) << shownAlertText().toStdString();
        EXPECT_EQ(stored(db, "SELECT Number FROM Every WHERE id = 1").toDouble(), 13);
        QString expected = before;
        expected.replace(QStringLiteral("1:'first'NULL"), QStringLiteral("1:'first'") + stored(db, "SELECT quote(Number) FROM Every WHERE id = 1"));
        EXPECT_EQ(contents(), expected);
        EXPECT_EQ(view->rowCount(), 4) << "no record was added";
        doc->updateChangeCount(KTDocumentBase::ChangeCleared);
        choose(QStringLiteral("Close"));
        ASSERT_TRUE(settleUntil([&] { return controller()->documents().isEmpty(); }));
    }
}

// A double-clicked Text cell of a table of every kind of field, a key typed, then a click on
// another cell: of the same record, of another record, a check box, a pop-up, a date, a number, a
// list, a path, the id; with the Data window hidden and shown. What was typed is stored in the
// record the cell showed, each time.
TEST_F(JourneyRecords, WhatIsTypedIntoACellIsStoredWhereverTheNextClickGoes)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    ASSERT_TRUE(makeTable(doc, QStringLiteral("Books"),
                          {"Title:Text", "Pages:Number", "Published:Date", "Read:Yes/No", "Tags:List", "Genre:Options",
                           "File:File Path", "Notes:Text"}));
    db->executeQuery("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 6) "
                     "INSERT INTO Books (Title, Pages, Read, Genre, File) SELECT 'Book ' || x, 100 + x, 0, 'A', 'book' || x FROM n");
    DVTableEditView* view = openGrid(doc, QStringLiteral("Books"));
    ASSERT_NE(view, nullptr);
    DVTableDataTableView* grid = view->tableView();
    const int notes = columnNamed(grid->model(), QStringLiteral("Notes"));
    const auto cellAt = [&](int row, const char* field) {
        return grid->visualRect(grid->model()->index(row, columnNamed(grid->model(), QString::fromLatin1(field)))).center();
    };
    const auto others = [&] { return stored(db, "SELECT group_concat(Title || Pages || Read || Genre || File, ' ') FROM Books"); };
    const QString before = others();
    const struct {
        int row;  // the record clicked next: the one typed into (0) or another
        const char* field;
    } clicks[] = {{0, "Title"}, {1, "Notes"}, {2, "Title"}, {0, "Pages"}, {0, "Read"},
                  {0, "Genre"}, {0, "Published"}, {0, "Tags"}, {0, "File"}, {3, "id"}};
    DVDataPanel* panel = DVDataPanel::sharedManager();
    for (const bool dataWindow : {false, true}) {
        if (dataWindow) {
            QApplication::setActiveWindow(doc->window());
            doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Data"))->sendAction();
            ASSERT_TRUE(settleUntil([&] { return panel->panel()->isVisible(); }));
        }
        int typedRow = 0;
        for (const auto& click : clicks) {
            SCOPED_TRACE(std::string(click.field) + (click.row == 0 ? " of the record" : " of another record")
                         + (dataWindow ? ", the Data window shown" : ""));
            typedRow = (typedRow + 1) % 6;
            const qint64 id = view->rowidAt(typedRow);
            QApplication::setActiveWindow(grid->window());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(grid->model()->index(typedRow, notes)).center());
            ASSERT_TRUE(settleUntil([&] { return grid->isEditingCell(); }));
            type(grid, QStringLiteral("Z"));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cellAt((typedRow + click.row) % 6, click.field));
            ASSERT_TRUE(settleUntil([&] { return stored(db, "SELECT Notes FROM Books WHERE id = " + QString::number(id)) == "Z"; }))
                << "the record holds " << stored(db, "SELECT quote(Notes) FROM Books WHERE id = " + QString::number(id)).toStdString()
                << "; said: " << shownAlertText().toStdString();
            EXPECT_TRUE(shownAlertText().isEmpty()) << shownAlertText().toStdString();
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            if (grid->isTypingIntoCell())
                press(grid, Qt::Key_Escape);
            db->executeQuery("UPDATE Books SET Notes = NULL, Read = 0");
        }
    }
    EXPECT_EQ(others(), before) << "only the Notes typed into changed";

    // Typed, then the window's close button, File ▸ Close or Quit answered Cancel: what was typed
    // is in the record as the question comes; typed into again and another cell clicked, the
    // record holds what the cell showed.
    panel->panel()->hide();
    for (const char* door : {"the close button", "Close", "Quit Kelto"}) {
        SCOPED_TRACE(door);
        const qint64 id = view->rowidAt(2);
        const auto notes2 = [&] { return stored(db, "SELECT Notes FROM Books WHERE id = " + QString::number(id)); };
        QApplication::setActiveWindow(grid->window());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(grid->model()->index(2, notes)).center());
        ASSERT_TRUE(settleUntil([&] { return grid->isEditingCell(); }));
        type(grid, QStringLiteral("V"));
        if (QLatin1String(door) == QLatin1String("the close button"))
            doc->window()->close();
        else
            choose(QString::fromLatin1(door));
        ASSERT_TRUE(settleUntil([&] { return shownButton(QStringLiteral("Cancel")) != nullptr; })) << "nothing was asked";
        EXPECT_EQ(notes2(), QStringLiteral("V"));
        ASSERT_TRUE(answer(QStringLiteral("Cancel")));
        EXPECT_EQ(quits_, 0);
        QApplication::setActiveWindow(grid->window());
        type(grid, QStringLiteral("X"));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "the key went to no cell";
        const QString shown = editor->text();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cellAt(4, "Title"));
        EXPECT_TRUE(settleUntil([&] { return notes2() == shown; })) << notes2().toStdString() << " / " << shown.toStdString();
        EXPECT_TRUE(shownAlertText().isEmpty()) << shownAlertText().toStdString();
        db->executeQuery("UPDATE Books SET Notes = NULL");
    }
    EXPECT_EQ(others(), before);
}

// A column dragged to another place while a cell is typed into (a Text cell, a List cell's
// editor): what was typed goes to the record and field it was typed into, and the next click on
// a cell leaves it there.
TEST_F(JourneyRecords, AColumnDraggedWhileACellIsTypedIntoKeepsWhatWasTyped)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    ASSERT_TRUE(makeTable(doc, QStringLiteral("Books"), {"Title:Text", "Tags:List", "Notes:Text"}));
    db->executeQuery("INSERT INTO Books (Title, Notes) VALUES ('First', 'one'), ('Second', 'two'), ('Third', 'three')");
    DVTableEditView* view = openGrid(doc, QStringLiteral("Books"));
    ASSERT_NE(view, nullptr);
    DVTableDataTableView* grid = view->tableView();
    QHeaderView* header = grid->horizontalHeader();
    const auto column = [&](const char* field) { return columnNamed(grid->model(), QString::fromLatin1(field)); };
    const auto headerAt = [&](int c) { return QPoint(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, header->height() / 2); };
    // The header of the Title column dragged by the mouse to the far end, or back to the first
    // place after the id from there.
    const auto dragTitle = [&] {
        const int title = column("Title"), last = header->count() - 1;
        const QPoint from = headerAt(title);
        const QPoint to = title == last ? QPoint(header->sectionViewportPosition(1) + 2, from.y())
                                        : QPoint(header->sectionViewportPosition(last) + header->sectionSize(last) - 2, from.y());
        QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        const int step = to.x() > from.x() ? 8 : -8;
        for (int x = from.x(); step > 0 ? x <= to.x() : x >= to.x(); x += step) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, from.y()), header->viewport()->mapToGlobal(QPointF(x, from.y())),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(header->viewport(), &move);
        }
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, to);
        settle();
    };
    const struct {
        const char* field;
        const char* typed;
        const char* stored;  // as the table holds it
    } cases[] = {{"Notes", "Z", "Z"}, {"Tags", "red, blue", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const QString order = view->columnNames().join(QLatin1Char(' '));
        QApplication::setActiveWindow(grid->window());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                           grid->visualRect(grid->model()->index(1, column(c.field))).center());
        ASSERT_TRUE(settleUntil([&] { return grid->isTypingIntoCell(); }));
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(field, nullptr);
        field->selectAll();
        type(grid, QString::fromLatin1(c.typed));
        dragTitle();
        ASSERT_NE(view->columnNames().join(QLatin1Char(' ')), order) << "the column did not move";
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualRect(grid->model()->index(2, column("Title"))).center());
        settle();
        const QString held = stored(db, QStringLiteral("SELECT %1 FROM Books WHERE id = 2").arg(QString::fromLatin1(c.field)));
        if (c.stored)
            EXPECT_EQ(held, QString::fromLatin1(c.stored)) << shownAlertText().toStdString();
        else
            EXPECT_EQ(KTDatabase::arrayFromList(held), QStringList({"red", "blue"})) << held.toStdString();
        EXPECT_EQ(stored(db, "SELECT group_concat(Title, ' ') FROM Books"), QStringLiteral("First Second Third"));
        EXPECT_TRUE(shownAlertText().isEmpty()) << shownAlertText().toStdString();
    }
}

// A shelf's books opened with the Edit of its Books cell; a book's Notes double-clicked and typed
// into; then the path bar's first place clicked, back to the shelves (the books' list closes), or
// another cell of the books clicked. What was typed is stored in the book it was typed into.
TEST_F(JourneyRecords, WhatIsTypedIntoALinkedRecordIsStoredWhenThePersonGoesBack)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    ASSERT_TRUE(makeTable(doc, QStringLiteral("Shelves"), {"Name:Text", "Books:Relationship"}));
    ASSERT_TRUE(makeTable(doc, QStringLiteral("Books"), {"Title:Text", "Pages:Number", "Notes:Text", "Shelf:Relationship"}));
    KTDict relationships = doc->relationships();
    KTList lines = KTList::make();
    lines.append(RelationshipDefinition::makeLine("Shelves", "Books", "Books", "Shelf", RelationshipDefinition::ManyToMany));
    relationships.set(RelationshipDefinition::kLines, lines);
    doc->setRelationships(relationships);
    db->executeQuery("INSERT INTO Shelves (id, Name, Books) VALUES (1, 'Top', '1,2')");
    db->executeQuery("INSERT INTO Books (id, Title, Pages, Shelf) VALUES (1, 'First', 10, '1'), (2, 'Second', 20, '1')");
    DVTableEditView* shelves = openGrid(doc, QStringLiteral("Shelves"));
    ASSERT_NE(shelves, nullptr);
    auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
    ASSERT_NE(container, nullptr);
    const struct {
        const char* what;
        const char* field;
        const char* typed;
        bool back;  // the path bar's first place clicked, else another cell of the books
    } cases[] = {{"Notes, then back", "Notes", "Z", true},
                 {"Notes, then another cell", "Notes", "Y", false},
                 {"Pages, then back", "Pages", "33", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DVTableDataTableView* top = shelves->tableView();
        const QRect edit = top->visualRect(top->model()->index(0, columnNamed(top->model(), QStringLiteral("Books"))));
        QApplication::setActiveWindow(top->window());
        QTest::mouseClick(top->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edit.x() + 12, edit.center().y()));
        ASSERT_TRUE(settleUntil([&] { return container->activeEditor()->pureName() == QLatin1String("Books"); }));
        DVTableEditView* books = container->activeEditor();
        DVTableDataTableView* grid = books->tableView();
        ASSERT_TRUE(settleUntil([&] { return books->rowCount() == 2; }));
        const int row = books->rowOfRecord(2, 1);
        const int column = columnNamed(grid->model(), QString::fromLatin1(c.field));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(grid->model()->index(row, column)).center());
        ASSERT_TRUE(settleUntil([&] { return grid->isEditingCell(); }));
        type(grid, QString::fromLatin1(c.typed));
        if (c.back) {
            DVPathBar* bar = container->pathBar();
            ASSERT_FALSE(bar->xCoords().isEmpty());
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(int(bar->xCoords().first() + bar->widths().first() / 2), bar->height() / 2));
        } else {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                              grid->visualRect(grid->model()->index(1 - row, columnNamed(grid->model(), QStringLiteral("Title")))).center());
        }
        settle();
        const QString held = stored(db, QStringLiteral("SELECT %1 FROM Books WHERE id = 2").arg(QString::fromLatin1(c.field)));
        if (QLatin1String(c.field) == QLatin1String("Pages"))
            EXPECT_EQ(held.toDouble(), QString::fromLatin1(c.typed).toDouble()) << shownAlertText().toStdString();
        else
            EXPECT_EQ(held, QString::fromLatin1(c.typed)) << shownAlertText().toStdString();
        EXPECT_TRUE(shownAlertText().isEmpty()) << shownAlertText().toStdString();
        if (!c.back) {
            DVPathBar* bar = container->pathBar();
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(int(bar->xCoords().first() + bar->widths().first() / 2), bar->height() / 2));
        }
        ASSERT_TRUE(settleUntil([&] { return container->activeEditor() == shelves; }));
        EXPECT_EQ(stored(db, "SELECT group_concat(Title, ' ') FROM Books"), QStringLiteral("First Second"));
    }

    // A number its field refuses, then back: the books stay, with the text where it was typed
    // and the field's words beside it; Escape, then back, leaves the record as it was.
    DVTableDataTableView* top = shelves->tableView();
    const QRect edit = top->visualRect(top->model()->index(0, columnNamed(top->model(), QStringLiteral("Books"))));
    QTest::mouseClick(top->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edit.x() + 12, edit.center().y()));
    ASSERT_TRUE(settleUntil([&] { return container->activeEditor()->pureName() == QLatin1String("Books"); }));
    DVTableEditView* books = container->activeEditor();
    DVTableDataTableView* grid = books->tableView();
    ASSERT_TRUE(settleUntil([&] { return books->rowCount() == 2; }));
    const QRect pages = grid->visualRect(grid->model()->index(books->rowOfRecord(2, 1), columnNamed(grid->model(), QStringLiteral("Pages"))));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, pages.center());
    ASSERT_TRUE(settleUntil([&] { return grid->isEditingCell(); }));
    type(grid, QStringLiteral("lots"));
    DVPathBar* bar = container->pathBar();
    const QPoint first(int(bar->xCoords().first() + bar->widths().first() / 2), bar->height() / 2);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, first);
    ASSERT_TRUE(settleUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(container->activeEditor(), books);
    ASSERT_TRUE(grid->isEditingCell());
    auto* field = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("lots"));
    EXPECT_TRUE(QToolTip::text().startsWith(QStringLiteral("“Pages” takes a number"))) << QToolTip::text().toStdString();
    EXPECT_EQ(stored(db, "SELECT Pages FROM Books WHERE id = 2").toDouble(), 33.0);
    QTest::keyClick(field, Qt::Key_Escape);
    settle();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, first);
    ASSERT_TRUE(settleUntil([&] { return container->activeEditor() == shelves; }));
    EXPECT_EQ(stored(db, "SELECT Pages FROM Books WHERE id = 2").toDouble(), 33.0);
}
