// Start-up: registered defaults, fonts, the unclean-exit flag, the start-up window sequence and
// the document controllers.
#include "app/DVDocumentController.h"
#include "app/DVMenu.h"
#include "app/KTDocumentController.h"
#include "core/data/FDControlArchiver.h"
#include "platform/KTDocumentBase.h"
#include "platform/KTSettings.h"
#include "services/DVWelcomeScreen.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QColor>
#include <QMenu>
#include <QMessageBox>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {
struct Started {
    Started() { DVMenu::initialize(); }
};
KTSettings& settings()
{
    static Started started;
    return KTSettings::standard();
}
}  // namespace

TEST(DVMenuStartup, EveryDefaultIsRegisteredAndNoneIsWritten)
{
    KTSettings& s = settings();
    struct Case {
        const char* key;
        QString text;
    };
    const Case cases[] = {
        {"DVSmallSidebar", "0"},     {"DVSidebarIconsOnly", "0"},      {"DVShowWelcomeScreen", "1"},
        {"DVShowSplashScreen", "0"}, {"DVAllowSQLEditor", "0"},        {"Animations", "1"},
        {"ExtremeAnimations", "0"},  {"SUCheckAtStartup", "1"},        {"DVPromptWhenDelete", "1"},
        {"DVOverviewStyle", "Perforated"}, {"DVSourceListAction", "Create a new object"},
        {"KTConsoleSesssionHalfLife", "2592000"}, {"DVForm_Font_Size", "11"}, {"DVUIDateFormat", "2"},
        {"DVUITimeFormat", "2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DVMenu::settingText(c.key), c.text) << c.key;
        EXPECT_FALSE(s.hasStoredValue(c.key)) << c.key;
    }
    EXPECT_EQ(DVMenu::defaultSettingKeys().size(), 16);
    // The registered background is red; the "Default" style then wrote white over it.
    EXPECT_EQ(FDControlArchiver::unarchiveControl(s.registeredDefaults().value("DVForm_Color_Background").toByteArray())
                  .value<QColor>(),
              QColor(Qt::red));
    const QColor keywords = FDControlArchiver::unarchiveControl(s.value("DVForm_Color_Keywords").toByteArray()).value<QColor>();
    EXPECT_NEAR(keywords.redF(), 0.467, 0.001);
    EXPECT_NEAR(keywords.blueF(), 0.314, 0.001);
    EXPECT_TRUE(s.hasStoredValue("DVForm_Color_APIFunctions"));
    // The default colour theme is installed when the settings hold none.
    EXPECT_EQ(s.string("KTSyntaxThemeTitle"), "Cupertino");
    EXPECT_TRUE(s.value("KTSyntaxHighlighting").toMap().contains("KTSyntax Keywords"));
    EXPECT_EQ(s.string("DVForm_Font_Name"), "BitstreamVeraSansMono-Roman");
}

TEST(DVMenuStartup, FontFolderAndFontChoice)
{
    settings();
    QString error;
    EXPECT_TRUE(DVMenu::loadLocalFonts(&error, {"BitstreamVeraSansMono-Roman"})) << error.toStdString();
    EXPECT_FALSE(DVMenu::loadLocalFonts(&error, {"NoSuchFont-Roman"}));
    EXPECT_EQ(error, "Required font not found:NoSuchFont-Roman");

    QTemporaryDir empty;
    DVMenu::setResourcePathOverride(empty.path());
    EXPECT_FALSE(DVMenu::loadLocalFonts(&error, {}));
    EXPECT_EQ(error, "Failed to load fonts! Font folder not found...");
    DVMenu::setResourcePathOverride(QString());

    KTSettings& s = KTSettings::standard();
    const QVariant before = s.value("DVForm_Font_Name");
    struct Case {
        QVariant stored;
        bool activated;
        QString expected;
    };
    const Case cases[] = {
        {QVariant(), false, "Monaco"},
        {QString(), true, "BitstreamVeraSansMono-Roman"},
        {QString("Courier"), false, "Courier"},
    };
    for (const Case& c : cases) {
        s.setValue("DVForm_Font_Name", c.stored);
        DVMenu::chooseFormFont(c.activated);
        EXPECT_EQ(s.string("DVForm_Font_Name"), c.expected);
    }
    s.setValue("DVForm_Font_Name", before);
}

TEST(DVMenuStartup, UncleanExitFlagAndFirstTime)
{
    KTSettings& s = settings();
    DVMenu menu;
    EXPECT_EQ(DVMenu::sharedInstance(), &menu);
    EXPECT_TRUE(s.boolValue("oldShutdownBad"));
    EXPECT_EQ(s.string("First Time"), "NO");
    EXPECT_EQ(menu.documentController(), KTDocumentController::sharedDocumentController());
    menu.applicationWillTerminate();
    EXPECT_FALSE(s.boolValue("oldShutdownBad"));
}

TEST(DVMenuStartup, StartUpWindowSequence)
{
    KTSettings& s = settings();
    struct Case {
        QVariant showWelcome;
        QVariant showSplash;
        bool welcome;
        bool splash;
        bool newDocument;  // the program is never left without a window
    };
    const Case cases[] = {
        {QVariant(), QVariant(), true, false, false},
        {false, QVariant(), false, false, true},
        {true, true, true, true, false},
    };
    KTDocumentController* controller = KTDocumentController::sharedDocumentController();
    // The program's start meets no window: one another test left shown (a console, a panel)
    // would count as the window the start makes sure of.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->hide();
    for (const Case& c : cases) {
        // A start meets no window (of an earlier case, or of another test in this program, such
        // as the welcome window that closing a last document brought back).
        for (QWidget* w : QApplication::topLevelWidgets())
            w->hide();
        s.setValue("DVShowWelcomeScreen", c.showWelcome);
        s.setValue("DVShowSplashScreen", c.showSplash);
        QWidget about, blank, welcome;
        QMenu menuBar;
        QAction* sql = menuBar.addAction("SQL Editor");
        DVMenu menu;
        menu.setAboutWindow(&about);
        menu.setBlankWindow(&blank);
        menu.setWelcomeScreen(&welcome);
        menu.setSqlEditor(sql);
        menu.awakeFromNib();
        EXPECT_FALSE(menuBar.actions().contains(sql));
        EXPECT_TRUE(blank.isVisible());
        EXPECT_EQ(about.isVisible(), c.splash);
        EXPECT_TRUE(menu.welcomeTimer()->isActive());
        EXPECT_EQ(menu.welcomeTimer()->interval(), 350);
        EXPECT_TRUE(menu.welcomeTimer()->isSingleShot());
        EXPECT_FALSE(welcome.isVisible());
        // Drive the timer at once instead of waiting 0.35 s.
        menu.welcomeTimer()->start(0);
        while (menu.welcomeTimer()->isActive())
            QCoreApplication::processEvents();
        EXPECT_FALSE(blank.isVisible());
        EXPECT_FALSE(about.isVisible());
        EXPECT_EQ(welcome.isVisible(), c.welcome);
        QCoreApplication::processEvents();
        const QList<KTDocumentBase*> documents = controller->documents();
        EXPECT_EQ(documents.size(), c.newDocument ? 1 : 0);
        for (KTDocumentBase* d : documents) {
            EXPECT_TRUE(d->window() && d->window()->isVisible());
            d->close();
            delete d;
        }
    }
    s.remove("DVShowWelcomeScreen");
    s.remove("DVShowSplashScreen");
}

TEST(DVMenuStartup, SqlEditorItemStaysWhenAllowed)
{
    KTSettings& s = settings();
    s.setValue("DVAllowSQLEditor", true);
    QMenu menuBar;
    QAction* sql = menuBar.addAction("SQL Editor");
    DVMenu menu;
    menu.setSqlEditor(sql);
    menu.awakeFromNib();
    menu.welcomeTimer()->stop();
    EXPECT_TRUE(menuBar.actions().contains(sql));
    s.remove("DVAllowSQLEditor");
    if (menu.blankWindow())
        menu.blankWindow()->hide();
}

// A later start hands its documents over: they open in this copy, which comes to the front; a
// start without documents brings the welcome window back when nothing else is shown.
TEST(DVMenuStartup, DocumentsFromALaterStartOpenHere)
{
    settings();
    KTDocumentController* controller = KTDocumentController::sharedDocumentController();
    QTemporaryDir dir;
    const QString package = dir.filePath("Handed.kelto");
    {
        std::unique_ptr<KTDocumentBase> doc(controller->makeUntitledDocument("Kelto", nullptr));
        QString error;
        ASSERT_TRUE(doc->saveToPath(package, "Kelto", KTDocumentBase::SaveAs, &error)) << error.toStdString();
        doc->close();
    }
    QWidget welcome;
    welcome.setWindowFlags(Qt::Window);
    DVMenu menu;
    menu.setWelcomeScreen(&welcome);
    menu.openPathsFromAnotherStart({package});
    ASSERT_EQ(controller->documents().size(), 1);
    KTDocumentBase* opened = controller->documents().first();
    EXPECT_EQ(opened->filePath(), QFileInfo(package).absoluteFilePath());
    EXPECT_TRUE(opened->window()->isVisible());
    // The same path again opens nothing new.
    menu.openPathsFromAnotherStart({package});
    EXPECT_EQ(controller->documents().size(), 1);
    opened->close();
    delete opened;
    // Nothing to open and no window shown: the welcome window comes up.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->hide();
    menu.openPathsFromAnotherStart({});
    EXPECT_TRUE(welcome.isVisible());
    EXPECT_TRUE(controller->documents().isEmpty());
}

// A start that names documents opens those and nothing more, with the welcome window on or off:
// the look for a window to show waits until they are read (which lets events run meanwhile). A
// named document that cannot be opened leaves the program with its usual first window.
TEST(DVMenuStartup, DocumentsNamedAtStartOpenAlone)
{
    KTSettings& s = settings();
    KTDocumentController* controller = KTDocumentController::sharedDocumentController();
    QTemporaryDir dir;
    const QString package = dir.filePath("Named.kelto");
    {
        std::unique_ptr<KTDocumentBase> doc(controller->makeUntitledDocument("Kelto", nullptr));
        QString error;
        ASSERT_TRUE(doc->saveToPath(package, "Kelto", KTDocumentBase::SaveAs, &error)) << error.toStdString();
        doc->close();
    }
    struct Case {
        bool welcomeOn;
        QString path;
        int documents;  // open after the start
        bool named;     // among them the named one
    };
    const Case cases[] = {
        {false, package, 1, true},
        {true, package, 1, true},
        {false, dir.filePath("Missing.kelto"), 1, false},  // the new document of a start without one
        {true, dir.filePath("Missing.kelto"), 0, false},   // the welcome window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("welcome %1, %2").arg(c.welcomeOn).arg(QFileInfo(c.path).fileName()).toStdString());
        // A start meets no window (of an earlier case, or of another test in this program).
        for (QWidget* w : QApplication::topLevelWidgets())
            w->hide();
        s.setValue("DVShowWelcomeScreen", c.welcomeOn);
        QWidget blank, welcome;
        DVMenu menu;
        menu.setBlankWindow(&blank);
        menu.setWelcomeScreen(&welcome);
        menu.setPathsToOpenAtStart({c.path});
        menu.awakeFromNib();
        menu.welcomeTimer()->start(0);
        while (menu.welcomeTimer()->isActive())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QList<KTDocumentBase*> documents = controller->documents();
        EXPECT_EQ(documents.size(), c.documents);
        for (KTDocumentBase* d : documents) {
            EXPECT_EQ(d->filePath() == QFileInfo(c.path).absoluteFilePath(), c.named) << d->displayName().toStdString();
            EXPECT_TRUE(d->window() && d->window()->isVisible());
            d->close();
            delete d;
        }
        if (c.welcomeOn && !c.named)
            EXPECT_TRUE(welcome.isVisible());
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        w->hide();
    s.remove("DVShowWelcomeScreen");
}

TEST(KTDocumentControllerRecents, SeventeenAtMostAndNeverTheSample)
{
    settings();
    KTDocumentController* controller = KTDocumentController::sharedDocumentController();
    ASSERT_TRUE(controller);
    controller->clearRecentDocuments();
    controller->noteNewRecentDocumentPath(KTDocumentController::samplePath());
    EXPECT_TRUE(controller->recentDocumentPaths().isEmpty());
    for (int i = 0; i < 20; ++i)
        controller->noteNewRecentDocumentPath(QString("/docs/%1.kelto").arg(i));
    const QStringList recent = controller->recentDocumentPaths();
    EXPECT_EQ(recent.size(), 17);
    EXPECT_EQ(recent.first(), "/docs/19.kelto");
    controller->clearRecentDocuments();
}

TEST(DVDocumentControllerNew, MakesADocumentAndClosesTheWelcomeWindow)
{
    settings();
    QWidget* welcome = DVWelcomeScreen::sharedWelcomeWindow();
    welcome->show();
    DVDocumentController fromWelcome;
    EXPECT_NE(KTDocumentControllerBase::sharedDocumentController(), &fromWelcome);
    KTDocumentBase* document = fromWelcome.newDocument();
    ASSERT_TRUE(document);
    EXPECT_FALSE(welcome->isVisible());
    EXPECT_TRUE(KTDocumentController::sharedDocumentController()->documents().contains(document));
    document->close();
    delete document;
}

// The program's first start (no "First Time" in the settings) shows the setup assistant after
// the first window; a later start does not.
TEST(DVMenuStartup, TheFirstStartShowsTheSetupAssistant)
{
    KTSettings& s = settings();
    s.setValue("DVShowWelcomeScreen", true);
    for (const bool first : {true, false}) {
        if (first)
            s.remove("First Time");
        QWidget blank, welcome;
        DVMenu menu;
        menu.setBlankWindow(&blank);
        menu.setWelcomeScreen(&welcome);
        menu.awakeFromNib();
        menu.welcomeTimer()->start(0);
        while (menu.welcomeTimer()->isActive())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(welcome.isVisible());
        ASSERT_EQ(menu.setupAssistant() != nullptr, first);
        if (first)
            EXPECT_TRUE(menu.setupAssistant()->window()->isVisible());
    }
    s.remove("DVShowWelcomeScreen");
}
