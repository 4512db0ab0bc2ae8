// Help ▸ Help Pages opens the help view in a window of its own without a document and in a
// "Help" tab of the document's window with one; leaving the tab stops its sky and closing it
// leaves the window working. Help ▸ Setup Assistant… runs the assistant to its end.

#include "KTJourney.h"

#include "platform/KTPropertyList.h"
#include "services/C9MainView.h"
#include "services/DVHelpViewerController.h"
#include "services/DVSetupAssistant.h"
#include "toolkit/controls/ImagePushButton.h"

#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QPushButton>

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
