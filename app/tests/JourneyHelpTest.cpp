// Help ▸ Help Pages opens the help view in a window of its own without a document and in a
// "Help" tab of the document's window with one; leaving the tab stops its sky and closing it
// leaves the window working. On an X server without OpenGL, Kelto Help (F1), Keyboard Commands
// and Help Pages show the help pages plainly instead of ending the program. Help ▸ Setup
// Assistant… runs the assistant to its end.

#include "KTJourney.h"

#include "platform/KTPropertyList.h"
#include "services/C9MainView.h"
#include "services/DVHelpViewerController.h"
#include "services/DVSetupAssistant.h"
#include "services/KTBrowserView.h"
#include "services/KTPageView.h"
#include "toolkit/controls/ImagePushButton.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTcpServer>
#include <QTcpSocket>
#include <QPushButton>
#include <sys/stat.h>

TEST_F(Journey, HelpPagesOpenInAWindowOrATab)
{
    ASSERT_TRUE(controller()->documents().isEmpty());
    choose("Help Pages");
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "HelpWindow" && w->isVisible())
            window = w;
    ASSERT_NE(window, nullptr);
    auto* windowSky = window->findChild<C9MainView*>();
    ASSERT_NE(windowSky, nullptr);
    EXPECT_EQ(windowSky->clouds().size(), 4);
    window->close();
    settle();

    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    choose("Help Pages");
    EXPECT_EQ(selectedTabType(doc), "Help");
    auto* help = dynamic_cast<DVHelpViewerController*>(selectedController(doc));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->cloudView()->clouds().size(), 4);
    choose("Help Pages");
    EXPECT_EQ(tabLabels(doc).count("Help"), 1);
    help = dynamic_cast<DVHelpViewerController*>(selectedController(doc));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->cloudView()->clouds().size(), 4);

    choose("Overview");
    EXPECT_EQ(selectedTabType(doc), "Overview");
    EXPECT_TRUE(help->cloudView()->clouds().isEmpty());

    clickTabClose(doc, "Help");
    EXPECT_FALSE(tabLabels(doc).contains("Help"));
    choose("Help Pages");
    EXPECT_EQ(selectedTabType(doc), "Help");
}

namespace {
class JourneyOnX : public Journey {
protected:
    void helpShowsItsPages();
    void addressesThatAreNotItsPagesAreRefused(KTBrowserView* browser);
};
}  // namespace

// On an X server without OpenGL (as on a display without GLX): Kelto Help (F1), Keyboard Commands
// and Help Pages open, drawn as plain pages, and the program ends well. The test starts a private
// X server and runs itself there, in a test program of its own.
TEST_F(JourneyOnX, HelpOnAnXServerWithoutOpenGL)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        helpShowsItsPages();
        return;
    }
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QProcess server;
    int display = 0;
    for (int n = 140; n < 240 && !display; ++n) {
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) || QFileInfo::exists(socket))
            continue;
        server.start(xvfb, {QStringLiteral(":%1").arg(n), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        // Up once it listens; a server that lost the number to another ends at once.
        KTTestWait::until([&] { return server.state() == QProcess::NotRunning || QFileInfo::exists(socket); });
        if (server.state() != QProcess::NotRunning)
            display = n;
    }
    ASSERT_NE(display, 0) << "no X server started";

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", QStringLiteral(":%1").arg(display));
    env.insert("QT_XCB_GL_INTEGRATION", "none");
    env.remove("QT_QUICK_BACKEND");
    env.remove("QMLSCENE_DEVICE");
    env.insert("KELTO_EXPECT_PLAIN_PAGES", "1");
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=JourneyOnX.HelpOnAnXServerWithoutOpenGL"});
    QByteArray output;
    KTTestWait::until([&] {
        output += run.readAll();
        return run.state() == QProcess::NotRunning;
    });
    output += run.readAll();
    server.terminate();
    KTTestWait::until([&] { return server.state() == QProcess::NotRunning; });

    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << output.right(6000).toStdString();
    EXPECT_EQ(run.exitCode(), 0) << output.right(6000).toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.right(6000).toStdString();
    EXPECT_FALSE(output.contains("[  SKIPPED ]"));
}

// In Help, each window drawn and put on the screen at once: in tabs of a document's window and in
// windows of their own.
void JourneyOnX::helpShowsItsPages()
{
    const bool web = KTPageView::webPagesDrawable();
    EXPECT_EQ(web, !qEnvironmentVariableIsSet("KELTO_EXPECT_PLAIN_PAGES"));
    // The page is on the screen: drawn and flushed to the window system now.
    auto shows = [&](QWidget* window, KTPageView* page, const QString& title) {
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->webView() == nullptr, !web);
        EXPECT_EQ(page->textView() == nullptr, web);
        EXPECT_TRUE(settleUntil([&] { return page->title() == title; })) << page->title().toStdString();
        window->repaint();
        settle();
    };
    auto browserIn = [](QObject* controller) {
        auto* browser = qobject_cast<KTBrowserView*>(controller);
        return browser ? browser->webView() : nullptr;
    };

    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(doc->window()));
    // Help opens in the document in front: on an X server a window becomes the active one some
    // time after it shows, later still on a busy machine.
    QApplication::setActiveWindow(doc->window());
    ASSERT_TRUE(settleUntil([&] { return KTDocumentController::sharedDocumentController()->currentDocument() == doc; }));
    choose("Kelto Help");  // F1
    EXPECT_EQ(selectedTabType(doc), "Browser View");
    shows(doc->window(), browserIn(selectedController(doc)), "Kelto Help");

    choose("Keyboard Commands");
    EXPECT_EQ(selectedTabType(doc), "Browser View");
    KTPageView* keys = browserIn(selectedController(doc));
    shows(doc->window(), keys, "Keyboard commands");
    // A link back to the first page is followed in the view (by the keyboard where plain).
    if (!web) {
        keys->textView()->setFocus();
        QTest::keyClick(keys->textView(), Qt::Key_Tab);
        QTest::keyClick(keys->textView(), Qt::Key_Return);
        EXPECT_TRUE(settleUntil([&] { return keys->url() == QUrl("qrc:/help/index.html"); })) << keys->url().toString().toStdString();
    }
    addressesThatAreNotItsPagesAreRefused(qobject_cast<KTBrowserView*>(selectedController(doc)));

    choose("Help Pages");
    EXPECT_EQ(selectedTabType(doc), "Help");
    auto* help = dynamic_cast<DVHelpViewerController*>(selectedController(doc));
    ASSERT_NE(help, nullptr);
    shows(doc->window(), help->pageView(), "Kelto Help");

    // Without a document each opens a window of its own.
    doc->close();
    settle();
    for (const char* item : {"Kelto Help", "Help Pages"}) {
        SCOPED_TRACE(item);
        choose(item);
        QWidget* window = QApplication::activeWindow();
        for (QWidget* w : QApplication::topLevelWidgets())
            if ((w->objectName() == "BrowserWindow" || w->objectName() == "HelpWindow") && w->isVisible())
                window = w;
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        shows(window, window->findChild<KTPageView*>(), "Kelto Help");
        window->close();
        settle();
    }
}

// Addresses typed into the help's address field and ended with Return: a local file, a named pipe
// (nothing writes to it: read, it would hold the window for good) and a data: address are refused
// with a line over the page, which stays the help page it was; nothing goes to the desktop's
// browser; text that makes no address is told so. A web address goes there, and a page shown or
// handed out takes the line away.
void JourneyOnX::addressesThatAreNotItsPagesAreRefused(KTBrowserView* browser)
{
    ASSERT_NE(browser, nullptr);
    KTPageView* page = browser->webView();
    QLineEdit* field = browser->urlField();
    QList<QUrl> opened;
    KTPageView::setExternalOpener([&](const QUrl& url) { opened.append(url); });
    struct Restore {
        ~Restore() { KTPageView::setExternalOpener({}); }
    } restore;
    ASSERT_TRUE(settleUntil([&] { return page->url().scheme() == "qrc" && !page->title().isEmpty(); }));
    const QUrl shown = page->url();
    const QString title = page->title();
    auto typeAddress = [&](const QString& address) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, address);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    };

    QTemporaryDir dir;
    const QString pipe = dir.filePath("a-named-pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString addresses[] = {"file:///etc/passwd", "data:text/html,<title>Data</title>root:x:0:0",
                                 QUrl::fromLocalFile(pipe).toString()};
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        typeAddress(address);
        ASSERT_EQ(page->notice(), KTPageView::refusalText(QUrl(address), page->webView() != nullptr));
        EXPECT_TRUE(page->findChild<QLabel*>("pageNotice")->isVisible());
        ASSERT_EQ(page->url(), shown);
        EXPECT_EQ(page->title(), title);
        EXPECT_EQ(field->text(), shown.toString());
        if (QTextBrowser* text = page->textView())
            EXPECT_FALSE(text->toPlainText().contains("root:")) << text->toPlainText().left(200).toStdString();
    }
    EXPECT_TRUE(opened.isEmpty());

    // Text that makes no address is told so, in place of the notice before it.
    for (const QString& typed : {QStringLiteral("../../etc/passwd"), QStringLiteral("http://exa mple.org/")}) {
        SCOPED_TRACE(typed.toStdString());
        typeAddress(typed);
        EXPECT_EQ(page->notice(), KTPageView::notAnAddressText(typed));
        EXPECT_TRUE(page->findChild<QLabel*>("pageNotice")->isVisible());
        EXPECT_EQ(page->url(), shown);
        EXPECT_EQ(field->text(), shown.toString());
    }
    EXPECT_TRUE(opened.isEmpty());

    // Where web pages show in the view they load there; the plain view hands them out. Either
    // way the notice goes.
    if (!page->webView()) {
        typeAddress("https://example.org/more");
        EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.org/more")});
        EXPECT_EQ(page->url(), shown);
        EXPECT_EQ(page->notice(), "");
        typeAddress("../../etc/passwd");
    }
    // A page of the help takes the notice away too.
    typeAddress("qrc:/help/keyboard.html");
    EXPECT_TRUE(settleUntil([&] { return page->url() == QUrl("qrc:/help/keyboard.html"); }));
    EXPECT_EQ(page->notice(), "");
    EXPECT_FALSE(page->findChild<QLabel*>("pageNotice")->isVisible());
}

TEST_F(Journey, TheSetupAssistantRunsFromTheHelpMenu)
{
    choose("Setup Assistant…");
    DVSetupAssistant* assistant = menu_->setupAssistant();
    ASSERT_NE(assistant, nullptr);
    ASSERT_TRUE(settleUntil([&] { return assistant->currentPage() == assistant->welcomeView(); }));
    EXPECT_TRUE(assistant->window()->isVisible());
    choose("Setup Assistant…");  // a running assistant only comes to the front
    EXPECT_EQ(menu_->setupAssistant(), assistant);

    assistant->rightButton()->clicked();
    // Its help page says where F1 shows the pages: a tab of the document's window.
    ASSERT_TRUE(settleUntil([&] { return assistant->currentPage() == assistant->helpView(); }));
    QStringList said;
    for (QLabel* label : assistant->helpView()->findChildren<QLabel*>())
        said << label->text();
    EXPECT_TRUE(said.join(' ').contains("Kelto Help (F1) opens the same pages in a tab of the database's window"))
        << said.join(' ').toStdString();
    EXPECT_FALSE(said.join(' ').contains("browser window"));
    assistant->rightButton()->clicked();
    assistant->updateStepView()->findChild<QPushButton*>("dontCheckButton")->click();
    assistant->rightButton()->clicked();
    settle();
    EXPECT_FALSE(assistant->window()->isVisible());
    choose("Setup Assistant…");
    EXPECT_NE(menu_->setupAssistant(), nullptr);
    EXPECT_TRUE(menu_->setupAssistant()->window()->isVisible());
    menu_->setupAssistant()->window()->hide();
}

// Check for Updates… against an update server on this machine whose answer carries a title of
// 40,000 characters and a version of 20,000: the window shows them cut to a line; an
// answer of several megabytes is refused as a failed check.
namespace {
// Answers every request on 127.0.0.1 with the same body.
struct AnswerServer {
    QTcpServer server;
    QByteArray body;
    AnswerServer()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }
};
}  // namespace

TEST_F(Journey, CheckForUpdatesShowsAnOversizedAnswerCutToALine)
{
    AnswerServer server;
    KTSettings::standard().setValue("DVUpdateServerURL", server.base() + "/up");
    struct Case {
        QString title, version;
        bool fails;
    };
    const Case cases[] = {{QString(40'000, 'T'), QString(20'000, '9'), false},
                          {QString(5'000'000, 'T'), "2.1", true}};
    for (const Case& c : cases) {
        server.body = KTPropertyList::toXml(QVariantMap{{"Title", c.title}, {"Version", c.version}, {"Size", "1 MB"}});
        choose("Check for Updates…");
        QWidget* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "SoftwareUpdateWindow" && w->isVisible())
                window = w;
        ASSERT_NE(window, nullptr);
        auto* checking = window->findChild<QLabel*>("checkingText");
        auto* heading = window->findChild<QLabel*>("updateAvailable");
        ASSERT_TRUE(checking && heading);
        settleUntil([&] { return !heading->text().isEmpty() || checking->text() == "An error occurred"; });
        if (c.fails) {
            EXPECT_EQ(checking->text(), "An error occurred");
            QTest::keyClick(QApplication::activeModalWidget() ? QApplication::activeModalWidget() : window, Qt::Key_Escape);
        } else {
            EXPECT_EQ(heading->text(), "The update server names no version.");
            int longest = 0;
            for (QLabel* label : window->findChildren<QLabel*>())
                longest = qMax(longest, int(label->text().size()));
            EXPECT_LE(longest, 200);
        }
        window->close();
        settle();
    }
    KTSettings::standard().remove("DVUpdateServerURL");
}

// Every menu path the README and the help pages name ("File ▸ New Object ▸ Query") leads through
// the program's menus: each step after a menu's name begins with an item of the menu, or of the
// submenu the step before opened.
TEST_F(Journey, EveryMenuPathTheReadmeAndTheHelpPagesNameIsInTheMenus)
{
    QStringList texts;
    const auto read = [&texts](const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        QString text = QString::fromUtf8(file.readAll());
        if (path.endsWith(QLatin1String(".html")))
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        texts << text.simplified();
    };
    read(QStringLiteral(KELTO_SOURCE_DIR "/README.md"));
    const QDir help(QStringLiteral(KELTO_SOURCE_DIR "/resources/help"));
    for (const QString& page : help.entryList({QStringLiteral("*.html")}))
        read(help.filePath(page));

    QHash<QString, QMenu*> menus;
    for (QMenu* menu : menu_->mainMenu()->menus())
        menus.insert(menu->title().remove(QLatin1Char('&')), menu);
    const QString step = QStringLiteral(" \u25B8 ");
    QStringList names = menus.keys();
    const QRegularExpression path(QStringLiteral("\\b(%1)%2").arg(names.join(QLatin1Char('|')), step));
    int paths = 0;
    for (const QString& text : std::as_const(texts)) {
        for (auto it = path.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QMenu* menu = menus.value(m.captured(1));
            QString rest = text.mid(m.capturedEnd());
            QString walked = m.captured(1);
            for (;;) {
                // The longest item the rest begins with (named with its "…" or without).
                QAction* item = nullptr;
                QString title;
                for (QAction* a : menu->actions()) {
                    QString named = a->text().remove(QLatin1Char('&'));
                    if (!rest.startsWith(named) && named.endsWith(QChar(0x2026)))
                        named.chop(1);
                    if (!named.isEmpty() && rest.startsWith(named) && named.size() > title.size()) {
                        item = a;
                        title = named;
                    }
                }
                ASSERT_NE(item, nullptr) << "no item of " << walked.toStdString() << " begins \"" << rest.left(40).toStdString() << "\"";
                walked += step + title;
                rest = rest.mid(title.size());
                if (!item->menu() || !rest.startsWith(step))
                    break;
                menu = item->menu();
                rest = rest.mid(step.size());
            }
            ++paths;
        }
    }
    EXPECT_GT(paths, 40) << "the paths were found";
}
