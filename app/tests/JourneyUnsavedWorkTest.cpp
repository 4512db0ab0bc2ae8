// Unsaved work in the tab in front meets a change of the document's objects made elsewhere: an
// import through File ▸ Import… and its sheet, a template added from the Templates panel, another
// object deleted from the source list. Each reloads every tab afterwards; none of them throws the
// tab's work away: typed code, a field added in the designer and not yet committed, a report's
// typed line, a form control dragged on the canvas (with its undo step), a condition in a grid's
// filter bar; nor decides anything for the person: a table or a script still being named keeps
// waiting for its name. Saved and opened again, the document holds it.

#include "app/tests/KTJourney.h"

#include "core/data/FDControlArchiver.h"
#include "core/data/KTDatabase.h"
#include "core/data/NSData_Base64.h"
#include "design/DVTableDesignView.h"
#include "exchange/KTTemplateDownloader.h"
#include "exchange/KTTemplateInfo.h"
#include "exchange/KTTemplatePanel.h"
#include "exchange/tests/TemplateServiceServer.h"
#include "forms/design/DVFormDesignController.h"
#include "forms/design/FDCanvas.h"
#include "forms/design/FDControl.h"
#include "platform/KTPropertyList.h"
#include "platform/KTToolbar.h"
#include "records/DVTableEditContainer.h"
#include "records/DVTableEditView.h"
#include "reports/editor/DVReportView.h"
#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/editor/KTScriptViewController.h"
#include "shell/bars/DVBottomButton.h"
#include "shell/bars/DVQueryFilterComponent.h"
#include "shell/bars/DVQueryFilterView.h"
#include "toolkit/controls/RNEasyTableView.h"
#include "toolkit/controls/WhitePopUpButton.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTextEdit>
#include <QUndoStack>
#include <QToolBar>
#include <QToolButton>

namespace {

// Gives the first tab whose controller is a T, in front or not. The checks after a change use it
// because the change may have brought another tab to the front. If two tabs hold a T, the earlier
// one in tabControllers() wins; with none the result is null, which most callers report as a lost
// tab.
template <class T>
T* openController(MyDocument* doc)
{
    for (QObject* controller : doc->tabControllers())
        if (auto* found = dynamic_cast<T*>(controller))
            return found;
    return nullptr;
}

// Reads the code from the document's own list of scripts, not from an open editor, so it shows
// what the document holds. The text for a missing script differs from an empty string, so a script
// without code is not mistaken for one that does not exist.
QString scriptCode(MyDocument* doc, const QString& name)
{
    for (const KTDict& script : doc->scripts().dicts())
        if (script.string(QStringLiteral("Name")) == name)
            return script.string(QStringLiteral("Code String"));
    return QStringLiteral("(no script)");
}

// One kind of unsaved work: made in the tab in front, then looked for while the document is open
// and once it was saved and opened again.
struct Work {
    // Appears in failure traces and in the name of the document made for this work.
    const char* name;
    // Its ASSERT macros return only from the function itself, so whoever calls it has to ask
    // HasFatalFailure() before going on.
    std::function<void(MyDocument*)> make;
    // Runs after the change and before the save, on the same open document that make worked on.
    std::function<void(MyDocument*)> kept;
    std::function<void(MyDocument*)> stored;  // none: the work is not a part of the document
};

// Pairs each kind of work from works() with one change supplied by a test. eachWorkThrough()
// drives the fixed order: make the work, make the change, check it in the open document, save and
// reopen, check it again. A new kind of work added to works() is thereby run against every change.
class JourneyUnsavedWork : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        // The designer offers a form for a new table once it is committed: no form is made.
        DVTableDesignView::setResponder([](const QString&, const QString&, const QStringList& buttons) {
            // An alert without that button gets its first one; value(0) gives an empty string
            // rather than failing when the list is empty.
            return buttons.contains(QStringLiteral("Don't Create")) ? QStringLiteral("Don't Create") : buttons.value(0);
        });
        KTModalAlert::setResponder([](const QString&, const QString&, const QStringList& buttons) {
            // Lets the deletion test pass a confirmation that offers Delete, while any other alert
            // is answered with its first button.
            return buttons.contains(QStringLiteral("Delete")) ? QStringLiteral("Delete") : buttons.value(0);
        });
    }
    void TearDown() override
    {
        // The responder is set through a static call and would outlive this fixture, so an empty
        // one takes its place.
        DVTableDesignView::setResponder({});
        Journey::TearDown();
    }

    // Looks a button up by its object name, which has to equal the item's identifier; null when
    // the toolbar shows no such button.
    QToolButton* toolbarButton(MyDocument* doc, const QString& identifier)
    {
        QToolBar* bar = doc->window()->toolbar()->widget();
        for (auto* button : bar->findChildren<QToolButton*>())
            if (button->objectName() == identifier)
                return button;
        return nullptr;
    }

    // The kinds of unsaved work, each in the tab in front.
    std::vector<Work> works()
    {
        // Begins with a space and a comment mark, so it can follow the last line of the script
        // without changing what that line does. The lambdas below capture it by value, since they
        // are called after works() has returned.
        const QString typedCode = QStringLiteral(" // typed, not saved");
        std::vector<Work> all;

        // Code typed at the end of a script, the editor never left.
        all.push_back({"typed code",
                       [this, typedCode](MyDocument* doc) {
                           openFromSourceList(doc, QStringLiteral("Count Orders"));
                           auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc));
                           ASSERT_NE(editor, nullptr);
                           KTScriptEditorTextView* text = editor->textView();
                           // Keyboard focus takes effect only in the active window, so the window
                           // is activated before the editor is given focus.
                           QApplication::setActiveWindow(doc->window());
                           text->setFocus();
                           // The checks use endsWith(), so the typing has to land after the last
                           // character.
                           text->moveCursor(QTextCursor::End);
                           QTest::keyClicks(text, typedCode);
                           settle();
                       },
                       [typedCode](MyDocument* doc) {
                           auto* editor = openController<KTScriptViewController>(doc);
                           ASSERT_NE(editor, nullptr) << "the editor's tab is gone";
                           EXPECT_TRUE(editor->textView()->toPlainText().endsWith(typedCode))
                               << editor->textView()->toPlainText().toStdString();
                       },
                       [typedCode](MyDocument* doc) {
                           // Asks the reopened document's stored scripts rather than an editor,
                           // which proves that the save took the typed text along.
                           EXPECT_TRUE(scriptCode(doc, QStringLiteral("Count Orders")).endsWith(typedCode))
                               << scriptCode(doc, QStringLiteral("Count Orders")).toStdString();
                       }});

        // A new table named in the designer, then a field added to it and named, not committed.
        all.push_back({"designer field",
                       [this](MyDocument* doc) {
                           doc->createNewTable(nullptr);
                           DVTableDesignView* d = nullptr;
                           // The condition assigns as well as tests: d is set on each poll and the
                           // wait ends once the front tab holds a table designer.
                           ASSERT_TRUE(settleUntil([&] { return (d = dynamic_cast<DVTableDesignView*>(selectedController(doc))); }));
                           QLineEdit* name = d->askForNameText();
                           // A disabled field takes no key events, so typing waits until the name
                           // field is both shown and enabled.
                           ASSERT_TRUE(settleUntil([&] { return name->isVisible() && name->isEnabled(); }));
                           QTest::keyClicks(name, QStringLiteral("Notes"));
                           QTest::keyClick(name, Qt::Key_Return);
                           settle();
                           // Return has committed the name by now: the table exists, and only the
                           // field added next is unsaved.
                           ASSERT_TRUE(doc->database()->tablesList().contains(QStringLiteral("Notes")));
                           // Taken before the click, the row count is also the index of the row
                           // about to be added. With only id in the grid it is 1, the new field is
                           // edited at row 1, and the later check expects 2 rows.
                           const int rows = d->numberOfRowsInTableView();
                           QToolButton* add = toolbarButton(doc, QStringLiteral("Add Field"));
                           ASSERT_NE(add, nullptr);
                           QTest::mouseClick(add, Qt::LeftButton);
                           settle(100);
                           RNEasyTableView* grid = d->tableView();
                           // indexWidget() returns null unless an editor is placed in that cell,
                           // so this also proves that the new row's name is open for editing.
                           auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(rows, 0)));
                           ASSERT_NE(editor, nullptr) << "the new field's name is not being edited";
                           QTest::keyClicks(editor, QStringLiteral("Note"));
                           QTest::keyClick(editor, Qt::Key_Return);
                           settle();
                           // Guards the premise of the case: were Note already in the database
                           // here, the change would have no unsaved field to endanger.
                           ASSERT_EQ(doc->database()->allNamesForTable(QStringLiteral("Notes")), QStringList{"id"})
                               << "the field is not committed yet";
                       },
                       [](MyDocument* doc) {
                           // By now the field has to be in the database itself, not just in the
                           // designer: the change may commit it but not drop it.
                           EXPECT_EQ(doc->database()->allNamesForTable(QStringLiteral("Notes")), (QStringList{"id", "Note"}));
                           // An open designer is not required here, as the field is already safe
                           // in the table. If there is one, it has to show exactly id and Note; a
                           // third row would mean the field was added twice.
                           if (auto* d = openController<DVTableDesignView>(doc))
                               EXPECT_EQ(d->numberOfRowsInTableView(), 2);
                       },
                       [](MyDocument* doc) {
                           EXPECT_EQ(doc->database()->allNamesForTable(QStringLiteral("Notes")), (QStringList{"id", "Note"}));
                       }});

        // A new table whose name is being typed, not yet confirmed.
        all.push_back({"table being named",
                       [this](MyDocument* doc) {
                           choose(QStringLiteral("New Table"));
                           DVTableDesignView* d = nullptr;
                           ASSERT_TRUE(settleUntil([&] { return (d = dynamic_cast<DVTableDesignView*>(selectedController(doc))); }));
                           QLineEdit* name = d->askForNameText();
                           // The name prompt has to be out before typing; the first test in the
                           // chain also keeps the wait from ending on a field that is shown too
                           // early.
                           ASSERT_TRUE(settleUntil([&] { return d->attsIsOut() && name->isVisible() && name->isEnabled(); }));
                           // No Return follows, so the name stays half typed and the designer
                           // keeps waiting.
                           QTest::keyClicks(name, QStringLiteral("Half"));
                           settle();
                       },
                       [](MyDocument* doc) {
                           // No table may have been created under a default name on the person's
                           // behalf.
                           EXPECT_FALSE(doc->database()->tablesList().contains(QStringLiteral("untitled 1")));
                           auto* d = openController<DVTableDesignView>(doc);
                           ASSERT_NE(d, nullptr) << "the designer's tab is gone";
                           // The three checks together describe a designer still waiting: the
                           // table is new, the prompt is out, and the typed letters are untouched.
                           EXPECT_TRUE(d->isNewInstance());
                           EXPECT_TRUE(d->attsIsOut());
                           EXPECT_EQ(d->askForNameText()->text(), QStringLiteral("Half"));
                       },
                       {}});

        // A new script with typed code, its name not given yet.
        all.push_back({"script being named",
                       [this](MyDocument* doc) {
                           doc->createNewScript(nullptr);
                           KTScriptViewController* editor = nullptr;
                           // The left side of the && sets editor and stops the test when it is
                           // null, so attsIsOpen() is called only on a real editor.
                           ASSERT_TRUE(settleUntil([&] {
                               return (editor = qobject_cast<KTScriptViewController*>(selectedController(doc))) && editor->attsIsOpen();
                           }));
                           KTScriptEditorTextView* text = editor->textView();
                           QApplication::setActiveWindow(doc->window());
                           text->setFocus();
                           // The keys go to the code view while the name prompt is open, which
                           // leaves a script with code but no name.
                           QTest::keyClicks(text, QStringLiteral("var half = 1;"));
                           settle();
                       },
                       [](MyDocument* doc) {
                           // Compares with the text scriptCode() returns for a missing script, so
                           // even a script stored with empty code would fail here.
                           EXPECT_EQ(scriptCode(doc, QStringLiteral("untitled 1")), QStringLiteral("(no script)"));
                           auto* editor = openController<KTScriptViewController>(doc);
                           ASSERT_NE(editor, nullptr) << "the editor's tab is gone";
                           EXPECT_TRUE(editor->name().isEmpty()) << editor->name().toStdString();
                           EXPECT_TRUE(editor->attsIsOpen());
                           EXPECT_EQ(editor->textView()->toPlainText(), QStringLiteral("var half = 1;"));
                       },
                       {}});

        // A line typed at the end of a report.
        all.push_back({"report line",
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
                       [](MyDocument* doc) {
                           auto* report = openController<DVReportView>(doc);
                           ASSERT_NE(report, nullptr) << "the report's tab is gone";
                           // A refreshed report reads its text again off the window's thread.
                           ASSERT_TRUE(settleUntil([&] { return !report->isReading(); }));
                           EXPECT_TRUE(report->textView()->toPlainText().endsWith(QStringLiteral(" (typed, not saved)")))
                               << report->textView()->toPlainText().toStdString();
                       },
                       [this](MyDocument* doc) {
                           // The text is looked for in the report's own view, so the report has to
                           // be opened in the reopened document first.
                           openFromSourceList(doc, QStringLiteral("Contact List"));
                           auto* report = qobject_cast<DVReportView*>(selectedController(doc));
                           ASSERT_NE(report, nullptr);
                           EXPECT_TRUE(report->textView()->toPlainText().endsWith(QStringLiteral(" (typed, not saved)")))
                               << report->textView()->toPlainText().toStdString();
                       }});

        // The first control of a form dragged 30 points right and 20 down in its designer.
        auto moved = std::make_shared<QRect>();
        // The frame after the drag is known only once make has run. The three lambdas each hold a
        // copy of the shared pointer, so what make writes is what the other two compare with.
        all.push_back({"moved control",
                       [this, moved](MyDocument* doc) {
                           // With Alt held, the form is expected to open in its designer; the cast
                           // below fails if it does not.
                           openFromSourceList(doc, QStringLiteral("Contact Card"), Qt::AltModifier);
                           auto* designer = qobject_cast<DVFormDesignController*>(selectedController(doc));
                           ASSERT_NE(designer, nullptr);
                           // value(0) gives null on an empty form, which the next line reports,
                           // where first() would not be allowed.
                           FDControl* control = designer->canvas()->controls().value(0);
                           ASSERT_NE(control, nullptr);
                           const QRect before = control->frameExcludingLabel();
                           QApplication::setActiveWindow(doc->window());
                           // Five points past the label offset and halfway down, in the control's
                           // own coordinates: an offset of 80 and a height of 22 give (85, 11).
                           const QPoint grab(control->labelOffset() + 5, control->height() / 2);
                           QTest::mousePress(control, Qt::LeftButton, Qt::NoModifier, grab);
                           // Goes halfway first, then the full distance, so the canvas sees a drag
                           // in steps and not a single jump.
                           QTest::mouseMove(control, grab + QPoint(15, 10));
                           QTest::mouseMove(control, grab + QPoint(30, 20));
                           QTest::mouseRelease(control, Qt::LeftButton, Qt::NoModifier, grab + QPoint(30, 20));
                           settle();
                           *moved = control->frameExcludingLabel();
                           // The frame is read back instead of being worked out from 30 and 20, so
                           // the later checks do not depend on the exact distance the canvas
                           // applied. It has to differ from the old one, or those checks would
                           // pass on a form nobody touched.
                           ASSERT_NE(*moved, before) << "the drag moved nothing";
                       },
                       [moved](MyDocument* doc) {
                           auto* designer = openController<DVFormDesignController>(doc);
                           ASSERT_NE(designer, nullptr) << "the designer's tab is gone";
                           ASSERT_FALSE(designer->canvas()->controls().isEmpty());
                           EXPECT_EQ(designer->canvas()->controls().first()->frameExcludingLabel(), *moved);
                           // Holds only if the canvas kept its undo history; a designer rebuilt
                           // from stored data could show the right frame and still fail here.
                           EXPECT_TRUE(designer->canvas()->undoStack()->canUndo()) << "the move can no longer be undone";
                       },
                       [this, moved](MyDocument* doc) {
                           openFromSourceList(doc, QStringLiteral("Contact Card"), Qt::AltModifier);
                           auto* designer = qobject_cast<DVFormDesignController*>(selectedController(doc));
                           ASSERT_NE(designer, nullptr);
                           ASSERT_FALSE(designer->canvas()->controls().isEmpty());
                           EXPECT_EQ(designer->canvas()->controls().first()->frameExcludingLabel(), *moved);
                       }});

        // A condition chosen in the filter bar of the Contacts grid and its text typed, the
        // query never named.
        all.push_back({"filter condition",
                       [this](MyDocument* doc) {
                           openFromSourceList(doc, QStringLiteral("Contacts"));
                           auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
                           ASSERT_NE(container, nullptr);
                           KTToolbarItem* query = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Query"));
                           ASSERT_NE(query, nullptr);
                           // Clicks the item's own view when it has one on show, and otherwise
                           // sends the item's action directly.
                           if (query->view() && query->view()->isVisible())
                               QTest::mouseClick(query->view(), Qt::LeftButton, Qt::NoModifier, query->view()->rect().center());
                           else
                               query->sendAction();
                           DVQueryFilterView* bar = container->activeEditor()->queryView();
                           // An open bar may not have its first row yet, and first() must not be
                           // called on an empty list.
                           ASSERT_TRUE(settleUntil([&] { return bar->isOpen() && !bar->parameterComps().isEmpty(); }));
                           DVQueryFilterComponent* row = bar->parameterComps().first();
                           choosePopUp(row->fieldPopUp(), QStringLiteral("Name"));
                           // Fetched after the field is chosen, so that it is the control in use
                           // for that field; the cast requires a plain text field.
                           auto* operand = qobject_cast<QLineEdit*>(row->operandControl());
                           ASSERT_NE(operand, nullptr);
                           QApplication::setActiveWindow(doc->window());
                           operand->setFocus();
                           QTest::keyClicks(operand, QStringLiteral("Ada"));
                           settle();
                       },
                       [](MyDocument* doc) {
                           // Container, bar, row and operand are all looked up afresh, because
                           // pointers from before the change may no longer be valid.
                           auto* container = openController<DVTableEditContainer>(doc);
                           ASSERT_NE(container, nullptr) << "the grid's tab is gone";
                           DVQueryFilterView* bar = container->activeEditor()->queryView();
                           EXPECT_TRUE(bar->isOpen());
                           ASSERT_FALSE(bar->parameterComps().isEmpty());
                           DVQueryFilterComponent* row = bar->parameterComps().first();
                           EXPECT_EQ(row->fieldPopUp()->currentText(), QStringLiteral("Name"));
                           auto* operand = qobject_cast<QLineEdit*>(row->operandControl());
                           ASSERT_NE(operand, nullptr);
                           EXPECT_EQ(operand->text(), QStringLiteral("Ada"));
                       },
                       {}});
        return all;
    }

    // Each kind of work, in a document of its own, through the change; then Save, Close and the
    // document opened again.
    void eachWorkThrough(const char* change, const std::function<void(MyDocument*)>& makeChange)
    {
        for (const Work& work : works()) {
            SCOPED_TRACE(work.name);
            // For example "import typed code.kelto". A name for each pair keeps one document's
            // file apart from the next one's.
            const QString name = QStringLiteral("%1 %2.kelto").arg(QLatin1String(change), QLatin1String(work.name));
            MyDocument* doc = openSample(name);
            ASSERT_NE(doc, nullptr);
            work.make(doc);
            // A failed ASSERT inside the lambda ends only the lambda. Without this test the change
            // would be applied to a document that lacks the work; the remaining kinds are skipped
            // too.
            if (HasFatalFailure())
                return;
            makeChange(doc);
            if (HasFatalFailure())
                return;
            work.kept(doc);
            // From here on only the reopened document is used; doc has been closed.
            MyDocument* again = saveCloseAndReopen(doc, name);
            ASSERT_NE(again, nullptr);
            // Calling an empty std::function throws, so kinds of work without a stored part skip
            // this step.
            if (work.stored)
                work.stored(again);
            // Clears the change count first, so that close() finds no edits left over from the
            // checks.
            again->updateChangeCount(KTDocumentBase::ChangeCleared);
            again->close();
            settle();
        }
    }
};

}  // namespace

// File ▸ Import… of a CSV file, through the open panel and the import sheet: the imported table
// opens in a tab of its own, and the tab that was in front keeps its work.
TEST_F(JourneyUnsavedWork, AnImportKeepsTheWorkOfTheTabInFront)
{
    QFile csv(path(QStringLiteral("Stock.csv")));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("Item,Count\nPen,2\nInk,5\n");
    // Closing flushes the buffered text to disk, so the import reads the whole file. The one file
    // serves every document in the loop.
    csv.close();
    eachWorkThrough("import", [&](MyDocument* doc) {
        choose(QStringLiteral("Import…"));
        QFileDialog* panel = nullptr;
        // The panel appears some time after the menu command, so it is polled for by object name
        // among the window's children.
        ASSERT_TRUE(settleUntil([&] { return (panel = doc->window()->findChild<QFileDialog*>("ImportOpenPanel")) != nullptr; }));
        // This is the object name Qt gives the name field in its own file dialog; a native panel
        // would have no such child.
        auto* fileName = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(fileName, nullptr);
        fileName->setText(csv.fileName());
        QTest::keyClick(fileName, Qt::Key_Return);
        QDialog* sheet = nullptr;
        ASSERT_TRUE(settleUntil([&] { return (sheet = doc->window()->findChild<QDialog*>("Import")) && sheet->isVisible(); }));
        auto* import = sheet->findChild<QPushButton*>(QStringLiteral("import"));
        // The sheet can be visible before it is ready to import, and click() on a disabled button
        // does nothing.
        ASSERT_TRUE(settleUntil([&] { return import->isEnabled(); }));
        const QPointer<QDialog> goes = sheet;
        import->click();
        // The QPointer turns null when the sheet is destroyed, so this waits for both the end of
        // the sheet and the arrival of the new tab.
        ASSERT_TRUE(settleUntil([&] { return !goes && tabLabels(doc).contains(QStringLiteral("Stock")); }));
        // The first CSV line supplies the column names, which leaves Pen and Ink as the two rows.
        EXPECT_EQ(doc->database()->rowCountForTable(QStringLiteral("Stock")), 2);
        EXPECT_EQ(doc->imports(), 0) << "the import still counts as running";
    });
}

// A template added to the document from the Templates panel (a stand-in service on this
// machine): its table and query join the document, and the tab in front keeps its work.
TEST_F(JourneyUnsavedWork, ATemplateAddedKeepsTheWorkOfTheTabInFront)
{
    TemplateServiceServer server;
    ASSERT_TRUE(server.running());
    QTemporaryDir downloads;
    KTTemplateDownloader::setDownloadedTemplatesFolderOverride(downloads.path());
    KTSettings::standard().remove("Downloaded Templates");
    // The reload comes after the folder and the setting were changed, so the shared manager starts
    // this test without templates from elsewhere.
    KTTemplateInfo::sharedManager()->reload();
    // Runs on an early return from a failed ASSERT as well. Declared after the server and the
    // temporary folder, it is destroyed before them, so the override is withdrawn while the folder
    // still exists.
    const auto putBack = qScopeGuard([] {
        if (KTTemplatePanel* panel = KTTemplatePanel::sharedPanel())
            panel->hide();
        KTTemplateDownloader::setDownloadedTemplatesFolderOverride(QString());
        KTSettings::standard().remove("Downloaded Templates");
    });
    // The catalogue holds a single entry; its Uid, inv, matches the name of the template file
    // written below.
    server.write("catalogue.plist", KTPropertyList::toXml(QVariantList{QVariantMap{
                                        {"Name", "Inventory"}, {"Uid", "inv"}, {"Description", "Stock and orders"}}}));
    KTDict archive = KTDict::make();
    archive.set("Tables", KTList{KTDict{{"Name", "Stock"}, {"Fields", KTList{KTDict{{"Name", "Item"}, {"Type", "Text"}}}}}});
    archive.set("Queries", KTList{KTDict{{"Name", "Low stock"}}});
    // The archive is sent as Base64 text, encoded from the same archiver format the application
    // uses for controls.
    server.write("inv.kttemplate", NSData_Base64::base64Val(FDControlArchiver::archiveControl(QVariant(archive))).toLatin1());

    eachWorkThrough("template", [&](MyDocument* doc) {
        choose(QStringLiteral("Templates"));
        KTTemplatePanel* panel = KTTemplatePanel::sharedPanel();
        ASSERT_TRUE(panel->isVisible());
        auto* field = panel->findChild<QLineEdit*>("searchField");
        // Created before Return is pressed, so a reload that finishes at once is still counted.
        QSignalSpy reloaded(panel, &KTTemplatePanel::listReloaded);
        field->setText(QStringLiteral("inv"));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(settleUntil([&] { return reloaded.count() > 0; }));
        ASSERT_TRUE(panel->selectName(QStringLiteral("Inventory")));
        panel->findChild<QPushButton*>("addToDocButton")->click();
        // The click only starts the addition, so the table is waited for before the query is
        // looked for in the source list.
        ASSERT_TRUE(settleUntil([&] { return doc->database()->tablesList().contains(QStringLiteral("Stock")); }));
        EXPECT_TRUE(sourceListRows(doc).contains(QStringLiteral("Low stock")));
        // The panel is shared by all documents, so it is put away before the next one is opened.
        panel->hide();
        settle();
    });
}

// The saved query "Members" deleted from the source list with its Delete button: the tab in front
// keeps its work.
TEST_F(JourneyUnsavedWork, AnotherObjectDeletedKeepsTheWorkOfTheTabInFront)
{
    eachWorkThrough("delete", [&](MyDocument* doc) {
        clickInSourceList(doc, QStringLiteral("Members"));
        DVBottomButton* remove = nullptr;
        // Polls because the button may not be visible right after the selection. It is recognised
        // by its tooltip, and hidden buttons with the same tooltip are passed over.
        ASSERT_TRUE(settleUntil([&] {
            for (DVBottomButton* b : doc->window()->findChildren<DVBottomButton*>())
                if (b->isVisible() && b->toolTip() == QStringLiteral("Delete"))
                    remove = b;
            return remove != nullptr;
        }));
        QTest::mouseClick(remove, Qt::LeftButton, Qt::NoModifier, remove->rect().center());
        // The wait ends only when the query has left the source list, so the work is checked after
        // the deletion and not while it is pending.
        ASSERT_TRUE(settleUntil([&] { return !sourceListRows(doc).contains(QStringLiteral("Members")); }));
    });
}
