/*
 * Builds the application's menus once and gives each item a command and a validator that says
 * whether it may run now. Items made by addItem send their selector to DVMenu; platform items call
 * a plain function and ask DVMenu only whether the document refuses the command. The validators
 * run when a menu opens and, through the application-wide event filter, before a key shortcut
 * acts. The same filter hands a window its menus or its shortcut commands when it is shown, so
 * installOnEveryWindow has to run before the first windows appear.
 */
#include "app/DVMainMenu.h"

#include "app/DVMenu.h"
#include "app/KTDocumentController.h"
#include "platform/KTDocumentBase.h"
#include "platform/KTSettings.h"
#include "platform/KTWindowActions.h"
#include "shell/tabs/DVUndoTarget.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

// The document that the plain functions below act on. It is null when there is no shared
// controller or no current document, so each of them tests it before use.
KTDocumentBase* current()
{
    auto* controller = KTDocumentController::sharedDocumentController();
    return controller ? controller->currentDocument() : nullptr;
}

void newDocument()
{
    if (auto* controller = KTDocumentController::sharedDocumentController())
        controller->newDocument();
}

void openDocument()
{
    if (auto* controller = KTDocumentController::sharedDocumentController())
        controller->openDocument();
}

bool hasDocument() { return current() != nullptr; }
// Gate for Revert to Saved: an untitled document has no file to go back to, and one without
// changes has nothing to discard, so both leave the item dimmed.
bool hasSavedDocument()
{
    KTDocumentBase* doc = current();
    return doc && !doc->filePath().isEmpty() && doc->hasChanges();
}

void closeDocument()
{
    if (KTDocumentBase* doc = current())
        doc->performClose();
}

void saveDocumentAs()
{
    if (KTDocumentBase* doc = current())
        doc->saveDocumentAs();
}

void revertDocument()
{
    if (KTDocumentBase* doc = current())
        doc->revertDocumentToSaved();
}

void quit()
{
    KTDocumentControllerBase::quitApplication();
}

// The editing commands go to the widget with the keyboard focus, when it has them.
template <const char* method>
void sendToFocus()
{
    // The call goes by name through Qt's meta-object system, so the focus widget may be of
    // whatever class as long as it has the method as a slot or invokable. Without a focus widget
    // nothing happens.
    if (QWidget* focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, method);
}
template <const char* method>
bool focusTakes()
{
    // indexOfMethod wants the full signature, so "cut" is looked up as "cut()"; a widget that
    // lacks it gives -1 and the item is dimmed. The test is for the method alone, not for a
    // selection or text to act on.
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->metaObject()->indexOfMethod(QByteArray(method) + "()") >= 0;
}
// These are named arrays because a string literal cannot be a template argument. Each name gives
// sendToFocus and focusTakes a function of its own, which fits the plain function pointers that
// addPlatformItem takes.
constexpr char kCut[] = "cut";
constexpr char kCopy[] = "copy";
constexpr char kPaste[] = "paste";
constexpr char kSelectAll[] = "selectAll";

}  // namespace

DVMainMenu::DVMainMenu(DVMenu* menu)
    : QObject(menu)
    , menu_(menu)
{
    QMenu* app = addMenu(QStringLiteral("&Kelto"));
    // The text after the title is the item's selector: its objectName, its key into DVMenu's
    // tables and the name itemForAction looks for. It has to match DVMenu's spelling even where
    // the title says something else, as with "New Table" and "Tables:".
    addItem(app, QStringLiteral("About Kelto"), QStringLiteral("About_Dorvane:"));
    addItem(app, QStringLiteral("About Quarnel"), QStringLiteral("About_Quarnel:"));
    addItem(app, QStringLiteral("Licence Agreements and Acknowledgments"), QStringLiteral("showLicenceAgreements:"));
    addItem(app, QStringLiteral("Check for Updates…"), QStringLiteral("Check_for_Updates:"));
    app->addSeparator();
    addItem(app, QStringLiteral("Preferences…"), QStringLiteral("Application_Preferences:"), QStringLiteral("Ctrl+,"));
    addItem(app, QStringLiteral("Welcome Screen"), QStringLiteral("Welcome_Screen:"));
    app->addSeparator();
    // addPlatformItem takes the selector before the title, the reverse of addItem. Both are
    // strings, so swapped arguments would still compile.
    addPlatformItem(app, QStringLiteral("hideApplication:"), QStringLiteral("Hide Kelto"), QStringLiteral("Ctrl+H"), &KTWindowActions::hideApplication,
                    &KTWindowActions::canHide);
    app->addSeparator();
    addPlatformItem(app, QStringLiteral("terminate:"), QStringLiteral("Quit Kelto"), QStringLiteral("Ctrl+Q"), &quit);

    QMenu* file = addMenu(QStringLiteral("&File"));
    addPlatformItem(file, QStringLiteral("newDocument:"), QStringLiteral("New Database"), QStringLiteral("Ctrl+N"), &newDocument);
    addItem(file, QStringLiteral("New from Template…"), QStringLiteral("New_from_Template:"));
    QMenu* newObject = file->addMenu(QStringLiteral("New Object"));
    addItem(newObject, QStringLiteral("Table"), QStringLiteral("New_Object__Table:"));
    addItem(newObject, QStringLiteral("Query"), QStringLiteral("New_Object__Query:"));
    addItem(newObject, QStringLiteral("Form"), QStringLiteral("New_Object__Form:"));
    addItem(newObject, QStringLiteral("Report"), QStringLiteral("New_Object__Report:"));
    addItem(newObject, QStringLiteral("Script"), QStringLiteral("New_Object__Script:"));
    addPlatformItem(file, QStringLiteral("openDocument:"), QStringLiteral("Open…"), QStringLiteral("Ctrl+O"), &openDocument);
    addItem(file, QStringLiteral("Open a Sample Database"), QStringLiteral("Open_a_Sample_Database:"));
    file->addSeparator();
    // Ctrl+W belongs to Close Tab in the View menu. A window holds both menus, and Qt triggers
    // neither action when two enabled ones share a key.
    addPlatformItem(file, QStringLiteral("performClose:"), QStringLiteral("Close"), QStringLiteral("Ctrl+Shift+W"), &closeDocument, &hasDocument);
    addItem(file, QStringLiteral("Save"), QStringLiteral("Save:"), QStringLiteral("Ctrl+S"));
    addPlatformItem(file, QStringLiteral("saveDocumentAs:"), QStringLiteral("Save As…"), QStringLiteral("Ctrl+Shift+S"), &saveDocumentAs, &hasDocument);
    addPlatformItem(file, QStringLiteral("revertDocumentToSaved:"), QStringLiteral("Revert to Saved"), QString(), &revertDocument, &hasSavedDocument);
    addItem(file, QStringLiteral("Save Object"), QStringLiteral("Save_Object:"));
    addItem(file, QStringLiteral("Save As Template…"), QStringLiteral("Save_As_Template:"));
    file->addSeparator();
    addItem(file, QStringLiteral("Import…"), QStringLiteral("Import:"), QStringLiteral("Ctrl+Shift+I"));
    addItem(file, QStringLiteral("Export…"), QStringLiteral("Export:"), QStringLiteral("Ctrl+Shift+E"));
    addItem(file, QStringLiteral("Send To ▸ Customise…"), QStringLiteral("Send_To__Customise:"));
    file->addSeparator();
    addItem(file, QStringLiteral("Page Setup…"), QStringLiteral("PageSetup:"), QStringLiteral("Ctrl+Shift+P"));
    addItem(file, QStringLiteral("Print…"), QStringLiteral("Print:"), QStringLiteral("Ctrl+P"));

    QMenu* edit = addMenu(QStringLiteral("&Edit"));
    // The second argument picks the direction: false makes Undo, true makes Redo.
    addUndoItem(edit, false);
    addUndoItem(edit, true);
    edit->addSeparator();
    addPlatformItem(edit, QStringLiteral("cut:"), QStringLiteral("Cut"), QStringLiteral("Ctrl+X"), &sendToFocus<kCut>,
                    &focusTakes<kCut>);
    addPlatformItem(edit, QStringLiteral("copy:"), QStringLiteral("Copy"), QStringLiteral("Ctrl+C"), &sendToFocus<kCopy>,
                    &focusTakes<kCopy>);
    addPlatformItem(edit, QStringLiteral("paste:"), QStringLiteral("Paste"), QStringLiteral("Ctrl+V"), &sendToFocus<kPaste>,
                    &focusTakes<kPaste>);
    addPlatformItem(edit, QStringLiteral("selectAll:"), QStringLiteral("Select All"), QStringLiteral("Ctrl+A"), &sendToFocus<kSelectAll>,
                    &focusTakes<kSelectAll>);
    // The find commands, by tag, for the shown tab's find bar (the script editor's); dimmed over
    // a tab without one. Ctrl+F is the desktop's key for finding in what is shown, so the
    // whole-database search (Objects ▸ Find) takes Ctrl+Shift+F.
    edit->addSeparator();
    // The four find items share one selector and differ only in the tag, 1 to 4, which addItem
    // keeps as the action's data. The receiver has to read it from the sender, so the action
    // itself is passed along with the selector.
    addItem(edit, QStringLiteral("Find…"), QStringLiteral("performFileFindPanelAction:"), QStringLiteral("Ctrl+F"), 1);
    // setShortcuts replaces the item's whole list, so addItem gets an empty shortcut here and both
    // keys are named together.
    addItem(edit, QStringLiteral("Find Next"), QStringLiteral("performFileFindPanelAction:"), QString(), 2)
        ->setShortcuts({QKeySequence(QStringLiteral("Ctrl+G")), QKeySequence(QStringLiteral("F3"))});
    addItem(edit, QStringLiteral("Find Previous"), QStringLiteral("performFileFindPanelAction:"), QString(), 3)
        ->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Shift+G")), QKeySequence(QStringLiteral("Shift+F3"))});
    addItem(edit, QStringLiteral("Use Selection for Find"), QStringLiteral("performFileFindPanelAction:"), QStringLiteral("Ctrl+E"), 4);

    QMenu* view = addMenu(QStringLiteral("&View"));
    addItem(view, QStringLiteral("Show/Hide Source List"), QStringLiteral("Source_List:"), QStringLiteral("Ctrl+Alt+S"));
    addItem(view, QStringLiteral("Show/Hide Tab Bar"), QStringLiteral("Options:"), QStringLiteral("Ctrl+Alt+T"));
    addItem(view, QStringLiteral("Rulers"), QStringLiteral("Rulers:"));
    addItem(view, QStringLiteral("Customise Toolbar…"), QStringLiteral("Customise_Toolbar:"));
    view->addSeparator();
    addItem(view, QStringLiteral("New Tab"), QStringLiteral("AddTab:"), QStringLiteral("Ctrl+T"));
    addItem(view, QStringLiteral("Close Tab"), QStringLiteral("CloseTab:"), QStringLiteral("Ctrl+W"));
    addItem(view, QStringLiteral("Previous Tab"), QStringLiteral("PreviousTab:"), QStringLiteral("Ctrl+PgUp"));
    addItem(view, QStringLiteral("Next Tab"), QStringLiteral("NextTab:"), QStringLiteral("Ctrl+PgDown"));
    // The objects of the kind chosen in the source list, as a list with Add, Design, Edit and
    // Remove; with Ctrl held, in a new tab.
    addItem(view, QStringLiteral("Object Chooser"), QStringLiteral("switchToChooserViewButton:"));
    view->addSeparator();
    addItem(view, QStringLiteral("Open in Text Editor"), QStringLiteral("Open_In_Text_Editor:"));
    addItem(view, QStringLiteral("Inspector"), QStringLiteral("Inspector:"));
    addItem(view, QStringLiteral("Show Inspector"), QStringLiteral("ShowInspector:"), QStringLiteral("Ctrl+Alt+I"));
    addItem(view, QStringLiteral("Script Console"), QStringLiteral("globalConsole:"), QStringLiteral("Ctrl+Alt+C"));

    QMenu* objects = addMenu(QStringLiteral("&Objects"));
    addItem(objects, QStringLiteral("Overview"), QStringLiteral("Overview:"), QStringLiteral("Ctrl+0"));
    addItem(objects, QStringLiteral("New Table"), QStringLiteral("Tables:"), QStringLiteral("Ctrl+1"));
    addItem(objects, QStringLiteral("Templates"), QStringLiteral("Queries:"), QStringLiteral("Ctrl+2"));
    addItem(objects, QStringLiteral("Add Items from Template…"), QStringLiteral("Add_Items_from_Template:"));
    addItem(objects, QStringLiteral("Forms"), QStringLiteral("Forms:"));
    addItem(objects, QStringLiteral("Reports"), QStringLiteral("Reports:"));
    addItem(objects, QStringLiteral("Scripts"), QStringLiteral("Scripts:"));
    objects->addSeparator();
    addItem(objects, QStringLiteral("Find"), QStringLiteral("Grid:"), QStringLiteral("Ctrl+Shift+F"));
    addItem(objects, QStringLiteral("Fast Access…"), QStringLiteral("FastAccess:"), QStringLiteral("Ctrl+Shift+O"));
    addItem(objects, QStringLiteral("Relationships"), QStringLiteral("Relationships:"), QStringLiteral("Ctrl+R"));
    addItem(objects, QStringLiteral("SQL Editor"), QStringLiteral("SQL_Editor:"), QStringLiteral("Ctrl+Alt+Q"));
    addItem(objects, QStringLiteral("Run Script"), QStringLiteral("Run_Script:"));
    addItem(objects, QStringLiteral("Run SQL Command"), QStringLiteral("Run_SQL_Command:"));

    QMenu* arrange = addMenu(QStringLiteral("&Arrange"));
    addItem(arrange, QStringLiteral("Send to Back"), QStringLiteral("Send_to_Back:"));
    addItem(arrange, QStringLiteral("Send Backwards"), QStringLiteral("Send_Backwards:"));
    addItem(arrange, QStringLiteral("Bring Forwards"), QStringLiteral("Bring_Forwards:"));
    addItem(arrange, QStringLiteral("Bring to Front"), QStringLiteral("Bring_to_Front:"));
    arrange->addSeparator();
    addItem(arrange, QStringLiteral("Lock"), QStringLiteral("Lock:"));
    addItem(arrange, QStringLiteral("Unlock"), QStringLiteral("Unlock:"));
    addItem(arrange, QStringLiteral("Group"), QStringLiteral("Group:"));
    addItem(arrange, QStringLiteral("Ungroup"), QStringLiteral("Ungroup:"));
    arrange->addSeparator();
    QMenu* align = arrange->addMenu(QStringLiteral("Align"));
    addItem(align, QStringLiteral("Top Edges"), QStringLiteral("Align__Top_Edges:"));
    addItem(align, QStringLiteral("Bottom Edges"), QStringLiteral("Align__Bottom_Edges:"));
    // DVMenu's tables spell this selector the same way. Changed here alone, it would no longer
    // reach the canvas's align_left.
    addItem(align, QStringLiteral("Left Edges"), QStringLiteral("Align__Left_Edged:"));
    addItem(align, QStringLiteral("Right Edges"), QStringLiteral("Align__Right_Edges:"));
    addItem(align, QStringLiteral("Vertical Centres"), QStringLiteral("Align__Vertical_Centres:"));
    addItem(align, QStringLiteral("Horizontal Centres"), QStringLiteral("Align__Horizontal_Centres:"));
    addItem(align, QStringLiteral("With Page"), QStringLiteral("Align__With_Page:"));
    addItem(arrange, QStringLiteral("Make Same Height"), QStringLiteral("Make_Same_Height:"));
    addItem(arrange, QStringLiteral("Make Same Width"), QStringLiteral("Make_Same_Width:"));
    addItem(arrange, QStringLiteral("Make Same Size"), QStringLiteral("Make_Same_Size:"));
    addItem(arrange, QStringLiteral("Size to Fit"), QStringLiteral("Size_to_Fit:"));
    arrange->addSeparator();
    addItem(arrange, QStringLiteral("New Guide"), QStringLiteral("New_Guide:"));
    addItem(arrange, QStringLiteral("Show Guide Controls"), QStringLiteral("Show_Guide_Controls:"));
    addItem(arrange, QStringLiteral("Show Grid"), QStringLiteral("Show_Grid:"));
    addItem(arrange, QStringLiteral("Snap to Grid"), QStringLiteral("Snap_to_Grid:"));

    QMenu* database = addMenu(QStringLiteral("&Database"));
    addItem(database, QStringLiteral("Users and Groups…"), QStringLiteral("Users_and_Groups:"));
    addItem(database, QStringLiteral("Security…"), QStringLiteral("Security:"));
    addItem(database, QStringLiteral("Set Master Password…"), QStringLiteral("Set_Master_Password:"));
    addItem(database, QStringLiteral("Encryption Assistant…"), QStringLiteral("Encryption_Assistant:"));
    addItem(database, QStringLiteral("Document Options…"), QStringLiteral("Document_Options:"));
    database->addSeparator();
    addItem(database, QStringLiteral("Clean Database…"), QStringLiteral("Clean_Database:"));
    addItem(database, QStringLiteral("Configure Backup…"), QStringLiteral("Configure_Backup:"));
    addItem(database, QStringLiteral("Backup To"), QStringLiteral("Backup_to:"));
    addItem(database, QStringLiteral("Backup to All"), QStringLiteral("Backup_to_All:"));
    addItem(database, QStringLiteral("Register for Recovery…"), QStringLiteral("RegisterForRecovery:"));
    database->addSeparator();
    QMenu* cache = database->addMenu(QStringLiteral("Cache"));
    // The tag is the cache level itself: 0, 1 or 2 becomes the action's data, and
    // DVMenu::setCacheLevel reads it back and stores it. The three pointers are kept for the ticks
    // set at the end of the constructor.
    QAction* all = addItem(cache, QStringLiteral("Cache All Items"), QStringLiteral("setCacheLevel:"), QString(), 0);
    QAction* demand = addItem(cache, QStringLiteral("Cache on Demand"), QStringLiteral("setCacheLevel:"), QString(), 1);
    QAction* none = addItem(cache, QStringLiteral("Cache Nothing"), QStringLiteral("setCacheLevel:"), QString(), 2);

    QMenu* windows = addMenu(QStringLiteral("&Window"));
    addPlatformItem(windows, QStringLiteral("performMiniaturize:"), QStringLiteral("Minimise"), QStringLiteral("Ctrl+M"), &KTWindowActions::minimise,
                    &KTWindowActions::canMinimise);
    addPlatformItem(windows, QStringLiteral("performZoom:"), QStringLiteral("Zoom"), QString(), &KTWindowActions::zoom, &KTWindowActions::canZoom);
    windows->addSeparator();
    addPlatformItem(windows, QStringLiteral("arrangeInFront:"), QStringLiteral("Bring All to Front"), QString(), &KTWindowActions::bringAllToFront,
                    &KTWindowActions::canBringAllToFront);

    QMenu* help = addMenu(QStringLiteral("&Help"));
    addItem(help, QStringLiteral("Kelto Help"), QStringLiteral("Dorvane_Help:"), QStringLiteral("F1"));
    addItem(help, QStringLiteral("Help Pages"), QStringLiteral("Help_Pages:"));
    addItem(help, QStringLiteral("Setup Assistant…"), QStringLiteral("Setup_Assistant:"));
    addItem(help, QStringLiteral("Keyboard Commands"), QStringLiteral("Keyboard_Commands:"));
    addItem(help, QStringLiteral("Frequently Asked Questions"), QStringLiteral("Frequently_Asked_Questions:"));
    addItem(help, QStringLiteral("Release Notes"), QStringLiteral("Release_Notes:"));
    help->addSeparator();
    addItem(help, QStringLiteral("Online Support"), QStringLiteral("Online_Support:"));
    addItem(help, QStringLiteral("Send Feedback…"), QStringLiteral("Send_Feedback:"));
    addItem(help, QStringLiteral("Report a Bug…"), QStringLiteral("Report_a_Bug:"));
    addItem(help, QStringLiteral("Contact Us"), QStringLiteral("Contact_Us:"));
    help->addSeparator();
    addItem(help, QStringLiteral("Go to Quarnel’s Web Site"), QStringLiteral("Go_to_Quarnels_Web_Site:"));
    addItem(help, QStringLiteral("Go to Kelto’s Web Site"), QStringLiteral("Go_to_Dorvanes_Web_Site:"));

    // The commands that need no document window work from every window of the program.
    for (QAction* item : app->actions() + file->actions())
        if (!item->isSeparator()
            && (item->objectName() == QLatin1String("newDocument:") || item->objectName() == QLatin1String("openDocument:")
                || item->objectName() == QLatin1String("terminate:") || item->objectName() == QLatin1String("hideApplication:")
                || item->objectName() == QLatin1String("Application_Preferences:")
                || item->objectName() == QLatin1String("Welcome_Screen:")))
            applicationItems_.append(item);
    // Other windows take these commands as shortcuts, so a help item without a key is left out. Of
    // the items above only Kelto Help, on F1, goes in.
    for (QAction* item : help->actions())
        if (!item->isSeparator() && !item->shortcut().isEmpty())
            applicationItems_.append(item);

    if (menu) {
        // DVMenu keeps the SQL editor item so that awakeFromNib can take it out of its menu when
        // the setting does not allow it. setCacheItems makes the cache items checkable, so it
        // comes before the ticks are set.
        menu->setSqlEditor(itemForAction(QStringLiteral("SQL_Editor:")));
        menu->setCacheItems(all, demand, none);
        const QVariant stored = KTSettings::standard().value(QStringLiteral("DVCacheMethod"));
        bool ok = false;
        const int level = stored.toInt(&ok);
        // Only a stored 0, 1 or 2 sets the ticks: 1 ticks Cache on Demand and clears the other
        // two. A missing value, text that is not a number or a level such as 3 leaves all three as
        // they were, unticked.
        if (stored.isValid() && ok && level >= 0 && level <= 2) {
            all->setChecked(level == 0);
            demand->setChecked(level == 1);
            none->setChecked(level == 2);
        }
    }
}

// The menus of the bar are made without a parent, and a menu bar does not own the menus it shows,
// so they are deleted here. Submenus and actions go with the menu that is their parent.
DVMainMenu::~DVMainMenu() { qDeleteAll(menus_); }

QMenu* DVMainMenu::addMenu(const QString& title)
{
    auto* menu = new QMenu(title);
    menus_.append(menu);
    // Each opening validates the menu just before it is drawn, so its items reflect the focus, the
    // document and the login of that moment.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { validateMenu(menu); });
    return menu;
}

void DVMainMenu::setValidator(QAction* item, std::function<bool()> valid)
{
    // The action is held by a QPointer, so the entry of a deleted item turns null and is skipped;
    // entries are not taken out of the list.
    validators_.append({item, std::move(valid)});
    // A submenu is validated when it opens, like the menus of the bar.
    if (auto* holder = qobject_cast<QMenu*>(item->parent()); holder && !menus_.contains(holder)
        && !holder->property("keltoValidated").toBool()) {
        // The mark on the submenu keeps this to one connection. Align has seven items, and without
        // the mark each of them would add one more validation of the whole submenu at every
        // opening.
        holder->setProperty("keltoValidated", true);
        connect(holder, &QMenu::aboutToShow, this, [this, holder] { validateMenu(holder); });
    }
}

// Runs the validators of all menus, opened or not, because the shortcut about to act may belong to
// an item whose menu has not been opened since the document or the focus changed.
void DVMainMenu::validateItems()
{
    for (const auto& [item, valid] : validators_)
        if (item)
            item->setEnabled(valid());
}

void DVMainMenu::validateMenu(QMenu* menu)
{
    // Only the opening menu's own actions are looked at. The items of a submenu are not among them
    // and wait for that submenu's aboutToShow.
    const QList<QAction*> shown = menu->actions();
    for (const auto& [item, valid] : validators_)
        if (item && shown.contains(item.data()))
            item->setEnabled(valid());
}

// Makes an item whose command DVMenu performs. The selector travels with the click, and the action
// goes along as the sender, so the receiving method can read its tag.
QAction* DVMainMenu::addItem(QMenu* menu, const QString& title, const QString& selector, const QString& shortcut, int tag)
{
    QAction* item = menu->addAction(title);
    item->setObjectName(selector);
    if (!shortcut.isEmpty())
        item->setShortcut(QKeySequence(shortcut));
    // Zero is a real tag (Cache All Items has it), so a negative number stands for no tag and
    // leaves the action's data unset.
    if (tag >= 0)
        item->setData(tag);
    // A first answer until the validator runs. canPerform knows only what the build offers,
    // nothing of the document, the focus or the login.
    item->setEnabled(DVMenu::canPerform(selector));
    // DVMenu is watched, not owned. Once it is gone a click does nothing, and the validator below
    // falls back on canPerform.
    QPointer<DVMenu> target = menu_;
    connect(item, &QAction::triggered, this, [target, selector, item] {
        if (target)
            target->performAction(selector, item);
    });
    // Only items made here enter items_, so itemForAction finds neither platform items such as
    // "newDocument:" nor the undo pair.
    items_.append({selector, item});
    QPointer<DVMenu> validator = menu_;
    QPointer<QAction> sender = item;
    setValidator(item, [validator, selector, sender] {
        return validator ? validator->validateUserInterfaceItem(selector, sender) : DVMenu::canPerform(selector);
    });
    return item;
}

// Makes an item that runs perform directly instead of a DVMenu method. A null valid means that
// nothing but the login can dim the item.
QAction* DVMainMenu::addPlatformItem(QMenu* menu, const QString& selector, const QString& title, const QString& shortcut,
                                     void (*perform)(), bool (*valid)())
{
    QAction* item = menu->addAction(title);
    item->setObjectName(selector);
    if (!shortcut.isEmpty())
        item->setShortcut(QKeySequence(shortcut));
    // The login's rights hold here as for the menu's own commands (a whole copy of the document,
    // Save As, needs every table).
    QPointer<DVMenu> target = menu_;
    // The refusal is asked again at the click, since the login or the document may have changed
    // after the last validation. performAction then meets the same refusal and returns before it
    // looks up a method, so the null sender is not used.
    connect(item, &QAction::triggered, this, [target, selector, perform] {
        if (target && target->documentCommandRefused(selector)) {
            target->performAction(selector, nullptr);  // says why
            return;
        }
        perform();
    });
    // Both must hold: the command has something to act on, and the document does not refuse it.
    // Without a DVMenu only the first counts.
    setValidator(item, [target, selector, valid] {
        return (!valid || valid()) && !(target && target->documentCommandRefused(selector));
    });
    return item;
}

QAction* DVMainMenu::addUndoItem(QMenu* menu, bool redo)
{
    // Undo and Redo act on what the focus finds (its text editor, its tab's steps); each takes
    // the name of the step it would undo or redo.
    QAction* item = menu->addAction(redo ? QStringLiteral("Redo") : QStringLiteral("Undo"));
    item->setObjectName(redo ? QStringLiteral("redo:") : QStringLiteral("undo:"));
    item->setShortcut(QKeySequence(redo ? QStringLiteral("Ctrl+Shift+Z") : QStringLiteral("Ctrl+Z")));
    // The target is looked up at each trigger and not kept, because the focus decides whose steps
    // are undone and may have moved in the meantime.
    connect(item, &QAction::triggered, this, [redo] {
        DVUndoTarget target = DVUndoTarget::forFocus();
        redo ? target.redo() : target.undo();
    });
    QPointer<QAction> shown = item;
    // Validation also renames the item, so its title already fits the step when the menu shows.
    // Title and state come from the same target and cannot disagree.
    setValidator(item, [shown, redo] {
        const DVUndoTarget target = DVUndoTarget::forFocus();
        if (shown)
            shown->setText(redo ? target.redoTitle() : target.undoTitle());
        return redo ? target.canRedo() : target.canUndo();
    });
    return item;
}

// Searches in the order the items were added. "performFileFindPanelAction:" therefore gives Find…
// and "setCacheLevel:" gives Cache All Items; an unknown selector gives null.
QAction* DVMainMenu::itemForAction(const QString& selector) const
{
    for (const auto& [name, item] : items_)
        if (name == selector)
            return item;
    return nullptr;
}

void DVMainMenu::install(QMainWindow* window) const
{
    // The mark makes a second call for the same window do nothing. eventFilter reads it too, to
    // tell these windows from those that get only the application's commands.
    if (!window || window->property("keltoMainMenu").toBool())
        return;
    window->setProperty("keltoMainMenu", true);
    // menuBar() makes an empty bar when the window has none. The bar refers to the shared QMenu
    // objects without owning them, so the same menus can stand in several windows at once.
    QMenuBar* bar = window->menuBar();
    for (QMenu* menu : menus_)
        bar->addMenu(menu);
}

void DVMainMenu::installOnEveryWindow()
{
    // A filter on the application object sees the events of its windows and widgets before they
    // do. A window shown earlier has had its Show event and is missed until it is shown again.
    if (qApp)
        qApp->installEventFilter(this);
}

bool DVMainMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        auto* window = qobject_cast<QMainWindow*>(watched);
        // Windows with a menu bar of their own keep it; an empty one (a window that only styled
        // its bar) gets the application's menus.
        auto* bar = window ? qobject_cast<QMenuBar*>(window->menuWidget()) : nullptr;
        // A main window embedded in another widget is not a window of its own and gets no menus.
        if (window && window->isWindow() && (!window->menuWidget() || (bar && bar->actions().isEmpty())))
            install(window);
        // Any other ordinary window (the welcome window ...) takes the application's commands.
        auto* widget = qobject_cast<QWidget*>(watched);
        // install has just marked a window that took the menus, and the mark keeps it from getting
        // the same commands a second time. Dialogs, tool windows and popups have another window
        // type and are left out. A main window that keeps its own filled menu bar does get the
        // commands.
        if (widget && widget->isWindow() && widget->windowType() == Qt::Window
            && !widget->property("keltoMainMenu").toBool() && !widget->property("keltoApplicationItems").toBool()
            && !qobject_cast<QMenu*>(widget)) {
            // Show comes again whenever a hidden window reappears; this mark limits the adding to
            // the first time.
            widget->setProperty("keltoApplicationItems", true);
            widget->addActions(applicationItems_);
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        // Before a shortcut acts, its item learns whether it may. The event climbs from the
        // focus widget to its window: one validation per key press is enough.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Time, key and modifiers are folded into one number that stays the same while the event
        // climbs. Ctrl+S at time 1000 gives 1000 ^ (83 << 1) = 846, and the Ctrl bit 67108864
        // makes it 67109710. The parent widgets get the same event, find the same stamp and skip
        // the validation.
        const ulong stamp = key->timestamp() ^ (ulong(key->key()) << 1) ^ ulong(key->modifiers());
        // A timestamp of 0, as events made by a program may carry, cannot tell two key presses
        // apart, so such events are validated each time.
        if (stamp != lastValidatedKey_ || key->timestamp() == 0) {
            lastValidatedKey_ = stamp;
            validateItems();
        }
    }
    // The base class answers false, so the event goes on to its receiver; the filter only watches.
    return QObject::eventFilter(watched, event);
}
