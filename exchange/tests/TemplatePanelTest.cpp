/*
 * Drives the object selection panel and the template panel through their own widgets and checks
 * what a user would see, while a local python3 service answers the requests. One fixture makes a
 * small document; a second builds on it with the service, one stored download and a responder that
 * records alerts and answers them from a queue. The panel, the catalogue and the settings are
 * shared by the whole process, so a change there reaches the next test unless SetUp, TearDown or
 * the test itself puts it back. Replies arrive through the event loop, which is why the tests wait
 * for a signal before they check a result.
 */
#include "core/data/FDControlArchiver.h"
#include "core/data/NSData_Base64.h"
#include "document/MyDocument.h"
#include "exchange/DVObjectSelectionPanel.h"
#include "exchange/KTTemplateInfo.h"
#include "exchange/KTTemplatePanel.h"
#include "exchange/KTTemplateDownloader.h"
#include "exchange/KTTemplateRequest.h"
#include "exchange/tests/TemplateServiceServer.h"
#include "exchange/tests/TricklingServer.h"
#include "platform/KTEnvironment.h"
#include "platform/KTModalAlert.h"
#include "platform/KTPropertyList.h"
#include "platform/KTSettings.h"
#include "platform/testing/KTTestWait.h"
#include "shell/window/DVMenuCommands.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNGeometry.h"

#include <QAction>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QFile>
#include <QTreeView>
#include "toolkit/controls/KTShownText.h"
#include <gtest/gtest.h>

namespace {

KTDict named(const QString& name) { return KTDict{{"Name", name}}; }

// Gives each test a new document whose lists differ in length, two queries against one form, so
// that a row that exists for one kind can be out of range for another.
class ObjectSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture owns the document from here on; panels get only the bare pointer and must
        // not outlive it.
        doc.reset(MyDocument::initWithType("Kelto"));
        ASSERT_TRUE(doc);
        doc->queries().append(named("Q1"));
        doc->queries().append(named("Q2"));
        doc->forms().append(named("F1"));
        // Relationships are a dictionary with a list inside, not a plain list like queries and
        // forms, so the test below compares them as a whole.
        doc->relationships().set("Boxes", KTList{named("B")});
    }
    // Closed after the test body, when its local panels are already gone, and deleted later
    // together with the fixture.
    void TearDown() override { doc->close(); }
    std::unique_ptr<MyDocument> doc;
};

// Ticks belong to the panel and not to the visible list: they have to survive a change of kind,
// keep the order in which they were made, and end up in the dictionary sent with
// selectionAccepted.
TEST_F(ObjectSelection, TicksLastAcrossKindsAndTheDiagramAlwaysGoes)
{
    DVObjectSelectionPanel panel(doc.get());
    QSignalSpy accepted(&panel, &DVObjectSelectionPanel::selectionAccepted);
    // No kind selected: no rows, and a tick does nothing.
    EXPECT_EQ(panel.mainList()->count(), 0);
    panel.setChecked(0, true);
    // Kind 1 is the queries and kind 2 the forms. The steps tick Q2, then Q1, then tick F1 and
    // untick it twice, and at last tick row 5 of a list of two. The second untick and the row out
    // of range must change nothing, which leaves Q2 and Q1 ticked and no form.
    struct Step {
        int kind, row;
        bool on;
    } steps[] = {{1, 1, true}, {1, 0, true}, {2, 0, true}, {2, 0, false}, {2, 0, false}, {1, 5, true}};
    for (const Step& s : steps) {
        panel.sourceList()->setCurrentRow(s.kind);
        // item() gives null for a row past the end, so the row is clamped for the selection only;
        // setChecked() below still gets the raw number, 5 included.
        panel.mainList()->item(qMin(s.row, panel.mainList()->count() - 1))->setSelected(true);
        panel.setChecked(s.row, s.on);
    }
    // The list held the forms in between, so these check marks can only come from what the panel
    // remembered.
    panel.sourceList()->setCurrentRow(1);
    ASSERT_EQ(panel.mainList()->count(), 2);
    EXPECT_EQ(panel.mainList()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(panel.mainList()->item(1)->checkState(), Qt::Checked);
    // A click on a check box ticks through the list itself.
    panel.sourceList()->setCurrentRow(2);
    panel.mainList()->item(0)->setCheckState(Qt::Checked);

    // A kind chosen with the mouse shows its objects.
    panel.show();
    QListWidget* kinds = panel.sourceList();
    // Item views take mouse events on their viewport, and visualItemRect() is in viewport
    // coordinates; the panel has to be shown first so that the rows are laid out.
    QTest::mouseClick(kinds->viewport(), Qt::LeftButton, {}, kinds->visualItemRect(kinds->item(1)).center());
    EXPECT_EQ(panel.mainList()->count(), 2);

    panel.okButton()->click();
    ASSERT_EQ(accepted.count(), 1);
    // The first argument of the first emission: a dictionary with one entry per kind of object.
    const KTDict objects = accepted.first().first().value<KTDict>();
    QStringList queries;
    for (const KTDict& q : objects.list("Queries").dicts())
        queries << q.string("Name");
    EXPECT_EQ(queries, (QStringList{"Q2", "Q1"}));  // in the order ticked
    EXPECT_EQ(objects.list("Forms").count(), 1);
    // isSame() asks for identity, not equal contents. Q2 was ticked first, so entry 0 of the
    // answer has to be the document's query at index 1.
    EXPECT_TRUE(objects.list("Queries").dictAt(0).isSame(doc->queries().dictAt(1)));  // the document's own
    EXPECT_EQ(objects.list("Tables").count(), 0);
    // Nothing of the relationships was ticked, yet they come along, again as the document's own
    // dictionary.
    EXPECT_TRUE(objects.dict("Relationships").isSame(doc->relationships()));
    // An index outside the kinds is answered with an empty string or a null list.
    EXPECT_TRUE(DVObjectSelectionPanel::stringWithIndex(5).isEmpty());
    EXPECT_TRUE(panel.arrayWithIndex(-1).isNull());
}

// Adds the service and the shared panel to the document fixture. The server pointer is static
// because one process serves the whole suite, while alerts and answers belong to a single test.
class TemplatePanel : public ObjectSelection {
protected:
    static void SetUpTestSuite()
    {
        // The constructor blocks until the process has printed its port or ended. The catalogue is
        // written once for the suite, so a test that overwrites it has to write the old bytes
        // back.
        server = new TemplateServiceServer;
        server->write("catalogue.plist",
                      KTPropertyList::toXml(QVariantList{QVariantMap{{"Name", "Stock A"}, {"Uid", "a"}},
                                                         QVariantMap{{"Name", "Stock B"}, {"Uid", "b"}},
                                                         QVariantMap{{"Name", "Shop"}, {"Uid", "s"}}}));
    }
    static void TearDownTestSuite()
    {
        // The destructor kills the process and removes the "DVWebsiteURL" setting with it.
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        ObjectSelection::SetUp();
        // False when the service never printed a usable port, for instance because python3 could
        // not be started.
        ASSERT_TRUE(server->running());
        // The server sets its address only when it is constructed; tests point the setting
        // elsewhere, so it is set again for each of them. It and the download list come before
        // reload() and refreshDownloadedList(), so that catalogue and panel start from these
        // values.
        KTSettings::standard().setValue("DVWebsiteURL", server->address());
        KTSettings::standard().setValue("Downloaded Templates", QVariantList{QVariantMap{{"Name", "Old"}, {"Uid", "o"}}});
        KTTemplateInfo::sharedManager()->reload();
        // Takes the place of the modal alert, which would otherwise wait for a user. It notes the
        // title and returns the next queued answer, or the first button once the queue is empty;
        // for "Terms of Use" the first button lets the upload go ahead.
        KTModalAlert::setResponder([this](const QString& title, const QString&, const QStringList& buttons) {
            alerts << title;
            return answers.isEmpty() ? buttons.value(0) : answers.takeFirst();
        });
        KTEnvironment::setBeepOverride([] {});
        panel = KTTemplatePanel::sharedPanel();
        panel->refreshDownloadedList();
    }
    void TearDown() override
    {
        panel->hide();
        // The responder captured this fixture, so it has to go before the fixture is destroyed.
        KTModalAlert::setResponder({});
        KTEnvironment::setBeepOverride({});
        KTSettings::standard().remove("Downloaded Templates");
        // Set by "Agree and Don't Ask Again" in the upload test; left in place, it would keep the
        // terms from being shown to later tests.
        KTSettings::standard().remove("Don't show template agreement");
        ObjectSelection::TearDown();
    }
    // Types a text into the search and returns once the panel has rebuilt its list. A failed
    // assertion in here leaves only this helper, not the test that called it.
    void search(const QString& text)
    {
        // The spy comes before the call, so a reload that happens inside searchField() is counted
        // too.
        QSignalSpy reloaded(panel, &KTTemplatePanel::listReloaded);
        panel->searchField(text);
        ASSERT_TRUE(KTTestWait::until([&] { return reloaded.count() > 0; }));
    }
    static inline TemplateServiceServer* server = nullptr;
    KTTemplatePanel* panel = nullptr;
    QStringList alerts;
    QStringList answers;
};

// Headings and entries share one list: rows() gives headings flush left and entries with two
// spaces in front, and the search results stand above the downloads.
TEST_F(TemplatePanel, ListsSearchResultsAndDownloadsAndShowsTheSelectedCard)
{
    EXPECT_EQ(panel->rows(), (QStringList{"DOWNLOADED", "  Old"}));
    search("stock");
    EXPECT_EQ(panel->rows(), (QStringList{"SEARCH RESULTS", "  Stock A", "  Stock B", "DOWNLOADED", "  Old"}));
    // A heading is a row but no template, so it cannot be selected and the selection stays empty.
    EXPECT_FALSE(panel->selectName("SEARCH RESULTS"));
    EXPECT_TRUE(panel->selectedName().isEmpty());
    ASSERT_TRUE(panel->selectName("Stock B"));
    EXPECT_EQ(panel->cardName()->text(), "Stock B");
    // An empty text takes the results and their heading away and leaves the downloads.
    search(QString());
    EXPECT_EQ(panel->rows(), (QStringList{"DOWNLOADED", "  Old"}));
    // No document open: "Install" is disabled.
    panel->validateInstallItem();
    EXPECT_EQ(panel->installItem()->text(), "Install");
    EXPECT_FALSE(panel->installItem()->isEnabled());
}

// Follows one download from its start to its cancelling: the button is there only while the
// download runs, and no part of the file stays behind.
TEST_F(TemplatePanel, ADownloadShowsACancelBesideItsProgressThatStopsIt)
{
    QTemporaryDir folder;
    KTTemplateDownloader::setDownloadedTemplatesFolderOverride(folder.path());
    TricklingServer slow;
    // From here on requests go to the slow server, which leaves time to cancel before the download
    // is complete.
    KTSettings::standard().setValue("DVWebsiteURL", slow.address());
    // isVisibleTo() asks whether the button would show if the panel did, so the answer does not
    // hang on the panel's own visibility.
    EXPECT_FALSE(panel->cancelDownloadButton()->isVisibleTo(panel));
    ASSERT_TRUE(panel->selectName("Old"));
    panel->downloadToLocalMenuItem();
    ASSERT_TRUE(panel->currentDownloader());
    KTTemplateRequest* request = panel->currentDownloader()->currentDownload();
    ASSERT_TRUE(request);
    EXPECT_TRUE(panel->cancelDownloadButton()->isVisibleTo(panel));
    // Stays empty until the request has finished, which tells "not yet ended" from each of the
    // real outcomes.
    std::optional<KTTemplateRequest::Outcome> outcome;
    QSignalSpy progressed(request, &KTTemplateRequest::progress);
    // The outcome is copied while the signal is handled, so the checks after the wait need not
    // touch the request, whose lifetime is the downloader's business.
    QObject::connect(request, &KTTemplateRequest::finished, panel, [&, request] { outcome = request->outcome(); });
    // Waiting for the first progress makes sure the cancel meets a transfer under way and not one
    // that has yet to start.
    ASSERT_TRUE(KTTestWait::until([&] { return progressed.count() > 0; }));
    panel->cancelDownloadButton()->click();
    ASSERT_TRUE(KTTestWait::until([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome, KTTemplateRequest::Outcome::Cancelled);
    EXPECT_FALSE(panel->cancelDownloadButton()->isVisibleTo(panel));
    // Hidden files are listed too, so a partial file under a dotted name would also be found.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    KTSettings::standard().setValue("DVWebsiteURL", server->address());
    KTTemplateDownloader::setDownloadedTemplatesFolderOverride(QString());
}

// A template of a name a million characters long, holding markup: its row is drawn and measured
// by what shows, and its card shows the start of the name as the text it is.
TEST_F(TemplatePanel, AVeryLongNameIsShownByWhatItsRoomShows)
{
    // The suite shares this catalogue: its bytes are kept here and written back at the end of the
    // test.
    QFile stored(server->path("catalogue.plist"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray catalogue = stored.readAll();
    stored.close();
    // 13 characters of markup and text followed by a million more. The name contains "stock", the
    // word searched for below.
    const QString name = "<b>stock</b> " + QString("n").repeated(1000000);
    server->write("catalogue.plist", KTPropertyList::toXml(QVariantList{QVariantMap{{"Name", name}, {"Uid", "long"}}}));
    search("stock");
    auto* rows = panel->findChild<QTreeView*>("source");
    ASSERT_NE(rows, nullptr);
    QModelIndex found;
    // The model has two levels, headings with their entries below them. The name's position is not
    // assumed: the search takes the first entry whose text is longer than 1000 characters, which
    // none of the other names is.
    for (int r = 0; r < rows->model()->rowCount() && !found.isValid(); ++r) {
        const QModelIndex heading = rows->model()->index(r, 0);
        for (int c = 0; c < rows->model()->rowCount(heading); ++c)
            if (rows->model()->index(c, 0, heading).data().toString().size() > 1000)
                found = rows->model()->index(c, 0, heading);
    }
    ASSERT_TRUE(found.isValid());
    // The delegate is asked directly, with an option filled from the view, because the width it
    // reports must stay bounded whatever the length of the text.
    QStyleOptionViewItem option;
    option.initFrom(rows);
    EXPECT_LE(rows->itemDelegate()->sizeHint(option, found).width(), int(KTShownText::kWidest) + 64);
    (void)rows->grab();
    ASSERT_TRUE(panel->selectName(name));
    // A label left to detect the format would take <b> for markup and hide it; as plain text the
    // tags appear as characters, which the next check relies on.
    EXPECT_EQ(panel->cardName()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(panel->cardName()->text().startsWith("<b>stock</b> nnn"));
    EXPECT_LE(panel->cardName()->text().size(), int(KTShownText::kWidest) + 2);
    server->write("catalogue.plist", catalogue);
}

// No service: the search says so instead of leaving an empty list; the next answered search
// clears the message.
TEST_F(TemplatePanel, ASearchWithoutTheServiceSaysItCouldNotBeReached)
{
    // An address on this machine where no service is expected to listen. The failed search still
    // has to emit listReloaded, or search() would time out.
    KTSettings::standard().setValue("DVWebsiteURL", "http://127.0.0.1:9");
    search("stock");
    EXPECT_EQ(panel->statusLabel()->text(), "The template service could not be reached.");
    EXPECT_EQ(panel->rows(), (QStringList{"DOWNLOADED", "  Old"}));
    KTSettings::standard().setValue("DVWebsiteURL", server->address());
    search("stock");
    EXPECT_EQ(panel->statusLabel()->text(), "");
    EXPECT_EQ(panel->rows(), (QStringList{"SEARCH RESULTS", "  Stock A", "  Stock B", "DOWNLOADED", "  Old"}));

    // An answer past the bound of what is read says so, not that the service was out of reach.
    QFile stored(server->path("catalogue.plist"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray catalogue = stored.readAll();
    stored.close();
    // Six characters repeated 800000 times make a name of 4.8 million characters, enough to pass
    // the bound on an answer.
    server->write("catalogue.plist",
                  KTPropertyList::toXml(QVariantList{QVariantMap{{"Name", QString("stock ").repeated(800000)}, {"Uid", "long"}}}));
    search("stock");
    EXPECT_EQ(panel->statusLabel()->text(), KTTemplatePanel::tooLargeAnswerText());
    server->write("catalogue.plist", catalogue);
}

// Walks the upload from choosing objects through the form to the service's reply. Only "OK" leads
// back to the browser; a refusal, a cancel or an odd reply keeps the form open so that the user
// can try again.
TEST_F(TemplatePanel, UploadsTheChosenObjectsAndAnswersEveryReply)
{
    // Nothing ticked: refused, still choosing.
    panel->uploadButton(doc.get());
    EXPECT_EQ(panel->page(), KTTemplatePanel::Selection);
    panel->selectionPanel()->okButton()->click();
    EXPECT_EQ(alerts, QStringList{"Please select one or more items"});
    EXPECT_EQ(panel->page(), KTTemplatePanel::Selection);

    panel->selectionPanel()->sourceList()->setCurrentRow(1);
    panel->selectionPanel()->setChecked(0, true);
    panel->selectionPanel()->okButton()->click();
    ASSERT_EQ(panel->page(), KTTemplatePanel::Form);

    // The form's help opens the page on uploading in a documentation window and stays on the form.
    QStringList opened;
    DVMenuCommands::setBrowserOpener([&opened](const QString& url) { opened << url; });
    // The button is found by its object name; findChild() would give null if that name changed.
    panel->findChild<QPushButton*>("upHelpButton")->click();
    DVMenuCommands::setBrowserOpener(nullptr);
    EXPECT_EQ(opened, QStringList{server->address() + "/kelto/Documentation/index.php5?UploadingTemplates"});
    EXPECT_EQ(panel->page(), KTTemplatePanel::Form);

    // The order of the cases matters. The third answers "Agree and Don't Ask Again", so from the
    // fourth on no "Terms of Use" is expected; "OK" with consent comes last because it leaves the
    // form. In the first case the same "OK" reply is waiting, but cancelling the terms means
    // nothing is sent.
    struct Case {
        QByteArray reply;
        QStringList answers;
        QStringList alerts;
        bool sent;
        KTTemplatePanel::Page after;
    } cases[] = {
        {"OK", {"Cancel"}, {"Terms of Use"}, false, KTTemplatePanel::Form},
        {"\n ERROR: Too Large \n", {}, {"Terms of Use", "The template is too large."}, true, KTTemplatePanel::Form},
        {"ERROR: Name Already in Use", {"Agree and Don't Ask Again"}, {"Terms of Use", "Name already in use."}, true,
         KTTemplatePanel::Form},
        {"odd", {}, {"An unknown error occurred."}, true, KTTemplatePanel::Form},  // no longer asked
        {"OK", {}, {}, true, KTTemplatePanel::Browser},
    };
    for (const Case& c : cases) {
        // Reply, log, alerts and answers are all set anew before the upload starts, so each case
        // sees only its own traffic.
        server->write("upload-reply", c.reply);
        server->clearLog();
        alerts.clear();
        answers = c.answers;
        panel->upNameField()->setText("My Shop");
        panel->upSubEmail()->setText("me@example.org");
        panel->upSubName()->setText("secret");
        QSignalSpy ended(panel, &KTTemplatePanel::uploadEnded);
        panel->upOkButton();
        // A cancelled upload sends nothing and is not expected to emit uploadEnded, so waiting for
        // it would only time out.
        if (c.sent)
            ASSERT_TRUE(KTTestWait::until([&] { return ended.count() > 0; })) << c.reply.toStdString();
        EXPECT_EQ(alerts, c.alerts) << c.reply.toStdString();
        EXPECT_EQ(panel->page(), c.after) << c.reply.toStdString();
        // The uploads among the requests (a stored template is searched for next).
        QList<QByteArray> log;
        for (const QByteArray& line : server->requests())
            if (line.startsWith("POST /kelto/Templates/ktupload.php5 "))
                log << line;
        ASSERT_EQ(log.count(), c.sent ? 1 : 0) << c.reply.toStdString();
        if (c.sent) {
            // The template travels as the archive of the chosen objects.
            QUrlQuery form(QString::fromLatin1(log[0].mid(log[0].indexOf(' ', 5) + 1)));
            const QByteArray data =
                QUrl::fromPercentEncoding(form.queryItemValue("data", QUrl::FullyEncoded).toLatin1()).toLatin1();
            // Two layers of Base64 come off here: the one the upload form adds, then the one the
            // archive text already had. Only then can the bytes be unarchived.
            const auto archive = NSData_Base64::unBase64Val(QByteArray::fromBase64(data));
            ASSERT_TRUE(archive);
            const KTDict root = KTDict::fromPlainValue(FDControlArchiver::unarchiveControl(*archive)).value<KTDict>();
            EXPECT_EQ(root.list("Queries").dictAt(0).string("Name"), "Q1");
        }
    }
    // After "OK" the new template is searched for by its name.
    EXPECT_EQ(panel->findChild<QLineEdit*>("searchField")->text(), "My Shop");
    EXPECT_TRUE(KTSettings::standard().boolValue("Don't show template agreement"));
}

// The pages lie side by side and slide: a page comes in from the right, and going back from the
// form the pages between slide across together; the pages that slid out are hidden after the
// slide. With "Animations" off the page changes at once.
TEST_F(TemplatePanel, PagesSlideSideBySide)
{
    // The same walk through the pages runs twice. The second round starts where the first ended,
    // so the first has to lead back to the browser page.
    for (const bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        KTSettings::standard().setValue("Animations", animated);
        // With the manual clock time moves only through advance(), so a position in the middle of
        // a slide can be checked without racing it.
        RNAnimationClock::setManual(true);
        RNBlockAnimator::reset();
        QWidget* browser = panel->pageWidget(KTTemplatePanel::Browser);
        QWidget* form = panel->pageWidget(KTTemplatePanel::Form);
        ASSERT_EQ(panel->page(), KTTemplatePanel::Browser);
        // The x of the second position is the width of one page, the step by which neighbouring
        // pages lie apart.
        const int w = panel->frameForPosition(1).x();
        ASSERT_GT(w, 0);
        auto shownAt = [](QWidget* page, int x) { return page && page->isVisible() && page->x() == x; };

        // Forgets earlier animations, so that started() below lists this slide alone.
        RNAnimationClock::clearStarted();
        panel->uploadButton(doc.get());
        // A guarded pointer, because the panel deletes this page when the upload is over and the
        // test checks that it did.
        QPointer<QWidget> selection = panel->pageWidget(KTTemplatePanel::Selection);
        EXPECT_EQ(panel->page(), KTTemplatePanel::Selection);
        if (animated) {
            EXPECT_EQ(RNAnimationClock::started(), QList<double>{0.5});
            EXPECT_TRUE(shownAt(selection, w));  // in from the right
            EXPECT_TRUE(shownAt(browser, 0));
            // Half of the 0.5 the slide lasts. The page only has to be somewhere on its way, but
            // the browser must be one width to its left, give or take a pixel for rounding.
            RNAnimationClock::advance(0.25);
            EXPECT_GT(selection->x(), 0);
            EXPECT_LT(selection->x(), w);
            EXPECT_NEAR(browser->x(), selection->x() - w, 1);  // side by side
            // More than the time left, so the slide surely ends.
            RNAnimationClock::advance(1.0);
        }
        // Checked in both rounds: with animations off this state must be reached without the clock
        // having moved.
        EXPECT_TRUE(shownAt(selection, 0));
        EXPECT_FALSE(browser->isVisible());

        panel->selectionPanel()->sourceList()->setCurrentRow(1);
        panel->selectionPanel()->setChecked(0, true);
        panel->selectionPanel()->okButton()->click();
        ASSERT_EQ(panel->page(), KTTemplatePanel::Form);
        if (animated)
            RNAnimationClock::advance(1.0);
        EXPECT_TRUE(shownAt(form, 0));
        EXPECT_FALSE(selection->isVisible());

        // Back from the form: the selection and the browser slide in across it.
        panel->upCancelButton();
        EXPECT_EQ(panel->page(), KTTemplatePanel::Browser);
        if (animated) {
            // In the row of pages the browser is at 0, the selection at w and the form at 2w. With
            // the form in view at 0, the others start at -2w and -w, and the three keep these
            // distances while they move.
            EXPECT_TRUE(shownAt(browser, -2 * w));
            EXPECT_TRUE(shownAt(selection, -w));
            RNAnimationClock::advance(0.25);
            EXPECT_NEAR(selection->x(), browser->x() + w, 1);
            EXPECT_NEAR(form->x(), browser->x() + 2 * w, 1);
            RNAnimationClock::advance(1.0);
        }
        EXPECT_TRUE(shownAt(browser, 0));
        EXPECT_FALSE(form->isVisible());
        // The upload is over: its choice of objects is forgotten.
        EXPECT_EQ(panel->selectionPanel(), nullptr);
        // Objects given to deleteLater() go only when such events are delivered; this delivers
        // them at once, so the guarded pointer can be checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(selection);
        RNAnimationClock::setManual(false);
    }
    RNBlockAnimator::reset();
    KTSettings::standard().remove("Animations");
}

// The card flies to the middle of the document window's title bar: a point, so that nothing of it
// stays there.
TEST(TemplatePanelFlight, TheCardFliesToTheMiddleOfTheTitleBar)
{
    QWidget window;
    window.setGeometry(100, 200, 600, 400);
    window.show();
    const QRectF target = KTTemplatePanel::flightTarget(&window);
    // The target is turned into Qt's screen coordinates before it is compared with the window's Qt
    // geometry.
    const QRectF qt = RNGeometry::qtScreenRect(target);
    EXPECT_EQ(qt.size(), QSizeF(1, 1));
    EXPECT_DOUBLE_EQ(qt.center().x(), window.frameGeometry().left() + window.frameGeometry().width() / 2.0);
    // frameGeometry() includes the title bar and geometry() does not, so the strip between their
    // two tops is the title bar.
    EXPECT_GE(qt.center().y(), window.frameGeometry().top());
    EXPECT_LE(qt.center().y(), window.geometry().top());
}

}  // namespace

// On a 900-pixel screen the panel, shown again from low down, lies on the screen whole, its title
// bar included.
TEST_F(TemplatePanel, ShowsWhollyOnTheScreen)
{
    KTEnvironment::setScreenRectOverride([] { return QRect(0, 0, 1440, 900); });
    panel->hide();
    // Moved while hidden: with its top at 700 only 200 pixels remain above the lower edge. The
    // sharedPanel() call below is what shows it again and brings it up.
    panel->move(300, 700);
    ASSERT_EQ(KTTemplatePanel::sharedPanel(), panel);
    const QRect shown = panel->geometry();
    // QRect counts the last pixel as inside, so a height of 900 ends at 899 and a width of 1440 at
    // 1439.
    EXPECT_LE(shown.bottom(), 899);
    // geometry() leaves the title bar out, so the top must keep room for it.
    EXPECT_GE(shown.top(), KTEnvironment::titleBarAllowance);
    EXPECT_LE(shown.right(), 1439);
    KTEnvironment::setScreenRectOverride({});
}
