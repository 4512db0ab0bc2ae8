// The help view: the sky's random numbers, its four drifting clouds and their replacement at
// the right edge, stopping and rebuilding with the tab, a sky narrower than its clouds, and the
// help pages: every link leads to a page of ours, the view loads them, the web goes outside.

#include "services/C9Cloud.h"
#include "services/C9MainView.h"
#include "scripting/completion/KTScriptKnowledgeBase.h"
#include "scripting/runner/KTJavascriptRunController.h"
#include "services/DVHelpViewerController.h"
#include "services/KTPageView.h"
#include "platform/testing/KTTestWait.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/controls/DVWash.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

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
    }
    KTPageView::setWebPagesDrawable(std::nullopt);
    KTPageView::setExternalOpener({});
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
