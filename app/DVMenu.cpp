/*
 * Performs the application's commands and runs its start. A command arrives as a selector string,
 * from a menu item or through DVMenuCommands, and performAction takes it past the login's rights,
 * then to the focus widget, then to a table of methods; many of these end in forward, which calls
 * the current MyDocument. canPerform and validateUserInterfaceItem decide whether an item is
 * enabled. At start, awakeFromNib works on the windows and items that loadMainInterface has made,
 * and its timer leads through closeWelcomeScreen to ensureWindowShown. The settings and the
 * document controller are shared by all these paths.
 */
#include "app/DVMenu.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTLoginRules.h"
#include "platform/KTActivationRelay.h"
#include "platform/KTCompositor.h"
#include "platform/KTFilePanel.h"
#include "platform/KTModalAlert.h"
#include "platform/KTFontName.h"

#include "app/DVMainMenu.h"
#include "app/KTDocumentController.h"
#include "security/DVLoginController.h"
#include "security/DVLoginForgotPasswordController.h"
#include "security/DVUsersGroups.h"
#include "document/DVChooserView.h"
#include "core/data/FDControlArchiver.h"
#include "document/MyDocument.h"
#include "core/util/DVWindowHelpers.h"
#include "platform/KTSettings.h"
#include "platform/KTWorkHold.h"
#include "scripting/console/KTGlobalScriptConsoleController.h"
#include "scripting/runner/KTFormScriptBridge.h"
#include "scripting/runner/KTJavascriptRunController.h"
#include "scripting/colouring/KTSyntaxPrefController.h"
#include "exchange/DVTemplateController.h"
#include "exchange/DVBackup.h"
#include "exchange/KTTemplatePanel.h"
#include "services/AboutBoxWindow.h"
#include "services/DVPreferencesSystem.h"
#include "services/DVSoftwareUpdate.h"
#include "services/DVWelcomeScreen.h"
#include "services/CorbeckBugReporter.h"
#include "services/DVBugReport.h"
#include "services/DVHelpViewerController.h"
#include "services/DVSetupAssistant.h"
#include "services/DVSnakeGame.h"
#include "services/KTBrowserView.h"
#include "shell/window/DVDocumentWindow.h"
#include "shell/window/DVMenuCommands.h"
#include "queries/DVFind.h"
#include "queries/DVSQLView.h"
#include "design/DVTableDesignDocumentHost.h"
#include "design/DVRelationshipsView.h"
#include "design/DVTableDesignView.h"
#include "records/DVTableEditContainer.h"
#include "forms/data/DVFormDataContainer.h"
#include "forms/design/DVFormDesignController.h"
#include "panels/DVInspector.h"
#include "panels/DVOverview.h"
#include "panels/info/KTInfoController.h"
#include "reports/editor/DVReportView.h"
#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/editor/KTScriptViewController.h"
#include "reports/print/DVReportPrintableMailMerge.h"
#include "shell/window/KTReportEvaluation.h"
#include "security/DVUsers.h"
#include "security/DVUsersEmptyPermissions.h"
#include "core/util/RNMachineInformation.h"
#include "platform/KTDocumentBase.h"
#include "platform/KTEnvironment.h"
#include "platform/KTImage.h"
#include "platform/KTToolbar.h"
#include "platform/KTWindowActions.h"
#include "shell/window/DVDocumentWindow.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QHash>
#include <optional>
#include <QLineEdit>
#include <QMessageBox>
#include <utility>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>
#include <type_traits>
#include <QApplication>
#include <QColor>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QRawFont>
#include <QScreen>
#include <QWidget>
#include <QtEndian>

namespace {
// The DVMenu constructed last. It does not own the object: the constructor sets it, and the
// destructor clears it if it still points to the object being destroyed.
DVMenu* gShared = nullptr;

// The path lives in a function-local static, so it is constructed at its first use, whatever the
// order in which other static objects are set up.
QString& resourceOverride()
{
    static QString path;
    return path;
}

// PostScript names of the fonts that loadLocalFonts has added, each once. availableFonts joins
// them to Qt's list of families.
QStringList& loadedFontNames()
{
    static QStringList names;
    return names;
}

// A PostScript name, not a family name. QFontDatabase::families() does not list such names, so the
// check for this font relies on loadedFontNames.
const char* const kRequiredFont = "BitstreamVeraSansMono-Roman";

// The PostScript name (name id 6) of a font file, read from its "name" table.
QString postScriptName(const QString& file)
{
    // The size of 12 is only there because QRawFont needs one to open a file; the name does not
    // depend on it.
    return KTFontName::postScriptName(QRawFont(file, 12));
}

// The default colour is put through FDControlArchiver, so the setting holds an archived value and
// not a plain QColor.
QVariant archivedRed() { return FDControlArchiver::archiveControl(QColor::fromRgbF(1.0f, 0.0f, 0.0f, 1.0f)); }
}  // namespace

// Null before the first DVMenu exists and after the registered one is destroyed, so callers have
// to test it.
DVMenu* DVMenu::sharedInstance() { return gShared; }

// The same sixteen keys that defaultSettings() fills, in the order they are inserted there. The
// map itself would give them sorted by name. A default added to one function has to be added to
// the other as well.
QStringList DVMenu::defaultSettingKeys()
{
    return {QStringLiteral("DVSmallSidebar"),     QStringLiteral("DVSidebarIconsOnly"),
            QStringLiteral("DVShowWelcomeScreen"), QStringLiteral("DVShowSplashScreen"),
            QStringLiteral("DVAllowSQLEditor"),   QStringLiteral("Animations"),
            QStringLiteral("ExtremeAnimations"),  QStringLiteral("SUCheckAtStartup"),
            QStringLiteral("DVPromptWhenDelete"), QStringLiteral("DVOverviewStyle"),
            QStringLiteral("DVSourceListAction"), QStringLiteral("KTConsoleSesssionHalfLife"),
            QStringLiteral("DVForm_Font_Size"),   QStringLiteral("DVUIDateFormat"),
            QStringLiteral("DVUITimeFormat"),     QStringLiteral("DVForm_Color_Background")};
}

// The values initialize() registers as defaults. The value types matter to readers: switches are
// bool, formats int, sizes double.
QVariantMap DVMenu::defaultSettings()
{
    QVariantMap d;
    d.insert(QStringLiteral("DVSmallSidebar"), false);
    d.insert(QStringLiteral("DVSidebarIconsOnly"), false);
    d.insert(QStringLiteral("DVShowWelcomeScreen"), true);
    d.insert(QStringLiteral("DVShowSplashScreen"), false);
    d.insert(QStringLiteral("DVAllowSQLEditor"), false);
    d.insert(QStringLiteral("Animations"), true);
    d.insert(QStringLiteral("ExtremeAnimations"), false);
    // The update checker's check at start.
    d.insert(QStringLiteral("SUCheckAtStartup"), true);
    d.insert(QStringLiteral("DVPromptWhenDelete"), true);
    d.insert(QStringLiteral("DVOverviewStyle"), QStringLiteral("Perforated"));
    d.insert(QStringLiteral("DVSourceListAction"), QStringLiteral("Create a new object"));
    d.insert(QStringLiteral("KTConsoleSesssionHalfLife"), 2592000.0);
    d.insert(QStringLiteral("DVForm_Font_Size"), 11.0);
    d.insert(QStringLiteral("DVUIDateFormat"), 2);
    d.insert(QStringLiteral("DVUITimeFormat"), 2);
    d.insert(QStringLiteral("DVForm_Color_Background"), archivedRed());
    return d;
}

// Without an override this is ":", the root of Qt's compiled-in resources, so the fonts are looked
// for in ":/fonts". An override of "/tmp/res" would make that "/tmp/res/fonts".
QString DVMenu::resourcePath() { return resourceOverride().isEmpty() ? QStringLiteral(":") : resourceOverride(); }
void DVMenu::setResourcePathOverride(const QString& path) { resourceOverride() = path; }

// Adds every font file of the resource folder to the program and then checks that the required
// fonts can be found. The first failure ends the work with false and a text in error; fonts added
// before it stay loaded.
bool DVMenu::loadLocalFonts(QString* error, const QStringList& requiredFonts)
{
    // Stores the text if the caller wants it and answers false, so each failure below is a single
    // return statement.
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QString resources = resourcePath();
    if (resources.isEmpty())
        return fail(QStringLiteral("Failed to load fonts! no resource path..."));
    const QString folder = resources + QStringLiteral("/fonts");
    if (!QFileInfo::exists(folder))
        return fail(QStringLiteral("Failed to load fonts! Font folder not found..."));
    // Sorting by name gives the same loading order on each start. An empty folder is no error
    // here; it shows only if a required font is then missing.
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc")},
                                                     QDir::Files, QDir::Name);
    for (const QString& name : files) {
        const QString file = folder + QLatin1Char('/') + name;
        // addApplicationFont answers -1 for a file it cannot load. One such file fails the whole
        // call, even when the required font is already in.
        const int id = QFontDatabase::addApplicationFont(file);
        if (id < 0)
            return fail(QStringLiteral("Failed to acivate fonts!"));
        // The name is noted so that the font can be found by its PostScript name. A font without a
        // readable name still counts as loaded, and a second call does not list a name twice.
        const QString ps = postScriptName(file);
        if (!ps.isEmpty() && !loadedFontNames().contains(ps))
            loadedFontNames().append(ps);
    }
    // Read after the loading, so the new families are included. A required font may be given by
    // its family or by its PostScript name.
    const QStringList available = availableFonts();
    for (const QString& font : requiredFonts)
        if (!available.contains(font))
            return fail(QStringLiteral("Required font not found:%1").arg(font));
    return true;
}

// Families and PostScript names in one list, without a mark for which is which. It is meant for
// lookups by exact name.
QStringList DVMenu::availableFonts()
{
    QStringList names = QFontDatabase::families();
    names += loadedFontNames();
    return names;
}

// Brings a switch to "1" or "0" whether it comes back as a bool or as the text "true" or "false",
// so callers compare with one spelling. Other values keep their own text: a number 2 gives "2",
// and "NO" stays "NO".
QString DVMenu::settingText(const QString& key)
{
    const QVariant v = KTSettings::standard().value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    const QString text = v.toString();
    if (text == QLatin1String("true"))
        return QStringLiteral("1");
    if (text == QLatin1String("false"))
        return QStringLiteral("0");
    return text;
}

// One-time preparation of settings, syntax colours and fonts. Later calls return at once.
void DVMenu::initialize()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work starts, so a call that comes back here while the work is still going on
    // does nothing.
    done = true;
    KTDocumentController::sharedDocumentController();
    const QVariantMap defaults = defaultSettings();
    KTGlobalScriptConsoleController::sharedController();
    KTSettings& settings = KTSettings::standard();
    settings.registerDefaults(defaults);
    // A style is set only when none can be read, so a style the user has chosen is kept.
    if (!settings.value(QStringLiteral("KTSyntaxHighlighting")).isValid())
        KTSyntaxPrefController::setStyleNamed(KTSyntaxPrefController::defaultStyleName());
    // One missing colour is enough to apply the whole "Default" style, which then replaces the
    // other colour too.
    if (!settings.value(QStringLiteral("DVForm_Color_Background")).isValid()
        || !settings.value(QStringLiteral("DVForm_Color_Keywords")).isValid())
        DVPreferencesSystem::setHighlightingStyle(QStringLiteral("Default"));
    QString error;
    // A font failure does not stop the start. The result picks the form font, and the text in
    // error goes to the log.
    const bool activated = loadLocalFonts(&error, {QString::fromLatin1(kRequiredFont)});
    chooseFormFont(activated);
    if (!activated)
        qWarning().noquote() << QStringLiteral("Kelto could not activate its fonts: %1").arg(error);
}

// Fills the form font only while the setting is empty. The name chosen here is written to the
// settings, so a later call finds it and leaves it alone; a font the user has picked is never
// replaced.
void DVMenu::chooseFormFont(bool activated)
{
    KTSettings& settings = KTSettings::standard();
    if (settings.string(QStringLiteral("DVForm_Font_Name")).isEmpty())
        settings.setValue(QStringLiteral("DVForm_Font_Name"),
                          activated ? QString::fromLatin1(kRequiredFont) : QStringLiteral("Monaco"));
}

// Registers this object as the performer of commands for the rest of the program and works out
// what the start should show. Windows and menus come later, in loadMainInterface.
DVMenu::DVMenu(QObject* parent)
    : QObject(parent)
{
    KTSettings& settings = KTSettings::standard();
    // The flag stands at true for the whole run, and applicationWillTerminate lowers it. A run
    // that ends without aboutToQuit, by a crash for instance, leaves it true.
    settings.setValue(QStringLiteral("oldShutdownBad"), true);
    if (qApp)
        connect(qApp, &QCoreApplication::aboutToQuit, this, &DVMenu::applicationWillTerminate);
    gShared = this;
    // Other code reaches performAction through this function without knowing DVMenu. It captures
    // this, so the destructor has to take it away again.
    DVMenuCommands::setPerformer([this](const QString& action, QObject* sender) {
        // This name has no trailing colon and no entry in actionTable, so it is handled before the
        // general path.
        if (action == QLatin1String("showEasterAboutBox")) {
            showEasterAboutBox();
            return true;
        }
        return performAction(action, sender);
    });
    // The first true asks for a window of its own, so an address opened this way does not end up
    // in a document's tab.
    DVMenuCommands::setBrowserOpener([this](const QString& url) { openBrowserWithURL(url, true, true); });
    DVDocumentWindow::setDefaultWelcomeWindowProvider(&DVWelcomeScreen::sharedWelcomeWindow);
    documentController_ = KTDocumentController::sharedDocumentController();
    // A start that finds no "First Time" is the program's first: it shows the setup assistant.
    firstStart_ = !settings.hasStoredValue(QStringLiteral("First Time"));
    // Written only after the test above, which would otherwise never see a first start. The test
    // asks whether the key is stored at all; the value "NO" plays no part in it.
    settings.setValue(QStringLiteral("First Time"), QStringLiteral("NO"));
    // A setting that was never made counts as yes. Otherwise only a value that settingText turns
    // into "1" opens the welcome window.
    const QVariant show = settings.value(QStringLiteral("DVShowWelcomeScreen"));
    if (!show.isValid() || settingText(QStringLiteral("DVShowWelcomeScreen")) == QLatin1String("1"))
        shouldOpenWelcomeScreen_ = true;
    // awakeFromNib starts this timer, and after 350 milliseconds it fires once into
    // closeWelcomeScreen, which carries the start further.
    welcomeTimer_.setSingleShot(true);
    welcomeTimer_.setInterval(350);
    connect(&welcomeTimer_, &QTimer::timeout, this, &DVMenu::closeWelcomeScreen);
}

// A DVMenu constructed later has put its own functions in place and must keep them, so only the
// registered object clears them. Left behind, they would call into a destroyed object.
DVMenu::~DVMenu()
{
    if (gShared == this) {
        gShared = nullptr;
        DVMenuCommands::setPerformer(nullptr);
        DVMenuCommands::setBrowserOpener(nullptr);
    }
}

// Builds the menus, the connections to the other parts and the helper windows. Each piece is
// guarded by its own member, so a second call makes only what does not exist yet.
void DVMenu::loadMainInterface()
{
    if (!mainMenu_) {
        KTActivationRelay::install();
        // Every file panel, Qt's own among them, shows a document package as one document.
        KTFilePanel::installForApplication();
        // No window, panel or document goes while an event loop runs inside a turn of the main
        // one (a modal dialog's, a menu's, a drag's): it goes once that loop has ended.
        KTWorkHold::installForApplication();
        // The ticket reporter comes with the main interface: it keeps the unclean-exit flag.
        bugReporter_ = new CorbeckBugReporter(this);
        // The DVMainMenu constructor calls back into this object: it hands over the SQL editor
        // item and the three cache items. awakeFromNib and setCacheLevel work on these.
        mainMenu_ = new DVMainMenu(this);
        // The filter acts on a window's Show event, so it goes in before the windows made further
        // down are shown.
        mainMenu_->installOnEveryWindow();
        // These registrations sit inside the mainMenu_ test, so a repeated loadMainInterface does
        // not make them twice.
        DVChooserView::registerWithTabs();
        DVUsersGroups::registerWithTabs();
        DVLoginController::install();
        DVLoginForgotPasswordController::install();
        KTBrowserView::registerWithTabs();
        // The function asks for the shared object at each call and captures nothing, so it does
        // nothing once that object is gone.
        KTBrowserView::setWindowOpener([](const QString& url) {
            if (gShared)
                gShared->openBrowserWithURL(url, true, true);
        });
        DVFind::registerWithTabs();
        DVSQLView::registerWithTabs();
        DVTableDesignView::registerWithTabs(&DVTableDesignDocumentHost::forRequest);
        DVRelationshipsView::registerWithTabs();
        DVSnakeGame::registerWithTabs();
        DVHelpViewerController::registerWithTabs();
        DVOverview::registerWithTabs();
        DVTableEditContainer::registerWithTabs();
        KTJavascriptRunController::registerWithDocuments();
        KTFormScriptBridge::install();
        DVReportView::registerWithTabs();
        KTScriptViewController::registerWithTabs();
        DVFormDataContainer::registerWithTabs();
        DVFormDesignController::registerWithTabs();
        KTInfoController::setReportPrinting(&DVReportPrintableMailMerge::evaluateForPrinting,
                                            &DVReportPrintableMailMerge::printEvaluated);
        KTReportEvaluation::setEvaluator(&DVReportPrintableMailMerge::evaluateForExport);
        // The evaluated text is moved on, so the printable object owns it. That object is a
        // temporary and lives until printReport returns.
        KTReportEvaluation::setPrinter([](const KTDict& report, std::unique_ptr<QTextDocument> evaluated, QWidget* window) {
            DVReportPrintableMailMerge(report, std::move(evaluated)).printReport(window);
        });
    }
    // Made without a parent and kept; closeWelcomeScreen hides it and does not destroy it.
    if (!aboutWindow_)
        aboutWindow_ = new AboutBoxWindow;
    if (!blankWindow_) {
        // An empty, see-through tool window of 200 by 100 that stands on the screen while
        // welcomeTimer_ runs. The later searches for a visible window leave it out by comparing
        // with blankWindow_, since the user cannot see it.
        auto* blank = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::NoDropShadowWindowHint);
        blank->setObjectName(QStringLiteral("blankWindow"));
        blank->setAttribute(Qt::WA_TranslucentBackground);
        blank->setAttribute(Qt::WA_NoSystemBackground);
        KTCompositor::adaptWindow(blank);
        blank->resize(200, 100);
        blankWindow_ = blank;
    }
    if (!welcomeScreen_)
        welcomeScreen_ = DVWelcomeScreen::sharedWelcomeWindow();
}

// Connected to aboutToQuit. The sync writes the lowered flag out at once, because the program may
// not return to an event loop that would do it later.
void DVMenu::applicationWillTerminate()
{
    KTSettings::standard().setValue(QStringLiteral("oldShutdownBad"), false);
    KTSettings::standard().sync();
}

// The visible part of the start, to be called after loadMainInterface. It needs the SQL editor
// item and the about and blank windows made there; whatever is missing is skipped.
void DVMenu::awakeFromNib()
{
    if (!KTSettings::standard().boolValue(QStringLiteral("DVAllowSQLEditor")) && sqlEditor_) {
        // The action is taken out of each widget that holds it, its menu among them, and with them
        // goes its shortcut. The action itself lives on, so pointers kept to it stay valid.
        for (QObject* holder : sqlEditor_->associatedObjects())
            if (auto* widget = qobject_cast<QWidget*>(holder))
                widget->removeAction(sqlEditor_);
    }
    if (settingText(QStringLiteral("DVShowSplashScreen")) == QLatin1String("1")) {
        showAboutWindow();
        // Tells closeWelcomeScreen that the about window is up as a splash and has to be hidden
        // again. Opened from the menu, it would otherwise be none of the timer's business.
        shouldCloseSplashWindow_ = true;
    }
    showBlank();
    // Hands over to closeWelcomeScreen, which hides both windows when the time is up.
    welcomeTimer_.start();
}

// Centres the window before showing it, so it does not appear in one place and jump to another.
// fitAboutWindow has to come earlier, as the centre depends on the size.
void DVMenu::showAboutWindow()
{
    if (!aboutWindow_)
        return;
    DVCenterWindow(aboutWindow_, false);
    aboutWindow_->show();
    aboutWindow_->raise();
    aboutWindow_->activateWindow();  // the key window: Escape reaches it
    if (auto* about = qobject_cast<AboutBoxWindow*>(aboutWindow_))
        about->enableBlurForWindow(about);
}

void DVMenu::showBlank()
{
    // Without loadMainInterface there is no blank window. The start then goes on with the timer
    // alone.
    if (!blankWindow_)
        return;
    DVCenterWindow(blankWindow_, false);
    blankWindow_->setWindowOpacity(1.0);
    blankWindow_->show();
    blankWindow_->raise();
    blankWindow_->activateWindow();
}

// The timer's end of the start: helper windows go, the welcome window comes if wanted, and the
// documents named on the command line or by the desktop are opened.
void DVMenu::closeWelcomeScreen()
{
    if (shouldCloseSplashWindow_ && aboutWindow_)
        aboutWindow_->hide();
    if (blankWindow_)
        blankWindow_->hide();
    if (shouldOpenWelcomeScreen_ && welcomeScreen_) {
        DVCenterWindow(welcomeScreen_, false);
        welcomeScreen_->show();
        welcomeScreen_->raise();
        welcomeScreen_->activateWindow();
    }
    // Documents named at start open now. Reading one lets events run (its progress), so the look
    // for a window comes after they have opened, never while one is still being read.
    const QStringList paths = std::exchange(pathsAtStart_, QStringList());
    // The waiting list was emptied when it was copied, before a document opens. Events that run
    // during the reading, or a second call of this method, therefore find nothing to open again.
    if (!paths.isEmpty() && documentController_)
        documentController_->openPaths(paths);
    // A zero timer waits for the next turn of the event loop, so windows that the opening has just
    // shown or closed are settled before they are counted.
    QTimer::singleShot(0, this, &DVMenu::ensureWindowShown);
}

// Ends the start with at least one window. A program window other than the blank one and message
// boxes is enough; otherwise the welcome window or a new untitled document fills the gap.
void DVMenu::ensureWindowShown()
{
    bool shown = false;
    // An alert alone (a named document that could not be opened) leaves nothing once answered.
    for (QWidget* w : KTWindowActions::programWindows())
        if (w != blankWindow_ && !qobject_cast<QMessageBox*>(w))
            shown = true;
    if (!shown) {
        // The setting decides which window comes: the welcome window if it is wanted and exists,
        // else an empty document, so that the user is not left with a program that shows nothing.
        if (shouldOpenWelcomeScreen_ && welcomeScreen_)
            Welcome_Screen(nullptr);
        else if (documentController_)
            documentController_->newDocument();
    }
    // The first start greets the user with the setup assistant over the first window.
    if (firstStart_) {
        // Cleared before the assistant opens, so that a further call of this method during this
        // run does not open it again.
        firstStart_ = false;
        Setup_Assistant(nullptr);
    }
}

// Serves a second start of the program that passed its paths to this one. It opens them and then
// looks for one window to bring forward: the last opened document, else the current one, else the
// welcome window, else whatever program window can be seen.
void DVMenu::openPathsFromAnotherStart(const QStringList& paths)
{
    if (documentController_ && !paths.isEmpty())
        documentController_->openPaths(paths);
    // A window counts when the person can see it: shown, and a sheet only over a shown window.
    const auto seen = [this](QWidget* w) -> QWidget* {
        // Gives the window back when it can be seen and null when not, so the result can be
        // assigned straight to front.
        if (!w || w == blankWindow_ || !w->isVisible())
            return nullptr;
        // A sheet may count as visible while the window under it is hidden, so its parent window
        // is looked at too. A window without a parent stands for itself.
        QWidget* over = w->parentWidget() ? w->parentWidget()->window() : nullptr;
        return !over || over->isVisible() ? w : nullptr;
    };
    // The program comes to the front with the window the user last worked in.
    QWidget* front = nullptr;
    if (KTDocumentBase* doc = documentController_ ? documentController_->currentDocument() : nullptr)
        front = seen(doc->window());
    // Of several paths the last one wins. The chosen path is first turned into the path of its
    // document; if that document did not open, front keeps the current document's window.
    if (!paths.isEmpty() && documentController_) {
        const QString last = documentController_->documentPathForChosenPath(paths.constLast());
        if (KTDocumentBase* opened = documentController_->documentForPath(last))
            if (QWidget* window = seen(opened->window()))
                front = window;
    }
    if (!front)
        front = seen(welcomeScreen_);
    // The assignment inside the condition is intended: the search stops at the first window that
    // can be seen, and front stays null when there is none.
    if (!front)
        for (QWidget* w : KTWindowActions::programWindows())
            if ((front = seen(w)))
                break;
    // Nothing shows (every window closed, or taken away by the window system): the welcome
    // window does, so that a start handed over here always brings a window forward.
    if (!front && welcomeScreen_) {
        // Welcome_Screen centres and shows the hidden window. front is set as well, so the common
        // steps below apply to it.
        Welcome_Screen(nullptr);
        front = welcomeScreen_;
    }
    if (front) {
        // Qt counts a minimised window as visible, so it can be chosen as front, and raising alone
        // would not bring it back to the screen.
        if (front->isMinimized())
            front->showNormal();
        front->raise();
        front->activateWindow();
    }
}

// Null without a controller, without a current document, or when the current document is of a
// class other than MyDocument. The callers rely on that null to do nothing.
MyDocument* DVMenu::currentDocument() const
{
    return documentController_ ? qobject_cast<MyDocument*>(documentController_->currentDocument()) : nullptr;
}

// ---- Menu actions ---------------------------------------------------------------------------
//
// A document operation is written once as a generic call; whether MyDocument offers it decides
// at build time whether its menu item can be enabled, and the action makes the call only then.

namespace {

// The argument is there only so that the compiler can deduce its type; nothing is called. The
// answer is fixed when the program is built.
template <class Op>
constexpr bool documentOffers(Op) { return std::is_invocable_v<Op, MyDocument*>; }

// Calls the operation on the current document when there is one and the document offers it.
template <class Op>
void forward(const DVMenu* menu, Op op)
{
    // In a template the branch not taken is never compiled, so an operation that MyDocument lacks
    // leaves an empty function and not a build error.
    if constexpr (std::is_invocable_v<Op, MyDocument*>) {
        if (MyDocument* doc = menu->currentDocument())
            op(doc);
    }
}

// The call appears twice: once as the return type, where a missing method only makes the lambda
// not callable, and once as the body. If MyDocument had no import(), documentOffers(opImport)
// would be false, "Import:" would be dimmed by canPerform, and the rest would still compile.
#define KT_DOCUMENT_OP(name, call) \
    constexpr auto name = [](auto* doc) -> decltype(call) { return call; }

KT_DOCUMENT_OP(opNewTable, doc->switchToTableDesignView(QString()));
KT_DOCUMENT_OP(opNewQuery, doc->switchToQueryView(QStringLiteral("")));
KT_DOCUMENT_OP(opNewForm, doc->switchToFormDesignView(QString()));
KT_DOCUMENT_OP(opNewReport, doc->switchToReportView(QString()));
KT_DOCUMENT_OP(opNewScript, doc->switchToScriptView(QString()));
// Save writes the whole package, as the close-time "Save" does (the save panel first for an
// untitled document); the database layer's own save writes no package.
KT_DOCUMENT_OP(opSave, static_cast<KTDocumentBase*>(doc)->saveDocument());
KT_DOCUMENT_OP(opImport, doc->import());
KT_DOCUMENT_OP(opExport, doc->exportDocument());
KT_DOCUMENT_OP(opPageSetup, doc->runPageLayout(nullptr));
// The cast gives the null pointer a type, so the overload taking a QObject is meant. Where a
// sender counts, the action passes it in a lambda of its own and uses this operation only for the
// test.
KT_DOCUMENT_OP(opAddTab, doc->addNewTab(static_cast<QObject*>(nullptr)));
KT_DOCUMENT_OP(opCloseTab, doc->closeTabButton(static_cast<QObject*>(nullptr)));
KT_DOCUMENT_OP(opPreviousTab, doc->previousTab(static_cast<QObject*>(nullptr)));
KT_DOCUMENT_OP(opNextTab, doc->nextTab(static_cast<QObject*>(nullptr)));
KT_DOCUMENT_OP(opChooser, doc->switchToChooserViewButton(static_cast<QObject*>(nullptr)));
KT_DOCUMENT_OP(opSourceList, doc->toggleSourceList());
KT_DOCUMENT_OP(opTabBar, doc->toggleTabBar(nullptr));
KT_DOCUMENT_OP(opOverview, doc->switchToOverview());
KT_DOCUMENT_OP(opFind, doc->switchToFindView(QString()));
KT_DOCUMENT_OP(opFindPanel, doc->performFileFindPanelAction(static_cast<QObject*>(nullptr)));
KT_DOCUMENT_OP(opFastAccess, doc->openFastObjectAccessWindow(static_cast<QObject*>(nullptr)));
KT_DOCUMENT_OP(opRelationships, doc->switchToRelationshipsView());
KT_DOCUMENT_OP(opMasterPassword, doc->masterPassword());
KT_DOCUMENT_OP(opSecurity, doc->security());
KT_DOCUMENT_OP(opRegisterForRecovery, doc->registerForRecovery());
KT_DOCUMENT_OP(opVacuum, doc->vacuuuuuum());
KT_DOCUMENT_OP(opSQLEditor, doc->switchToSQLView());
KT_DOCUMENT_OP(opAddNewTab, doc->addNewTab(nullptr));
// Used only for its type: openBrowserWithURL names it in a decltype to require the method, and
// makes the real call with the wanted address. The empty QUrl is never opened.
KT_DOCUMENT_OP(opBrowserTab, doc->switchToBrowserView(QUrl()));
KT_DOCUMENT_OP(opHelpTab, doc->switchToHelpView());
#undef KT_DOCUMENT_OP

// Calls the operation on the document when the document offers it; answers whether it did.
template <class Op>
bool callIfOffered(Op op, MyDocument* doc)
{
    // True means that the call was made, not that it succeeded. The document is not tested here,
    // so callers pass one that is not null.
    if constexpr (std::is_invocable_v<Op, MyDocument*>) {
        op(doc);
        return true;
    } else {
        return false;
    }
}

// The path has to bring its own leading slash, as the two parts are joined as they are.
QString siteAddress(const QString& path) { return DVWebsiteURL() + path; }

// Leaves the address to the desktop, which picks the browser or the mail program by its scheme.
void openAddress(const QString& address) { QDesktopServices::openUrl(QUrl(address)); }

// The contact address: the setting "DVContactAddress", else "contact@" and the web site's host.
QString contactAddress()
{
    // Trimmed first, so a setting of nothing but spaces counts as not set and the address is built
    // from the web site's host.
    const QString set = KTSettings::standard().string(QStringLiteral("DVContactAddress")).trimmed();
    if (!set.isEmpty())
        return set;
    return QStringLiteral("contact@") + QUrl(DVWebsiteURL()).host();
}

// The sheet that asks for the password of the first administrator; done gets the password, or
// nothing when the user cancelled.
void askForAdminPassword(QWidget* window, std::function<void(const QString&)> done)
{
    // The sheet runs without blocking: the function returns once it is open, and the answer comes
    // later through done. What done refers to may be gone by then, so it has to check.
    auto* sheet = new QDialog(window);
    sheet->setObjectName(QStringLiteral("AdminPasswordSheet"));
    sheet->setWindowTitle(QStringLiteral("Users and Groups"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // With a window the sheet blocks that window alone, so other documents stay usable. Without
    // one it blocks the whole program.
    sheet->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(sheet);
    auto* message = new QLabel(QStringLiteral("<b>Choose a password for the user “Admin”.</b><br>"
                                              "The document gets the group “Administrators” and its first user, "
                                              "“Admin”, who logs in with this password."));
    message->setTextFormat(Qt::RichText);
    message->setWordWrap(true);
    layout->addWidget(message);
    auto* form = new QFormLayout;
    auto* password = new QLineEdit;
    password->setObjectName(QStringLiteral("password"));
    password->setEchoMode(QLineEdit::Password);
    auto* confirm = new QLineEdit;
    confirm->setObjectName(QStringLiteral("confirm"));
    confirm->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Password:"), password);
    form->addRow(QStringLiteral("Verify:"), confirm);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // No text has changed yet, so check has not run; without this line OK could be pressed with
    // both fields empty.
    ok->setEnabled(false);
    layout->addWidget(buttons);
    // The pointers are captured by value because the function has returned when the user types.
    // "abc" twice enables OK; "abc" with "abd", or two empty fields, does not.
    auto check = [=] { ok->setEnabled(!password->text().isEmpty() && password->text() == confirm->text()); };
    QObject::connect(password, &QLineEdit::textChanged, sheet, check);
    QObject::connect(confirm, &QLineEdit::textChanged, sheet, check);
    QObject::connect(buttons, &QDialogButtonBox::accepted, sheet, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    // The field still exists here, since the sheet is deleted only after it has closed. OK needs a
    // password, so an empty text reaching done means that the user cancelled.
    QObject::connect(sheet, &QDialog::finished, sheet, [sheet, password, done](int result) {
        done(result == QDialog::Accepted ? password->text() : QString());
        Q_UNUSED(sheet);
    });
    sheet->open();
}

// The users window is made by Users_and_Groups itself, without an operation of MyDocument, so
// there is no call for documentOffers to test.
constexpr bool kUsersWindowAvailable = true;

// What every command of the menus needs of the current document's login.
const QHash<QString, DVMenu::CommandRight>& commandRights()
{
    using R = KTDocumentRights::Right;
    using S = DVMenu::CommandRight::Scope;
    const DVMenu::CommandRight none;
    // Short form for a right on one kind of object. The kind is the word that loginAllows passes
    // to mayPerform, so it has to be spelled as there: Table, Query, Form, Report or Script.
    auto kind = [](R right, const char* kind) { return DVMenu::CommandRight{S::Kind, right, kind}; };
    // Administering concerns the document and no kind of object, so the kind is empty.
    const DVMenu::CommandRight admin{S::Kind, R::Administer, ""};
    // Built at the first call and then shared. A new command that needs a right has to be entered
    // here, because documentCommandRefused does not hold back a logged-in user for a name it
    // cannot find.
    static const QHash<QString, DVMenu::CommandRight> rights = {
        // The document's objects and data.
        {QStringLiteral("New_Object__Table:"), kind(R::Create, "Table")},
        {QStringLiteral("New_Object__Query:"), kind(R::Create, "Query")},
        {QStringLiteral("New_Object__Form:"), kind(R::Create, "Form")},
        {QStringLiteral("New_Object__Report:"), kind(R::Create, "Report")},
        {QStringLiteral("New_Object__Script:"), kind(R::Create, "Script")},
        {QStringLiteral("Tables:"), kind(R::Create, "Table")},
        {QStringLiteral("Import:"), kind(R::Create, "Table")},
        {QStringLiteral("Export:"), kind(R::Open, "Table")},
        {QStringLiteral("Relationships:"), kind(R::Design, "Table")},
        // The chooser lists the objects of the kind the source list has chosen.
        {QStringLiteral("switchToChooserViewButton:"), {S::ChosenKind, R::Open, ""}},
        // Templates add objects of their kinds (each is asked for when they are added).
        {QStringLiteral("Queries:"), {S::AnyKind, R::Create, ""}},
        {QStringLiteral("Add_Items_from_Template:"), {S::AnyKind, R::Create, ""}},
        // A whole copy of the document holds every table.
        {QStringLiteral("saveDocumentAs:"), {S::EveryTable, R::Open, "Table"}},
        // An administrator's: the users, the security, the whole file, what leaves the program.
        {QStringLiteral("Users_and_Groups:"), admin},
        {QStringLiteral("Set_Master_Password:"), admin},
        {QStringLiteral("Security:"), admin},
        {QStringLiteral("SQL_Editor:"), admin},
        {QStringLiteral("Run_SQL_Command:"), admin},
        {QStringLiteral("Save_As_Template:"), admin},
        {QStringLiteral("Clean_Database:"), admin},
        {QStringLiteral("RegisterForRecovery:"), admin},
        // A backup copies the whole document, and its destinations hold passwords.
        {QStringLiteral("Configure_Backup:"), admin},
        {QStringLiteral("Backup_to:"), admin},
        {QStringLiteral("Backup_to_All:"), admin},
        // Commands that open what asks for its own right, change only the window, or reach
        // nothing of the document.
        {QStringLiteral("About_Dorvane:"), none}, {QStringLiteral("About_Quarnel:"), none},
        {QStringLiteral("showLicenceAgreements:"), none}, {QStringLiteral("Check_for_Updates:"), none},
        {QStringLiteral("Application_Preferences:"), none}, {QStringLiteral("Welcome_Screen:"), none},
        {QStringLiteral("hideApplication:"), none}, {QStringLiteral("terminate:"), none},
        {QStringLiteral("newDocument:"), none}, {QStringLiteral("New_from_Template:"), none},
        {QStringLiteral("openDocument:"), none}, {QStringLiteral("Open_a_Sample_Database:"), none},
        {QStringLiteral("performClose:"), none}, {QStringLiteral("Save:"), none},
        {QStringLiteral("revertDocumentToSaved:"), none}, {QStringLiteral("Save_Object:"), none},
        {QStringLiteral("Send_To__Customise:"), none}, {QStringLiteral("PageSetup:"), none},
        {QStringLiteral("Print:"), none}, {QStringLiteral("undo:"), none}, {QStringLiteral("redo:"), none},
        {QStringLiteral("cut:"), none}, {QStringLiteral("copy:"), none}, {QStringLiteral("paste:"), none},
        {QStringLiteral("selectAll:"), none}, {QStringLiteral("Source_List:"), none}, {QStringLiteral("Options:"), none},
        {QStringLiteral("Rulers:"), none}, {QStringLiteral("Customise_Toolbar:"), none}, {QStringLiteral("AddTab:"), none},
        {QStringLiteral("CloseTab:"), none}, {QStringLiteral("PreviousTab:"), none}, {QStringLiteral("NextTab:"), none},
        {QStringLiteral("Open_In_Text_Editor:"), none}, {QStringLiteral("Inspector:"), none},
        {QStringLiteral("ShowInspector:"), none}, {QStringLiteral("globalConsole:"), none},
        {QStringLiteral("Overview:"), none}, {QStringLiteral("Forms:"), none}, {QStringLiteral("Reports:"), none},
        {QStringLiteral("Scripts:"), none}, {QStringLiteral("Grid:"), none}, {QStringLiteral("FastAccess:"), none},
        {QStringLiteral("performFileFindPanelAction:"), none},
        {QStringLiteral("Run_Script:"), none}, {QStringLiteral("Send_to_Back:"), none},
        {QStringLiteral("Send_Backwards:"), none}, {QStringLiteral("Bring_Forwards:"), none},
        {QStringLiteral("Bring_to_Front:"), none}, {QStringLiteral("Lock:"), none}, {QStringLiteral("Unlock:"), none},
        {QStringLiteral("Group:"), none}, {QStringLiteral("Ungroup:"), none}, {QStringLiteral("Align__Top_Edges:"), none},
        {QStringLiteral("Align__Bottom_Edges:"), none}, {QStringLiteral("Align__Left_Edged:"), none},
        {QStringLiteral("Align__Right_Edges:"), none}, {QStringLiteral("Align__Vertical_Centres:"), none},
        {QStringLiteral("Align__Horizontal_Centres:"), none}, {QStringLiteral("Align__With_Page:"), none},
        {QStringLiteral("Make_Same_Height:"), none}, {QStringLiteral("Make_Same_Width:"), none},
        {QStringLiteral("Make_Same_Size:"), none}, {QStringLiteral("Size_to_Fit:"), none},
        {QStringLiteral("New_Guide:"), none}, {QStringLiteral("Show_Guide_Controls:"), none},
        {QStringLiteral("Show_Grid:"), none}, {QStringLiteral("Snap_to_Grid:"), none},
        {QStringLiteral("Encryption_Assistant:"), none}, {QStringLiteral("Document_Options:"), none},
        {QStringLiteral("setCacheLevel:"), none}, {QStringLiteral("performMiniaturize:"), none},
        {QStringLiteral("performZoom:"), none}, {QStringLiteral("arrangeInFront:"), none},
        {QStringLiteral("Dorvane_Help:"), none}, {QStringLiteral("Help_Pages:"), none},
        {QStringLiteral("Setup_Assistant:"), none}, {QStringLiteral("Keyboard_Commands:"), none},
        {QStringLiteral("Frequently_Asked_Questions:"), none}, {QStringLiteral("Release_Notes:"), none},
        {QStringLiteral("Online_Support:"), none}, {QStringLiteral("Send_Feedback:"), none},
        {QStringLiteral("Report_a_Bug:"), none}, {QStringLiteral("Contact_Us:"), none},
        {QStringLiteral("Go_to_Quarnels_Web_Site:"), none}, {QStringLiteral("Go_to_Dorvanes_Web_Site:"), none},
    };
    return rights;
}

}  // namespace

// Says what this build can do at all, without looking at a document. False keeps an item dimmed
// unless the focus widget takes the command, which validateUserInterfaceItem asks first.
bool DVMenu::canPerform(const QString& action)
{
    static const QHash<QString, bool> table = {
        {QStringLiteral("About_Dorvane:"), true},
        {QStringLiteral("showLicenceAgreements:"), true},
        {QStringLiteral("Check_for_Updates:"), true},
        {QStringLiteral("Application_Preferences:"), true},
        {QStringLiteral("New_Object__Table:"), documentOffers(opNewTable)},
        {QStringLiteral("New_Object__Query:"), documentOffers(opNewQuery)},
        {QStringLiteral("New_Object__Form:"), documentOffers(opNewForm)},
        {QStringLiteral("New_Object__Report:"), documentOffers(opNewReport)},
        {QStringLiteral("New_Object__Script:"), documentOffers(opNewScript)},
        {QStringLiteral("Save:"), documentOffers(opSave)},
        {QStringLiteral("globalConsole:"), true},
        {QStringLiteral("ShowInspector:"), true},
        {QStringLiteral("Import:"), documentOffers(opImport)},
        {QStringLiteral("Export:"), documentOffers(opExport)},
        {QStringLiteral("PageSetup:"), documentOffers(opPageSetup)},
        {QStringLiteral("AddTab:"), documentOffers(opAddTab)},
        {QStringLiteral("CloseTab:"), documentOffers(opCloseTab)},
        {QStringLiteral("PreviousTab:"), documentOffers(opPreviousTab)},
        {QStringLiteral("NextTab:"), documentOffers(opNextTab)},
        {QStringLiteral("switchToChooserViewButton:"), documentOffers(opChooser)},
        {QStringLiteral("Open_In_Text_Editor:"), false},  // the table data view
        {QStringLiteral("Source_List:"), documentOffers(opSourceList)},
        {QStringLiteral("Options:"), documentOffers(opTabBar)},
        {QStringLiteral("Overview:"), documentOffers(opOverview)},
        {QStringLiteral("Tables:"), documentOffers(opNewTable)},
        {QStringLiteral("Queries:"), true},
        {QStringLiteral("New_from_Template:"), true},
        {QStringLiteral("Save_As_Template:"), true},
        {QStringLiteral("Add_Items_from_Template:"), true},
        {QStringLiteral("Grid:"), documentOffers(opFind)},
        {QStringLiteral("performFileFindPanelAction:"), documentOffers(opFindPanel)},
        {QStringLiteral("FastAccess:"), documentOffers(opFastAccess)},
        {QStringLiteral("Relationships:"), documentOffers(opRelationships)},
        {QStringLiteral("Set_Master_Password:"), documentOffers(opMasterPassword)},
        {QStringLiteral("Users_and_Groups:"), kUsersWindowAvailable},
        {QStringLiteral("Security:"), documentOffers(opSecurity)},
        {QStringLiteral("RegisterForRecovery:"), documentOffers(opRegisterForRecovery)},
        {QStringLiteral("Clean_Database:"), documentOffers(opVacuum)},
        {QStringLiteral("Configure_Backup:"), true},
        {QStringLiteral("Backup_to:"), true},
        {QStringLiteral("Backup_to_All:"), true},
        {QStringLiteral("Run_SQL_Command:"), false},
        {QStringLiteral("SQL_Editor:"), documentOffers(opSQLEditor)},
        {QStringLiteral("setCacheLevel:"), true},
        {QStringLiteral("Dorvane_Help:"), true},
        {QStringLiteral("Help_Pages:"), true},
        {QStringLiteral("Setup_Assistant:"), true},
        {QStringLiteral("Go_to_Quarnels_Web_Site:"), true},
        {QStringLiteral("Go_to_Dorvanes_Web_Site:"), true},
        {QStringLiteral("Online_Support:"), true},
        {QStringLiteral("Frequently_Asked_Questions:"), true},
        {QStringLiteral("Keyboard_Commands:"), true},
        {QStringLiteral("Contact_Us:"), true},
        {QStringLiteral("Open_a_Sample_Database:"), true},
        {QStringLiteral("Send_Feedback:"), true},
        {QStringLiteral("Report_a_Bug:"), true},
        // Performed by the program itself.
        {QStringLiteral("Welcome_Screen:"), true},
        {QStringLiteral("Customise_Toolbar:"), true},
        {QStringLiteral("Print:"), true},
    };
    // A name that is not listed cannot be performed. The Align commands are such names: they
    // become available only through the focus widget.
    return table.value(action, false);
}

namespace {
// What has the keyboard focus in the document's window and takes the find commands itself (the
// script text, the find bar, the bar's fields), or one of its enclosing views that does.
KTFileFindResponder* focusFindResponder(const MyDocument* doc)
{
    QWidget* focus = QApplication::focusWidget();
    // The cast picks the base class's window(), which gives the plain widget needed for the
    // comparison.
    const QWidget* window = doc ? static_cast<const KTDocumentBase*>(doc)->window() : nullptr;
    // Focus in a panel or in another document's window must not take the find commands of this
    // document.
    if (!focus || !window || focus->window() != window)
        return nullptr;
    // Climbs from the focus to its window and stops there, since the parent of a window is another
    // window. The nearest view that takes the commands wins.
    for (QWidget* w = focus; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (auto* responder = dynamic_cast<KTFileFindResponder*>(w))
            return responder;
    return nullptr;
}
}  // namespace

// The answer for one menu item at this moment. The tests run from the most specific to the most
// general: the focus widget, what the build offers, the login, the document's own check, special
// cases and last the plain presence of a document.
bool DVMenu::validateUserInterfaceItem(const QString& action, QObject* sender) const
{
    QWidget* focus = focusTakingAction(action);
    // Show Grid carries the tick of the canvas it acts on (none where no canvas takes it).
    if (action == QLatin1String("Show_Grid:"))
        if (auto* item = qobject_cast<QAction*>(sender)) {
            // Made checkable here because the item is created like the others. Without a canvas in
            // focus the tick is cleared, so it never shows the state of a canvas that was left.
            item->setCheckable(true);
            item->setChecked(focus && focus->property("showGrid").toBool());
        }
    // Comes before canPerform, which answers false for the arranging commands; the other way round
    // they would stay dimmed over a canvas that takes them.
    if (focus)
        return true;
    // What the build cannot do stays dimmed whatever document is open.
    if (!canPerform(action))
        return false;
    // The commands that work on the current document, and the document's own check where it
    // has one.
    static const QHash<QString, QString> documentChecks = {
        {QStringLiteral("CloseTab:"), QStringLiteral("closeTabButton:")},
        {QStringLiteral("PreviousTab:"), QStringLiteral("previousTab:")},
        {QStringLiteral("NextTab:"), QStringLiteral("nextTab:")},
        {QStringLiteral("switchToChooserViewButton:"), QStringLiteral("switchToChooserViewButton:")},
        {QStringLiteral("PageSetup:"), QStringLiteral("runPageLayout:")},
        {QStringLiteral("Print:"), QStringLiteral("print:")},
    };
    // For these commands an open document is all that is asked beyond the build and the login. A
    // name that also has a stricter test below must be caught before this list is used.
    static const QStringList documentActions = {
        QStringLiteral("New_Object__Table:"), QStringLiteral("New_Object__Query:"), QStringLiteral("New_Object__Form:"),
        QStringLiteral("New_Object__Report:"), QStringLiteral("New_Object__Script:"), QStringLiteral("Save:"),
        QStringLiteral("Import:"), QStringLiteral("Export:"), QStringLiteral("AddTab:"), QStringLiteral("Source_List:"),
        QStringLiteral("Options:"), QStringLiteral("Overview:"), QStringLiteral("Tables:"), QStringLiteral("Grid:"),
        QStringLiteral("FastAccess:"), QStringLiteral("Relationships:"), QStringLiteral("Set_Master_Password:"),
        QStringLiteral("Users_and_Groups:"), QStringLiteral("RegisterForRecovery:"), QStringLiteral("Clean_Database:"),
        QStringLiteral("SQL_Editor:"), QStringLiteral("Open_In_Text_Editor:"), QStringLiteral("Save_As_Template:"),
        QStringLiteral("Add_Items_from_Template:")};
    MyDocument* doc = currentDocument();
    // The same test stands at the head of performAction, so an item is dimmed for the reason that
    // would stop its command.
    if (doc && documentCommandRefused(action))
        return false;
    // The document knows these commands by other names: "CloseTab:" is asked as "closeTabButton:".
    // Its answer covers what cannot be seen from here, and without a document it is no.
    if (documentChecks.contains(action))
        return doc && doc->validateUserInterfaceItem(documentChecks.value(action));
    // The find commands: what has the focus when it takes them, else the shown tab.
    if (action == QLatin1String("performFileFindPanelAction:")) {
        // The same responder that performFileFindPanelAction would call gives the answer, so an
        // enabled item reaches the view that agreed to it. The sender's tag says which find
        // command is meant.
        if (KTFileFindResponder* responder = focusFindResponder(doc))
            return responder->validateFileFindPanelAction(DVTabFindPanelAction::findCommandOf(sender));
        return doc && doc->validateFileFindPanelAction(sender);
    }
    // The security sheets act only for an administrator's login.
    if (action == QLatin1String("Security:") || action == QLatin1String("Set_Master_Password:"))
        return doc && doc->loginIsAdmin() && !doc->awaitingLogin() && !doc->awaitingMasterLogin();
    // Set_Master_Password is in this list too, but the test above has already answered for it;
    // placed earlier, this line would enable it for any open document.
    if (documentActions.contains(action))
        return doc != nullptr;
    // A window may have no toolbar, or one that the user may not change; in both cases there is
    // nothing to customise.
    if (action == QLatin1String("Customise_Toolbar:")) {
        DVDocumentWindow* window = doc ? doc->window() : nullptr;
        return window && window->toolbar() && window->toolbar()->allowsUserCustomization();
    }
    if (action == QLatin1String("Configure_Backup:"))
        return doc != nullptr;
    // A backup request needs a destination.
    if (action == QLatin1String("Backup_to:") || action == QLatin1String("Backup_to_All:"))
        return doc && !doc->backups().isNull() && !doc->backups().isEmpty();
    // The welcome window exists only after loadMainInterface, and the command would do nothing
    // without it.
    if (action == QLatin1String("Welcome_Screen:"))
        return welcomeScreen_ != nullptr;
    // Whatever has come this far can be performed and depends on no document, such as the web
    // pages and the preferences.
    return true;
}

// Known selectors without a method in actionTable. performAction accepts them as handled, so a
// caller can tell them from a name that nobody knows. The arranging commands among them get here
// only when the focus widget has not taken them.
QStringList DVMenu::doNothingActions()
{
    return {QStringLiteral("About_Quarnel:"), QStringLiteral("New_Database:"), QStringLiteral("Save_Object:"),
            QStringLiteral("Send_To__Customise:"), QStringLiteral("Inspector:"),
            QStringLiteral("Forms:"), QStringLiteral("Reports:"), QStringLiteral("Scripts:"), QStringLiteral("Rulers:"),
            QStringLiteral("Document_Options:"),
            QStringLiteral("Encryption_Assistant:"), QStringLiteral("Run_Script:"), QStringLiteral("Run_SQL_Command:"), QStringLiteral("Send_to_Back:"),
            QStringLiteral("Send_Backwards:"), QStringLiteral("Bring_Forwards:"), QStringLiteral("Bring_to_Front:"),
            QStringLiteral("Lock:"), QStringLiteral("Unlock:"), QStringLiteral("Group:"), QStringLiteral("Ungroup:"),
            QStringLiteral("New_Guide:"), QStringLiteral("Show_Guide_Controls:"), QStringLiteral("Align__Top_Edges:"),
            QStringLiteral("Align__Bottom_Edges:"), QStringLiteral("Align__Left_Edged:"),
            QStringLiteral("Align__Right_Edges:"), QStringLiteral("Align__Vertical_Centres:"),
            QStringLiteral("Align__Horizontal_Centres:"), QStringLiteral("Align__With_Page:"),
            QStringLiteral("Show_Grid:"), QStringLiteral("Snap_to_Grid:"), QStringLiteral("Make_Same_Height:"),
            QStringLiteral("Make_Same_Width:"), QStringLiteral("Make_Same_Size:"), QStringLiteral("Size_to_Fit:"),
            QStringLiteral("Release_Notes:")};
}

namespace {
using Action = void (DVMenu::*)(QObject*);
// Maps each selector to its method. A selector without an entry gives a null pointer, which
// performAction tests before the call. A new command needs its line here and one in canPerform, or
// its item stays dimmed.
const QHash<QString, Action>& actionTable()
{
    static const QHash<QString, Action> table = {
        {QStringLiteral("About_Dorvane:"), &DVMenu::About_Dorvane},
        {QStringLiteral("showLicenceAgreements:"), &DVMenu::showLicenceAgreements},
        {QStringLiteral("Check_for_Updates:"), &DVMenu::Check_for_Updates},
        {QStringLiteral("Application_Preferences:"), &DVMenu::Application_Preferences},
        {QStringLiteral("New_Object__Table:"), &DVMenu::New_Object__Table},
        {QStringLiteral("New_Object__Query:"), &DVMenu::New_Object__Query},
        {QStringLiteral("New_Object__Form:"), &DVMenu::New_Object__Form},
        {QStringLiteral("New_Object__Report:"), &DVMenu::New_Object__Report},
        {QStringLiteral("New_Object__Script:"), &DVMenu::New_Object__Script},
        {QStringLiteral("Save:"), &DVMenu::Save},
        {QStringLiteral("Welcome_Screen:"), &DVMenu::Welcome_Screen},
        {QStringLiteral("Customise_Toolbar:"), &DVMenu::Customise_Toolbar},
        {QStringLiteral("Print:"), &DVMenu::Print},
        {QStringLiteral("globalConsole:"), &DVMenu::globalConsole},
        {QStringLiteral("ShowInspector:"), &DVMenu::ShowInspector},
        {QStringLiteral("Import:"), &DVMenu::Import},
        {QStringLiteral("Export:"), &DVMenu::Export},
        {QStringLiteral("PageSetup:"), &DVMenu::PageSetup},
        {QStringLiteral("AddTab:"), &DVMenu::AddTab},
        {QStringLiteral("CloseTab:"), &DVMenu::CloseTab},
        {QStringLiteral("PreviousTab:"), &DVMenu::PreviousTab},
        {QStringLiteral("NextTab:"), &DVMenu::NextTab},
        {QStringLiteral("switchToChooserViewButton:"), &DVMenu::switchToChooserViewButton},
        {QStringLiteral("Open_In_Text_Editor:"), &DVMenu::Open_In_Text_Editor},
        {QStringLiteral("Source_List:"), &DVMenu::Source_List},
        {QStringLiteral("Options:"), &DVMenu::Options},
        {QStringLiteral("Overview:"), &DVMenu::Overview},
        {QStringLiteral("Tables:"), &DVMenu::Tables},
        {QStringLiteral("Queries:"), &DVMenu::Queries},
        {QStringLiteral("New_from_Template:"), &DVMenu::New_from_Template},
        {QStringLiteral("Save_As_Template:"), &DVMenu::Save_As_Template},
        {QStringLiteral("Add_Items_from_Template:"), &DVMenu::Add_Items_from_Template},
        {QStringLiteral("Grid:"), &DVMenu::Grid},
        {QStringLiteral("performFileFindPanelAction:"), &DVMenu::performFileFindPanelAction},
        {QStringLiteral("FastAccess:"), &DVMenu::FastAccess},
        {QStringLiteral("Relationships:"), &DVMenu::Relationships},
        {QStringLiteral("Set_Master_Password:"), &DVMenu::Set_Master_Password},
        {QStringLiteral("Users_and_Groups:"), &DVMenu::Users_and_Groups},
        {QStringLiteral("Security:"), &DVMenu::Security},
        {QStringLiteral("RegisterForRecovery:"), &DVMenu::RegisterForRecovery},
        {QStringLiteral("Clean_Database:"), &DVMenu::Clean_Database},
        {QStringLiteral("Configure_Backup:"), &DVMenu::Configure_Backup},
        {QStringLiteral("Backup_to:"), &DVMenu::Backup_to},
        {QStringLiteral("Backup_to_All:"), &DVMenu::Backup_to_All},
        {QStringLiteral("SQL_Editor:"), &DVMenu::SQL_Editor},
        {QStringLiteral("setCacheLevel:"), &DVMenu::setCacheLevel},
        {QStringLiteral("Dorvane_Help:"), &DVMenu::Dorvane_Help},
        {QStringLiteral("Help_Pages:"), &DVMenu::Help_Pages},
        {QStringLiteral("Setup_Assistant:"), &DVMenu::Setup_Assistant},
        {QStringLiteral("Go_to_Quarnels_Web_Site:"), &DVMenu::Go_to_Quarnels_Web_Site},
        {QStringLiteral("Go_to_Dorvanes_Web_Site:"), &DVMenu::Go_to_Dorvanes_Web_Site},
        {QStringLiteral("Online_Support:"), &DVMenu::Online_Support},
        {QStringLiteral("Frequently_Asked_Questions:"), &DVMenu::Frequently_Asked_Questions},
        {QStringLiteral("Keyboard_Commands:"), &DVMenu::Keyboard_Commands},
        {QStringLiteral("Contact_Us:"), &DVMenu::Contact_Us},
        {QStringLiteral("Open_a_Sample_Database:"), &DVMenu::Open_a_Sample_Database},
        {QStringLiteral("Send_Feedback:"), &DVMenu::Send_Feedback},
        {QStringLiteral("Report_a_Bug:"), &DVMenu::Report_a_Bug},
    };
    return table;
}
}  // namespace

// The Arrange menu's commands that the widget with the keyboard focus performs itself (the
// design canvas) before the application's own answer: the method each one calls there.
static QByteArray focusMethodForAction(const QString& action)
{
    // The keys are the menu's selectors letter by letter, "Align__Left_Edged:" included; the
    // values are method names without their parentheses, since invokeMethod wants them bare.
    static const QHash<QString, QByteArray> methods = {
        {QStringLiteral("Send_to_Back:"), "sendToBack"},      {QStringLiteral("Send_Backwards:"), "sendBackwards"},
        {QStringLiteral("Bring_Forwards:"), "bringForwards"}, {QStringLiteral("Bring_to_Front:"), "bringToFront"},
        {QStringLiteral("Align__Top_Edges:"), "align_top"},   {QStringLiteral("Align__Bottom_Edges:"), "align_bottom"},
        {QStringLiteral("Align__Left_Edged:"), "align_left"}, {QStringLiteral("Align__Right_Edges:"), "align_right"},
        {QStringLiteral("Show_Grid:"), "showHideGrid"},
    };
    // An empty name means that the command is not one the focus widget can take.
    return methods.value(action);
}

// Finds the widget that would perform the command itself, or null. For "Send_to_Back:" it asks
// whether the focus widget has "sendToBack()", so a text field in focus does not take it while the
// design canvas does.
QWidget* DVMenu::focusTakingAction(const QString& action)
{
    const QByteArray method = focusMethodForAction(action);
    QWidget* focus = QApplication::focusWidget();
    if (method.isEmpty() || !focus || focus->metaObject()->indexOfMethod(method + "()") < 0)
        return nullptr;
    return focus;
}

// True when the current document's login stands in the way. During a waiting login "Save:" is
// refused and "terminate:" is not; afterwards the rights table decides, so "Import:" needs the
// right to create tables.
bool DVMenu::documentCommandRefused(const QString& action) const
{
    MyDocument* doc = currentDocument();
    // Without a document there is no login to ask, so nothing is refused here; the command's own
    // method deals with the missing document.
    if (!doc)
        return false;
    // While the login window or the master login waits, the document's commands do nothing.
    if (doc->awaitingLogin() || doc->awaitingMasterLogin())
        return !applicationWide(action);
    // Reached only when no login is waiting. A command without an entry in the table is not
    // refused.
    const std::optional<CommandRight> needed = commandRight(action);
    return needed && !loginAllows(doc, *needed);
}

// Nothing at all is returned for a selector the table does not hold, so the caller can tell a
// missing entry from one that sets no condition.
std::optional<DVMenu::CommandRight> DVMenu::commandRight(const QString& action)
{
    const auto it = commandRights().constFind(action);
    return it == commandRights().constEnd() ? std::nullopt : std::optional<CommandRight>(*it);
}

QStringList DVMenu::commandsWithRights()
{
    // A QHash gives its keys in no fixed order; sorting makes the list the same from run to run.
    QStringList names = commandRights().keys();
    names.sort();
    return names;
}

// Translates the scope of a right into questions to the document. Which kind is asked for comes
// from the table, from the list of tables or from the section shown now.
bool DVMenu::loginAllows(MyDocument* doc, const CommandRight& needed)
{
    using S = CommandRight::Scope;
    // Without a document no rights apply.
    if (!doc)
        return true;
    switch (needed.scope) {
    case S::Nothing:
        return true;
    case S::Kind:
        return doc->mayPerform(needed.right, QString::fromLatin1(needed.kind));
    case S::EveryTable:
        // The right to the kind as a whole comes first and saves the walk through the tables when
        // it is missing.
        if (!doc->mayPerform(needed.right, QStringLiteral("Table")))
            return false;
        // Each table may have rights of its own, so one that is closed to the login refuses the
        // whole copy. With tables A and B, where only A may be opened, the answer is false.
        // Without a database the right to the kind decides alone.
        if (KTDatabase* database = doc->database())
            for (const QString& table : database->tablesList())
                if (!doc->mayPerform(needed.right, QStringLiteral("Table"), table))
                    return false;
        return true;
    case S::AnyKind:
        // One permitted kind is enough, since the command itself can add objects of several kinds.
        // A login that may create only queries gets a yes.
        for (const char* kind : {"Table", "Query", "Form", "Report", "Script"})
            if (doc->mayPerform(needed.right, QString::fromLatin1(kind)))
                return true;
        return false;
    case S::ChosenKind:
        // The kind is worked out from the section at each call, so the answer can change when the
        // user picks another one.
        return doc->mayPerform(needed.right, KTLoginRules::kindOfSection(doc->myMode()));
    }
    // Reached only for a scope that the switch does not name, and then the command is refused.
    return false;
}

// The commands that stay usable while a login waits. Whatever is not listed is refused for that
// time, so a new command that touches no document has to be added here to stay available.
bool DVMenu::applicationWide(const QString& action)
{
    static const QStringList actions = {
        QStringLiteral("About_Dorvane:"), QStringLiteral("showLicenceAgreements:"), QStringLiteral("Check_for_Updates:"),
        QStringLiteral("Application_Preferences:"), QStringLiteral("globalConsole:"), QStringLiteral("ShowInspector:"),
        QStringLiteral("New_from_Template:"), QStringLiteral("setCacheLevel:"), QStringLiteral("Dorvane_Help:"),
        QStringLiteral("Go_to_Quarnels_Web_Site:"), QStringLiteral("Go_to_Dorvanes_Web_Site:"),
        QStringLiteral("Online_Support:"), QStringLiteral("Frequently_Asked_Questions:"),
        QStringLiteral("Keyboard_Commands:"), QStringLiteral("Contact_Us:"), QStringLiteral("Open_a_Sample_Database:"),
        QStringLiteral("Send_Feedback:"), QStringLiteral("Report_a_Bug:"), QStringLiteral("Welcome_Screen:"),
        QStringLiteral("New_Database:"),
        // The program's own items: quitting, hiding, opening, closing, the windows, and the
        // editing of whatever field has the focus (the login window's too).
        QStringLiteral("terminate:"), QStringLiteral("hideApplication:"), QStringLiteral("newDocument:"),
        QStringLiteral("openDocument:"), QStringLiteral("performClose:"), QStringLiteral("performMiniaturize:"),
        QStringLiteral("performZoom:"), QStringLiteral("arrangeInFront:"), QStringLiteral("cut:"), QStringLiteral("copy:"),
        QStringLiteral("paste:"), QStringLiteral("selectAll:"), QStringLiteral("undo:"), QStringLiteral("redo:")};
    return actions.contains(action);
}

// The one entrance for commands. True means that the selector was dealt with, even if it was
// refused or had nothing to do; false means that nobody knows it.
bool DVMenu::performAction(const QString& action, QObject* sender)
{
    if (documentCommandRefused(action)) {
        // The document says why, unless its login window is what stands in the way.
        MyDocument* doc = currentDocument();
        // doc cannot be null here, because documentCommandRefused answers false without a
        // document. For a right on the chosen kind the message needs the section's kind, as the
        // table's own entry is empty.
        if (const std::optional<CommandRight> needed = commandRight(action);
            needed && !doc->awaitingLogin() && !doc->awaitingMasterLogin())
            doc->tellRefused(needed->right, needed->scope == CommandRight::Scope::ChosenKind
                                                ? KTLoginRules::kindOfSection(doc->myMode())
                                                : QString::fromLatin1(needed->kind));
        // A refused command counts as handled, so the caller does not go on looking for someone
        // else to perform it.
        return true;
    }
    // The refusal comes before this, and the method table after it: the canvas gets its command
    // first, and only what it does not take goes on.
    if (QWidget* focus = focusTakingAction(action)) {
        QMetaObject::invokeMethod(focus, focusMethodForAction(action).constData());
        return true;
    }
    // The stored pointer is a member function, so it is called on this object with the sender
    // passed along.
    if (const Action method = actionTable().value(action)) {
        (this->*method)(sender);
        return true;
    }
    // True for the known selectors that have no method, false for an unknown name.
    return doNothingActions().contains(action);
}

// The sorted method names followed by the do-nothing names in their own order, so the list as a
// whole is not sorted. The two sets share no name.
QStringList DVMenu::actionNames()
{
    QStringList names = actionTable().keys();
    names.sort();
    return names + doNothingActions();
}

QLabel* DVMenu::aboutWindowImagView() const
{
    // A label that was set explicitly comes first. Otherwise the first label found inside the
    // about window serves, or null without a window.
    if (aboutWindowImagView_)
        return aboutWindowImagView_;
    return aboutWindow_ ? aboutWindow_->findChild<QLabel*>() : nullptr;
}

// Has to run after the image is changed and before the window is centred. Without a layout there
// is no size hint to follow, and the window keeps its size.
void DVMenu::fitAboutWindow()
{
    // The window keeps a fixed size; it follows the image it shows now.
    if (aboutWindow_ && aboutWindow_->layout())
        aboutWindow_->setFixedSize(aboutWindow_->sizeHint().expandedTo(aboutWindow_->minimumSizeHint()));
}

void DVMenu::About_Dorvane(QObject*)
{
    // The picture depends on what the machine supports and is chosen anew at each call, so it also
    // replaces the Easter picture shown before.
    aboutImageName_ = RNMachineInformation::supportsCoreImage() ? QStringLiteral("About Box Leopard")
                                                                : QStringLiteral("About Box Beta");
    // An AboutBoxWindow sets the image itself unless a label was given explicitly; in the other
    // cases the pixmap goes straight into the label.
    if (auto* about = qobject_cast<AboutBoxWindow*>(aboutWindow_); about && !aboutWindowImagView_)
        about->setImageNamed(aboutImageName_);
    else if (QLabel* view = aboutWindowImagView())
        view->setPixmap(KTImage::named(aboutImageName_));
    fitAboutWindow();
    showAboutWindow();
}

// Like About_Dorvane with another picture, but without asking for the blur. The image name is
// noted even when there is no window to show it.
void DVMenu::showEasterAboutBox()
{
    aboutImageName_ = QStringLiteral("About Box Easter");
    if (auto* about = qobject_cast<AboutBoxWindow*>(aboutWindow_); about && !aboutWindowImagView_)
        about->setImageNamed(aboutImageName_);
    else if (QLabel* view = aboutWindowImagView())
        view->setPixmap(KTImage::named(aboutImageName_));
    if (!aboutWindow_)
        return;
    fitAboutWindow();
    DVCenterWindow(aboutWindow_, false);
    aboutWindow_->show();
    aboutWindow_->raise();
    aboutWindow_->activateWindow();
}

void DVMenu::showLicenceAgreements(QObject*)
{
    // The resource is copied out of the program so that the desktop's viewer can open it.
    QFile resource(resourcePath() + QStringLiteral("/Licence Agreements and Acknowledgments.rtf"));
    // A missing resource ends the command quietly, with no file written.
    if (!resource.open(QIODevice::ReadOnly))
        return;
    const QString target = QDir(QDir::tempPath()).filePath(QStringLiteral("Kelto Licence Agreements and Acknowledgments.rtf"));
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(resource.readAll()) < 0)
        return;
    // Closed before the viewer is started, so that buffered text is in the file when the other
    // program reads it.
    out.close();
    QDesktopServices::openUrl(QUrl::fromLocalFile(target));
}

void DVMenu::Check_for_Updates(QObject*) { new DVSoftwareUpdate(this); }
void DVMenu::Application_Preferences(QObject*) { DVPreferencesSystem::sharedManager(); }
// Here as in the one-line methods below, forward does nothing without a current document or when
// MyDocument lacks the call.
void DVMenu::New_Object__Table(QObject*) { forward(this, opNewTable); }
void DVMenu::New_Object__Query(QObject*) { forward(this, opNewQuery); }
void DVMenu::New_Object__Form(QObject*) { forward(this, opNewForm); }
void DVMenu::New_Object__Report(QObject*) { forward(this, opNewReport); }
void DVMenu::New_Object__Script(QObject*) { forward(this, opNewScript); }
void DVMenu::Save(QObject*) { forward(this, opSave); }

void DVMenu::Welcome_Screen(QObject*)
{
    if (!welcomeScreen_)
        return;
    // Only a hidden window is centred. One that is already on the screen stays where the user has
    // moved it and just comes to the front.
    if (!welcomeScreen_->isVisible())
        DVCenterWindow(welcomeScreen_, false);
    welcomeScreen_->show();
    welcomeScreen_->raise();
    welcomeScreen_->activateWindow();
}

void DVMenu::Customise_Toolbar(QObject*)
{
    MyDocument* doc = currentDocument();
    DVDocumentWindow* window = doc ? doc->window() : nullptr;
    // The same test as in validateUserInterfaceItem, repeated because a command can also arrive
    // through DVMenuCommands without an item having been validated.
    if (window && window->toolbar() && window->toolbar()->allowsUserCustomization())
        window->toolbar()->runCustomizationPalette();
}

void DVMenu::Print(QObject*)
{
    // The document's own print check is asked again at the call, since performAction does not ask
    // it.
    if (MyDocument* doc = currentDocument(); doc && doc->validateUserInterfaceItem(QStringLiteral("print:")))
        doc->printShownView();
}
void DVMenu::globalConsole(QObject*) { KTGlobalScriptConsoleController::sharedController()->toggle(nullptr); }
void DVMenu::ShowInspector(QObject* sender) { DVInspector::sharedInspector()->show(sender); }
void DVMenu::Import(QObject*) { forward(this, opImport); }
void DVMenu::Export(QObject*) { forward(this, opExport); }
void DVMenu::PageSetup(QObject*) { forward(this, opPageSetup); }
void DVMenu::AddTab(QObject* sender)
{
    // The lambda passes the real sender on, while opAddTab in the return type is only looked at by
    // the compiler. It keeps the rule that a method missing from MyDocument makes the lambda not
    // callable. The three methods below and the chooser follow the same pattern.
    forward(this, [sender](auto* doc) -> decltype(opAddTab(doc)) { return doc->addNewTab(sender); });
}
void DVMenu::CloseTab(QObject* sender)
{
    forward(this, [sender](auto* doc) -> decltype(opCloseTab(doc)) { return doc->closeTabButton(sender); });
}
void DVMenu::PreviousTab(QObject* sender)
{
    forward(this, [sender](auto* doc) -> decltype(opPreviousTab(doc)) { return doc->previousTab(sender); });
}
void DVMenu::NextTab(QObject* sender)
{
    forward(this, [sender](auto* doc) -> decltype(opNextTab(doc)) { return doc->nextTab(sender); });
}
void DVMenu::switchToChooserViewButton(QObject* sender)
{
    forward(this, [sender](auto* doc) -> decltype(opChooser(doc)) { return doc->switchToChooserViewButton(sender); });
}
void DVMenu::Open_In_Text_Editor(QObject*) {}
void DVMenu::Source_List(QObject*) { forward(this, opSourceList); }
void DVMenu::Options(QObject*) { forward(this, opTabBar); }
void DVMenu::Overview(QObject*) { forward(this, opOverview); }
void DVMenu::Tables(QObject*) { forward(this, opNewTable); }
// The template panel: templates added go into the current document, or into a new one.
void DVMenu::Queries(QObject*) { KTTemplatePanel::sharedPanel()->setAddsToNewDocument(false); }
void DVMenu::New_from_Template(QObject*) { KTTemplatePanel::sharedPanel()->setAddsToNewDocument(true); }
void DVMenu::Save_As_Template(QObject*)
{
    // The panel gets the document itself, so without one there is nothing to make a template from.
    if (MyDocument* doc = currentDocument())
        KTTemplatePanel::sharedPanel()->uploadButton(doc);
}
// The older template window: category lists of zipped templates, over the current document.
void DVMenu::Add_Items_from_Template(QObject*)
{
    if (MyDocument* doc = currentDocument())
        DVTemplateController::open(doc);
}
void DVMenu::Grid(QObject*) { forward(this, opFind); }
void DVMenu::performFileFindPanelAction(QObject* sender)
{
    // The view with the focus goes first, in the same order as in validation, so Find Next in a
    // script acts on that script's text. It gets the command's number and not the sender; only
    // otherwise does the shown tab get the sender.
    if (KTFileFindResponder* responder = focusFindResponder(currentDocument())) {
        responder->performFileFindPanelAction(DVTabFindPanelAction::findCommandOf(sender));
        return;
    }
    forward(this, [sender](auto* doc) -> decltype(opFindPanel(doc)) { return doc->performFileFindPanelAction(sender); });
}
void DVMenu::FastAccess(QObject*)
{
    // The document receives this DVMenu as the sender and not the menu item that was clicked.
    QObject* self = this;
    forward(this, [self](auto* doc) -> decltype(opFastAccess(doc)) { return doc->openFastObjectAccessWindow(self); });
}
void DVMenu::Relationships(QObject*) { forward(this, opRelationships); }
void DVMenu::Set_Master_Password(QObject*) { forward(this, opMasterPassword); }
void DVMenu::Security(QObject*) { forward(this, opSecurity); }
void DVMenu::RegisterForRecovery(QObject*) { forward(this, opRegisterForRecovery); }
void DVMenu::Clean_Database(QObject*) { forward(this, opVacuum); }
// The backup window edits the document's own list of destinations, which is saved with it.
void DVMenu::Configure_Backup(QObject*)
{
    MyDocument* doc = currentDocument();
    if (!doc)
        return;
    // A document that has never had destinations gets an empty list first. The list is then read
    // back from the document, so the window works on what the document holds.
    if (doc->backups().isNull())
        doc->setBackups(KTList::make());
    new DVBackup(doc, doc->backups());
}
void DVMenu::Backup_to(QObject*)
{
    // The list may be empty or null when the command does not come from a validated item; it is
    // passed on as it is.
    if (MyDocument* doc = currentDocument())
        DVBackup::chooseAndBackUp(doc, doc->backups());
}
void DVMenu::Backup_to_All(QObject*)
{
    if (MyDocument* doc = currentDocument())
        DVBackup::backUp(doc, doc->backups(), {}, true);
}
void DVMenu::SQL_Editor(QObject*) { forward(this, opSQLEditor); }
void DVMenu::Send_Feedback(QObject*) { new DVBugReport(this); }

void DVMenu::Report_a_Bug(QObject*)
{
    // The reporter is made in loadMainInterface, so before that the command does nothing.
    if (bugReporter_)
        bugReporter_->show();
}

QString DVMenu::passwordDigest(const QString& password)
{
    // The login controller owns the form of the digest. Going through it keeps the password stored
    // by seedUsersAndGroups in the form that the login uses.
    return DVLoginController::passwordDigest(password);
}

// Makes sure that the document has at least one group and one user. It adds only what is missing,
// so calling it again changes nothing; false means that there was no document, or that a user was
// needed and no password came.
bool DVMenu::seedUsersAndGroups(MyDocument* document, const QString& adminPassword)
{
    if (!document)
        return false;
    KTList groups = document->groups();
    KTList users = document->users();
    // A document may have no list at all or an empty one. Both count as missing, but they are
    // filled in different ways below.
    const bool needGroup = groups.isNull() || groups.isEmpty();
    const bool needUser = users.isNull() || users.isEmpty();
    // Stands before the first change, so a call without a password does not leave a group behind
    // without its user.
    if (needUser && adminPassword.isEmpty())
        return false;
    if (needGroup) {
        // A list that exists is extended in place, which counts on it sharing its content with the
        // document. Only a newly made list has to be given to the document.
        const bool hadList = !groups.isNull();
        if (!hadList)
            groups = KTList::make();
        // The group carries no permissions; the right to administer comes from the first user's
        // own entry below.
        groups.append(QVariant(KTDict{{"Name", QStringLiteral("Administrators")},
                                      {"Permissions", QVariant(DVUsersEmptyPermissions())}}));
        if (!hadList)
            document->setGroups(groups);
    }
    if (needUser) {
        // Taken before the list is made, since afterwards a new list cannot be told from an old
        // one.
        const bool hadList = !users.isNull();
        if (!hadList)
            users = KTList::make();
        // The first user administers the document: someone must be able to manage it.
        KTDict permissions = DVUsersEmptyPermissions();
        permissions.set(QStringLiteral("Admin"), true);
        // The group is named exactly as the one added above. The password is stored as its digest,
        // not as typed.
        users.append(QVariant(KTDict{{"Name", QStringLiteral("Admin")},
                                     {"Group", QStringLiteral("Administrators")},
                                     {"Password", passwordDigest(adminPassword)},
                                     {"Permissions", QVariant(permissions)}}));
        if (!hadList)
            document->setUsers(users);
    }
    // Only a real addition marks the document as changed, so opening the users window on a
    // complete document does not ask for a save.
    if (needGroup || needUser)
        document->setChanged(true);
    return true;
}

// Opens the users window, after asking for a first password when the document has no users yet.
// Since the sheet answers later, the rest of the work sits in functions that watch the document
// through a guarded pointer.
void DVMenu::Users_and_Groups(QObject*)
{
    MyDocument* doc = currentDocument();
    if (!doc)
        return;
    QPointer<MyDocument> target(doc);
    // Asked here in addition to the check in performAction, before a sheet or a window opens.
    if (!doc->checkRight(KTDocumentRights::Right::Administer))
        return;
    auto openWindow = [target] {
        if (!target)
            return;
        new DVUsers(target, target->groups(), target->users());  // goes with the document
    };
    const KTList users = doc->users();
    // With users present no password is needed. The empty one cannot create a user here, and the
    // call still adds the group if that is missing.
    if (!users.isNull() && !users.isEmpty()) {
        seedUsersAndGroups(doc, QString());
        openWindow();
        return;
    }
    askForAdminPassword(static_cast<KTDocumentBase*>(doc)->window(), [target, openWindow](const QString& password) {
        // The document may have been closed while the sheet was open, and an empty password means
        // cancel. In both cases nothing is added to the document.
        if (!target || password.isEmpty())
            return;
        seedUsersAndGroups(target, password);
        openWindow();
    });
}

void DVMenu::setCacheItems(QAction* all, QAction* demand, QAction* none)
{
    // The items belong to their menu and are only remembered here, so that setCacheLevel can move
    // the tick.
    cacheAllItem_ = all;
    cacheDemandItem_ = demand;
    cacheNoneItem_ = none;
    for (QAction* item : {all, demand, none})
        if (item)
            item->setCheckable(true);
}

// Takes the level from the tag of the item that was clicked: 0, 1 or 2. A sender that is no
// action, or one without such a tag, changes neither the ticks nor the setting.
void DVMenu::setCacheLevel(QObject* sender)
{
    auto* item = qobject_cast<QAction*>(sender);
    if (!item)
        return;
    bool ok = false;
    const int tag = item->data().toInt(&ok);
    if (!ok || tag < 0 || tag > 2)
        return;
    // The three items form no group, so each tick is set by hand. A click has already toggled the
    // item, and clicking the ticked one would clear it; setting it again restores it. Tag 1 leaves
    // only the middle item ticked.
    if (cacheAllItem_)
        cacheAllItem_->setChecked(tag == 0);
    if (cacheDemandItem_)
        cacheDemandItem_->setChecked(tag == 1);
    if (cacheNoneItem_)
        cacheNoneItem_->setChecked(tag == 2);
    // DVMainMenu reads this number when it is built and sets the same ticks at the next start.
    KTSettings::standard().setValue(QStringLiteral("DVCacheMethod"), tag);
}

// Shows an address in a tab of the current document or in a window of its own. It returns that
// window, or null when a tab took the page, so null is no sign of failure.
QWidget* DVMenu::openBrowserWithURL(const QString& url, bool newWindow, bool newTab)
{
    MyDocument* doc = currentDocument();
    // With Ctrl held no tab is added even if the caller asked for one, and the page goes into the
    // tab shown now.
    const bool addFirst = newTab && !(KTEnvironment::modifiers() & Qt::ControlModifier);
    // The return type names both operations and ends in void, so the lambda can be called only if
    // the document has each method. callIfOffered then falls through to the window without an
    // error.
    auto showInTab = [&](auto* d) -> decltype(opBrowserTab(d), opAddNewTab(d), void()) {
        if (addFirst)
            d->addNewTab(nullptr);
        d->switchToBrowserView(QUrl(url));
    };
    // A document shows the page in a tab; without one (or when asked) it gets a window of its own.
    if (!newWindow && doc && callIfOffered(showInTab, doc))
        return nullptr;
    auto* window = new QWidget(nullptr, Qt::Window);
    // Closing the window deletes it, so the returned pointer must not be kept without watching the
    // object.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("BrowserWindow"));
    auto* browser = new KTBrowserView(url, window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser->view());
    window->setWindowTitle(url);
    window->setGeometry(50, 50, 900, 600);
    // Centred after the size is set; the position 50, 50 given before is only a starting value.
    DVCenterWindow(window, false);
    window->show();
    window->raise();
    window->activateWindow();
    window->setMinimumSize(400, 300);
    return window;
}

// A window of its own is asked for only when there is no document. With one, the page opens there
// and no tab is added, as the last argument is false.
void DVMenu::Dorvane_Help(QObject*)
{
    // The program's own help pages: there is no documentation on a web site to open.
    openBrowserWithURL(KTBrowserView::homePage(), currentDocument() == nullptr, false);
}

void DVMenu::Help_Pages(QObject*)
{
    // In a tab of the current document; without one, in a window of its own.
    if (MyDocument* doc = currentDocument(); doc && callIfOffered(opHelpTab, doc))
        return;
    // Reached without a document, or if MyDocument had no help view. The window deletes itself on
    // closing, and the help controller made with it as parent goes too.
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("HelpWindow"));
    window->setWindowTitle(QStringLiteral("Kelto Help"));
    auto* help = new DVHelpViewerController(window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(help->view());
    window->resize(760, 620);
    window->setMinimumSize(400, 300);
    DVCenterWindow(window, false);
    window->show();
    window->raise();
    window->activateWindow();
    help->refresh();
}

void DVMenu::Setup_Assistant(QObject*)
{
    // One assistant at a time: a running one comes to the front, a finished one is replaced.
    if (setupAssistant_ && setupAssistant_->window() && setupAssistant_->window()->isVisible()) {
        // Only a visible window counts as running. One that was closed falls through and is
        // replaced by a new assistant.
        setupAssistant_->window()->raise();
        setupAssistant_->window()->activateWindow();
        return;
    }
    // Deleting a null pointer does nothing, so the first call needs no test.
    delete setupAssistant_;
    setupAssistant_ = new DVSetupAssistant(this);
}

void DVMenu::Go_to_Quarnels_Web_Site(QObject*) { openAddress(DVWebsiteURL()); }
void DVMenu::Go_to_Dorvanes_Web_Site(QObject*) { openAddress(siteAddress(QStringLiteral("/kelto/"))); }
void DVMenu::Online_Support(QObject*) { openAddress(siteAddress(QStringLiteral("/support.php"))); }
void DVMenu::Frequently_Asked_Questions(QObject*) { openAddress(siteAddress(QStringLiteral("/faq.php"))); }
// The page comes from the resources built into the program, so it can be read without a network.
// Tab or window is decided as for the help pages.
void DVMenu::Keyboard_Commands(QObject*)
{
    openBrowserWithURL(QStringLiteral("qrc:/help/keyboard.html"), currentDocument() == nullptr, false);
}
void DVMenu::Contact_Us(QObject*) { openAddress(QStringLiteral("mailto:") + contactAddress()); }

void DVMenu::appcastDidFinishLoading(const KTDict& feed)
{
    // No feed and a feed without items both end here in silence; the user sees an alert only when
    // there is an update to name.
    if (feed.isNull())
        return;
    const KTList items = feed.list(QStringLiteral("Items"));
    if (items.isNull() || items.isEmpty())
        return;
    // Outside input: every field within its bound before the alert shows it.
    const KTDict newest = DVSoftwareUpdate::boundedFields(items.dicts().value(0));
    // The first item of the feed is taken as the newest; its version is not compared with the
    // running one here.
    const QString version = newest.string(QStringLiteral("Version"));
    const QString link = newest.string(QStringLiteral("Link"));
    const QUrl page(link);
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Software Update"),
                                QStringLiteral("A new version of Kelto is available."), QMessageBox::NoButton);
    box->setObjectName(QStringLiteral("UpdateAlert"));
    // Without a version the title has to describe the update. With one, both numbers are named:
    // version 2.1 against a running 2.0 reads "Kelto 2.1 is available; you have 2.0."
    QString detail = version.isEmpty() ? newest.string(QStringLiteral("Title"))
                                       : QStringLiteral("Kelto %1 is available; you have %2.")
                                             .arg(version, QCoreApplication::applicationVersion());
    detail += QStringLiteral("\nDownload and install it yourself from its web page.");
    box->setInformativeText(detail);
    // Stays null when the link cannot be offered, and the lines below use that to choose the other
    // button's text and to ignore the result.
    QPushButton* open = nullptr;
    // Only web pages are offered; nothing is downloaded or run by the program.
    if (page.isValid() && (page.scheme() == QLatin1String("https") || page.scheme() == QLatin1String("http")))
        open = box->addButton(QStringLiteral("Open Web Page"), QMessageBox::AcceptRole);
    // With a page to open the user can put it off, hence "Later"; without one the alert only
    // informs, and "OK" closes it.
    box->addButton(open ? QStringLiteral("Later") : QStringLiteral("OK"), QMessageBox::RejectRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The box is the context of its own connection, and the page is captured by value, because
    // this method has returned long before a button is pressed.
    QObject::connect(box, &QMessageBox::finished, box, [box, open, page](int) {
        if (open && box->clickedButton() == open)
            QDesktopServices::openUrl(page);
    });
    KTModalAlert::styleAlert(box);
    // open() does not wait for the answer, so the program goes on while the alert stands.
    box->open();
}

void DVMenu::Open_a_Sample_Database(QObject*)
{
    if (!documentController_)
        return;
    QString error;
    // Null means that the sample could not be opened, and then there is no document to rename.
    KTDocumentBase* doc = documentController_->openDocumentWithContentsOfPath(KTDocumentController::samplePath(), true, &error);
    if (!doc)
        return;
    // An untitled copy: its first save asks for a place.
    doc->setFilePath(QString());
    // The name comes from the controller's own numbering of untitled documents, so the sample does
    // not show the name of its file.
    doc->setUntitledName(documentController_->nextUntitledName());
}
