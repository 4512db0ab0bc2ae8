/*
 * Drives the welcome window through its lists, buttons and commands and checks the rows, labels,
 * documents and windows that result. Most tests share a fixture that borrows the controllers of
 * the whole run, so it clears the recent list before and after each test and closes leftover
 * documents. Templates come from two sources, downloaded records kept in the settings and a search
 * function supplied by the test; both end up in one list, whose selected row fills the description
 * fields. The tests of single buttons and of the Connect panel's corners build their widgets
 * themselves.
 */
#include "app/KTDocumentController.h"
#include "core/data/FDControlArchiver.h"
#include "core/data/KTDatabase.h"
#include "core/data/NSData_Base64.h"
#include "document/MyDocument.h"
#include "exchange/KTTemplateDownloader.h"
#include "exchange/KTTemplateInfo.h"
#include "platform/KTCompositor.h"
#include "platform/KTModalAlert.h"
#include "platform/KTSettings.h"
#include "platform/testing/KTTestWait.h"
#include "services/DVWelcomScreenRecentsClearButton.h"
#include "services/KTConnectPanel.h"
#include "shell/window/KTCoolWindowBackgroundView.h"
#include "shell/window/KTCoolWindowButton.h"
#include "services/DVWelcomeScreen.h"
#include "services/DVWelcomeScreenBottomBarBackground.h"
#include "services/DVWelcomeScreenBottomBarButton.h"
#include "shell/window/DVWelcomeWindow_Inactive.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <functional>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include "toolkit/controls/KTShownText.h"
#include <gtest/gtest.h>

namespace {

// Lets a record be written as a braced list of keys and values. A value may itself be a list of
// records, as the tables of the archive further down are.
KTDict record(std::initializer_list<std::pair<QString, QVariant>> entries) { return KTDict(entries); }

// The welcome controller of the run, over the application's document controller, with alerts
// answered by a recorder and templates kept in a folder of the test's own.
class Welcome : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Asked for before the other two accessors, so the application's own document controller
        // exists by the time the welcome controller and the base class's accessor are used.
        KTDocumentController::sharedDocumentController();
        welcome = DVWelcomeScreen::sharedWelcome();
        controller = KTDocumentControllerBase::sharedDocumentController();
        controller->clearRecentDocuments();
        alerts.clear();
        // Answers each alert with its first button, so no alert waits for a user, and records it
        // as "title [first|second]". With no buttons, value(0) gives an empty string instead of
        // failing.
        KTModalAlert::setResponder([this](const QString& title, const QString&, const QStringList& buttons) {
            alerts << title + " [" + buttons.join("|") + "]";
            return buttons.value(0);
        });
        KTTemplateDownloader::setDownloadedTemplatesFolderOverride(folder.path());
        // Starts from an empty template list, whatever the settings held before. It must come
        // after the folder override so that the reload already works with the test's folder.
        setDownloaded(KTList::make());
        welcome->seachField(QString());
        welcome->welcomeWindow()->show();
    }
    void TearDown() override
    {
        // The responder captures this fixture, so it must be gone before the fixture is destroyed.
        // Search functions may likewise refer to variables of a finished test.
        KTModalAlert::setResponder({});
        KTTemplateInfo::setSearchSource({});
        KTTemplateDownloader::setDownloadedTemplatesFolderOverride(QString());
        // Documents stay with the shared controller until they are closed, and one left open would
        // upset the document counts that later tests expect.
        for (KTDocumentBase* doc : controller->documents()) {
            doc->close();
            delete doc;
        }
        welcome->welcomeWindow()->hide();
        controller->clearRecentDocuments();
    }
    // Replaces the downloaded records in three steps whose order matters: store them in the
    // settings, have the manager read them, then rebuild the list. The last step also empties the
    // search, so a test that needs search results calls seachField after this.
    void setDownloaded(const KTList& records)
    {
        KTSettings::standard().setValue("Downloaded Templates", records.toVariantList());
        KTTemplateInfo::sharedManager()->reload();
        welcome->seachField(QString());
    }
    void clickBar(QWidget* button)
    {
        // The release carries NoButton as its button state because Qt reports the buttons still
        // held after the event. sendEvent delivers at once, so the command has run when this
        // returns.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(10, 10), button->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(button, &event);
        }
    }
    // Reads the texts from the model, headings included. Row numbers therefore count headings too:
    // under a heading at row 0 the first template is row 1.
    QStringList rows(QListView* list)
    {
        QStringList out;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            out << list->model()->index(r, 0).data().toString();
        return out;
    }
    // Selects through the selection model without a mouse click, which keeps the choice of a row
    // apart from the double click that acts on it.
    void selectRow(QListView* list, int row)
    {
        list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    }

    // Both pointers refer to objects shared by the run; the fixture does not delete them.
    DVWelcomeScreen* welcome = nullptr;
    KTDocumentControllerBase* controller = nullptr;
    QStringList alerts;
    QTemporaryDir folder;
};

TEST_F(Welcome, OneControllerAndOneWindowForTheRun)
{
    // The plain way of making a controller is closed: alloc gives null, and sharedWelcome hands
    // out the one instance.
    EXPECT_EQ(DVWelcomeScreen::alloc(), nullptr);
    EXPECT_EQ(DVWelcomeScreen::sharedWelcome(), welcome);
    QWidget* window = DVWelcomeScreen::sharedWelcomeWindow();
    EXPECT_EQ(DVWelcomeScreen::sharedWelcomeWindow(), window);
    EXPECT_NE(qobject_cast<DVWelcomeWindow_Inactive*>(window), nullptr);
    // Closing only hides it.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(DVWelcomeScreen::sharedWelcomeWindow(), window);
}

TEST_F(Welcome, RecentListShowsNamesWithoutExtensionAndClearEmptiesItAtOnce)
{
    QListView* recent = welcome->recentItemsTable();
    welcome->clearRecents();
    EXPECT_TRUE(rows(recent).isEmpty());

    // The list shows the newest entry first, so Clients comes before Budget. Just the last suffix
    // is cut: "Budget.2024.kelto" becomes "Budget.2024".
    controller->noteNewRecentDocumentPath("/docs/Budget.2024.kelto");
    controller->noteNewRecentDocumentPath("/docs/Clients.kelto");
    // Stands for the window being activated, at which point the list must show paths noted in the
    // meantime.
    welcome->windowDidBecomeKey();
    EXPECT_EQ(rows(recent), (QStringList{"Clients", "Budget.2024"}));

    welcome->clearButton()->setTarget(welcome);
    // Called with the button as its sender, as a click would do. The checks follow directly, with
    // no events processed, so both the rows and the controller's own paths must be gone on return.
    welcome->clearRecents(welcome->clearButton());
    EXPECT_TRUE(rows(recent).isEmpty());
    EXPECT_TRUE(controller->recentDocumentPaths().isEmpty());
}

TEST_F(Welcome, DoubleClickOnARecentDocumentOpensItWhenItStillExists)
{
    // A saved document on disk, and one that is gone.
    const QString saved = folder.filePath("Saved.kelto");
    {
        // Just the file is needed. The document is closed and freed before the loop, whose first
        // cases expect no open document.
        std::unique_ptr<MyDocument> doc(MyDocument::initWithType("Kelto"));
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc->writeToFilePathThing(saved));
        doc->close();
    }
    // The saved file is noted last and so stands at row 0, with the missing one at row 1. The case
    // that opens a document comes last because that document stays open, while the cases before it
    // expect a count of 0.
    struct Case {
        const char* what;
        int row;  // -1: none selected
        bool opens;
    } cases[] = {{"no selection", -1, false}, {"file gone", 1, false}, {"existing", 0, true}};
    for (const Case& c : cases) {
        controller->clearRecentDocuments();
        controller->noteNewRecentDocumentPath(folder.filePath("Gone.kelto"));
        controller->noteNewRecentDocumentPath(saved);
        welcome->reloadTable();
        welcome->welcomeWindow()->show();
        welcome->recentItemsTable()->clearSelection();
        if (c.row >= 0)
            selectRow(welcome->recentItemsTable(), c.row);
        // The method is given the table and looks up the selected row itself, so with nothing
        // selected it must do nothing.
        welcome->doubleClicked(welcome->recentItemsTable());
        EXPECT_EQ(controller->documents().count(), c.opens ? 1 : 0) << c.what;
        // Without any open document the window stays: the program would end without a window.
        EXPECT_EQ(welcome->welcomeWindow()->isVisible(), !c.opens) << c.what;
    }
}

TEST_F(Welcome, TemplateListHasHeadingsThatCannotBeSelected)
{
    // Gives two results for "stock" and none for other texts, which lets the cases combine a full
    // or empty search section with a full or empty downloaded one.
    KTTemplateInfo::setSearchSource([](const QString& text) {
        return text == "stock" ? KTList{record({{"Name", "Stock A"}, {"Uid", "a"}}),
                                        record({{"Name", "Stock B"}, {"Uid", "b"}})}
                               : KTList::make();
    });
    KTList three = KTList::make();
    for (const char* n : {"One", "Two", "Three"})
        three.append(record({{"Name", n}, {"Uid", QString(n).toLower()}}));
    three.append(record({{"Name", "No uid"}}));  // left out
    // A section without records has no heading. In the first case "SEARCH RESULTS" is row 0, its
    // two results are rows 1 and 2, "DOWNLOADED" is row 3 and the three templates are rows 4 to 6,
    // so the headings are {0, 3}.
    struct Case {
        const char* search;
        KTList downloaded;
        QStringList shown;
        QList<int> headings;
    } cases[] = {
        {"stock", three, {"SEARCH RESULTS", "Stock A", "Stock B", "DOWNLOADED", "One", "Two", "Three"}, {0, 3}},
        {"", KTList{record({{"Name", "Only"}, {"Uid", "o"}})}, {"DOWNLOADED", "Only"}, {0}},
        {"stock", KTList::make(), {"SEARCH RESULTS", "Stock A", "Stock B"}, {0}},
        {"nothing", KTList::make(), {}, {}},
    };
    QListView* list = welcome->templateCatagoryTable();
    for (const Case& c : cases) {
        setDownloaded(c.downloaded);
        welcome->seachField(c.search);
        EXPECT_EQ(rows(list), c.shown) << c.search;
        for (int r = 0; r < c.shown.count(); ++r) {
            const bool heading = c.headings.contains(r);
            EXPECT_EQ(welcome->tableViewIsGroupRow(list, r), heading) << c.search << " row " << r;
            // The model's flags must agree with tableViewIsGroupRow: a row that is drawn as a
            // heading but could be selected would count as a chosen template.
            EXPECT_EQ(bool(list->model()->flags(list->model()->index(r, 0)) & Qt::ItemIsSelectable), !heading);
        }
    }
    // Headings are for the template list only.
    EXPECT_FALSE(welcome->tableViewIsGroupRow(welcome->recentItemsTable(), 0));
}

// A long search answer fills the template list once: every row is there, the catalogue's work
// grows with the answer (not with the answer times the list), and a row chosen shows its record.
TEST_F(Welcome, ALongSearchAnswerFillsTheListWithWorkThatGrowsWithIt)
{
    KTList downloaded = KTList::make();
    for (const char* n : {"One", "Two", "Three"})
        downloaded.append(record({{"Name", n}, {"Uid", QString(n).toLower()}}));
    setDownloaded(downloaded);
    QListView* list = welcome->templateCatagoryTable();
    // Two sizes tell linear from quadratic work. For 4000 results the limit below is 32,000
    // records looked at, whereas going through the whole list for each row would take about 16
    // million.
    for (const int n : {1000, 4000}) {
        SCOPED_TRACE(n);
        KTTemplateInfo::setSearchSource([n](const QString&) {
            KTList found = KTList::make();
            for (int i = 0; i < n; ++i)
                found.append(record({{"Name", QStringLiteral("Shop %1").arg(i)}, {"Uid", QStringLiteral("s%1").arg(i)}, {"Keywords", "shop"}}));
            return found;
        });
        KTTemplateInfo::sharedManager()->reload();
        // The counter runs on, so the difference is what counts. It is read after the reload,
        // which keeps the reload's own work out of the sum.
        const quint64 before = KTTemplateInfo::sharedManager()->recordsLookedAt();
        welcome->seachField("shop");
        // Makes the view lay out its rows now, so that lookups done for the layout fall inside the
        // measured span.
        list->doItemsLayout();
        QApplication::processEvents();
        const QStringList shown = rows(list);
        // One heading, n results, another heading and the three downloaded templates: 1005 rows
        // for n = 1000. The last result, "Shop 999", is then at row 1000.
        ASSERT_EQ(shown.count(), 1 + n + 1 + 3);
        const int last = int(shown.indexOf(QStringLiteral("Shop %1").arg(n - 1)));
        ASSERT_GT(last, 0);
        selectRow(list, last);
        EXPECT_EQ(welcome->selectedUid(), QStringLiteral("s%1").arg(n - 1));
        EXPECT_LE(KTTemplateInfo::sharedManager()->recordsLookedAt() - before, quint64(8 * n));
    }
    KTTemplateInfo::setSearchSource({});
}

// A search answer holding a template whose name, description and keywords run to millions of
// characters: its row is measured and drawn, hovered and chosen, by what of them its room shows
// (the whole name laid out took seconds at every hover), and the record keeps them whole.
TEST_F(Welcome, ATemplateOfAVeryLongNameIsMeasuredAndDrawnByWhatShows)
{
    const QString name = QStringLiteral("n").repeated(3990001);
    const QString description = QStringLiteral("words ").repeated(400000);
    const QString keywords = QStringLiteral("shop, ").repeated(200000);
    // The function holds the strings by reference and is valid just while this test runs, so the
    // last line takes it away again.
    KTTemplateInfo::setSearchSource([&](const QString&) {
        return KTList{record({{"Name", name}, {"Uid", "long"}, {"Description", description}, {"Keywords", keywords}})};
    });
    setDownloaded(KTList::make());
    QListView* list = welcome->templateCatagoryTable();
    welcome->seachField("shop");
    list->doItemsLayout();
    const QModelIndex row = list->model()->index(1, 0);
    // The model hands out the full name. Shortening is left to measuring and drawing, so that the
    // data stays whole.
    ASSERT_EQ(row.data(Qt::DisplayRole).toString().size(), name.size());
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = list->visualRect(row);
    const QSize size = list->itemDelegate()->sizeHint(option, row);
    // The width is bounded by the widest text that is shown plus some room, not by the nearly four
    // million characters of the name.
    EXPECT_LE(size.width(), int(KTShownText::kWidest) + 64);
    EXPECT_GE(size.height(), 22);
    (void)list->grab();
    // Hovering and selecting are separate paths that also handle the name, so each is run here.
    QTest::mouseMove(list->viewport(), list->visualRect(row).center());
    selectRow(list, 1);
    EXPECT_EQ(welcome->selectedUid(), "long");
    // Allows about one character per pixel of the label's width, a loose bound that a title left
    // at full length would still break by far.
    EXPECT_LE(welcome->descriptionTitle()->text().size(), welcome->descriptionTitle()->width() + 2);
    const QString title = welcome->descriptionTitle()->text();
    // The last character is taken off before comparing because it is the ellipsis; the rest must
    // be the unchanged start of the name.
    EXPECT_TRUE(name.startsWith(title.left(title.size() - 1))) << "its start, and an ellipsis";
    EXPECT_LE(welcome->descriptionTextView()->toPlainText().size(), KTShownText::kPreview + 1);
    EXPECT_LE(welcome->descriptionTags()->text().size(), 16384);  // the tokens of what four lines show
    (void)welcome->welcomeWindow()->grab();
    EXPECT_EQ(KTTemplateInfo::sharedManager()->infoForUid("long").string("Name"), name);
    KTTemplateInfo::setSearchSource({});
}

TEST_F(Welcome, SelectedTemplateShowsItsDescriptionAndClearingHidesIt)
{
    setDownloaded(KTList{record({{"Name", "Inventory"},
                                 {"Uid", "inv"},
                                 {"Description", "Stock and suppliers"},
                                 {"Keywords", "stock, shop"}}),
                         record({{"Name", "<img src=\"http://example.com/x.png\"><b>Loud</b>"},
                                 {"Uid", "html"},
                                 {"Keywords", "<b>bold</b>"}})});
    QListView* list = welcome->templateCatagoryTable();
    // isHidden tells whether the label itself was hidden, whatever the state of its window.
    // isVisible would also be false if just the window were hidden.
    EXPECT_TRUE(welcome->descriptionTitle()->isHidden());
    selectRow(list, rows(list).indexOf("Inventory"));
    EXPECT_EQ(welcome->selectedName(), "Inventory");
    EXPECT_EQ(welcome->selectedUid(), "inv");
    EXPECT_FALSE(welcome->descriptionTitle()->isHidden());
    EXPECT_EQ(welcome->descriptionTitle()->text(), "Inventory");
    EXPECT_EQ(welcome->descriptionTextView()->toPlainText(), "Stock and suppliers");
    EXPECT_EQ(welcome->descriptionTags()->toolTip(), "stock, shop");
    // The tags are rich text, with each keyword between non-breaking spaces. Keywords must
    // therefore be escaped before they go in, which the second record checks with its
    // "<b>bold</b>".
    EXPECT_TRUE(welcome->descriptionTags()->text().contains("&nbsp;shop&nbsp;"));
    // A name (and keywords) holding markup show as the text they are.
    selectRow(list, rows(list).indexOf("<img src=\"http://example.com/x.png\"><b>Loud</b>"));
    EXPECT_EQ(welcome->descriptionTitle()->textFormat(), Qt::PlainText);
    // The title takes the other way: the label is set to plain text, so the name goes in unescaped
    // and its image tag is neither parsed nor loaded.
    EXPECT_EQ(welcome->descriptionTitle()->text(), "<img src=\"http://example.com/x.png\"><b>Loud</b>");
    EXPECT_TRUE(welcome->descriptionTags()->text().contains("&lt;b&gt;bold&lt;/b&gt;"));
    EXPECT_EQ(welcome->descriptionTags()->toolTip(), "<b>bold</b>");  // a tooltip shows it as written
    // Losing the selection must clear the chosen name and also hide all three description fields,
    // or they would go on describing a template no longer chosen.
    list->clearSelection();
    EXPECT_TRUE(welcome->selectedName().isEmpty());
    EXPECT_TRUE(welcome->descriptionTitle()->isHidden());
    EXPECT_TRUE(welcome->descriptionTextView()->isHidden());
    EXPECT_TRUE(welcome->descriptionTags()->isHidden());
}

TEST_F(Welcome, DoubleClickOnADownloadedTemplateMergesItIntoANewDocument)
{
    KTDict archive = KTDict::make();
    KTDict field = record({{"Name", "Item"}, {"Type", "Text"}});
    // A small template with one table and a query that refers to the table by its name, so a merge
    // shows up in the document's tables and in its queries.
    archive.set("Tables", KTList{record({{"Name", "Stock"}, {"Fields", KTList{field}}})});
    archive.set("Queries", KTList{record({{"Name", "Low stock"}, {"Table Name", "Stock"}})});
    QFile file(folder.filePath("inv.kttemplate"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A template file holds the archive as Base64 text. It is found by its record's Uid: "inv"
    // belongs to "inv.kttemplate" in the overridden folder, while the record with the Uid "gone"
    // has no file there.
    file.write(NSData_Base64::base64Val(FDControlArchiver::archiveControl(QVariant(archive))).toLatin1());
    file.close();
    setDownloaded(KTList{record({{"Name", "Inventory"}, {"Uid", "inv"}, {"Keywords", "stock"}}),
                         record({{"Name", "Not here"}, {"Uid", "gone"}})});
    QListView* list = welcome->templateCatagoryTable();

    // Row 0 is the "DOWNLOADED" heading, so Inventory is row 1 and the record without a file is
    // row 2.
    selectRow(list, 1);
    welcome->doubleClicked(list);
    ASSERT_EQ(controller->documents().count(), 1);
    auto* doc = qobject_cast<MyDocument*>(controller->documents().first());
    ASSERT_TRUE(doc);
    EXPECT_EQ(welcome->downloader()->document(), doc);
    EXPECT_EQ(doc->database()->tablesList(), QStringList{"Stock"});
    // Holds right after the double click, without a wait: a template already on disk is merged
    // before doubleClicked returns.
    EXPECT_EQ(doc->queries().count(), 1);
    // The end of the request ends the document's progress sheet.
    EXPECT_FALSE(doc->isLoadingTemplate());

    // A template whose file is not on disk is fetched from the service into a new document; when
    // no service answers, the loading ends and nothing is merged.
    KTSettings::standard().setValue("DVWebsiteURL", "http://127.0.0.1:9/");
    selectRow(list, 2);
    welcome->doubleClicked(list);
    ASSERT_EQ(controller->documents().count(), 2);
    // The new document is found as the one that is not the first, so nothing depends on the order
    // in which the controller lists them.
    MyDocument* fetched = nullptr;
    for (QObject* d : controller->documents())
        if (d != doc)
            fetched = qobject_cast<MyDocument*>(d);
    ASSERT_TRUE(fetched);
    // Fetching goes on after doubleClicked has returned, so the end of loading must be waited for.
    // It has to end on failure too, or the document would stay in its loading state.
    EXPECT_TRUE(KTTestWait::until([&] { return !fetched->isLoadingTemplate(); }));
    EXPECT_TRUE(fetched->database()->tablesList().isEmpty());
}

TEST_F(Welcome, DoubleClickInTheOlderTemplateListAlwaysAlerts)
{
    welcome->doubleClicked(welcome->templateNameTable());
    // Comparing the whole list also requires that there was exactly one alert. It comes although
    // the list has no rows, so it does not depend on a selection.
    EXPECT_EQ(alerts, QStringList{"Template system isn't working right now [OK|DO'H]"});
    EXPECT_EQ(welcome->templateNameTable()->model()->rowCount(), 0);
}

// A target that records the bar's and the clear button's actions.
class Target : public QObject {
    Q_OBJECT
public:
    QStringList got;
    // The buttons are given their action as a string, so these methods must be invokable by name.
    // Both add to one list, which shows the order and number of calls.
    Q_INVOKABLE void go() { got << "go"; }
    // Writes down the sender's object name, or "-" for none, so a test can tell that the button
    // passed itself along.
    Q_INVOKABLE void clear(QObject* sender) { got << QString("clear:%1").arg(sender ? sender->objectName() : "-"); }
};

// Sends one event at a point in the widget's own coordinates, which may lie outside the widget.
// The default state is a held left button, as for a press or a drag; a release must pass NoButton.
void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

TEST(WelcomeBarButton, SendsItsActionOnlyOnAReleaseInsideToATargetThatAnswersIt)
{
    // The button is 150 wide, so x = 20 is inside and x = 200 outside. The last case releases
    // inside but names a method the target lacks: nothing may be sent, and the button must still
    // come up.
    struct Case {
        const char* what;
        QPoint release;
        const char* action;
        bool sends;
    } cases[] = {{"inside", {20, 10}, "go", true},
                 {"outside", {200, 10}, "go", false},
                 {"no such action", {20, 10}, "missing", false}};
    for (const Case& c : cases) {
        Target target;
        DVWelcomeScreenBottomBarButton button;
        button.resize(150, 29);
        button.setTarget(&target);
        button.setAction(c.action);
        mouse(&button, QEvent::MouseButtonPress, {20, 10});
        EXPECT_TRUE(button.isDown()) << c.what;
        // The pointer moves to the release point first, as in a real drag, so the button can
        // notice that it has left before it is let go.
        mouse(&button, QEvent::MouseMove, c.release);
        mouse(&button, QEvent::MouseButtonRelease, c.release, Qt::NoButton);
        EXPECT_EQ(target.got.count(), c.sends ? 1 : 0) << c.what;
        EXPECT_FALSE(button.isDown());
    }
}

TEST(WelcomeClearButton, FollowsThePointerAndSendsItselfOnRelease)
{
    Target target;
    DVWelcomScreenRecentsClearButton button;
    button.setObjectName("clearRecentsButton");
    button.resize(14, 14);
    button.setTarget(&target);
    button.setAction("clear");
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    // The state follows the pointer: -1 while it hovers, 1 while pressed with the pointer inside,
    // and 0 when it is dragged out of the 14 by 14 button to x = 40.
    EXPECT_EQ(button.state(), -1);
    mouse(&button, QEvent::MouseButtonPress, {5, 5});
    EXPECT_EQ(button.state(), 1);
    mouse(&button, QEvent::MouseMove, {40, 5});
    EXPECT_EQ(button.state(), 0);
    mouse(&button, QEvent::MouseButtonRelease, {40, 5}, Qt::NoButton);
    EXPECT_TRUE(target.got.isEmpty());
    mouse(&button, QEvent::MouseButtonPress, {5, 5});
    mouse(&button, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
    EXPECT_EQ(target.got, QStringList{"clear:clearRecentsButton"});
    // After a release inside, the state goes to 0 and not back to the hover value, although no
    // leave event was sent.
    EXPECT_EQ(button.state(), 0);
}

TEST_F(Welcome, NewAndOpenFromTheBarAndTheSegments)
{
    // Each command can be reached in two ways, a bar button and a segment number (0 for New, 1 for
    // Open), and both must have the same effect. The presses are stored as functions so that one
    // loop checks all four.
    struct Case {
        const char* what;
        std::function<void()> press;
        bool makesDocument;
    } cases[] = {
        {"bar New", [this] { clickBar(welcome->barNewButton()); }, true},
        {"segment New", [this] { welcome->buttonsAtBottom(0); }, true},
        {"bar Open", [this] { clickBar(welcome->barOpenButton()); }, false},
        {"segment Open", [this] { welcome->buttonsAtBottom(1); }, false},
    };
    for (const Case& c : cases) {
        welcome->welcomeWindow()->show();
        c.press();
        QWidget* panel = nullptr;
        // The open panel does not block: press returns while it is still up, so it can be looked
        // for by object name among the top-level widgets.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "KTOpenPanel" && w->isVisible())
                panel = w;
        EXPECT_EQ(controller->documents().count(), c.makesDocument ? 1 : 0) << c.what;
        EXPECT_EQ(panel != nullptr, !c.makesDocument) << c.what;
        // The window closes once a document is open; while the open panel runs it stays.
        EXPECT_EQ(welcome->welcomeWindow()->isVisible(), !c.makesDocument) << c.what;
        // Panel and documents are removed within each pass, because the next case counts from zero
        // and would mistake a leftover panel for its own.
        if (panel)
            panel->close();
        for (KTDocumentBase* doc : controller->documents()) {
            doc->close();
            delete doc;
        }
    }
}

// Each of the window's commands is offered by one visible control.
TEST_F(Welcome, EachCommandIsShownOnce)
{
    QWidget* window = welcome->welcomeWindow();
    QStringList shown;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(window) && !b->text().isEmpty())
            shown << b->text();
    // Bar buttons are asked for their title and the others for their text, and the results go into
    // one list. A count of exactly 1 then catches a missing command as well as one offered twice.
    for (DVWelcomeScreenBottomBarButton* b : window->findChildren<DVWelcomeScreenBottomBarButton*>())
        if (b->isVisibleTo(window))
            shown << b->title();
    for (const char* command : {"New", "Open…", "Quit", "Connect…"})
        EXPECT_EQ(shown.count(QString::fromUtf8(command)), 1) << command << " in " << shown.join(", ").toStdString();
}

// Without a compositor the Connect panel's rounded corners are cut away, not drawn black.
TEST(ConnectPanel, CornersAreCutWithoutACompositor)
{
    // The override is set before the panel is built, so the panel is without a compositor from the
    // start. It is lifted at the end because it would otherwise hold for later tests too.
    KTCompositor::setOverride(false);
    QPointer<KTConnectPanel> panel = new KTConnectPanel;
    QApplication::processEvents();
    const QRegion mask = panel->mask();
    EXPECT_TRUE(mask.contains(panel->rect().center()));
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(panel->width() - 1, panel->height() - 1)));
    KTCompositor::setOverride(std::nullopt);
    delete panel.data();
}

// Connect… opens the panel drawn on the cool-window background: the top bar along the top, its
// two buttons in the button bar along the bottom, the panel's rounded frame around it.
TEST_F(Welcome, TheConnectPanelDrawsOnTheCoolWindowBackground)
{
    QPushButton* connect = nullptr;
    for (QPushButton* b : welcome->welcomeWindow()->findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8("Connect…"))
            connect = b;
    ASSERT_NE(connect, nullptr);
    // Remembers the windows that were there before the click, so the panel found afterwards is the
    // one this click opened.
    const QList<QWidget*> before = QApplication::topLevelWidgets();
    connect->click();
    QPointer<KTConnectPanel> panel;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<KTConnectPanel*>(w); p && !before.contains(w))
            panel = p;
    ASSERT_TRUE(panel);
    QApplication::processEvents();
    auto* ground = qobject_cast<KTCoolWindowBackgroundView*>(panel->view());
    ASSERT_NE(ground, nullptr);
    EXPECT_TRUE(ground->isVisible());
    // The background leaves one pixel free on each side, which is where the panel's frame is
    // drawn.
    EXPECT_EQ(ground->geometry(), panel->rect().adjusted(1, 1, -1, -1));
    // The button bar takes the lowest 44 pixels of the background, and both buttons must lie
    // wholly within it.
    const int barTop = ground->height() - 44;
    for (QWidget* button : {static_cast<QWidget*>(panel->ok()), static_cast<QWidget*>(panel->cancel())}) {
        EXPECT_EQ(button->parentWidget(), ground);
        EXPECT_GE(button->y(), barTop);
        EXPECT_LE(button->geometry().bottom(), ground->height() - 1);
    }
    // Colours are read from the drawn picture: one point within the top bar and one in the middle
    // below it. The lower area should have a red near 199 and a blue near 209, give or take 12,
    // and be lighter than the bar.
    const QImage drawn = ground->grab().toImage();
    const QColor topBar = drawn.pixelColor(drawn.width() / 4, 10);
    const QColor face = drawn.pixelColor(drawn.width() / 2, 30);  // the patch below the top bar
    EXPECT_LT(topBar.lightness(), face.lightness());
    EXPECT_NEAR(face.red(), 0.78 * 255, 12);
    EXPECT_NEAR(face.blue(), 0.82 * 255, 12);
    panel->cancel()->update();
    QTest::mouseClick(panel->cancel(), Qt::LeftButton);
    QApplication::processEvents();
    // A processEvents call outside a running event loop may leave deferred deletes waiting, so
    // they are sent by hand. The QPointer then turns null if Cancel really disposed of the panel.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panel);
}

TEST_F(Welcome, Picture)
{
    KTTemplateInfo::setSearchSource({});
    controller->noteNewRecentDocumentPath("/home/ann/Clients.kelto");
    controller->noteNewRecentDocumentPath("/home/ann/Stock 2026.kelto");
    setDownloaded(KTList{record({{"Name", "Inventory"},
                                 {"Uid", "inv"},
                                 {"Description", "Products, suppliers and stock movements."},
                                 {"Keywords", "stock, shop, suppliers"}}),
                         record({{"Name", "Contacts"}, {"Uid", "con"}})});
    welcome->reloadTable();
    selectRow(welcome->templateCatagoryTable(), 1);
    // Forces the active look, so the picture does not depend on whether the window has the focus
    // while the tests run.
    welcome->background()->setActiveOverride(1);
    for (auto* b : {welcome->barQuitButton(), welcome->barOpenButton(), welcome->barNewButton()})
        b->setActiveOverride(1);
    QApplication::processEvents();
    QImage shot(welcome->welcomeWindow()->size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(QColor(90, 110, 140));  // a desktop behind the see-through parts
    // Draws without the window's own background, so places that no widget paints keep the colour
    // filled in above. That is how the next check can tell a clear corner from a painted one.
    welcome->welcomeWindow()->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_TRUE(shot.save("/tmp/kelto-welcome.png"));
    // The bar is inset 50 points from both sides: the corners below the white area stay clear.
    EXPECT_EQ(shot.pixelColor(10, shot.height() - 5), QColor(90, 110, 140));
    EXPECT_EQ(shot.pixelColor(2, 45), QColor(Qt::white));
}

}  // namespace

#include "WelcomeScreenTest.moc"
