// Templates as a person uses them, against a stand-in template service on this machine: Objects ▸
// Templates, a search, "Add to Document"; File ▸ New from Template into a new document; File ▸
// Save As Template… to the choice of objects; Objects ▸ Add Items from Template…, the older window
// of zipped templates by category.

#include "app/tests/KTJourney.h"

#include "core/data/FDControlArchiver.h"
#include "core/data/KTDatabase.h"
#include "core/data/NSData_Base64.h"
#include "exchange/DVObjectSelectionPanel.h"
#include "exchange/DVTemplateController.h"
#include "exchange/DVTemplateWindow.h"
#include "exchange/KTTemplateDownloader.h"
#include "exchange/KTTemplateInfo.h"
#include "exchange/KTTemplatePanel.h"
#include "exchange/tests/TemplateServiceServer.h"
#include "exchange/tests/TemplateZipWriter.h"
#include "exchange/tests/TricklingServer.h"
#include "platform/KTPropertyList.h"
#include "toolkit/animation/RNAnimationClock.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

namespace {

class JourneyTemplates : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        ASSERT_TRUE(server.running());
        ASSERT_TRUE(downloads.isValid());
        KTTemplateDownloader::setDownloadedTemplatesFolderOverride(downloads.path());
        KTSettings::standard().remove("Downloaded Templates");
        KTTemplateInfo::sharedManager()->reload();
        server.write("catalogue.plist",
                     KTPropertyList::toXml(QVariantList{QVariantMap{{"Name", "Inventory"}, {"Uid", "inv"},
                                                                    {"Description", "Stock and orders"}}}));
        KTDict archive = KTDict::make();
        archive.set("Tables", KTList{KTDict{{"Name", "Stock"}, {"Fields", KTList{KTDict{{"Name", "Item"}, {"Type", "Text"}}}}}});
        archive.set("Queries", KTList{KTDict{{"Name", "Low stock"}}});
        server.write("inv.kttemplate",
                     NSData_Base64::base64Val(FDControlArchiver::archiveControl(QVariant(archive))).toLatin1());
    }
    void TearDown() override
    {
        if (KTTemplatePanel* panel = KTTemplatePanel::sharedPanel())
            panel->hide();
        KTTemplateDownloader::setDownloadedTemplatesFolderOverride(QString());
        KTSettings::standard().remove("Downloaded Templates");
        Journey::TearDown();
    }
    // Searches in the panel as a person types and presses Return.
    void searchFor(KTTemplatePanel* panel, const QString& text)
    {
        auto* field = panel->findChild<QLineEdit*>("searchField");
        QSignalSpy reloaded(panel, &KTTemplatePanel::listReloaded);
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(KTTestWait::until([&] { return reloaded.count() > 0; }));
    }
    // Clicks "Add to Document" and waits for the template's table to arrive.
    bool addAndWait(KTTemplatePanel* panel, const std::function<MyDocument*()>& target)
    {
        panel->findChild<QPushButton*>("addToDocButton")->click();
        return settleUntil([&] {
            MyDocument* doc = target();
            return doc && doc->database()->tablesList().contains("Stock");
        });
    }

    TemplateServiceServer server;
    QTemporaryDir downloads;
};

TEST_F(JourneyTemplates, SearchAddToTheDocumentThenNewFromTemplateAndSaveAsTemplate)
{
    MyDocument* doc = openSample();
    ASSERT_TRUE(doc);
    ASSERT_TRUE(menuItemEnabled("Templates"));
    choose("Templates");
    KTTemplatePanel* panel = KTTemplatePanel::sharedPanel();
    ASSERT_TRUE(panel->isVisible());
    searchFor(panel, "inv");
    EXPECT_EQ(panel->rows(), (QStringList{"SEARCH RESULTS", "  Inventory"}));
    ASSERT_TRUE(panel->selectName("Inventory"));
    EXPECT_EQ(panel->cardName()->text(), "Inventory");

    ASSERT_TRUE(addAndWait(panel, [doc] { return doc; }));
    EXPECT_EQ(doc->queries().dictAt(doc->queries().count() - 1).string("Name"), "Low stock");
    EXPECT_EQ(server.requests().count("GET /kelto/Templates/ktdownload.php5?uid=inv"), 1);
    settleUntil([&] { return panel->rows().contains("DOWNLOADED"); });
    EXPECT_EQ(panel->rows(), (QStringList{"SEARCH RESULTS", "  Inventory", "DOWNLOADED", "  Inventory"}));

    // New from Template: the same template, already on disk, goes into a new document.
    const int before = controller()->documents().count();
    ASSERT_TRUE(menuItemEnabled("New from Template\u2026"));
    choose("New from Template\u2026");
    ASSERT_TRUE(panel->selectName("Inventory"));
    // Its Actions menu says where the template goes, and it goes there.
    auto* actions = qobject_cast<QMenu*>(panel->installItem()->parent());
    ASSERT_TRUE(actions);
    actions->popup(panel->mapToGlobal(QPoint(10, 10)));
    settle();
    EXPECT_EQ(panel->installItem()->text(), "Install in New Document");
    ASSERT_TRUE(panel->installItem()->isEnabled());
    actions->hide();
    panel->installItem()->trigger();
    ASSERT_TRUE(settleUntil([&] {
        const auto docs = controller()->documents();
        auto* made = docs.count() > before ? qobject_cast<MyDocument*>(docs.last()) : nullptr;
        return made && made->database()->tablesList().contains("Stock");
    }));
    EXPECT_EQ(doc->database()->tablesList().count("Stock"), 1);
    EXPECT_EQ(server.requests().count("GET /kelto/Templates/ktdownload.php5?uid=inv"), 1);

    // Save As Template: the objects of the current document to choose from.
    ASSERT_TRUE(menuItemEnabled("Save As Template\u2026"));
    choose("Save As Template\u2026");
    EXPECT_EQ(panel->page(), KTTemplatePanel::Selection);
    ASSERT_TRUE(panel->selectionPanel());
    panel->selectionPanel()->cancelButton()->click();
    EXPECT_EQ(panel->page(), KTTemplatePanel::Browser);
}

// A download that trickles from the service (a byte in a while) is stopped from the panel's own
// Cancel beside its progress: the document gets nothing and no file is left.
TEST_F(JourneyTemplates, ATricklingDownloadIsCancelledFromThePanel)
{
    MyDocument* doc = openSample();
    ASSERT_TRUE(doc);
    choose("Templates");
    KTTemplatePanel* panel = KTTemplatePanel::sharedPanel();
    searchFor(panel, "inv");
    ASSERT_TRUE(panel->selectName("Inventory"));
    TricklingServer slow;
    KTSettings::standard().setValue("DVWebsiteURL", slow.address());
    auto* add = panel->findChild<QPushButton*>("addToDocButton");
    QTest::mouseClick(add, Qt::LeftButton);
    QPushButton* cancel = panel->cancelDownloadButton();
    ASSERT_TRUE(cancel->isVisible());
    // The add control is back once the card has flown (here at once), the download going on.
    EXPECT_TRUE(add->isVisible());
    EXPECT_FALSE(panel->findChild<QProgressBar*>("progressInd")->isVisible());
    settleUntil([&] { return slow.connections() > 0; });
    QTest::mouseClick(cancel, Qt::LeftButton);
    settleUntil([&] { return !cancel->isVisible(); });
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_TRUE(add->isVisible());
    EXPECT_FALSE(doc->database()->tablesList().contains("Stock"));
    EXPECT_TRUE(QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    KTSettings::standard().setValue("DVWebsiteURL", server.address());
}

TEST_F(JourneyTemplates, OlderWindowAddsAZippedTemplateThatASaveKeeps)
{
    QTemporaryDir packages;
    DVTemplateController::setTemplatesFolderOverride(packages.path());
    ASSERT_TRUE(QDir().mkpath(server.path("older")));
    ASSERT_TRUE(writeZip(server.path("older/Home_Kitchen.zip"),
                         {{"Kitchen.kelto/Objects",
                           objectsFile(KTDict{{"Tables", KTList{KTDict{{"Name", "Pantry"},
                                                                       {"Fields", KTList{KTDict{{"Name", "Item"},
                                                                                                {"Type", "Text"}}}}}}},
                                              {"Queries", KTList{KTDict{{"Name", "Shopping"}}}}})}}));

    // Without a document the item stands dimmed.
    EXPECT_FALSE(menuItemEnabled("Add Items from Template\u2026"));
    MyDocument* doc = openSample();
    ASSERT_TRUE(doc);
    choose("Add Items from Template\u2026");
    DVTemplateController* window = DVTemplateController::forDocument(doc);
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->window()->isVisible());
    QSignalSpy loaded(window, &DVTemplateController::catalogueLoaded);
    ASSERT_TRUE(KTTestWait::until([&] { return !window->isLoadingCatalogue() || loaded.count() > 0; }));

    // "Home", then "Kitchen", then Download, as a person clicks them.
    DVTemplateObjectView* categories = window->sourceView();
    QTest::mouseClick(categories, Qt::LeftButton, {}, categories->rowRect(1).center());
    DVTemplateObjectView* names = window->objectView();
    ASSERT_EQ(names->values(), QStringList{"Kitchen"});
    QTest::mouseClick(names, Qt::LeftButton, {}, names->rowRect(0).center());
    QSignalSpy ended(window, &DVTemplateController::requestEnded);
    window->downloadButtonItem()->click();
    ASSERT_TRUE(KTTestWait::until([&] { return ended.count() > 0; }));
    ASSERT_TRUE(ended.first().first().toBool());
    EXPECT_TRUE(sourceListRows(doc).contains("Pantry"));
    EXPECT_TRUE(sourceListRows(doc).contains("Shopping"));
    EXPECT_TRUE(doc->isDocumentEdited());

    // The new table opens in a tab, the tab closes, the document is saved and opened again.
    window->window()->close();
    settle();
    openFromSourceList(doc, "Pantry");
    EXPECT_TRUE(tabLabels(doc).contains("Pantry"));
    clickTabClose(doc, "Pantry");
    EXPECT_FALSE(tabLabels(doc).contains("Pantry"));
    choose("Save");
    EXPECT_FALSE(doc->isDocumentEdited());
    choose("Close");
    settle(100);
    EXPECT_TRUE(controller()->documents().isEmpty());

    MyDocument* again = open(path("Sample.kelto"));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->database()->tablesList().contains("Pantry"));
    again->database()->executeQuery("SELECT `Item` FROM `Pantry`");
    EXPECT_TRUE(again->database()->lastSucceeded());
    EXPECT_TRUE(sourceListRows(again).contains("Shopping"));
    DVTemplateController::setTemplatesFolderOverride(QString());
}

}  // namespace

TEST_F(JourneyTemplates, TheActionsMenuNamesTheDocumentAsItsWindowShowsIt)
{
    MyDocument* doc = openSample();
    ASSERT_TRUE(doc);
    choose("Templates");
    KTTemplatePanel* panel = KTTemplatePanel::sharedPanel();
    for (bool edited : {false, true}) {
        doc->setChanged(edited);
        panel->validateInstallItem();
        const QString text = panel->installItem()->text();
        EXPECT_FALSE(text.contains("[*]")) << text.toStdString();
        EXPECT_TRUE(text.contains(doc->displayName())) << text.toStdString();
        EXPECT_TRUE(panel->installItem()->isEnabled());
    }
    doc->setChanged(false);
}

// Adding a template lifts a picture of its card into a window of its own, above the others, that
// flies into the document's window (8 times slower with Shift) and leaves nothing behind; with
// "Animations" off nothing flies and the template arrives all the same.
TEST_F(JourneyTemplates, TheAddedTemplatesCardFliesIntoTheDocumentsWindow)
{
    struct FlightWatch : QObject {
        QList<QRect> shown;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("templateCardFlight"))
                shown << static_cast<QWidget*>(watched)->geometry();
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    const struct {
        bool animated;
        Qt::KeyboardModifiers keys;
        QList<double> flights;
    } cases[] = {
        {true, Qt::NoModifier, {0.5}},
        {true, Qt::ShiftModifier, {4.0}},
        {false, Qt::NoModifier, {}},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(round);
        MyDocument* doc = openSample(QStringLiteral("Flight%1.kelto").arg(round++));
        ASSERT_TRUE(doc);
        choose("Templates");
        KTTemplatePanel* panel = KTTemplatePanel::sharedPanel();
        searchFor(panel, "inv");
        ASSERT_TRUE(panel->selectName("Inventory"));
        QWidget* card = panel->findChild<QWidget*>("card");
        ASSERT_TRUE(settleUntil([&] { return card && card->isVisible() && card->width() > 0; }));
        const QRect cardOnScreen(card->mapToGlobal(QPoint(0, 0)), card->size());
        watch.shown.clear();
        KTSettings::standard().setValue("Animations", c.animated);
        RNAnimationClock::setManual(true);
        RNAnimationClock::clearStarted();
        KTEnvironment::setModifiersOverride([&c] { return c.keys; });
        QTest::mouseClick(panel->findChild<QPushButton*>("addToDocButton"), Qt::LeftButton);
        KTEnvironment::setModifiersOverride({});
        const QList<double> started = RNAnimationClock::started();
        RNAnimationClock::setManual(false);
        KTSettings::standard().setValue("Animations", false);
        EXPECT_EQ(started.size(), c.flights.size());
        if (!c.flights.isEmpty())
            EXPECT_EQ(started, c.flights);
        if (c.animated) {
            ASSERT_EQ(watch.shown.size(), 1);
            EXPECT_EQ(watch.shown.first(), cardOnScreen);  // lifted from where the card is
        } else {
            EXPECT_TRUE(watch.shown.isEmpty());
        }
        // The flight's window is gone, nothing is left on the title bar.
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible() && w->objectName() == QLatin1String("templateCardFlight"));
        ASSERT_TRUE(settleUntil([&] { return doc->database()->tablesList().contains("Stock"); }));
    }
    qApp->removeEventFilter(&watch);
}

// File ▸ New from Template… with nothing downloaded and nothing searched for: the empty panel
// says why, that the service cannot be reached (the address of no service) or that a word is to
// be searched for; a search's results take the words away, and Escape closes the panel.
TEST_F(JourneyTemplates, TheEmptyPanelSaysWhyAndEscapeClosesIt)
{
    const struct {
        QString address;
        QString said;
    } cases[] = {
        {"https://kelto.invalid", "The template service could not be reached: no templates can be found."},
        {server.address(), "Type a word in the search field to find templates."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        KTSettings::standard().setValue("DVWebsiteURL", c.address);
        choose("New from Template\u2026");
        KTTemplatePanel* panel = KTTemplatePanel::sharedPanel();
        ASSERT_TRUE(settleUntil([&] { return panel->isVisible(); }));
        panel->refreshDownloadedList();
        searchFor(panel, "");
        ASSERT_TRUE(panel->rows().isEmpty());
        auto* status = panel->findChild<QLabel*>("status");
        ASSERT_NE(status, nullptr);
        EXPECT_TRUE(status->isVisible());
        EXPECT_EQ(status->text(), c.said);
        // The whole sentence shows: the label has the height its wrapped lines need, and lies
        // inside the panel.
        const auto fits = [&] {
            const QRect room = status->contentsRect();
            const QRect needed = status->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000),
                                                                    Qt::TextWordWrap, status->text());
            return needed.width() <= room.width() && needed.height() <= room.height();
        };
        EXPECT_TRUE(settleUntil(fits)) << status->width() << " x " << status->height();
        const QRect within(status->mapTo(panel, QPoint(0, 0)), status->size());
        EXPECT_TRUE(panel->rect().contains(within)) << "the line is cut at the panel's edge";
        QTest::keyClick(panel->findChild<QLineEdit*>("searchField"), Qt::Key_Escape);
        EXPECT_TRUE(settleUntil([&] { return !panel->isVisible(); })) << "Escape left the panel open";
    }
    // Found templates: the words go.
    KTTemplatePanel* panel = KTTemplatePanel::sharedPanel();
    searchFor(panel, "inv");
    EXPECT_FALSE(panel->rows().isEmpty());
    EXPECT_TRUE(panel->findChild<QLabel*>("status")->text().isEmpty());
}
