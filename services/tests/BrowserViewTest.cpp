// The documentation browser: typed addresses, the search scopes' addresses, a real page view
// that loads pages from a server on 127.0.0.1 and goes back and forward through them, and the
// plain page view of a display that cannot draw web pages.

#include "platform/KTSettings.h"
#include "platform/testing/KTTestWait.h"
#include "services/KTBrowserView.h"
#include "services/KTPageView.h"
#include "services/tests/KTTestWebServer.h"
#include "shell/tabs/DVIdentifiedView.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

// Loads take as long as they take.
bool waitForLoad(QSignalSpy& spy)
{
    return KTTestWait::until([&] { return !spy.isEmpty(); });
}

}  // namespace

TEST(BrowserView, TypedAddressesGetASchemeWhenTheyHaveNone)
{
    const QList<std::pair<QString, QString>> cases = {
        {"example.org", "http://example.org"},
        {"  example.org/a?b=c ", "http://example.org/a?b=c"},
        {"localhost:8080/p", "http://localhost:8080/p"},
        {"https://example.org/x", "https://example.org/x"},
        {"ftp://files.example.org/", "ftp://files.example.org/"},
        {"about:blank", "about:blank"},
        {"qrc:/help/keyboard.html", "qrc:/help/keyboard.html"},
        {"", ""},
    };
    for (const auto& [typed, address] : cases)
        EXPECT_EQ(KTBrowserView::addressForTypedText(typed).toString(), address) << typed.toStdString();
}

TEST(BrowserView, SearchScopesMakeTheirAddressesWithTheTextIntact)
{
    KTSettings::standard().setValue("DVWebsiteURL", "https://maker.example/");
    KTSettings::standard().setValue("DVSearchEngineURL", "https://search.example");
    const QString docs = "https://maker.example/kelto/Documentation/search.php";
    struct Case {
        QString scope, text, address;
    };
    const Case cases[] = {
        {"All Documentation", "join", docs + "?q=join"},
        {"Articles", "join", docs + "?l=Articles&q=join"},
        {"Scripting APIs", "a&b=c+d#e?", docs + "?l=Scripting%20APIs&q=a%26b%3Dc%2Bd%23e%3F"},
        {"Report Functions", "sum", docs + "?l=Report%20Function&q=sum"},
        {"Google", "x y", "https://search.example/search?q=x%20y&ie=utf-8&oe=utf-8"},
        {"maker.example", "forms", "https://search.example/search?hl=en&q=site%3Amaker.example+forms&btnG=Search"},
        {"All Documentation", "", ""},
        {"No Such Scope", "join", ""},
    };
    for (const Case& c : cases) {
        const QUrl url = KTBrowserView::searchAddress(c.scope, c.text);
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), c.address) << c.scope.toStdString();
        if (!c.address.isEmpty() && c.scope != "maker.example")
            EXPECT_EQ(QUrlQuery(url).queryItemValue("q", QUrl::FullyDecoded), c.text);
    }
    EXPECT_EQ(KTBrowserView::scopes(),
              QStringList({"Google", "maker.example", "All Documentation", "Articles", "Scripting APIs", "Report Functions"}));
    KTSettings::standard().remove("DVWebsiteURL");
    KTSettings::standard().remove("DVSearchEngineURL");
}

// In a window of its own the browser loads what the address field and the search field ask for,
// goes back and forward, names the window after the page and has no window button.
TEST(BrowserView, LoadsPagesAndWalksItsHistory)
{
    KTTestWebServer server;
    server.setPage("/a", "<html><head><title>Page A</title></head><body>A</body></html>");
    server.setPage("/b", "<html><head><title>Page B</title></head><body>B</body></html>");
    server.setPage("/kelto/Documentation/search.php", "<html><head><title>Results</title></head><body>R</body></html>");
    KTSettings::standard().setValue("DVWebsiteURL", server.base());

    QWidget window;
    auto* browser = new KTBrowserView(server.base() + "/a", &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(browser->view());
    window.resize(640, 480);
    window.show();
    EXPECT_EQ(browser->view()->identifier(), "Browser View");

    QSignalSpy loaded(browser->webView(), &KTPageView::loadFinished);
    ASSERT_TRUE(waitForLoad(loaded));
    EXPECT_TRUE(loaded.takeFirst().value(0).toBool());
    EXPECT_EQ(browser->urlField()->text(), server.base() + "/a");

    browser->urlField()->setText(server.base().mid(7) + "/b");  // no scheme: http:// goes in front
    browser->urlFieldAction();
    ASSERT_TRUE(waitForLoad(loaded));
    loaded.clear();
    EXPECT_EQ(browser->urlField()->text(), server.base() + "/b");
    KTTestWait::until([&] { return window.windowTitle() == "Page B"; });
    EXPECT_EQ(window.windowTitle(), "Page B");

    browser->backForwardButton(0);
    ASSERT_TRUE(waitForLoad(loaded));
    loaded.clear();
    EXPECT_EQ(browser->urlField()->text(), server.base() + "/a");
    browser->backForwardButton(1);
    ASSERT_TRUE(waitForLoad(loaded));
    loaded.clear();
    EXPECT_EQ(browser->urlField()->text(), server.base() + "/b");

    // An empty search asks nothing; a scoped search reaches the server with its text intact.
    browser->searchFieldMenuItem("Scripting APIs");
    EXPECT_EQ(browser->searchField()->placeholderText(), "Scripting APIs");
    const qsizetype asked = server.requests.size();
    browser->searchFieldAction();
    EXPECT_EQ(server.requests.size(), asked);
    browser->searchField()->setText("a&b+c");
    browser->searchFieldAction();
    ASSERT_TRUE(waitForLoad(loaded));
    QByteArray searched;
    for (const auto& r : server.requests)
        if (r.target.startsWith("/kelto/Documentation/search.php"))
            searched = r.target;
    EXPECT_EQ(searched, "/kelto/Documentation/search.php?l=Scripting%20APIs&q=a%26b%2Bc");

    EXPECT_TRUE(browser->windowButton()->isHidden());
    KTSettings::standard().remove("DVWebsiteURL");
}

// Where web pages cannot be drawn the browser shows the program's own pages plainly: the home
// page, its links and history; what it cannot show (a typed web address, a search) goes to the
// desktop's web browser and the page stays.
TEST(BrowserView, WithoutWebPagesShowsOurPagesAndSendsTheWebOutside)
{
    QList<QUrl> opened;
    KTPageView::setExternalOpener([&](const QUrl& url) { opened.append(url); });
    KTPageView::setWebPagesDrawable(false);
    QWidget window;
    auto* browser = new KTBrowserView(KTBrowserView::homePage(), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(browser->view());
    window.resize(640, 480);
    window.show();
    KTPageView* page = browser->webView();
    ASSERT_NE(page->textView(), nullptr);
    EXPECT_EQ(page->webView(), nullptr);
    EXPECT_TRUE(KTTestWait::until([&] { return window.windowTitle() == "Kelto Help"; }));
    EXPECT_EQ(browser->urlField()->text(), KTBrowserView::homePage());

    browser->urlField()->setText("qrc:/help/keyboard.html");
    browser->urlFieldAction();
    EXPECT_TRUE(KTTestWait::until([&] { return window.windowTitle() == "Keyboard commands"; }));
    browser->backForwardButton(0);
    EXPECT_TRUE(KTTestWait::until([&] { return browser->urlField()->text() == KTBrowserView::homePage(); }));
    browser->backForwardButton(1);
    EXPECT_TRUE(KTTestWait::until([&] { return browser->urlField()->text() == "qrc:/help/keyboard.html"; }));

    browser->urlField()->setText("example.org/page");
    browser->urlFieldAction();
    browser->searchField()->setText("a&b");
    browser->searchFieldAction();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl("http://example.org/page"));
    EXPECT_EQ(opened[1], KTBrowserView::searchAddress("All Documentation", "a&b"));
    EXPECT_EQ(page->url(), QUrl("qrc:/help/keyboard.html"));
    EXPECT_EQ(browser->urlField()->text(), "qrc:/help/keyboard.html");

    browser->homeButton();
    EXPECT_EQ(page->url(), QUrl(KTBrowserView::homePage()));
    KTPageView::setWebPagesDrawable(std::nullopt);
    KTPageView::setExternalOpener({});
}
