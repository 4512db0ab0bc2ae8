// Edits under way at the doors of a document: text typed into a grid cell, a form field, the Data
// window, a box of the table or form designer, a naming field or the filter bar, and not yet
// entered (no Return, the keyboard still there), counts as a change. Quit, the window's close
// button, File ▸ Close, a script's close and the end of the desktop session ask about it as about
// any change, and Save keeps it; Revert to Saved asks about it and throws it away; closing the
// editor's tab and another document's window coming to the front write it. A text its field
// refuses is said at the question in the field's words, and the person may go back to it.

#include "app/tests/KTJourney.h"

#include "core/data/KTDatabase.h"
#include "design/DVTableDesignView.h"
#include "exchange/DVBackup.h"
#include "forms/controls/FDTextField.h"
#include "forms/data/DVFormDataContainer.h"
#include "forms/data/DVFormDataController.h"
#include "forms/data/FEControl.h"
#include "forms/data/FEView.h"
#include "forms/design/DVFormDesignController.h"
#include "forms/FormCanvasSettings.h"
#include "forms/FormDefinition.h"
#include "forms/design/FDCanvas.h"
#include "forms/design/FDFormGenerator.h"
#include "forms/design/FDControl.h"
#include "forms/inspector/FDOptionsActionPane.h"
#include "forms/inspector/FDOptionsCanvasPane.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditContainer.h"
#include "records/DVTableEditView.h"
#include "panels/DVOverview.h"
#include "panels/KTOverviewObjectView.h"
#include "reports/editor/DVReportView.h"
#include "scripting/editor/KTScriptViewController.h"
#include "shell/bars/DVQueryFilterComponent.h"
#include "shell/bars/DVQueryFilterHeader.h"
#include "shell/bars/DVQueryFilterView.h"
#include "toolkit/controls/RNEasyTableView.h"
#include "toolkit/controls/WhiteButton.h"
#include "toolkit/controls/WhitePopUpButton.h"

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QScrollBar>
#include <QToolTip>

namespace {

int columnNamed(QAbstractItemModel* model, const QString& name)
{
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == name)
            return c;
    return -1;
}

// A record of a kind in the saved package's objects, by name.
KTDict savedObject(const QString& package, const QString& kind, const QString& name)
{
    const std::optional<KTDict> objects = Journey::objectsOf(package);
    if (objects)
        for (const KTDict& record : objects->list(kind).dicts())
            if (record.string(QStringLiteral("Name")) == name)
                return record;
    return KTDict();
}

// The control of the form bound to the field (null without one).
QWidget* controlFor(DVFormDataController* form, const QString& field)
{
    for (FEControl* control : form->feview()->controls())
        if (control->info().valuePath() == field)
            return control->NSControl();
    return nullptr;
}

}  // namespace

class JourneyEditsUnderWay : public ScriptJourney {
protected:
    // A click on a grid's cell as the window system gives it: the window clicked in is made
    // active first.
    void clickCell(DVTableDataTableView* grid, int row, const QString& column)
    {
        QApplication::setActiveWindow(grid->window());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualRect(grid->model()->index(row, columnNamed(grid->model(), column))).center());
        settle();
    }

    // A double click as the window system delivers one: press, release, press, double click,
    // release, within the double-click time, in one place.
    static void doubleClick(DVTableDataTableView* grid, const QPoint& at, quint64 time)
    {
        for (const auto& [type, buttons] :
             {std::pair{QEvent::MouseButtonPress, Qt::LeftButton}, std::pair{QEvent::MouseButtonRelease, Qt::NoButton},
              std::pair{QEvent::MouseButtonPress, Qt::LeftButton}, std::pair{QEvent::MouseButtonDblClick, Qt::LeftButton},
              std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
            QMouseEvent event(type, QPointF(at), QPointF(grid->viewport()->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
            event.setTimestamp(time += 40);
            QApplication::sendEvent(grid->viewport(), &event);
        }
    }

    // The Orders grid with eighty orders more than the sample's, more than it shows at once.
    DVTableDataTableView* openLongOrders(MyDocument* doc)
    {
        doc->database()->executeQuery(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 80) "
                                                     "INSERT INTO Orders (Item) SELECT 'Order ' || x FROM n"));
        DVTableDataTableView* grid = openGrid(doc, QStringLiteral("Orders"));
        return grid && settleUntil([&] { return grid->model()->rowCount() == 83; }) ? grid : nullptr;
    }

    // The first answer of a query in the saved package's database.
    static QString savedAnswer(const QString& package, const QString& sql)
    {
        return committedAnswer(package + QStringLiteral("/MainDatabase"), sql);
    }

    // One kind of editor: an edit under way made in it, and what the saved package holds after a
    // Save (nothing to look for when the edit is not a part of the document).
    struct Editor {
        const char* name;
        std::function<void(MyDocument*)> type;
        std::function<void(const QString& package)> saved;
    };

    // The grid of a table, opened from the source list with the keyboard in it.
    DVTableDataTableView* openGrid(MyDocument* doc, const QString& table)
    {
        openFromSourceList(doc, table);
        auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
        EXPECT_NE(container, nullptr);
        if (!container || !container->activeEditor())
            return nullptr;
        DVTableDataTableView* grid = container->activeEditor()->tableView();
        QApplication::setActiveWindow(grid->window());
        grid->setFocus();
        settle();
        return grid;
    }

    // Clicks the cell and types, each key where the keyboard is, without Return.
    void typeIntoCell(DVTableDataTableView* grid, int row, const QString& column, const QString& text)
    {
        const int c = columnNamed(grid->model(), column);
        ASSERT_GE(c, 0) << column.toStdString();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(grid->model()->index(row, c)).center());
        settle();
        for (const QChar ch : text) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : grid, ch.toLatin1());
            settle(2);
        }
        ASSERT_TRUE(grid->isTypingIntoCell()) << "the cell is not being typed into";
    }

    // The Contacts grid with the Data window shown, pointed at the Name of the first contact and
    // typed into, the Data window in front.
    DVDataPanel* typeIntoDataWindow(MyDocument* doc, const QString& text)
    {
        DVTableDataTableView* grid = openGrid(doc, QStringLiteral("Contacts"));
        if (!grid)
            return nullptr;
        KTToolbarItem* data = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Data"));
        EXPECT_NE(data, nullptr);
        if (!data)
            return nullptr;
        if (!DVDataPanel::lazySharedManager() || !DVDataPanel::lazySharedManager()->panel()->isVisible())
            data->sendAction();
        settle();
        DVDataPanel* panel = DVDataPanel::lazySharedManager();
        EXPECT_TRUE(panel && panel->panel()->isVisible());
        if (!panel)
            return nullptr;
        const int name = columnNamed(grid->model(), QStringLiteral("Name"));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(grid->model()->index(0, name)).center());
        settle();
        QApplication::setActiveWindow(panel->panel());
        panel->windowDidBecomeKey();
        panel->textCtrl()->setFocus();
        panel->textCtrl()->selectAll();
        QTest::keyClicks(panel->textCtrl(), text);
        settle();
        EXPECT_TRUE(panel->isEditing());
        return panel;
    }

    // A field of the form typed into (the field of the record the form shows).
    FDTextField* typeIntoFormField(MyDocument* doc, const QString& formName, const QString& field, const QString& text,
                                   QString* record = nullptr)
    {
        openFromSourceList(doc, formName);
        auto* container = qobject_cast<DVFormDataContainer*>(selectedController(doc));
        EXPECT_NE(container, nullptr);
        DVFormDataController* form = container ? container->activeEditor() : nullptr;
        auto* control = form ? qobject_cast<FDTextField*>(controlFor(form, field)) : nullptr;
        EXPECT_NE(control, nullptr) << field.toStdString();
        if (!control)
            return nullptr;
        if (record)
            *record = form->shownRecord();
        QApplication::setActiveWindow(doc->window());
        QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
        control->selectAll();
        QTest::keyClicks(control, text);
        settle();
        EXPECT_TRUE(control->isEditedSinceAction());
        return control;
    }

    // The Contacts grid's filter bar, opened with the toolbar's Query, with its first condition.
    DVQueryFilterView* openFilterBar(MyDocument* doc)
    {
        openFromSourceList(doc, QStringLiteral("Contacts"));
        auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
        KTToolbarItem* query = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Query"));
        EXPECT_TRUE(container && query);
        if (!container || !query)
            return nullptr;
        query->sendAction();
        DVQueryFilterView* bar = container->activeEditor()->queryView();
        EXPECT_TRUE(settleUntil([&] { return bar->isOpen() && !bar->parameterComps().isEmpty(); }));
        return bar->parameterComps().isEmpty() ? nullptr : bar;
    }

    // Every kind of editor, each in a document of its own.
    std::vector<Editor> editors()
    {
        std::vector<Editor> all;
        all.push_back({"a grid's Text cell",
                       [this](MyDocument* doc) { typeIntoCell(openGrid(doc, QStringLiteral("Contacts")), 1, QStringLiteral("Name"), QStringLiteral("J. Austen")); },
                       [](const QString& package) {
                           EXPECT_EQ(savedAnswer(package, QStringLiteral("SELECT Name FROM Contacts WHERE id = 2")), QStringLiteral("J. Austen"));
                       }});
        all.push_back({"a grid's Number cell",
                       [this](MyDocument* doc) { typeIntoCell(openGrid(doc, QStringLiteral("Orders")), 0, QStringLiteral("Quantity"), QStringLiteral("13")); },
                       [](const QString& package) {
                           EXPECT_EQ(savedAnswer(package, QStringLiteral("SELECT Quantity FROM Orders WHERE id = 1")).toDouble(), 13.0);
                       }});
        all.push_back({"a grid's Date cell",
                       [this](MyDocument* doc) { typeIntoCell(openGrid(doc, QStringLiteral("Contacts")), 0, QStringLiteral("Birthday"), QStringLiteral("1815-12-11")); },
                       [](const QString& package) {
                           // Seconds from the first moment of 2001, the date as this machine's clock reads it.
                           const qint64 seconds = qint64(savedAnswer(package, QStringLiteral("SELECT Birthday FROM Contacts WHERE id = 1")).toDouble());
                           EXPECT_EQ(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addSecs(seconds).toLocalTime().date(), QDate(1815, 12, 11));
                       }});
        auto record = std::make_shared<QString>();
        all.push_back({"a form's field",
                       [this, record](MyDocument* doc) {
                           typeIntoFormField(doc, QStringLiteral("Contact Card"), QStringLiteral("Email"), QStringLiteral("jane@example.org"), record.get());
                       },
                       [record](const QString& package) {
                           EXPECT_EQ(savedAnswer(package, QStringLiteral("SELECT Email FROM Contacts WHERE id = ") + *record),
                                     QStringLiteral("jane@example.org"));
                       }});
        all.push_back({"the Data window", [this](MyDocument* doc) { typeIntoDataWindow(doc, QStringLiteral("From the panel")); },
                       [](const QString& package) {
                           EXPECT_EQ(savedAnswer(package, QStringLiteral("SELECT Name FROM Contacts WHERE id = 1")), QStringLiteral("From the panel"));
                       }});
        all.push_back({"the table designer's field name",
                       [this](MyDocument* doc) {
                           openFromSourceList(doc, QStringLiteral("Contacts"), Qt::AltModifier);
                           auto* d = dynamic_cast<DVTableDesignView*>(selectedController(doc));
                           ASSERT_NE(d, nullptr);
                           RNEasyTableView* grid = d->tableView();
                           const QModelIndex cell = grid->model()->index(2, 0);
                           QApplication::setActiveWindow(doc->window());
                           QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
                           settle(QApplication::doubleClickInterval() + 50);
                           QTest::keyClick(grid, Qt::Key_F2);
                           settle();
                           auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
                           ASSERT_NE(editor, nullptr) << "no name editor";
                           editor->selectAll();
                           QTest::keyClicks(editor, QStringLiteral("Mail"));
                           settle();
                       },
                       [](const QString& package) {
                           EXPECT_EQ(savedAnswer(package, QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('Contacts') WHERE name = 'Mail'")),
                                     QStringLiteral("1"));
                       }});
        all.push_back({"the table designer's Default box",
                       [this](MyDocument* doc) {
                           openFromSourceList(doc, QStringLiteral("Orders"), Qt::AltModifier);
                           auto* d = dynamic_cast<DVTableDesignView*>(selectedController(doc));
                           ASSERT_NE(d, nullptr);
                           d->selectRow(2);  // Quantity
                           settle();
                           auto* box = d->view()->findChild<QLineEdit*>(QStringLiteral("Default"));
                           ASSERT_NE(box, nullptr);
                           ASSERT_TRUE(settleUntil([&] { return box->isVisible(); }));
                           QApplication::setActiveWindow(doc->window());
                           box->setFocus();
                           box->selectAll();
                           QTest::keyClicks(box, QStringLiteral("5"));
                           settle();
                       },
                       [](const QString& package) {
                           QString shown;
                           for (const KTDict& field : savedObject(package, QStringLiteral("Tables"), QStringLiteral("Orders")).list(QStringLiteral("Fields")).dicts())
                               if (field.string(QStringLiteral("Name")) == QLatin1String("Quantity"))
                                   shown = field.string(QStringLiteral("Default"));
                           EXPECT_EQ(shown.toDouble(), 5.0) << shown.toStdString();
                       }});
        all.push_back({"a new table's naming bar",
                       [this](MyDocument* doc) {
                           doc->createNewTable(nullptr);
                           DVTableDesignView* d = nullptr;
                           ASSERT_TRUE(settleUntil([&] { return (d = dynamic_cast<DVTableDesignView*>(selectedController(doc))); }));
                           QLineEdit* name = d->askForNameText();
                           ASSERT_TRUE(settleUntil([&] { return d->attsIsOut() && name->isVisible() && name->isEnabled(); }));
                           QApplication::setActiveWindow(doc->window());
                           name->setFocus();
                           QTest::keyClicks(name, QStringLiteral("Notes"));
                           settle();
                       },
                       [](const QString& package) {
                           EXPECT_EQ(savedAnswer(package, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'Notes'")), QStringLiteral("1"));
                       }});
        all.push_back({"the form designer's canvas width",
                       [this](MyDocument* doc) {
                           DVFormDesignController* designer = openFormDesigner(doc, QStringLiteral("Contact Card"));
                           ASSERT_NE(designer, nullptr);
                           auto* pane = designer->inspector()->findChild<FDOptionsCanvasPane*>();
                           ASSERT_NE(pane, nullptr);
                           QLineEdit* width = pane->findChildren<QLineEdit*>().value(0);
                           ASSERT_NE(width, nullptr);
                           QApplication::setActiveWindow(doc->window());
                           width->setFocus();
                           width->selectAll();
                           QTest::keyClicks(width, QStringLiteral("640"));
                           settle();
                       },
                       [](const QString& package) {
                           const FormDefinition form(savedObject(package, QStringLiteral("Forms"), QStringLiteral("Contact Card")));
                           EXPECT_EQ(form.canvas().canvasSize().width(), 640.0);
                       }});
        all.push_back({"a report's text",
                       [this](MyDocument* doc) {
                           openFromSourceList(doc, QStringLiteral("Contact List"));
                           auto* report = qobject_cast<DVReportView*>(selectedController(doc));
                           ASSERT_NE(report, nullptr);
                           QTextEdit* text = report->textView();
                           QApplication::setActiveWindow(doc->window());
                           text->setFocus();
                           text->moveCursor(QTextCursor::End);
                           QTest::keyClicks(text, QStringLiteral(" (typed, not saved)"));
                           settle();
                       },
                       [](const QString& package) {
                           const KTDict report = savedObject(package, QStringLiteral("Reports"), QStringLiteral("Contact List"));
                           QTextDocument text;
                           DVReportView::readRecordText(report.value(QStringLiteral("Attributed String")), &text);
                           EXPECT_TRUE(text.toPlainText().endsWith(QStringLiteral(" (typed, not saved)"))) << text.toPlainText().toStdString();
                       }});
        all.push_back({"a report's naming sheet",
                       [this](MyDocument* doc) {
                           openFromSourceList(doc, QStringLiteral("Contact List"));
                           auto* report = qobject_cast<DVReportView*>(selectedController(doc));
                           ASSERT_NE(report, nullptr);
                           report->askForNameOpenButton();
                           QLineEdit* name = nullptr;
                           ASSERT_TRUE(settleUntil([&] {
                               for (auto* sheet : doc->window()->findChildren<QDialog*>())
                                   if (sheet->isVisible() && sheet->windowTitle() == QLatin1String("Report"))
                                       name = sheet->findChild<QLineEdit*>();
                               return name != nullptr;
                           }));
                           QApplication::setActiveWindow(name->window());
                           name->setFocus();
                           name->selectAll();
                           QTest::keyClicks(name, QStringLiteral("Contact Roll"));
                           settle();
                       },
                       [](const QString& package) {
                           EXPECT_FALSE(savedObject(package, QStringLiteral("Reports"), QStringLiteral("Contact Roll")).isNull());
                       }});
        all.push_back({"the form designer's control name",
                       [this](MyDocument* doc) {
                           DVFormDesignController* designer = openFormDesigner(doc, QStringLiteral("Contact Card"));
                           ASSERT_NE(designer, nullptr);
                           FDControl* control = designer->canvas()->controls().value(0);
                           ASSERT_NE(control, nullptr);
                           QApplication::setActiveWindow(doc->window());
                           QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, QPoint(control->labelOffset() + 5, control->height() / 2));
                           settle();
                           auto* pane = designer->inspector()->findChild<FDOptionsActionPane*>();
                           ASSERT_NE(pane, nullptr);
                           QLineEdit* name = pane->findChildren<QLineEdit*>().value(0);
                           ASSERT_TRUE(name && name->isEnabled()) << "no control chosen";
                           name->setFocus();
                           name->selectAll();
                           QTest::keyClicks(name, QStringLiteral("firstField"));
                           settle();
                       },
                       [](const QString& package) {
                           const FormDefinition form(savedObject(package, QStringLiteral("Forms"), QStringLiteral("Contact Card")));
                           ASSERT_FALSE(form.controls().isEmpty());
                           EXPECT_EQ(form.controls().first().info().scriptBridgeName(), QStringLiteral("firstField"));
                       }});
        all.push_back({"a new form's naming bar",
                       [this](MyDocument* doc) {
                           doc->createNewForm(nullptr);
                           DVFormDesignController* designer = nullptr;
                           ASSERT_TRUE(settleUntil([&] { return (designer = qobject_cast<DVFormDesignController*>(selectedController(doc))); }));
                           QLineEdit* name = designer->nameField();
                           ASSERT_TRUE(settleUntil([&] { return name->isVisible() && name->isEnabled(); }));
                           QApplication::setActiveWindow(doc->window());
                           name->setFocus();
                           QTest::keyClicks(name, QStringLiteral("Notes Form"));
                           settle();
                       },
                       [](const QString& package) {
                           EXPECT_FALSE(savedObject(package, QStringLiteral("Forms"), QStringLiteral("Notes Form")).isNull());
                       }});
        all.push_back({"a new script's naming bar",
                       [this](MyDocument* doc) {
                           doc->createNewScript(nullptr);
                           KTScriptViewController* editor = nullptr;
                           ASSERT_TRUE(settleUntil([&] {
                               return (editor = qobject_cast<KTScriptViewController*>(selectedController(doc))) && editor->attsIsOpen();
                           }));
                           QLineEdit* name = editor->nameField();
                           ASSERT_TRUE(settleUntil([&] { return name->isVisible() && name->isEnabled(); }));
                           QApplication::setActiveWindow(doc->window());
                           name->setFocus();
                           QTest::keyClicks(name, QStringLiteral("Helper"));
                           settle();
                       },
                       [](const QString& package) {
                           EXPECT_FALSE(savedObject(package, QStringLiteral("Scripts"), QStringLiteral("Helper")).isNull());
                       }});
        all.push_back({"a query's naming field",
                       [this](MyDocument* doc) {
                           DVQueryFilterView* bar = openFilterBar(doc);
                           ASSERT_NE(bar, nullptr);
                           DVQueryFilterComponent* row = bar->parameterComps().first();
                           choosePopUp(row->fieldPopUp(), QStringLiteral("Member"));
                           QTest::mouseClick(bar->mainHeader()->saveB(), Qt::LeftButton);
                           ASSERT_TRUE(settleUntil([&] { return bar->isAskingForName() && bar->askForNameField(); }));
                           doc->updateChangeCount(KTDocumentBase::ChangeCleared);  // the condition is not asked about
                           QApplication::setActiveWindow(doc->window());
                           bar->askForNameField()->setFocus();
                           QTest::keyClicks(bar->askForNameField(), QStringLiteral("Club"));
                           settle();
                       },
                       [](const QString& package) {
                           EXPECT_FALSE(savedObject(package, QStringLiteral("Queries"), QStringLiteral("Club")).isNull());
                       }});
        all.push_back({"the Inspector's name",
                       [this](MyDocument* doc) {
                           auto* overview = qobject_cast<DVOverview*>(selectedController(doc));
                           ASSERT_NE(overview, nullptr) << "the Overview is in front";
                           choose(QStringLiteral("Show Inspector"));
                           DVInspector* inspector = DVInspector::sharedInspector();
                           KTOverviewObjectView* queries = overview->list(DVOverview::Queries);
                           QTest::mouseClick(queries, Qt::LeftButton, Qt::NoModifier, queries->rectOfRow(0).center().toPoint());
                           settle();
                           ASSERT_FALSE(inspector->object().isNull()) << "no query chosen";
                           QTest::mouseClick(inspector->nameEditButton(), Qt::LeftButton);
                           QLineEdit* name = inspector->nameFieldView();
                           ASSERT_FALSE(name->isReadOnly());
                           name->selectAll();
                           QTest::keyClicks(name, QStringLiteral("Club Members"));
                           settle();
                       },
                       [](const QString& package) {
                           EXPECT_FALSE(savedObject(package, QStringLiteral("Queries"), QStringLiteral("Club Members")).isNull());
                       }});
        all.push_back({"the backup window's folder",
                       [this](MyDocument* doc) {
                           choose(QStringLiteral("Configure Backup\u2026"));
                           DVBackup* window = nullptr;
                           for (QWidget* w : QApplication::topLevelWidgets())
                               if (auto* shown = qobject_cast<DVBackup*>(w); shown && shown->isVisible())
                                   window = shown;
                           ASSERT_NE(window, nullptr);
                           QTest::mouseClick(window->addButtonControl(), Qt::LeftButton);
                           settle();
                           doc->updateChangeCount(KTDocumentBase::ChangeCleared);  // the new destination is not asked about
                           QApplication::setActiveWindow(window);
                           window->directoryField()->setFocus();
                           QTest::keyClicks(window->directoryField(), QStringLiteral("/tmp/typed folder"));
                           settle();
                       },
                       [](const QString& package) {
                           const std::optional<KTDict> objects = objectsOf(package);
                           ASSERT_TRUE(objects.has_value());
                           EXPECT_EQ(objects->list(QStringLiteral("Backups")).dictAt(0).string(QStringLiteral("Directory")),
                                     QStringLiteral("/tmp/typed folder"));
                       }});
        all.push_back({"the filter bar's value",
                       [this](MyDocument* doc) {
                           DVQueryFilterView* bar = openFilterBar(doc);
                           ASSERT_NE(bar, nullptr);
                           DVQueryFilterComponent* row = bar->parameterComps().first();
                           choosePopUp(row->fieldPopUp(), QStringLiteral("Name"));
                           doc->updateChangeCount(KTDocumentBase::ChangeCleared);  // the condition itself is not asked about
                           auto* operand = qobject_cast<QLineEdit*>(row->operandControl());
                           ASSERT_NE(operand, nullptr);
                           QApplication::setActiveWindow(doc->window());
                           operand->setFocus();
                           QTest::keyClicks(operand, QStringLiteral("Ada"));
                           settle();
                       },
                       {}});
        return all;
    }

    // The question of an edited document, once it shows: it asks to save the changes.
    void expectSaveQuestion()
    {
        ASSERT_TRUE(settleUntil([&] { return shownButton(QStringLiteral("Save")) != nullptr; })) << "nothing was asked";
        EXPECT_TRUE(shownAlertText().startsWith(QStringLiteral("Do you want to save the changes"))) << shownAlertText().toStdString();
    }
};

// Each kind of editor typed into, then Quit and the window's close button, each answered Save:
// the question comes, the program ends or the document closes, and the saved document holds what
// was typed.
TEST_F(JourneyEditsUnderWay, QuitAndCloseAskAboutWhatIsTypedAndSaveIt)
{
    const struct {
        const char* name;
        bool quits;
    } doors[] = {{"Quit", true}, {"the close button", false}};
    for (const auto& door : doors) {
        for (const Editor& editor : editors()) {
            SCOPED_TRACE(std::string(door.name) + ", " + editor.name);
            const QString name = QStringLiteral("%1 %2.kelto").arg(QLatin1String(door.name), QLatin1String(editor.name));
            MyDocument* doc = openSample(name);
            ASSERT_NE(doc, nullptr);
            editor.type(doc);
            if (HasFatalFailure())
                return;
            ASSERT_FALSE(doc->isDocumentEdited()) << "the edit is already entered";
            EXPECT_TRUE(menuItemEnabled(QStringLiteral("Revert to Saved")));
            quits_ = 0;
            if (door.quits)
                choose(QStringLiteral("Quit Kelto"));
            else
                doc->window()->close();
            expectSaveQuestion();
            if (HasFatalFailure())
                return;
            ASSERT_TRUE(answer(QStringLiteral("Save")));
            ASSERT_TRUE(settleUntil([&] { return controller()->documents().isEmpty(); })) << "the document stays open";
            EXPECT_EQ(quits_, door.quits ? 1 : 0);
            if (editor.saved)
                editor.saved(path(name));
        }
    }
}

// File ▸ Close and a script's Document.close() ask about what is typed as the close button does;
// Don't Save leaves the saved document as it was.
TEST_F(JourneyEditsUnderWay, FileCloseAndAScriptsCloseAskToo)
{
    for (const bool script : {false, true}) {
        SCOPED_TRACE(script ? "a script's close" : "File ▸ Close");
        const QString name = script ? QStringLiteral("Script close.kelto") : QStringLiteral("File close.kelto");
        MyDocument* doc = openSample(name);
        ASSERT_NE(doc, nullptr);
        if (script) {
            // The script waits until the person has typed (the test says so through a record).
            QString error;
            ASSERT_TRUE(doc->addObject(QStringLiteral("Scripts"),
                                       KTDict{{"Name", "Closer"},
                                              {"Code String",
                                               QStringLiteral("while (Data.value('Orders', 'Item', 2) != 'go') {}\n"
                                                              "Document.close(0);")}},
                                       &error))
                << error.toStdString();
            doc->switchToScriptRun(QStringLiteral("Closer"));
            settle();
        }
        DVTableDataTableView* grid = openGrid(doc, QStringLiteral("Contacts"));
        ASSERT_NE(grid, nullptr);
        typeIntoCell(grid, 1, QStringLiteral("Name"), QStringLiteral("J. Austen"));
        if (script)
            doc->database()->executeQuery(QStringLiteral("UPDATE Orders SET Item = 'go' WHERE id = 2"));
        else
            choose(QStringLiteral("Close"));
        ASSERT_TRUE(settleUntil([&] { return shownButton(QStringLiteral("Don’t Save")) != nullptr; })) << "nothing was asked";
        EXPECT_EQ(doc->database()->executeQuery(QStringLiteral("SELECT Name FROM Contacts WHERE id = 2"))->rowAtIndex(0).stringAt(0),
                  QStringLiteral("J. Austen"))
            << "the question came before what was typed was in the document";
        ASSERT_TRUE(answer(QStringLiteral("Don’t Save")));
        ASSERT_TRUE(settleUntil([&] { return controller()->documents().isEmpty(); }));
        EXPECT_EQ(savedAnswer(path(name), QStringLiteral("SELECT Name FROM Contacts WHERE id = 2")), QStringLiteral("Alan Turing"));
    }
}

// A text its field cannot read (letters in a Number cell or a Number field of a form) is not
// stored and not lost: Save saves the rest and says what the field takes, Quit's question says it
// too, Cancel leaves the text where it was typed, corrected it is saved at the next Quit.
TEST_F(JourneyEditsUnderWay, ARefusedTextIsSaidAndCanBeCorrected)
{
    const QString name = QStringLiteral("Refused.kelto");
    MyDocument* doc = openSample(name);
    ASSERT_NE(doc, nullptr);
    DVTableDataTableView* grid = openGrid(doc, QStringLiteral("Orders"));
    ASSERT_NE(grid, nullptr);
    typeIntoCell(grid, 0, QStringLiteral("Quantity"), QStringLiteral("13x"));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);

    choose(QStringLiteral("Save"));
    ASSERT_TRUE(settleUntil([&] { return shownButton(QStringLiteral("OK")) != nullptr; })) << "the Save said nothing";
    EXPECT_TRUE(shownAlertText().contains(QStringLiteral("\u201CQuantity\u201D takes a number."))) << shownAlertText().toStdString();
    ASSERT_TRUE(answer(QStringLiteral("OK")));
    ASSERT_TRUE(grid->isTypingIntoCell());
    EXPECT_EQ(editor->text(), QStringLiteral("13x"));
    EXPECT_EQ(savedAnswer(path(name), QStringLiteral("SELECT Quantity FROM Orders WHERE id = 1")).toDouble(), 3.0);

    choose(QStringLiteral("Quit Kelto"));
    ASSERT_TRUE(settleUntil([&] { return shownButton(QStringLiteral("Cancel")) != nullptr; })) << "nothing was asked";
    EXPECT_TRUE(shownAlertText().contains(QStringLiteral("\u201CQuantity\u201D takes a number."))) << shownAlertText().toStdString();
    EXPECT_NE(shownButton(QStringLiteral("Close")), nullptr) << "the person cannot choose to go without it";
    ASSERT_TRUE(answer(QStringLiteral("Cancel")));
    EXPECT_EQ(quits_, 0);
    ASSERT_TRUE(grid->isTypingIntoCell());
    EXPECT_EQ(editor->text(), QStringLiteral("13x"));

    // Close Tab keeps the tab, the text where it was typed, and says why.
    QToolTip::hideText();
    const int tabs = doc->tabView()->numberOfTabViewItems();
    choose(QStringLiteral("Close Tab"));
    ASSERT_TRUE(settleUntil([] { return QToolTip::isVisible(); })) << "nothing was said";
    EXPECT_TRUE(QToolTip::text().startsWith(QStringLiteral("\u201CQuantity\u201D takes a number."))) << QToolTip::text().toStdString();
    EXPECT_EQ(doc->tabView()->numberOfTabViewItems(), tabs);
    ASSERT_TRUE(grid->isTypingIntoCell());
    EXPECT_EQ(editor->text(), QStringLiteral("13x"));

    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Backspace);
    settle();
    choose(QStringLiteral("Quit Kelto"));
    expectSaveQuestion();
    ASSERT_TRUE(answer(QStringLiteral("Save")));
    ASSERT_TRUE(settleUntil([&] { return quits_ == 1; }));
    EXPECT_EQ(savedAnswer(path(name), QStringLiteral("SELECT Quantity FROM Orders WHERE id = 1")).toDouble(), 13.0);

    // The same in a Number field of a form made for the table, with the window's close button;
    // Close goes without it.
    doc = openSample(QStringLiteral("Refused form.kelto"));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(FDFormGenerator::generateForm(doc, QStringLiteral("Orders")));
    FDTextField* quantity = typeIntoFormField(doc, QStringLiteral("Orders"), QStringLiteral("Quantity"), QStringLiteral("lots"));
    ASSERT_NE(quantity, nullptr);
    doc->updateChangeCount(KTDocumentBase::ChangeCleared);  // the form made is not asked about
    doc->window()->close();
    ASSERT_TRUE(settleUntil([&] { return shownButton(QStringLiteral("Cancel")) != nullptr; })) << "nothing was asked";
    EXPECT_TRUE(shownAlertText().contains(QStringLiteral("\u201CQuantity\u201D takes a number."))) << shownAlertText().toStdString();
    ASSERT_TRUE(answer(QStringLiteral("Cancel")));
    EXPECT_EQ(quantity->text(), QStringLiteral("lots"));
    doc->window()->close();
    ASSERT_TRUE(answer(QStringLiteral("Close")));
    EXPECT_TRUE(settleUntil([&] { return controller()->documents().isEmpty(); }));
}

// Revert to Saved is offered while only an edit is under way (a grid's cell, a form's field, the
// Data window, a box of either designer), asks, and throws the edit away: the database holds what
// is saved, and the document then closes without a question, nothing typed coming back.
TEST_F(JourneyEditsUnderWay, RevertAsksAboutWhatIsTypedAndThrowsItAway)
{
    const QStringList reverted = {QStringLiteral("a grid's Text cell"), QStringLiteral("a form's field"), QStringLiteral("the Data window"),
                                  QStringLiteral("the table designer's Default box"), QStringLiteral("the form designer's canvas width")};
    QStringList tried;
    for (const Editor& editor : editors()) {
        if (!reverted.contains(QLatin1String(editor.name)))
            continue;
        tried << QLatin1String(editor.name);
        SCOPED_TRACE(editor.name);
        const QString name = QStringLiteral("Revert %1.kelto").arg(QLatin1String(editor.name));
        MyDocument* doc = openSample(name);
        ASSERT_NE(doc, nullptr);
        editor.type(doc);
        if (HasFatalFailure())
            return;
        ASSERT_FALSE(doc->isDocumentEdited());
        EXPECT_TRUE(menuItemEnabled(QStringLiteral("Revert to Saved")));
        QApplication::setActiveWindow(doc->window());
        choose(QStringLiteral("Revert to Saved"));
        ASSERT_TRUE(settleUntil([&] { return shownButton(QStringLiteral("Revert")) != nullptr; })) << "nothing was asked";
        ASSERT_TRUE(answer(QStringLiteral("Revert")));
        const QString sql = QStringLiteral("SELECT group_concat(Name, '|') || group_concat(IFNULL(Email, ''), '|') FROM Contacts");
        const QString saved = savedAnswer(path(name), sql);
        ASSERT_TRUE(settleUntil([&] {
            return !doc->hasChanges() && doc->database() && doc->database()->executeQuery(sql)->rowAtIndex(0).stringAt(0) == saved;
        })) << "what was typed is in the document";
        if (DVDataPanel* panel = DVDataPanel::lazySharedManager())
            panel->panel()->hide();
        EXPECT_FALSE(menuItemEnabled(QStringLiteral("Revert to Saved")));
        doc->window()->close();
        ASSERT_TRUE(settleUntil([&] { return controller()->documents().isEmpty(); })) << "the document asks again: " << shownAlertText().toStdString();
    }
    EXPECT_EQ(tried, reverted);
}

// Quit with two documents, each with something typed (a grid's cell, a form's field): each is
// asked about in turn and saved.
TEST_F(JourneyEditsUnderWay, QuitAsksAboutEveryDocument)
{
    MyDocument* grid = openSample(QStringLiteral("First.kelto"));
    MyDocument* form = openSample(QStringLiteral("Second.kelto"));
    ASSERT_TRUE(grid && form);
    QString record;
    ASSERT_NE(typeIntoFormField(form, QStringLiteral("Contact Card"), QStringLiteral("Email"), QStringLiteral("second@example.org"), &record), nullptr);
    QApplication::setActiveWindow(grid->window());
    typeIntoCell(openGrid(grid, QStringLiteral("Contacts")), 1, QStringLiteral("Name"), QStringLiteral("First"));
    choose(QStringLiteral("Quit Kelto"));
    for (int asked = 0; asked < 2; ++asked) {
        expectSaveQuestion();
        ASSERT_TRUE(answer(QStringLiteral("Save")));
    }
    ASSERT_TRUE(settleUntil([&] { return quits_ == 1; }));
    EXPECT_EQ(savedAnswer(path(QStringLiteral("First.kelto")), QStringLiteral("SELECT Name FROM Contacts WHERE id = 2")), QStringLiteral("First"));
    EXPECT_EQ(savedAnswer(path(QStringLiteral("Second.kelto")), QStringLiteral("SELECT Email FROM Contacts WHERE id = ") + record),
              QStringLiteral("second@example.org"));
}

// Another document's window coming to the front, and the close of the tab typed in, write what
// was typed into its record (the Data window's text too) and mark the document changed.
TEST_F(JourneyEditsUnderWay, AnotherDocumentInFrontAndATabClosedWriteWhatIsTyped)
{
    MyDocument* doc = openSample(QStringLiteral("Left.kelto"));
    MyDocument* other = openSample(QStringLiteral("Other.kelto"));
    ASSERT_TRUE(doc && other);
    auto name = [&](int id) {
        return doc->database()->executeQuery(QStringLiteral("SELECT Name FROM Contacts WHERE id = %1").arg(id))->rowAtIndex(0).stringAt(0);
    };

    QApplication::setActiveWindow(doc->window());
    ASSERT_NE(typeIntoDataWindow(doc, QStringLiteral("From the panel")), nullptr);
    QApplication::setActiveWindow(other->window());
    ASSERT_TRUE(settleUntil([&] { return name(1) == QLatin1String("From the panel"); }));
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_FALSE(other->isDocumentEdited());
    DVDataPanel::lazySharedManager()->panel()->hide();

    doc->updateChangeCount(KTDocumentBase::ChangeCleared);
    QApplication::setActiveWindow(doc->window());
    typeIntoCell(openGrid(doc, QStringLiteral("Contacts")), 1, QStringLiteral("Name"), QStringLiteral("Typed in the tab"));
    clickTabClose(doc, QStringLiteral("Contacts"));
    EXPECT_EQ(name(2), QStringLiteral("Typed in the tab"));
    EXPECT_TRUE(doc->isDocumentEdited());
}

// The end of the desktop session asks what Quit asks about what is typed: Save keeps it and the
// program ends; Cancel cancels the session's end.
TEST_F(JourneyEditsUnderWay, TheEndOfTheSessionAsksAboutWhatIsTyped)
{
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "Save" : "Cancel");
        const QString name = save ? QStringLiteral("Session saved.kelto") : QStringLiteral("Session cancelled.kelto");
        MyDocument* doc = openSample(name);
        ASSERT_NE(doc, nullptr);
        typeIntoCell(openGrid(doc, QStringLiteral("Contacts")), 1, QStringLiteral("Name"), QStringLiteral("At the end"));
        quits_ = 0;
        bool answered = false;
        answerWhenShown(save ? QStringLiteral("Save") : QStringLiteral("Cancel"), &answered);
        const bool ends = controller()->endOfSession([] { return true; });
        EXPECT_TRUE(answered);
        EXPECT_EQ(ends, save);
        if (save) {
            ASSERT_TRUE(settleUntil([&] { return quits_ == 1 && controller()->documents().isEmpty(); }));
            EXPECT_EQ(savedAnswer(path(name), QStringLiteral("SELECT Name FROM Contacts WHERE id = 2")), QStringLiteral("At the end"));
        } else {
            settle();
            EXPECT_EQ(controller()->documents().size(), 1);
            EXPECT_EQ(quits_, 0);
            doc->updateChangeCount(KTDocumentBase::ChangeCleared);
            doc->close();
            settle();
        }
    }
}

// Quit and File ▸ Close answered Cancel, with the Data window shown and a cell typed into: what is
// typed next into the Data window, left by a click on the grid as the window system does it (the
// grid's window made active first), lands in the record the Data window shows; so does what is
// typed next into a grid's cell.
TEST_F(JourneyEditsUnderWay, WhatIsTypedAfterAQuestionAnsweredCancelLands)
{
    const struct {
        const char* door;
        bool typedReturn;  // the cell typed into before the question was left with Return
    } cases[] = {{"Quit Kelto", false}, {"Close", false}, {"Quit Kelto", true}, {"Close", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.door) + (c.typedReturn ? ", after a Return" : ""));
        MyDocument* doc = openSample(QStringLiteral("Cancelled %1 %2.kelto").arg(QLatin1String(c.door)).arg(c.typedReturn));
        ASSERT_NE(doc, nullptr);
        DVTableDataTableView* grid = openGrid(doc, QStringLiteral("Contacts"));
        ASSERT_NE(grid, nullptr);
        auto* rows = qobject_cast<DVTableEditView*>(grid->model());
        ASSERT_NE(rows, nullptr);
        const auto stored = [&](const QString& field, qint64 id) {
            return doc->database()->executeQuery(QStringLiteral("SELECT %1 FROM Contacts WHERE id = %2").arg(field).arg(id))->rowAtIndex(0).stringAt(0);
        };

        typeIntoCell(grid, 2, QStringLiteral("Name"), QStringLiteral("12"));
        if (c.typedReturn) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            settle();
        }
        QApplication::setActiveWindow(doc->window());
        choose(QLatin1String(c.door));
        ASSERT_TRUE(answer(QStringLiteral("Cancel")));
        ASSERT_EQ(stored(QStringLiteral("Name"), rows->rowidAt(2)), QStringLiteral("12"));

        // The Data window, pointed at the Email of the fourth contact, typed into and left.
        clickCell(grid, 3, QStringLiteral("Email"));
        KTToolbarItem* data = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Data"));
        ASSERT_NE(data, nullptr);
        data->sendAction();
        DVDataPanel* panel = DVDataPanel::lazySharedManager();
        ASSERT_TRUE(settleUntil([&] { return panel && panel->panel()->isVisible(); }));
        clickCell(grid, 3, QStringLiteral("Email"));
        const qint64 record = rows->rowidAt(3);
        ASSERT_GE(record, 0);
        ASSERT_EQ(panel->recordId(), record);
        QApplication::setActiveWindow(panel->panel());
        QTest::mouseClick(panel->textCtrl()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
        panel->textCtrl()->selectAll();
        QTest::keyClicks(panel->textCtrl(), QStringLiteral("  spaced  "));
        settle();
        clickCell(grid, 0, QStringLiteral("Name"));
        ASSERT_TRUE(settleUntil([&] { return stored(QStringLiteral("Email"), record) == QLatin1String("  spaced  "); }))
            << "the Data window's text did not land: " << stored(QStringLiteral("Email"), record).toStdString();
        panel->panel()->hide();
        settle();

        // A grid's cell typed into and left with a click on another cell.
        typeIntoCell(grid, 1, QStringLiteral("Name"), QStringLiteral("Ada L."));
        clickCell(grid, 0, QStringLiteral("Email"));
        ASSERT_TRUE(settleUntil([&] { return stored(QStringLiteral("Name"), rows->rowidAt(1)) == QLatin1String("Ada L."); }));

        doc->updateChangeCount(KTDocumentBase::ChangeCleared);
        doc->close();
        settle();
    }
}


// Keys that reach the Data window before the window system has made it the active window (its
// writes still suspended) are written when the person then chooses another cell of the grid or
// closes the window, into the record the window showed.
TEST_F(JourneyEditsUnderWay, WhatReachesTheDataWindowBeforeItIsActiveLands)
{
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "the Data window closed" : "another cell chosen");
        MyDocument* doc = openSample(closed ? QStringLiteral("Early keys closed.kelto") : QStringLiteral("Early keys.kelto"));
        ASSERT_NE(doc, nullptr);
        DVTableDataTableView* grid = openGrid(doc, QStringLiteral("Contacts"));
        ASSERT_NE(grid, nullptr);
        auto* rows = qobject_cast<DVTableEditView*>(grid->model());
        clickCell(grid, 2, QStringLiteral("Email"));
        KTToolbarItem* data = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Data"));
        ASSERT_NE(data, nullptr);
        data->sendAction();
        DVDataPanel* panel = DVDataPanel::lazySharedManager();
        ASSERT_TRUE(settleUntil([&] { return panel && panel->panel()->isVisible(); }));
        clickCell(grid, 2, QStringLiteral("Email"));
        const qint64 record = rows->rowidAt(2);
        ASSERT_EQ(panel->recordId(), record);
        // The grid's window is the active one: the Data window's writes wait.
        ASSERT_TRUE(settleUntil([&] {
            QApplication::setActiveWindow(grid->window());
            return !panel->panel()->isActiveWindow();
        }));
        ASSERT_TRUE(panel->writesSuspended());
        panel->textCtrl()->selectAll();
        QTest::keyClicks(panel->textCtrl(), QStringLiteral("early@example.org"));
        settle();
        if (closed)
            panel->panel()->close();
        else
            clickCell(grid, 0, QStringLiteral("Name"));
        const auto email = [&] {
            return doc->database()->executeQuery(QStringLiteral("SELECT Email FROM Contacts WHERE id = %1").arg(record))->rowAtIndex(0).stringAt(0);
        };
        ASSERT_TRUE(settleUntil([&] { return email() == QLatin1String("early@example.org"); })) << email().toStdString();
        EXPECT_TRUE(doc->isDocumentEdited());
        panel->panel()->hide();
        doc->updateChangeCount(KTDocumentBase::ChangeCleared);
        doc->close();
        settle();
    }
}

// The Data window shows a cell of one document while another document closes (its tabs clean up,
// the document goes): the Data window keeps the cell and what is typed into it, and writes it
// when the person leaves it.
TEST_F(JourneyEditsUnderWay, AnotherDocumentClosingLeavesTheDataWindowsCellAlone)
{
    MyDocument* other = openSample(QStringLiteral("Closing beside.kelto"));
    ASSERT_NE(other, nullptr);
    ASSERT_NE(openGrid(other, QStringLiteral("Orders")), nullptr);
    MyDocument* doc = openSample(QStringLiteral("Typed beside.kelto"));
    ASSERT_NE(doc, nullptr);
    DVTableDataTableView* grid = openGrid(doc, QStringLiteral("Contacts"));
    ASSERT_NE(grid, nullptr);
    auto* rows = qobject_cast<DVTableEditView*>(grid->model());
    clickCell(grid, 2, QStringLiteral("Email"));
    doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Data"))->sendAction();
    DVDataPanel* panel = DVDataPanel::lazySharedManager();
    ASSERT_TRUE(settleUntil([&] { return panel && panel->panel()->isVisible(); }));
    clickCell(grid, 2, QStringLiteral("Email"));
    const qint64 record = rows->rowidAt(2);
    ASSERT_EQ(panel->recordId(), record);
    panel->textCtrl()->selectAll();
    QTest::keyClicks(panel->textCtrl(), QStringLiteral("beside@example.org"));
    settle();

    other->updateChangeCount(KTDocumentBase::ChangeCleared);
    other->close();
    settle();
    EXPECT_EQ(panel->recordId(), record);
    EXPECT_EQ(panel->textCtrl()->toPlainText(), QStringLiteral("beside@example.org"));

    clickCell(grid, 0, QStringLiteral("Name"));
    const auto email = [&] {
        return doc->database()->executeQuery(QStringLiteral("SELECT Email FROM Contacts WHERE id = %1").arg(record))->rowAtIndex(0).stringAt(0);
    };
    ASSERT_TRUE(settleUntil([&] { return email() == QLatin1String("beside@example.org"); })) << email().toStdString();
    panel->panel()->hide();
    doc->updateChangeCount(KTDocumentBase::ChangeCleared);
    doc->close();
    settle();
}

// Text typed into a form's field and not yet taken stays as typed while the form is read again
// for another writer's change (an import ending refreshes every view, the Data window writing
// the record reads the form again): neither stored behind the person's back nor thrown away,
// and Return then stores it.
TEST_F(JourneyEditsUnderWay, TypingInAFormFieldOutlastsAReadingAgainOfTheForm)
{
    MyDocument* doc = openSample(QStringLiteral("Form read again.kelto"));
    ASSERT_NE(doc, nullptr);
    const auto name = [&](const QString& record) {
        return doc->database()->executeQuery(QStringLiteral("SELECT Name FROM Contacts WHERE id = ?"), {record})->rowAtIndex(0).stringAt(0);
    };
    const struct {
        const char* reading;
        std::function<void(DVFormDataController*)> readAgain;
    } readings[] = {
        {"every view refreshed", [doc](DVFormDataController*) { doc->refreshAll(); }},
        {"the form's record read again", [](DVFormDataController* form) { form->reloadData(); }},
    };
    for (const auto& r : readings) {
        SCOPED_TRACE(r.reading);
        const QString typed = QStringLiteral("Ada, %1").arg(QLatin1String(r.reading));
        QString record;
        FDTextField* field = typeIntoFormField(doc, QStringLiteral("Contact Card"), QStringLiteral("Name"), typed, &record);
        ASSERT_NE(field, nullptr);
        const QString before = name(record);
        auto* container = qobject_cast<DVFormDataContainer*>(selectedController(doc));
        ASSERT_NE(container, nullptr);
        r.readAgain(container->activeEditor());
        settle();
        EXPECT_EQ(name(record), before);
        EXPECT_EQ(field->text(), typed);
        EXPECT_TRUE(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        EXPECT_EQ(name(record), typed);
    }
    doc->updateChangeCount(KTDocumentBase::ChangeCleared);
    doc->close();
    settle();
}

// A long text is written into the Item of the first order as the person double-clicks the
// Quantity of the second: from the Data window (keys that came while the document's window was
// active, written as the click chooses another cell), or from the cell's own editor (left by the
// click). The double-click opens the cell it began on, and what is typed goes there: the Data
// window's write leaves the columns as they are, and a column widened by the cell's own write
// moves the click with the cell it pressed.
TEST_F(JourneyEditsUnderWay, ADoubleClickOpensTheCellItBeganOnWhateverTheWriteItCausesWidens)
{
    MyDocument* doc = openSample(QStringLiteral("Widened.kelto"));
    ASSERT_NE(doc, nullptr);
    DVTableDataTableView* grid = openGrid(doc, QStringLiteral("Orders"));
    ASSERT_NE(grid, nullptr);
    auto* rows = qobject_cast<DVTableEditView*>(grid->model());
    const int item = columnNamed(grid->model(), QStringLiteral("Item"));
    const int quantity = columnNamed(grid->model(), QStringLiteral("Quantity"));
    const auto stored = [&](int row, const char* column) {
        return doc->database()
            ->executeQuery(QStringLiteral("SELECT %1 FROM Orders WHERE id = ?").arg(QLatin1String(column)), {rows->rowidAt(row)})
            ->rowAtIndex(0)
            .stringAt(0);
    };
    const struct {
        const char* from;
        bool dataWindow;
    } writes[] = {{"the Data window", true}, {"the cell's own editor", false}};
    int n = 0;
    for (const auto& w : writes) {
        SCOPED_TRACE(w.from);
        const QString wide = QString(60 + 60 * n, QLatin1Char('W'));
        const QString number = QString::number(7 + n++);
        DVDataPanel* panel = nullptr;
        if (w.dataWindow) {
            clickCell(grid, 0, QStringLiteral("Item"));
            doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Data"))->sendAction();
            panel = DVDataPanel::lazySharedManager();
            ASSERT_TRUE(settleUntil([&] { return panel && panel->panel()->isVisible(); }));
            clickCell(grid, 0, QStringLiteral("Item"));
            ASSERT_EQ(panel->column(), QStringLiteral("Item"));
            QApplication::setActiveWindow(grid->window());
            settle();
            panel->textCtrl()->selectAll();
            QTest::keyClicks(panel->textCtrl(), wide);
            ASSERT_TRUE(panel->isEditing());
            ASSERT_TRUE(panel->writesSuspended());
        } else {
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(grid->model()->index(0, item)).center());
            settle();
            QWidget* editor = QApplication::focusWidget();
            ASSERT_TRUE(editor && grid->viewport()->isAncestorOf(editor));
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, wide);
        }
        doubleClick(grid, grid->visualRect(grid->model()->index(1, quantity)).center(), 1000000 * n);
        settle();
        EXPECT_EQ(stored(0, "Item"), wide);
        EXPECT_EQ(grid->editingColumn(), quantity);
        QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : grid, number);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : grid, Qt::Key_Return);
        settle();
        EXPECT_EQ(stored(1, "Quantity").toDouble(), number.toDouble());
        EXPECT_EQ(stored(1, "Item"), QStringLiteral("Pencil"));
        if (panel)
            panel->panel()->hide();
        settle();
    }
    doc->updateChangeCount(KTDocumentBase::ChangeCleared);
    doc->close();
    settle();
}

// The person presses on a row, scrolls the grid with the button still down, and moves the mouse:
// the row chosen is the one under the mouse, and the grid stays where it was scrolled (a click
// does not follow the person's own scrolling).
TEST_F(JourneyEditsUnderWay, ScrollingWithTheButtonDownChoosesTheRowUnderTheMouse)
{
    MyDocument* doc = openSample(QStringLiteral("Scrolled drag.kelto"));
    ASSERT_NE(doc, nullptr);
    DVTableDataTableView* grid = openLongOrders(doc);
    ASSERT_NE(grid, nullptr);
    const int item = columnNamed(grid->model(), QStringLiteral("Item"));
    const QPoint pressed = grid->visualRect(grid->model()->index(1, item)).center();
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, pressed);
    for (int turn = 0; turn < 5; ++turn) {
        QWheelEvent wheel(QPointF(pressed), QPointF(grid->viewport()->mapToGlobal(pressed)), QPoint(), QPoint(0, -120),
                          Qt::LeftButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &wheel);
    }
    const int scrolled = grid->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    const QPoint to = pressed + QPoint(0, grid->rowHeight(1));
    const int under = grid->rowAt(to.y());
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(grid->viewport()->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    settle();
    EXPECT_EQ(grid->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(grid->currentIndex().row(), under);
    doc->updateChangeCount(KTDocumentBase::ChangeCleared);
    doc->close();
    settle();
}

// The person double-clicks a row as the grid moves down in its window (the filter bar opening
// above it): the second click, at the same place of the screen, goes on with the first, to the
// row it pressed, and what is typed goes to that row's record.
TEST_F(JourneyEditsUnderWay, ADoubleClickGoesOnWithItsFirstClickAsTheGridMovesInItsWindow)
{
    MyDocument* doc = openSample(QStringLiteral("Grid moved.kelto"));
    ASSERT_NE(doc, nullptr);
    DVTableDataTableView* grid = openLongOrders(doc);
    ASSERT_NE(grid, nullptr);
    auto* rows = qobject_cast<DVTableEditView*>(grid->model());
    const int item = columnNamed(grid->model(), QStringLiteral("Item"));
    const auto itemOf = [&](qint64 id) {
        return doc->database()->executeQuery(QStringLiteral("SELECT Item FROM Orders WHERE id = ?"), {id})->rowAtIndex(0).stringAt(0);
    };
    const QPoint screen = grid->viewport()->mapToGlobal(grid->visualRect(grid->model()->index(4, item)).center());
    const qint64 aimed = rows->rowidAt(4);
    quint64 time = 7000000;
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        const QPoint at = grid->viewport()->mapFromGlobal(screen);
        QMouseEvent event(type, QPointF(at), QPointF(screen), Qt::LeftButton, buttons, Qt::NoModifier);
        event.setTimestamp(time += 40);
        QApplication::sendEvent(grid->viewport(), &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Query"))->sendAction();
    ASSERT_TRUE(settleUntil([&] { return grid->rowAt(grid->viewport()->mapFromGlobal(screen).y()) < 3; }))
        << "the grid did not move down under the mouse";
    const qint64 underNow = rows->rowidAt(grid->rowAt(grid->viewport()->mapFromGlobal(screen).y()));
    const QString underBefore = itemOf(underNow);
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    settle();
    ASSERT_TRUE(grid->isEditingCell());
    EXPECT_EQ(grid->editingRecord(), aimed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Aimed"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(itemOf(aimed).toStdString(), "Aimed");
    EXPECT_EQ(itemOf(underNow).toStdString(), underBefore.toStdString());
    doc->updateChangeCount(KTDocumentBase::ChangeCleared);
    doc->close();
    settle();
}

// A text the Birthday cell refuses stays in its editor after Save says so; another window is the
// active one as the person clicks Add Record, then the person clicks a cell of another row. The
// editor left as the grid chooses the new row, and as the click chooses another, is not taken for
// a Return: one record is added, by Add Record, and no editor opens on a record nobody chose.
TEST_F(JourneyEditsUnderWay, AnEditorLeftForAnotherRowIsNoReturn)
{
    MyDocument* doc = openSample(QStringLiteral("Left editor.kelto"));
    ASSERT_NE(doc, nullptr);
    DVTableDataTableView* grid = openGrid(doc, QStringLiteral("Contacts"));
    ASSERT_NE(grid, nullptr);
    const auto records = [&] {
        return doc->database()->executeQuery(QStringLiteral("SELECT group_concat(id) FROM Contacts"))->rowAtIndex(0).stringAt(0).toStdString();
    };
    clickCell(grid, 0, QStringLiteral("Birthday"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    choose(QStringLiteral("Save"));
    ASSERT_TRUE(settleUntil([&] { return shownButton(QStringLiteral("OK")) != nullptr; })) << "the Save said nothing";
    ASSERT_TRUE(answer(QStringLiteral("OK")));
    ASSERT_TRUE(grid->isEditingCell()) << "the refused text stays where it was typed";
    QWidget other;
    other.resize(100, 100);
    other.show();
    QApplication::setActiveWindow(&other);
    settle();
    doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Add Record"))->sendAction();
    settle();
    EXPECT_EQ(records(), "1,2,3,4,5");
    EXPECT_FALSE(grid->isEditingCell() && grid->currentIndex().row() != 4) << "an editor opened on row " << grid->currentIndex().row();
    QApplication::setActiveWindow(grid->window());
    settle();
    clickCell(grid, 2, QStringLiteral("Email"));
    EXPECT_EQ(records(), "1,2,3,4,5");
    doc->updateChangeCount(KTDocumentBase::ChangeCleared);
    doc->close();
    settle();
}
