// One running copy per user: a later start hands its paths over and learns that they arrived;
// malformed or oversized messages are dropped; a channel left by a killed copy is taken over.
#include "app/KTInstanceChannel.h"
#include "platform/KTFileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QThread>
#include <gtest/gtest.h>

#include <future>

namespace {

QString uniqueName(const char* what)
{
    return QStringLiteral("kelto-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(what);
}

// Runs work on another thread while this one serves the channel's events.
template <class Work>
auto whileServing(Work work)
{
    auto result = std::async(std::launch::async, work);
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return result.get();
}

}  // namespace

TEST(KTInstanceChannel, ALaterStartHandsItsPathsToTheRunningCopy)
{
    const QString name = uniqueName("handover");
    KTInstanceChannel running(name);
    ASSERT_TRUE(running.listen());
    QList<QStringList> received;
    QObject::connect(&running, &KTInstanceChannel::pathsReceived, [&](const QStringList& p) { received << p; });

    // No time limit on the answer (-1): a busy machine may answer late, but it answers.
    KTInstanceChannel later(name);
    EXPECT_TRUE(whileServing([&] { return later.handOver({"/docs/A.kelto", "B.kelto"}, -1); }));
    EXPECT_TRUE(whileServing([&] { return later.handOver({}, -1); }));  // started again without documents
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0], (QStringList{"/docs/A.kelto", QDir::current().absoluteFilePath("B.kelto")}));
    EXPECT_TRUE(received[1].isEmpty());

    // A second copy cannot take the channel of one that runs.
    KTInstanceChannel second(name);
    EXPECT_FALSE(second.listen());
}

TEST(KTInstanceChannel, NoRunningCopyAndLeftOverChannels)
{
    const QString name = uniqueName("alone");
    EXPECT_FALSE(KTInstanceChannel(name).handOver({"/x.kelto"}, 500));
    // What a killed copy leaves behind: a socket file nobody answers on.
    const QString leftOver = QDir(QDir::tempPath()).filePath(name);
    QFile file(leftOver);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    KTInstanceChannel running(name);
    EXPECT_TRUE(running.listen());
    EXPECT_TRUE(running.isListening());
}

TEST(KTInstanceChannel, MessagesAreBoundedAndChecked)
{
    struct Case {
        QByteArray message;
        bool accepted;
        int paths;
    };
    const QByteArray tooManyPaths = "[" + QByteArray("\"/a\",").repeated(KTInstanceChannel::maxPaths) + "\"/b\"]";
    const Case cases[] = {
        {"[\"/a\",\"/b\"]", true, 2},
        {"[]", true, 0},
        {"", false, 0},
        {"{\"a\":1}", false, 0},
        {"[1,2]", false, 0},
        {"[\"\"]", false, 0},
        {"[\"/a\"", false, 0},
        {QByteArray(KTInstanceChannel::maxMessageSize + 1, ' '), false, 0},
        {tooManyPaths, false, 0},
        {QByteArray("\xff\xfe[\"\x80\"]"), false, 0},
    };
    for (const Case& c : cases) {
        QStringList paths;
        EXPECT_EQ(KTInstanceChannel::parseMessage(c.message, &paths), c.accepted) << c.message.left(40).toStdString();
        EXPECT_EQ(paths.size(), c.paths);
    }

    // The running copy answers a bad message with "no" and hands nothing on; an endless one is cut.
    const QString name = uniqueName("bounded");
    KTInstanceChannel running(name);
    ASSERT_TRUE(running.listen());
    int deliveries = 0;
    QObject::connect(&running, &KTInstanceChannel::pathsReceived, [&] { ++deliveries; });
    auto send = [&](const QByteArray& bytes) {
        return whileServing([&] {
            QLocalSocket socket;
            socket.connectToServer(name);
            if (!socket.waitForConnected(-1))
                return QByteArray("unreached");
            socket.write(bytes);
            socket.waitForBytesWritten(-1);
            // Whatever comes until the running copy ends the connection.
            QByteArray answer;
            while (socket.waitForReadyRead(-1))
                answer += socket.readAll();
            answer += socket.readAll();
            return answer;
        });
    };
    EXPECT_EQ(send("[1]\n"), "no\n");
    EXPECT_EQ(send(QByteArray(KTInstanceChannel::maxMessageSize + 10, '[')), "");
    EXPECT_EQ(deliveries, 0);
}

// The running copy's channel, named without a display (offscreen, a service), never takes the
// place of the folder that working copies of documents are made in.
TEST(KTInstanceChannel, TheChannelIsNotWhereWorkingCopiesGo)
{
    const QByteArray display = qgetenv("DISPLAY"), wayland = qgetenv("WAYLAND_DISPLAY");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    const QString name = KTInstanceChannel::defaultName();
    if (!display.isNull())
        qputenv("DISPLAY", display);
    if (!wayland.isNull())
        qputenv("WAYLAND_DISPLAY", wayland);
    const QString socket = QDir(QDir::tempPath()).absoluteFilePath(name);
    for (const QString& folder : KTFileSystem::privateFolderCandidates())
        EXPECT_NE(QDir::cleanPath(folder), QDir::cleanPath(socket));
}
