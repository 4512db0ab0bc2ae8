// Unique texts, external programs, form encoding, the folder watch, calls by key and the queue.
#include "core/util/DRFileNotificationSubscription.h"
#include "core/util/DVTask.h"
#include "core/util/DVUUID.h"
#include "core/util/PerformSelector.h"
#include "core/util/RNDataPOST.h"
#include "core/util/RNMachineInformation.h"
#include "core/util/RNQueue.h"
#include "platform/testing/KTTestWait.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

TEST(DVUUID, GenerateKeepsTheNewlineAndPathsDropIt)
{
    const QString a = DVUUID::generate();
    EXPECT_EQ(a.size(), 37);
    EXPECT_TRUE(a.endsWith('\n'));
    EXPECT_NE(a, DVUUID::generate());
    const QString trimmed = DVUUID::trimmedForPath(a);
    EXPECT_EQ(trimmed.size(), 36);
    EXPECT_FALSE(trimmed.contains('\n'));
    EXPECT_FALSE(DVUUID::generateFast().isEmpty());
}

TEST(DVTask, ArgumentsAreNeverInterpretedByAShell)
{
    bool started = false;
    EXPECT_EQ(DVTask::outputOfCommand("/bin/echo", {"a; echo b", "$(id)"}, &started), "a; echo b $(id)\n");
    EXPECT_TRUE(started);
    EXPECT_EQ(DVTask::outputOfCommand("/nonexistent/program", &started), "");
    EXPECT_FALSE(started);
}

TEST(RNMachineInformation, AskedOncePerRun)
{
    int asked = 0;
    RNMachineInformation::setProbe([&] {
        ++asked;
        return true;
    });
    EXPECT_EQ(RNMachineInformation::cachedAnswer(), -1);
    EXPECT_TRUE(RNMachineInformation::supportsCoreImage());
    EXPECT_TRUE(RNMachineInformation::supportsCoreImage());
    EXPECT_EQ(asked, 1);
    RNMachineInformation::setProbe({});
}

TEST(RNDataPOST, EveryComponentIsEncoded)
{
    struct Case {
        KTDict items;
        QByteArray encoded;
    };
    const Case cases[] = {
        {KTDict{{"a", 1}}, "a=1"},
        {KTDict{{"title", "x"}, {"type", "y"}}, "title=x&type=y"},
        // Separators inside a value cannot add or change a pair.
        {KTDict{{"q", "a&b=c+d?/:"}}, "q=a%26b%3Dc%2Bd%3F%2F%3A"},
        {KTDict{{"k y", "é"}}, "k%20y=%C3%A9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RNDataPOST::encodeItems(c.items), c.encoded);
    EXPECT_EQ(RNDataPOST::urlWithQuery("http://h/p", KTDict{{"a", 1}}), "http://h/p?a=1");
    EXPECT_EQ(RNDataPOST::urlWithQuery("http://h/p", KTDict::make()), "http://h/p");
    EXPECT_EQ(RNDataPOST::postStringBody("a&b", QByteArray("\xff\xfe", 2)), "postData=a%26b&data=%2F%2F4%3D");
    // A failed connection gives no reply.
    RNDataPOST::setTimeoutSeconds(2);
    EXPECT_TRUE(RNDataPOST::postURLString("http://127.0.0.1:1/", KTDict(), KTDict()).isNull());
    RNDataPOST::setTimeoutSeconds(60);
}

// A plain-http server that sends every request on elsewhere is not followed: the form is sent
// once, to the address asked for, and no reply comes back.
TEST(RNDataPOST, PlainHttpRedirectsAreNotFollowed)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    std::atomic<int> served{0};
    std::atomic<bool> asked{false};  // the request has come back
    server.moveToThread(nullptr);
    // Serves every connection until the request has come back, then those already made: a
    // redirect followed is a second request, made before the first came back.
    std::thread answering([&] {
        server.moveToThread(QThread::currentThread());
        const auto serve = [&] {
            QTcpSocket* socket = server.nextPendingConnection();
            QByteArray request;
            while (!request.contains("\r\n\r\n") && socket->waitForReadyRead(-1))
                request += socket->readAll();
            const QByteArray reply = served++ == 0
                ? QByteArray("HTTP/1.1 307 Temporary Redirect\r\nLocation: http://127.0.0.1:") + QByteArray::number(port)
                      + "/elsewhere\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
                : QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
            socket->write(reply);
            socket->waitForBytesWritten(-1);
            socket->disconnectFromHost();
            delete socket;
        };
        while (!asked.load())
            if (server.waitForNewConnection(10))
                serve();
        while (server.waitForNewConnection(0))
            serve();
        server.close();
        server.moveToThread(nullptr);
    });
    RNDataPOST::setTimeoutSeconds(KTTestWait::guardMs() / 1000);  // beyond what a busy machine takes
    const QString reply = RNDataPOST::postURLString(QStringLiteral("http://127.0.0.1:%1/form").arg(port), KTDict(),
                                                    KTDict{{"password", "secret"}});
    RNDataPOST::setTimeoutSeconds(60);
    asked.store(true);
    answering.join();
    EXPECT_TRUE(reply.isNull()) << reply.toStdString();
    EXPECT_EQ(served.load(), 1);
}

// A request to a server that never answers ends soon after it is abandoned, long before its
// timeout; while abandoned, a new request fails at once.
TEST(RNDataPOST, AbandonedRequestsEndWithoutWaitingForTheirTimeout)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("http://127.0.0.1:%1/slow").arg(server.serverPort());
    // Its own time-out lies far beyond the wait below: only the abandonment can end it.
    RNDataPOST::setTimeoutSeconds(2 * KTTestWait::guardMs() / 1000);
    std::atomic<bool> ended{false};
    QByteArray reply = "unset";
    std::thread asking([&] {
        reply = RNDataPOST::getData(address);
        ended.store(true);
    });
    ASSERT_TRUE(server.waitForNewConnection(-1));  // connected; nothing is ever answered
    std::unique_ptr<QTcpSocket> held(server.nextPendingConnection());
    RNDataPOST::setRequestsAbandoned(true);
    EXPECT_TRUE(KTTestWait::until([&] { return ended.load(); }));
    asking.join();
    EXPECT_TRUE(reply.isEmpty());
    EXPECT_TRUE(RNDataPOST::getData(address).isEmpty());
    EXPECT_FALSE(server.waitForNewConnection(200));  // the abandoned program asks nothing more
    RNDataPOST::setRequestsAbandoned(false);
    RNDataPOST::setTimeoutSeconds(60);
}

TEST(DRFileNotificationSubscription, FiresForChangesOfTheFolderOnly)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_THROW(DRFileNotificationSubscription(dir.filePath("plain"), {}), std::invalid_argument);

    int fired = 0;
    DRFileNotificationSubscription watch(dir.path(), [&](DRFileNotificationSubscription* s) {
        EXPECT_EQ(s->watchedPath(), dir.path());
        ++fired;
    });
    QFile added(dir.filePath("added"));
    ASSERT_TRUE(added.open(QIODevice::WriteOnly));
    added.close();
    EXPECT_TRUE(KTTestWait::until([&] { return fired > 0; }));
    watch.stop();
    EXPECT_FALSE(watch.isRunning());
}

namespace {
class Control : public QObject {
    Q_OBJECT
    Q_PROPERTY(double alphaValue READ alphaValue WRITE setAlphaValue)
public:
    double alphaValue() const { return alpha; }
    void setAlphaValue(double a) { alpha = a; }
    Q_INVOKABLE bool isHidden() const { return true; }
    Q_INVOKABLE bool hidden() const { return false; }
    Q_INVOKABLE int close() { return ++closed; }
    double alpha = 0.5;
    int closed = 0;
};
}  // namespace

TEST(PerformSelector, GettersAndSettersByAllowedKeyOnly)
{
    Control c;
    EXPECT_FLOAT_EQ(PerformSelector::performSelectorAndReturnFloat(&c, "hidden"), 1.0f);  // isHidden first
    EXPECT_DOUBLE_EQ(PerformSelector::performSelectorAndReturnDouble(&c, "alphaValue"), 0.5);
    EXPECT_FLOAT_EQ(PerformSelector::performSelectorAndReturnFloat(&c, "missingKey"), -23.0f);
    // A key off the list reaches nothing, even when the object has such an operation.
    EXPECT_EQ(PerformSelector::performSelectorAndReturnLong(&c, "close"), -23);
    EXPECT_EQ(c.closed, 0);
    PerformSelector::performSelectorByKey(&c, "alphaValue", 0.25);
    EXPECT_DOUBLE_EQ(c.alpha, 0.25);
    PerformSelector::performSelectorByKey(&c, "enabled", 1.0);  // no setter: nothing
    EXPECT_DOUBLE_EQ(c.alpha, 0.25);
}

TEST(RNQueue, FirstInFirstOut)
{
    RNQueue q;
    EXPECT_FALSE(q.pop().isValid());
    q.push(1);
    q.push("two");
    EXPECT_EQ(q.front().toInt(), 1);
    EXPECT_EQ(q.pop().toInt(), 1);
    EXPECT_EQ(q.pop().toString(), "two");
    EXPECT_EQ(q.count(), 0);
}

#include "SystemHelpersTest.moc"
