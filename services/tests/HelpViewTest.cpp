// The help view: the sky's random numbers, its four drifting clouds and their replacement at
// the right edge, stopping and rebuilding with the tab, a sky narrower than its clouds, and the
// help pages: every link leads to a page of ours, the view loads them, the web goes outside and
// every other address is refused without being read.

#include "services/C9Cloud.h"
#include "services/C9MainView.h"
#include "scripting/completion/KTScriptKnowledgeBase.h"
#include "scripting/runner/KTJavascriptRunController.h"
#include "services/DVHelpViewerController.h"
#include "services/KTPageView.h"
#include "platform/KTSealedTextDocument.h"
#include "platform/testing/KTTestWait.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/controls/DVWash.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

constexpr std::uint32_t kHalf = 1u << 30;  // 0.5 of the generator's range

// Every sky of the test draws the same value; the clock is driven by hand.
class Sky : public ::testing::Test {
protected:
    void SetUp() override
    {
        RNAnimationClock::setManual(true);
        C9MainView::setRandomSourceForTesting([] { return kHalf; });
    }
    void TearDown() override
    {
        C9MainView::setRandomSourceForTesting({});
        RNAnimationClock::setManual(false);
    }
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static int cloudChildren(const QWidget* sky)
    {
        flushDeletes();
        return int(sky->findChildren<C9Cloud*>(Qt::FindDirectChildrenOnly).size());
    }
};

}  // namespace

TEST(HelpSkyRandom, NumbersFollowTheirFormulas)
{
    const std::uint32_t top = 0x7fffffffu;
    struct FloatCase {
        std::uint32_t value;
        float a, b, expected;
    };
    for (const FloatCase& c : {FloatCase{0, -10, 40, -10}, FloatCase{kHalf, -10, 40, 15}, FloatCase{top, -10, 40, 40},
                               FloatCase{kHalf, 0, 4, 2}})
        EXPECT_FLOAT_EQ(C9MainView::randomFloatBetween(c.value, c.a, c.b), c.expected) << c.value;
    struct IntCase {
        std::uint32_t value;
        int a, b, expected;
    };
    const IntCase ints[] = {
        {0, 1, 4, 1}, {1u << 29, 1, 4, 2}, {kHalf, 1, 4, 3}, {3u << 29, 1, 4, 4},
        {top, 1, 4, 1},  // rounds to the whole range: the lower end
        {0, 4, 1, 4},  {kHalf, 4, 1, 2},    {top, 4, 1, 4},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(C9MainView::randomIntBetween(c.value, c.a, c.b), c.expected) << c.value << " " << c.a << ".." << c.b;
}

TEST_F(Sky, HoldsFourCloudsAndReplacesEachAtTheRightEdge)
{
    C9MainView sky;
    sky.resize(600, 140);
    sky.gotWindow();
    ASSERT_EQ(sky.clouds().size(), 4);
    // Every value is half the range: image 3 (96 x 44), gaps of 15, tops 10 below the sky's top.
    const double xs[] = {15, 126, 237, 348};
    for (int i = 0; i < 4; ++i) {
        const C9Cloud* cloud = sky.clouds()[i];
        EXPECT_EQ(cloud->cloudIndex(), 3);
        EXPECT_EQ(cloud->size(), QSize(96, 44));
        EXPECT_EQ(cloud->position(), QPointF(xs[i], 86)) << i;
        EXPECT_EQ(cloud->y(), 10);
        EXPECT_DOUBLE_EQ(cloud->opacity(), 0.9);
        // (W - x) / 10 + 2 seconds to the right edge.
        EXPECT_EQ(cloud->movementAnimation()->duration(), int(((600 - xs[i]) / 10 + 2) * 1000)) << i;
    }
    EXPECT_EQ(sky.infoCloud()->geometry().topRight(), QPoint(600 - 99 - 1, 8));
    EXPECT_EQ(sky.topInnerShadow()->geometry(), QRect(0, 0, 600, sky.topInnerShadow()->height()));

    C9Cloud* last = sky.clouds()[3];
    RNAnimationClock::advance(27.3);  // the last one reaches the edge after 27.2 s
    ASSERT_EQ(sky.clouds().size(), 4);
    EXPECT_FALSE(sky.clouds().contains(last));
    const C9Cloud* fresh = sky.clouds()[3];
    EXPECT_EQ(fresh->movementAnimation()->startValue().toPoint(), QPoint(-96, 15));
    EXPECT_EQ(fresh->opacityAnimation()->endValue().toDouble(), 0.95);
    EXPECT_EQ(cloudChildren(&sky), 4);

    RNAnimationClock::advance(120);
    EXPECT_EQ(sky.clouds().size(), 4);
    EXPECT_EQ(cloudChildren(&sky), 4);
}

TEST_F(Sky, ASkyNarrowerThanItsCloudsReplacesThoseBeyondTheEdge)
{
    C9MainView sky;
    sky.resize(50, 140);
    sky.gotWindow();
    RNAnimationClock::advance(0.1);
    ASSERT_EQ(sky.clouds().size(), 4);
    // The first cloud starts inside and drifts on; the three beyond the edge came back from the left.
    EXPECT_EQ(sky.clouds()[0]->movementAnimation()->startValue().toPoint().x(), 15);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(sky.clouds()[i]->movementAnimation()->startValue().toPoint().x(), -96) << i;
    EXPECT_EQ(cloudChildren(&sky), 4);
}

// Leaving the tab stops the sky for good; showing it again builds a new one. Being put into the
// tab and shown at once builds the sky twice, and it still holds four clouds.
TEST_F(Sky, TheTabStopsAndRebuildsItsSky)
{
    DVHelpViewerController help;
    help.view()->resize(700, 500);
    EXPECT_EQ(help.view()->identifier(), "Help");
    EXPECT_EQ(help.wash()->color(), QColor::fromRgbF(0.894f, 0.953f, 1.0f));
    C9MainView* sky = help.cloudView();
    help.superviewDidChange(nullptr);
    help.refresh();
    QCoreApplication::processEvents();
    ASSERT_EQ(sky->clouds().size(), 4);
    EXPECT_EQ(cloudChildren(sky), 4);
    const QList<C9Cloud*> before = sky->clouds();

    help.cleanUp();
    EXPECT_TRUE(sky->clouds().isEmpty());
    EXPECT_TRUE(sky->isHidden());
    RNAnimationClock::advance(200);
    EXPECT_TRUE(sky->clouds().isEmpty());

    help.refresh();
    EXPECT_FALSE(sky->isHidden());
    ASSERT_EQ(sky->clouds().size(), 4);
    for (C9Cloud* cloud : sky->clouds())
        EXPECT_FALSE(before.contains(cloud));
    EXPECT_EQ(cloudChildren(sky), 4);
}

TEST(HelpPages, EveryLinkLeadsToAPageOfOurs)
{
    const QStringList pages = QDir(QStringLiteral(":/help")).entryList({QStringLiteral("*.html")});
    ASSERT_TRUE(pages.contains("index.html"));
    const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"#:]+)\""));
    for (const QString& page : pages) {
        QFile file(QStringLiteral(":/help/") + page);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(html.contains(QStringLiteral("<title>"))) << page.toStdString();
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/help/") + target)) << page.toStdString() << " -> " << target.toStdString();
        }
    }
}

// The page view shows the help pages and keeps to them, drawn as web pages or, where the display
// cannot draw those, plainly: a link between pages is followed in the view, an address on the web
// goes to the desktop's browser and the page stays.
TEST(HelpPages, TheViewLoadsThemAndSendsTheWebOutside)
{
    QList<QUrl> opened;
    KTPageView::setExternalOpener([&](const QUrl& url) { opened.append(url); });
    for (const bool web : {true, false}) {
        SCOPED_TRACE(web ? "web page" : "plain page");
        opened.clear();
        KTPageView::setWebPagesDrawable(web);
        auto help = std::make_unique<DVHelpViewerController>();
        help->view()->resize(800, 600);
        help->view()->show();
        KTPageView* page = help->pageView();
        ASSERT_EQ(page->webView() != nullptr, web);
        QSignalSpy loaded(page, &KTPageView::loadFinished);
        ASSERT_TRUE(KTTestWait::until([&] { return !loaded.isEmpty(); }));
        EXPECT_TRUE(loaded.last().value(0).toBool());
        EXPECT_EQ(page->url(), DVHelpViewerController::homePage());
        EXPECT_EQ(page->title(), "Kelto Help");
        if (!web)  // drawn in the pages' own style
            EXPECT_TRUE(page->textView()->toHtml().contains("#244e73"));

        // The second link of the first page, clicked (by the keyboard in the plain page).
        loaded.clear();
        if (web) {
            page->webView()->page()->runJavaScript(
                QStringLiteral("document.querySelector('a[href=\"tables.html\"]').click();"));
        } else {
            page->textView()->setFocus();
            QTest::keyClick(page->textView(), Qt::Key_Tab);
            QTest::keyClick(page->textView(), Qt::Key_Tab);
            QTest::keyClick(page->textView(), Qt::Key_Return);
        }
        ASSERT_TRUE(KTTestWait::until([&] { return loaded.count() > 0; }));
        EXPECT_EQ(page->title(), "Tables and records");

        if (web)
            page->webView()->page()->runJavaScript(QStringLiteral("location.href = 'https://example.org/more';"));
        else
            page->load(QUrl("https://example.org/more"));
        ASSERT_TRUE(KTTestWait::until([&] { return !opened.isEmpty(); }));
        EXPECT_EQ(opened.value(0), QUrl("https://example.org/more"));
        EXPECT_EQ(page->url(), DVHelpViewerController::pageAddress("tables.html"));
        EXPECT_EQ(page->notice(), "");

        // Any other address is refused, asked for by the view's owner or followed from the page
        // (a link of the plain page, a page's own navigation of the web page): a line says so and
        // the page stays.
        const QString passwd = "file:///etc/passwd";
        EXPECT_FALSE(page->load(QUrl(passwd)));
        EXPECT_EQ(page->notice(), KTPageView::refusalText(QUrl(passwd), false));
        EXPECT_TRUE(page->findChild<QLabel*>("pageNotice")->isVisible());
        // (The web engine itself stops a page going to a data: address; another resource of ours
        // it leaves to the view.)
        const QString other = web ? "qrc:/HTMLExportStyle.css" : "data:text/html,<title>Data</title>Read";
        if (web)
            page->webView()->page()->runJavaScript(QStringLiteral("location.href = '%1';").arg(other));
        else
            page->textView()->setSource(QUrl(other));
        ASSERT_TRUE(KTTestWait::until([&] { return page->notice() == KTPageView::refusalText(QUrl(other), false); }))
            << page->notice().toStdString();
        EXPECT_EQ(page->url(), DVHelpViewerController::pageAddress("tables.html"));
        EXPECT_EQ(page->title(), "Tables and records");
        EXPECT_EQ(opened.size(), 1);
        // A page of ours takes the line away.
        loaded.clear();
        EXPECT_TRUE(page->load(DVHelpViewerController::homePage()));
        ASSERT_TRUE(KTTestWait::until([&] { return loaded.count() > 0; }));
        EXPECT_EQ(page->notice(), "");
        EXPECT_FALSE(page->findChild<QLabel*>("pageNotice")->isVisible());
    }
    KTPageView::setWebPagesDrawable(std::nullopt);
    KTPageView::setExternalOpener({});
}

// One rule for every address a page view meets: the help pages (qrc: addresses below "/help/",
// however the path is written) are ours; web and mail addresses go to the web; anything else is refused, local
// files (the help pages' own sources among them) and the program's other resources included.
TEST(HelpPages, EveryAddressIsJudgedByOneRule)
{
    using D = KTPageView::Destination;
    const QString source = QUrl::fromLocalFile(QStringLiteral(KELTO_SOURCE_DIR "/resources/help/index.html")).toString();
    const struct {
        QString address;
        D destination;
    } cases[] = {
        {"qrc:/help/index.html", D::OwnPage},
        {"qrc:/help/scripting-reference.html#Data", D::OwnPage},
        {"qrc:/help/./tables.html?x=1", D::OwnPage},
        {"qrc:/help/sub/../keyboard.html", D::OwnPage},
        {"qrc:///help/index.html", D::OwnPage},
        {"qrc:/help/help.css", D::OwnPage},
        {"qrc:/help/missing.html", D::Refused},
        {"qrc:/help/", D::Refused},
        {"qrc:/help/../HTMLExportStyle.css", D::Refused},
        {"qrc:/help/%2E%2E/HTMLExportStyle.css", D::Refused},
        {"qrc:/help/../../help/index.html", D::Refused},
        {":/help/index.html", D::Refused},  // no address: a path with ":" before its first "/"
        {"qrc:/HTMLExportStyle.css", D::Refused},
        {"qrc://help/index.html", D::Refused},
        {"qrc:help/index.html", D::Refused},
        {"help/index.html", D::Refused},
        {"index.html", D::Refused},
        {"file:///etc/passwd", D::Refused},
        {source, D::Refused},
        {"file:///tmp/a-named-pipe", D::Refused},
        {"data:text/html,<title>Data</title>Read", D::Refused},
        {"ftp://example.org/file", D::Refused},
        {"javascript:alert(1)", D::Refused},
        {"about:blank", D::Refused},
        {"view-source:https://example.org", D::Refused},
        {"", D::Refused},
        {"http://example.org/a", D::Web},
        {"HTTPS://Example.org", D::Web},
        {"mailto:someone@example.org", D::Web},
        {"http:example.org", D::Refused},
        {"mailto:", D::Refused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KTPageView::destinationOf(QUrl(c.address)), c.destination) << c.address.toStdString();
    EXPECT_EQ(KTPageView::ownResource(QUrl("qrc:/help/sub/../index.html")), ":/help/index.html");
    EXPECT_EQ(KTPageView::ownResource(QUrl("qrc:/images/Add Field 2.svg")), ":/images/Add Field 2.svg");
    EXPECT_EQ(KTPageView::ownResource(QUrl::fromLocalFile("/etc/passwd")), "");
}

// The plain view reads a page, picture or style sheet from the program's own resources only,
// pages from the help pages only: a local file (a named pipe among them, which would hold the
// window until something writes to it), a data: address or another resource as a page gives
// nothing, asked by the view or by its document.
TEST(HelpPages, ThePlainViewReadsOnlyOurResources)
{
    KTPageView::setWebPagesDrawable(false);
    KTPageView page;
    QTextBrowser* text = page.textView();
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(page.load(DVHelpViewerController::homePage()));
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const int image = QTextDocument::ImageResource, style = QTextDocument::StyleSheetResource,
              html = QTextDocument::HtmlResource;
    const struct {
        int type;
        QString address;
        bool read;
    } cases[] = {
        {style, "help.css", true},
        {html, "tables.html", true},
        {html, "qrc:/help/keyboard.html", true},
        {image, "qrc:/images/Add Field 2.svg", true},
        {html, "qrc:/HTMLExportStyle.css", false},
        {html, "../HTMLExportStyle.css", false},
        {style, "file:///etc/passwd", false},
        {image, QUrl::fromLocalFile(pipe).toString(), false},
        {html, QUrl::fromLocalFile(pipe).toString(), false},
        {image, "data:image/png;base64,iVBORw0KGgo=", false},
        {style, "data:text/css,body{color:red}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        EXPECT_EQ(text->loadResource(c.type, QUrl(c.address)).isValid(), c.read);
        // The document answers a picture it does not read with an empty one, so that nothing
        // reads it in its place.
        const QVariant answer = text->document()->resource(c.type, QUrl(c.address));
        EXPECT_EQ(answer.isValid() && answer != KTSealedTextDocument::refusedResource(c.type), c.read);
    }
    KTPageView::setWebPagesDrawable(std::nullopt);
}

// The help pages are the program's whole documentation: the scripting reference documents every
// member that completion offers after a library object's name and every bridge operation, and
// no page sends the person to documentation on a web site.
TEST(HelpPages, DocumentEveryLibraryMemberAndBridgeOperationAndNoOnlineDocumentation)
{
    QFile file(QStringLiteral(":/help/scripting-reference.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString reference = QString::fromUtf8(file.readAll());
    KTScriptKnowledgeBase* knowledge = KTScriptKnowledgeBase::sharedKnowledgeBase();
    ASSERT_FALSE(knowledge->isEmpty());
    for (const char* object : {"Data", "Form", "Tools", "Document", "Kelto"}) {
        const QStringList members = knowledge->suggestionsForPath({QString(), QString::fromLatin1(object)});
        EXPECT_FALSE(members.isEmpty()) << object;
        EXPECT_TRUE(reference.contains(QStringLiteral("id=\"%1\"").arg(QLatin1String(object)))) << object;
        for (const QString& member : members)
            EXPECT_TRUE(reference.contains(QStringLiteral("id=\"%1.%2\"").arg(QLatin1String(object), member)))
                << object << "." << member.toStdString();
    }
    for (const auto& operation : KTJavascriptRunController::bridgeOperations())
        EXPECT_TRUE(reference.contains(QStringLiteral("id=\"KeltoController.%1()\"").arg(operation.first)))
            << operation.first.toStdString();

    for (const QString& page : QDir(QStringLiteral(":/help")).entryList({QStringLiteral("*.html")})) {
        QFile html(QStringLiteral(":/help/") + page);
        ASSERT_TRUE(html.open(QIODevice::ReadOnly));
        EXPECT_FALSE(QString::fromUtf8(html.readAll()).contains(QStringLiteral("online documentation"))) << page.toStdString();
    }
}
