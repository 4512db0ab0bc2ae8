// A restricted user logs in through the real login window and meets every door that once let such
// a login past: the query, form and report over a table the user may not read, the export, the
// quick search, the object chooser, the relationship diagram, and the menu commands that copy,
// clean or add to the whole document. Each is refused, says so where a person acted, and the
// document stays as it was.
#include "KTJourney.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTTableGate.h"
#include "core/util/NSArray_ItemGetting.h"
#include "design/DVRelationshipsBox.h"
#include "design/DVRelationshipsView.h"
#include "design/DVTableDesignView.h"
#include "document/DVChooserView.h"
#include "queries/DVSearchMenuView.h"
#include "security/DVLoginController.h"
#include "security/NSString_Cryptography.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace {

class JourneyRights : public Journey {
protected:
    // A copy of the sample with an administrator and one more user, saved, closed and opened
    // again: the login window asks first, and the user logs in there as a person does.
    MyDocument* openAs(const KTDict& user, const std::function<void(MyDocument*)>& prepare = {})
    {
        MyDocument* doc = openSample();
        if (!doc)
            return nullptr;
        if (prepare)
            prepare(doc);
        doc->users().append(KTDict{{"Name", "Admin"},
                                   {"Password", NSString_Cryptography::passwordDigest("adm1n")},
                                   {"Permissions", KTDict{{"Admin", true}}}});
        KTDict person = user.deepCopy();
        person.set("Password", NSString_Cryptography::passwordDigest("s3cret"));
        doc->users().append(person);
        doc->setChanged(true);
        MyDocument* again = saveCloseAndReopen(doc);
        if (!again || !again->awaitingLogin())
            return nullptr;
        auto* login = again->findChild<DVLoginController*>();
        if (!login)
            return nullptr;
        login->windowDidSelectUserName(user.string("Name"));
        QTest::keyClicks(login->passwordField(), QStringLiteral("s3cret"));
        QTest::keyClick(login->passwordField(), Qt::Key_Return);
        if (!settleUntil([&] { return !again->awaitingLogin(); }))
            return nullptr;
        settle();
        return again;
    }

    static int refusals()
    {
        int shown = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("RightRefusedAlert") && w->isVisible())
                ++shown;
        return shown;
    }

    // The "Not Allowed" message, once it shows, closed with OK.
    bool refused()
    {
        if (!settleUntil([] { return refusals() > 0; }))
            return false;
        return answer(QStringLiteral("OK"));
    }

    // Clicks the chooser's row of the name, then its button.
    void clickChooser(DVChooserView* chooser, const QString& name, QPushButton* button)
    {
        QTableView* list = chooser->tableView();
        int row = -1;
        for (int r = 0; r < chooser->numberOfRowsInTableView(); ++r)
            if (chooser->nameAtRow(r) == name)
                row = r;
        ASSERT_GE(row, 0) << "the chooser lists no " << name.toStdString();
        // (A click on the row already selected would start renaming it.)
        if (chooser->selectedName() != name)
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
        ASSERT_EQ(chooser->selectedName(), name);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    static int rows(MyDocument* doc, const QString& table)
    {
        KTTableGate::Trusted look;
        const DBCursorRef count = doc->database()->executeQuery(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
        return count ? count->rowAtIndex(0).stringAt(0).toInt() : -1;
    }
};

// Every section open, but the table "Contacts" closed: its data, its design, its removal.
const KTDict kReader{{"Name", "Reader"},
                     {"ClassDefaultPermissions",
                      KTDict{{"Overview", true}, {"Tables", true}, {"Queries", true}, {"Forms", true},
                             {"Reports", true}, {"Scripts", true}}},
                     {"Permissions", KTDict{{"Table/Contacts/data/Read", false},
                                            {"Table/Contacts/data/Write", false},
                                            {"Table/Contacts/design/Read", false},
                                            {"Table/Contacts/design/Write", false},
                                            {"Table/Contacts/design/Delete", false}}}};

// No section open (so nothing may be created), but the sample's objects by their own switches.
const KTDict kGuest{{"Name", "Guest"},
                    {"ClassDefaultPermissions", KTDict{{"Overview", true}}},
                    {"Permissions", KTDict{{"Table/Contacts/data/Read", true}, {"Query/Members/data/Read", true}}}};

}  // namespace

TEST_F(JourneyRights, AReaderRefusedATableMeetsEveryDoorClosed)
{
    // Orders gets a relationship field, from which the diagram draws lines.
    // A report over no table counts the contacts in a formula.
    MyDocument* doc = openAs(kReader, [](MyDocument* doc) {
        doc->database()->executeQuery(QStringLiteral("ALTER TABLE Orders ADD COLUMN Buyer TEXT"));
        KTDict orders = NSArray_ItemGetting::objectWithName(doc->tables(), QStringLiteral("Orders"));
        orders.list(QStringLiteral("Fields")).append(QVariant(KTDict{{"Name", "Buyer"}, {"Type", "Relationship"}}));
        doc->reports().append(KTDict{{"Name", "Contact Count"}, {"Attributed String", "Contacts: @@Contacts.:count@@"}});
    });
    ASSERT_NE(doc, nullptr);
    const int contacts = rows(doc, "Contacts");
    ASSERT_EQ(contacts, 4);

    // The query, the form and the report over the table: refused, no tab.
    const QStringList tabs = tabLabels(doc);
    for (const char* object : {"Members", "Contact Card", "Contact List"}) {
        SCOPED_TRACE(object);
        openFromSourceList(doc, QString::fromUtf8(object));
        EXPECT_TRUE(refused());
        EXPECT_EQ(tabLabels(doc), tabs);
    }

    // File ▸ Export… offers the other table only, and of the reports only the one over no
    // table; that one's formula reads the table, so its export is refused and writes nothing.
    QComboBox* objects = openExportSheet();
    ASSERT_NE(objects, nullptr);
    auto offered = [&] {
        QStringList names;
        for (int i = 0; i < objects->count(); ++i)
            names << objects->itemText(i);
        return names;
    };
    EXPECT_EQ(offered(), QStringList{QStringLiteral("Orders")});
    QPointer<QDialog> sheet = qobject_cast<QDialog*>(objects->window());
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QAction*>(QStringLiteral("Report"))->trigger();
    settle();
    EXPECT_EQ(offered(), QStringList{QStringLiteral("Contact Count")});
    sheet->findChild<QComboBox*>(QStringLiteral("miniFileFormat"))->setCurrentIndex(0);  // Word
    sheet->findChild<QPushButton*>(QStringLiteral("miniNext"))->click();
    QFileDialog* panel = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (panel = sheet->findChild<QFileDialog*>(QStringLiteral("ExportSavePanel"))) != nullptr; }));
    const QString file = path(QStringLiteral("Contact Count.docx"));
    panel->selectFile(file);
    static_cast<QDialog*>(panel)->accept();  // as the Save button does
    EXPECT_TRUE(refused());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QDir(QFileInfo(file).path()).entryList({QStringLiteral("Contact Count*")}, QDir::Files).isEmpty())
        << "no partial file is left";
    // The sheet stays, saying why (a written file would have closed it).
    ASSERT_FALSE(sheet.isNull());
    auto* message = sheet->findChild<QLabel*>(QStringLiteral("message"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(settleUntil([&] { return message->isVisible() && message->text().contains(QStringLiteral("No file")); }))
        << message->text().toStdString();
    sheet->close();
    settle();

    // The quick search, typed into the toolbar's field, finds no table by a contact's name.
    QLineEdit* field = quickSearchField(doc);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Ada"));
    DVSearchMenuView* results = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        results = shownSearchResults();
        return results && !results->dataSearchPending();
    }));
    for (const DVSearchMenuView::Row& row : results->rows())
        EXPECT_FALSE(row.kind == QLatin1String("Tables") && row.name == QLatin1String("Contacts"));
    results->window()->close();
    settle();

    // The object chooser: Remove and a rename typed into its list are refused; the table stays.
    openFromSourceList(doc, QStringLiteral("Orders"));  // the chooser shows the kind last clicked
    choose(QStringLiteral("Object Chooser"));
    auto* chooser = qobject_cast<DVChooserView*>(selectedController(doc));
    ASSERT_NE(chooser, nullptr);
    int row = -1;
    for (int r = 0; r < chooser->numberOfRowsInTableView(); ++r)
        if (chooser->nameAtRow(r) == QLatin1String("Contacts"))
            row = r;
    ASSERT_GE(row, 0);
    chooser->tableView()->selectRow(row);
    chooser->removeButton(nullptr);
    EXPECT_TRUE(refused());
    chooser->tableView()->edit(chooser->tableView()->model()->index(row, 0));
    auto* editor = chooser->tableView()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("People"));
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_TRUE(refused());
    EXPECT_TRUE(doc->database()->tablesList().contains(QStringLiteral("Contacts")));
    EXPECT_EQ(rows(doc, "Contacts"), contacts);

    // The relationship diagram: a line drawn from Orders to Contacts is not kept. (A window as
    // large as a desktop's screen shows both boxes beside the options pane.)
    doc->window()->resize(1440, 900);
    settle();
    choose(QStringLiteral("Relationships"));
    auto* diagram = qobject_cast<DVRelationshipsView*>(selectedController(doc));
    ASSERT_NE(diagram, nullptr);
    DVRelationshipsBox* orders = diagram->firstBoxOfTable(QStringLiteral("Orders"));
    DVRelationshipsBox* target = diagram->firstBoxOfTable(QStringLiteral("Contacts"));
    ASSERT_TRUE(orders && target);
    ASSERT_LT(orders->fieldRect(0).right(), diagram->width() - 300) << "the box lies under the options pane";
    diagram->mouseDownAt(orders->fieldRect(0).center());
    ASSERT_TRUE(diagram->isCreatingLine());
    diagram->mouseDraggedTo(target->headerRect().center());
    diagram->mouseUp();
    EXPECT_TRUE(refused());
    EXPECT_TRUE(diagram->linesRef().isEmpty());
    EXPECT_TRUE(doc->relationships().list(QStringLiteral("Lines")).isEmpty());

    // The commands that copy or clean the whole document, or are an administrator's, stand
    // dimmed (Save As… holds the table the reader may not read).
    for (const char* item : {"Save As…", "Backup To", "Backup to All", "Clean Database…", "Configure Backup…",
                             "Users and Groups…", "SQL Editor"})
        EXPECT_FALSE(menuItemEnabled(QString::fromUtf8(item))) << item;
    EXPECT_EQ(rows(doc, "Contacts"), contacts);
}

// View ▸ Object Chooser lists the objects of the kind chosen in the source list; it stands dimmed
// while the chosen kind is one it cannot list. Its buttons open what they name for a login that
// may, and are refused for one that may not; Ctrl held opens it in a new tab; × closes it.
TEST_F(JourneyRights, TheObjectChooserOpensFromTheViewMenuAndItsButtonsKeepTheLoginsRights)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    clickInSourceList(doc, QStringLiteral("Contact Card"));  // forms: the chooser lists none
    EXPECT_FALSE(menuItemEnabled(QStringLiteral("Object Chooser")));
    clickInSourceList(doc, QStringLiteral("Orders"));
    choose(QStringLiteral("Object Chooser"));
    QPointer<DVChooserView> chooser = qobject_cast<DVChooserView*>(selectedController(doc));
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->myMode(), QStringLiteral("Tables"));
    EXPECT_EQ(doc->tabView()->selectedTabViewItem()->label(), QStringLiteral("Tables Chooser"));
    QStringList listed;
    for (int r = 0; r < chooser->numberOfRowsInTableView(); ++r)
        listed << chooser->nameAtRow(r);
    EXPECT_EQ(listed, doc->database()->tablesList());

    // Edit opens the table's records, Design its design, Add a new table's design.
    const struct {
        QPushButton* button;
        const char* label;
        QString type;
    } buttons[] = {{chooser->editButtonControl(), "Contacts", DVTabType::TableEdit},
                   {chooser->designButtonControl(), "Contacts", DVTabType::TableDesign},
                   {chooser->addButtonControl(), "New Table", DVTabType::TableDesign}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.label);
        clickTab(doc, QStringLiteral("Tables Chooser"));
        ASSERT_EQ(selectedController(doc), chooser.data());
        if (b.button == chooser->addButtonControl()) {
            QTest::mouseClick(b.button, Qt::LeftButton);
            settle();
        } else {
            clickChooser(chooser, QStringLiteral("Contacts"), b.button);
        }
        EXPECT_EQ(doc->tabView()->selectedTabViewItem()->label(), QString::fromUtf8(b.label));
        EXPECT_EQ(selectedTabType(doc), b.type);
    }

    // With Ctrl held a second chooser comes in a new tab; the first stays.
    const int tabs = doc->tabView()->numberOfTabViewItems();
    KTEnvironment::setModifiersOverride([] { return Qt::ControlModifier; });
    choose(QStringLiteral("Object Chooser"));
    KTEnvironment::setModifiersOverride({});
    EXPECT_EQ(doc->tabView()->numberOfTabViewItems(), tabs + 1);
    QPointer<DVChooserView> second = qobject_cast<DVChooserView*>(selectedController(doc));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, chooser);
    ASSERT_FALSE(chooser.isNull());

    // Each tab's × closes it, and its chooser goes with it (the newer tab first, the last of
    // that label).
    for (QPointer<DVChooserView>* closing : {&second, &chooser}) {
        const int before = doc->tabView()->numberOfTabViewItems();
        clickTabClose(doc, QStringLiteral("Tables Chooser"));
        EXPECT_EQ(doc->tabView()->numberOfTabViewItems(), before - 1);
        EXPECT_TRUE(settleUntil([&] { return closing->isNull(); }));
    }
    EXPECT_FALSE(tabLabels(doc).contains(QStringLiteral("Tables Chooser")));
    doc->updateChangeCount(KTDocumentBase::ChangeCleared);
    doc->close();
    settle();

    // The reader may read Orders but not Contacts: Edit and Design are refused for Contacts and
    // open nothing; Edit opens Orders.
    MyDocument* reader = openAs(kReader);
    ASSERT_NE(reader, nullptr);
    clickInSourceList(reader, QStringLiteral("Orders"));
    choose(QStringLiteral("Object Chooser"));
    chooser = qobject_cast<DVChooserView*>(selectedController(reader));
    ASSERT_NE(chooser, nullptr);
    const QStringList shown = tabLabels(reader);
    for (QPushButton* button : {chooser->editButtonControl(), chooser->designButtonControl()}) {
        SCOPED_TRACE(button->text().toStdString());
        clickChooser(chooser, QStringLiteral("Contacts"), button);
        EXPECT_TRUE(refused());
        EXPECT_EQ(tabLabels(reader), shown);
        EXPECT_EQ(selectedController(reader), chooser.data());
    }
    clickChooser(chooser, QStringLiteral("Orders"), chooser->editButtonControl());
    EXPECT_EQ(reader->tabView()->selectedTabViewItem()->label(), QStringLiteral("Orders"));
    EXPECT_EQ(selectedTabType(reader), DVTabType::TableEdit);
    clickTabClose(reader, QStringLiteral("Tables Chooser"));
    EXPECT_FALSE(tabLabels(reader).contains(QStringLiteral("Tables Chooser")));
}

// A login that may see Contacts' design but not change it renames it in the designer: one
// "Not Allowed" says so, no second alert comes with it, and the table keeps its name.
TEST_F(JourneyRights, ARefusedTableRenameIsSaidByOneAlert)
{
    const KTDict designReader{{"Name", "Designer"},
                              {"ClassDefaultPermissions", KTDict{{"Overview", true}, {"Tables", true}}},
                              {"Permissions", KTDict{{"Table/Contacts/design/Read", true},
                                                     {"Table/Contacts/design/Write", false}}}};
    MyDocument* doc = openAs(designReader);
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Contacts"), Qt::AltModifier);
    auto* designer = dynamic_cast<DVTableDesignView*>(selectedController(doc));
    ASSERT_NE(designer, nullptr);

    QToolButton* rename = nullptr;
    for (auto* button : doc->window()->toolbar()->widget()->findChildren<QToolButton*>())
        if (button->objectName() == QLatin1String("Rename") && button->isVisible())
            rename = button;
    ASSERT_NE(rename, nullptr);
    ASSERT_TRUE(rename->isEnabled());
    QTest::mouseClick(rename, Qt::LeftButton);
    settle();
    QLineEdit* name = designer->askForNameText();
    ASSERT_TRUE(name->isVisible());
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("People"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(settleUntil([this] { return refusals() > 0 && !shownAlertText().isEmpty(); }));
    QStringList alerts;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            alerts << box->text();
    EXPECT_EQ(alerts.size(), 1) << alerts.join(" | ").toStdString();
    EXPECT_TRUE(answer(QStringLiteral("OK")));
    EXPECT_EQ(shownAlertText(), QString()) << "a second alert waited behind the first";
    EXPECT_TRUE(doc->database()->tablesList().contains(QStringLiteral("Contacts")));
    EXPECT_EQ(designer->pureName(), QStringLiteral("Contacts"));
    EXPECT_EQ(rows(doc, "Contacts"), 4);
}

TEST_F(JourneyRights, AGuestWhoMayCreateNothingFindsTheCommandsThatAddDimmed)
{
    MyDocument* doc = openAs(kGuest);
    ASSERT_NE(doc, nullptr);
    const int tables = doc->tables().count();
    for (const char* item : {"New Table", "Table", "Query", "Form", "Report", "Script", "Import…", "Templates",
                             "Add Items from Template…"})
        EXPECT_FALSE(menuItemEnabled(QString::fromUtf8(item))) << item;
    // What the guest may do stays open.
    EXPECT_TRUE(menuItemEnabled(QStringLiteral("Save")));
    // The command sent anyway (a shortcut) says no and adds nothing.
    menu_->performAction(QStringLiteral("Tables:"), nullptr);
    EXPECT_TRUE(refused());
    EXPECT_EQ(doc->tables().count(), tables);
    // The query the guest may open still opens.
    openFromSourceList(doc, QStringLiteral("Members"));
    EXPECT_TRUE(settleUntil([&] { return tabLabels(doc).contains(QStringLiteral("Contacts")); }));
    // The chooser would list every query, and the section of queries is closed to the guest.
    EXPECT_EQ(doc->myMode(), QStringLiteral("Queries"));
    EXPECT_FALSE(menuItemEnabled(QStringLiteral("Object Chooser")));
    menu_->performAction(QStringLiteral("switchToChooserViewButton:"), nullptr);
    EXPECT_TRUE(refused());
    EXPECT_EQ(qobject_cast<DVChooserView*>(selectedController(doc)), nullptr);
}

// Every command of every menu has an entry in the rights the menus and the commands share, and
// every entry names a command of the menus (a selector spelt otherwise than the menu sends it
// fails here). For a login that may do nothing, each command that needs a right stands dimmed.
TEST_F(JourneyRights, EveryMenuCommandHasItsRightAndADeniedLoginFindsThemDimmed)
{
    QStringList selectors;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* item : menu->actions()) {
            if (item->menu())
                walk(item->menu());
            else if (!item->isSeparator())
                selectors << item->objectName();
        }
    };
    for (QMenu* menu : menu_->mainMenu()->menus())
        walk(menu);
    // The SQL editor's item leaves the menu unless the preferences offer it.
    if (!selectors.contains(QStringLiteral("SQL_Editor:")))
        selectors << QStringLiteral("SQL_Editor:");
    for (const QString& selector : selectors) {
        EXPECT_FALSE(selector.isEmpty()) << "a menu item without a selector";
        EXPECT_TRUE(DVMenu::commandRight(selector).has_value()) << selector.toStdString() << " has no right";
    }
    for (const QString& named : DVMenu::commandsWithRights())
        EXPECT_TRUE(selectors.contains(named)) << named.toStdString() << " is no command of the menus";

    MyDocument* doc = openAs(KTDict{{"Name", "Nobody"}, {"ClassDefaultPermissions", KTDict::make()},
                                    {"Permissions", KTDict::make()}});
    ASSERT_NE(doc, nullptr);
    menu_->mainMenu()->validateItems();
    int dimmed = 0;
    std::function<void(QMenu*)> check = [&](QMenu* menu) {
        for (QAction* item : menu->actions()) {
            if (item->menu()) {
                check(item->menu());
                continue;
            }
            const std::optional<DVMenu::CommandRight> needed = DVMenu::commandRight(item->objectName());
            if (!needed || needed->scope == DVMenu::CommandRight::Scope::Nothing)
                continue;
            EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString() << " stands enabled";
            ++dimmed;
        }
    };
    for (QMenu* menu : menu_->mainMenu()->menus())
        check(menu);
    EXPECT_GE(dimmed, 15);
}
