#pragma once
// The application controller: registers the default settings and activates the application's
// own fonts before anything else (initialize), marks the run as not yet ended cleanly, and runs
// the start-up window sequence: an optional splash (the About window), a transparent blank
// window, and 0.35 s later the welcome window. Every application-wide action finds its document
// through currentDocument().

#include "core/data/KTDocumentRights.h"
#include "platform/KTDict.h"
#include "services/DVSetupAssistant.h"

#include <QAction>
#include <QLabel>
#include <QObject>
#include <QWidget>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <optional>

class DVMainMenu;
class MyDocument;
class QWidget;
class KTDocumentController;

class DVMenu : public QObject {
    Q_OBJECT
public:
    // The one controller of the run (nothing before it was made).
    static DVMenu* sharedInstance();

    // Runs once, before the first controller is made (later calls do nothing): makes the shared
    // document controller, registers the default settings, makes the script console, installs
    // the default colour theme and highlighting colours when there are none, and activates the
    // fonts of the application's "fonts" folder.
    static void initialize();
    // The registered default settings, in the order they are built.
    static QVariantMap defaultSettings();
    static QStringList defaultSettingKeys();

    // The application's resources; the fonts folder is "<resource path>/fonts".
    static QString resourcePath();
    static void setResourcePathOverride(const QString& path);  // tests; empty: the real one
    // Activates every font file of the fonts folder for this process and checks that each
    // required font (a PostScript or family name) is available. On failure answers NO with the
    // reason in error.
    static bool loadLocalFonts(QString* error, const QStringList& requiredFonts);
    // Sets DVForm_Font_Name when it is empty or missing: the application's own monospaced font
    // when the fonts were activated, else "Monaco".
    static void chooseFormFont(bool activated);
    // Names of the fonts available to the process (families and PostScript names).
    static QStringList availableFonts();

    // A setting read as text, with a stored or registered boolean reading "1" or "0".
    static QString settingText(const QString& key);

    explicit DVMenu(QObject* parent = nullptr);  // the designated initialiser
    ~DVMenu() override;

    // The main interface's windows: the About window (also the splash), the blank window and
    // the welcome window. loadMainInterface() makes them; tests may set their own.
    void loadMainInterface();
    QWidget* aboutWindow() const { return aboutWindow_; }
    QWidget* blankWindow() const { return blankWindow_; }
    QWidget* welcomeScreen() const { return welcomeScreen_; }
    void setAboutWindow(QWidget* w) { aboutWindow_ = w; }
    void setBlankWindow(QWidget* w) { blankWindow_ = w; }
    void setWelcomeScreen(QWidget* w) { welcomeScreen_ = w; }
    // The SQL editor item of the application menu, removed at start unless DVAllowSQLEditor.
    QAction* sqlEditor() const { return sqlEditor_; }
    void setSqlEditor(QAction* item) { sqlEditor_ = item; }

    KTDocumentController* documentController() const { return documentController_; }
    bool shouldOpenWelcomeScreen() const { return shouldOpenWelcomeScreen_; }
    bool shouldCloseSplashWindow() const { return shouldCloseSplashWindow_; }
    // The 0.35 s one-shot timer that ends the start-up sequence (running after awakeFromNib).
    QTimer* welcomeTimer() { return &welcomeTimer_; }

    void applicationWillTerminate();
    void awakeFromNib();
    void showBlank();
    // The program is never without a window: when none of its windows is on screen (an alert
    // alone does not count), the welcome window comes up, or a new document when the welcome
    // window is switched off.
    void ensureWindowShown();
    // Documents named on the command line: they open as the start-up sequence ends, and only
    // once they have opened (their reading lets events run) does the program look whether it
    // still needs a window.
    void setPathsToOpenAtStart(const QStringList& paths) { pathsAtStart_ = paths; }
    // Documents handed over by a later start of the program: each opens (an open one comes to
    // the front); with none, the program's windows come to the front.
    void openPathsFromAnotherStart(const QStringList& paths);
    void showAboutWindow();
    void closeWelcomeScreen();

    MyDocument* currentDocument() const;

    // ---- Menu actions ----------------------------------------------------------------------
    // Each takes the sending menu item (may be nothing). Most forward to the current document
    // and do nothing when there is none; canPerform() tells the menu which of them may be
    // enabled (an action whose document operation or window is not part of the program yet
    // stays disabled).
    static bool canPerform(const QString& action);
    // Whether the item of the action may be enabled now: the action is part of the program
    // (canPerform) and would do something: a document action needs a current document, the tab
    // commands a tab to go to or one that may close, Print a shown view that prints.
    // The find commands ask the sending item too: its tag names the command.
    bool validateUserInterfaceItem(const QString& action, QObject* sender = nullptr) const;
    // The menu actions whose work belongs to parts of the program still to come: they do
    // nothing, and their items stay disabled.
    static QStringList doNothingActions();
    // Sends the action named by its selector ("Save:", "setCacheLevel:") with the sender;
    // answers NO for a name that is no action of the menu.
    bool performAction(const QString& action, QObject* sender);
    // Whether the current document's login refuses the command: every document command while
    // the login window waits, and the commands that need a right the login lacks.
    bool documentCommandRefused(const QString& action) const;

    // What each command of the menus needs of the current document's login: every command of
    // every menu has an entry (the menu items of the platform too, named by their selectors:
    // "saveDocumentAs:", "revertDocumentToSaved:" ...), so that none can be added without one.
    struct CommandRight {
        enum class Scope {
            Nothing,      // the command reads and changes nothing the login guards
            Kind,         // the right over the kind ("Table" ...), or an administrator's
            EveryTable,   // the right over every table of the document (a whole copy of it)
            AnyKind,      // the right over at least one kind (adding a template's objects)
            ChosenKind,   // the right over the kind chosen in the source list (the object chooser)
        };
        Scope scope = Scope::Nothing;
        KTDocumentRights::Right right = KTDocumentRights::Right::Open;
        const char* kind = "";
    };
    // The entry of a command; nothing for a selector that no menu has.
    static std::optional<CommandRight> commandRight(const QString& action);
    static QStringList commandsWithRights();
    // Whether the document's login has what the command needs.
    static bool loginAllows(MyDocument* document, const CommandRight& needed);
    // The commands that do not work on the current document.
    static bool applicationWide(const QString& action);
    // The widget with the keyboard focus when it performs the action itself (the design
    // canvas's arranging commands), else nothing.
    static QWidget* focusTakingAction(const QString& action);
    static QStringList actionNames();

    void About_Dorvane(QObject* sender);
    void showEasterAboutBox();
    void showLicenceAgreements(QObject* sender);
    void Check_for_Updates(QObject* sender);
    void Application_Preferences(QObject* sender);
    void New_Object__Table(QObject* sender);
    void New_Object__Query(QObject* sender);
    void New_Object__Form(QObject* sender);
    void New_Object__Report(QObject* sender);
    void New_Object__Script(QObject* sender);
    void Save(QObject* sender);
    void Welcome_Screen(QObject* sender);
    void Customise_Toolbar(QObject* sender);
    void Print(QObject* sender);
    void globalConsole(QObject* sender);
    void ShowInspector(QObject* sender);
    void Import(QObject* sender);
    void Export(QObject* sender);
    void PageSetup(QObject* sender);
    void AddTab(QObject* sender);
    void CloseTab(QObject* sender);
    void PreviousTab(QObject* sender);
    void NextTab(QObject* sender);
    // The object chooser of the kind chosen in the source list (a new tab first with Ctrl held).
    void switchToChooserViewButton(QObject* sender);
    void Open_In_Text_Editor(QObject* sender);
    void Source_List(QObject* sender);
    void Options(QObject* sender);
    void Overview(QObject* sender);
    void Tables(QObject* sender);
    void Queries(QObject* sender);
    void New_from_Template(QObject* sender);
    void Save_As_Template(QObject* sender);
    void Add_Items_from_Template(QObject* sender);
    void Grid(QObject* sender);
    // The find commands of the Edit menu, by the tag of the sending item (1 Find…, 2 Find
    // Next, 3 Find Previous, 4 Use Selection for Find): to what has the keyboard focus when it
    // takes them (the script text, the find bar's fields), else to the shown tab's controller.
    void performFileFindPanelAction(QObject* sender);
    void FastAccess(QObject* sender);
    void Relationships(QObject* sender);
    void Set_Master_Password(QObject* sender);
    void Users_and_Groups(QObject* sender);
    void Security(QObject* sender);
    void RegisterForRecovery(QObject* sender);
    void Clean_Database(QObject* sender);
    void Configure_Backup(QObject* sender);
    void Backup_to(QObject* sender);
    void Backup_to_All(QObject* sender);
    void SQL_Editor(QObject* sender);
    // By the tag of the sending item (its QAction data): 0 all, 1 on demand, 2 none.
    void setCacheLevel(QObject* sender);
    void Dorvane_Help(QObject* sender);
    void Help_Pages(QObject* sender);
    void Setup_Assistant(QObject* sender);
    // The setup assistant last opened (at the first start or from the Help menu), or none.
    DVSetupAssistant* setupAssistant() const { return setupAssistant_; }
    void Go_to_Quarnels_Web_Site(QObject* sender);
    void Go_to_Dorvanes_Web_Site(QObject* sender);
    void Online_Support(QObject* sender);
    void Frequently_Asked_Questions(QObject* sender);
    void Keyboard_Commands(QObject* sender);
    void Contact_Us(QObject* sender);
    void Open_a_Sample_Database(QObject* sender);
    void Send_Feedback(QObject* sender);
    // Shows the ticket bug reporter.
    void Report_a_Bug(QObject* sender);
    class CorbeckBugReporter* bugReporter() const { return bugReporter_; }
    // Shows a web page: in a window of its own (900 x 600, no smaller than 400 x 300), or in
    // the current document's selected tab, first adding a tab when asked unless Command is held.
    // Answers the new window (nothing when the page went into a tab).
    QWidget* openBrowserWithURL(const QString& url, bool newWindow, bool newTab);
    // The update checker's feed arrived: tells the user about the newest version. The program
    // never downloads or installs anything itself; the user may open the version's web page.
    // The feed's "Items" list holds records with "Title", "Version" and "Link", newest first.
    void appcastDidFinishLoading(const KTDict& feed);
    // The seeding step of Users_and_Groups: an empty "Administrators" group and an "Admin" user
    // in it, who administers the document, each only when the document has no group or no user yet. The user gets the digest
    // of the password the user chose (an empty password is never stored); answers NO and
    // changes nothing when a user is needed and the password is empty.
    static bool seedUsersAndGroups(MyDocument* document, const QString& adminPassword);
    // The stored form of user passwords (salted and slow, see NSString_Cryptography).
    static QString passwordDigest(const QString& password);

    // The main menu, made by loadMainInterface().
    DVMainMenu* mainMenu() const { return mainMenu_; }

    // The cache-level items of the menu.
    void setCacheItems(QAction* all, QAction* demand, QAction* none);
    QAction* cacheAllItem() const { return cacheAllItem_; }
    QAction* cacheDemandItem() const { return cacheDemandItem_; }
    QAction* cacheNoneItem() const { return cacheNoneItem_; }
    // The image view inside the About window (by default its first label).
    void setAboutWindowImagView(QLabel* view) { aboutWindowImagView_ = view; }
    QLabel* aboutWindowImagView() const;
    // The name of the image the About window shows now.
    QString aboutImageName() const { return aboutImageName_; }

private:
    void fitAboutWindow();

    QPointer<QWidget> aboutWindow_;
    class CorbeckBugReporter* bugReporter_ = nullptr;  // a child: lives as long as the controller
    QPointer<QWidget> blankWindow_;
    QPointer<QWidget> welcomeScreen_;
    QPointer<QAction> sqlEditor_;
    KTDocumentController* documentController_ = nullptr;
    bool shouldOpenWelcomeScreen_ = false;
    bool firstStart_ = false;
    QStringList pathsAtStart_;
    QPointer<DVSetupAssistant> setupAssistant_;
    bool shouldCloseSplashWindow_ = false;
    QTimer welcomeTimer_;
    DVMainMenu* mainMenu_ = nullptr;
    QPointer<QAction> cacheAllItem_;
    QPointer<QAction> cacheDemandItem_;
    QPointer<QAction> cacheNoneItem_;
    QPointer<QLabel> aboutWindowImagView_;
    QString aboutImageName_;
};
