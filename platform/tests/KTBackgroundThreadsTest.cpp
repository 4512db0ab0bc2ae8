// The threads the program waits for before it ends.
#include "platform/KTBackgroundThreads.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {
std::atomic<bool> gReleased{false};
void release() { gReleased.store(true); }
}  // namespace

// The wait runs the ending hooks first (here the hook is what lets the worker end), then waits
// for every followed thread; a thread already ended and deleted is skipped.
TEST(KTBackgroundThreads, EndingHooksRunThenEveryFollowedThreadIsWaitedFor)
{
    QThread* quick = QThread::create([] {});
    QObject::connect(quick, &QThread::finished, quick, &QObject::deleteLater);
    KTBackgroundThreads::track(quick);
    quick->start();
    quick->wait();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    std::atomic<bool> finished{false};
    QThread* held = QThread::create([&finished] {
        while (!gReleased.load())
            QThread::msleep(2);
        QThread::msleep(50);
        finished.store(true);
    });
    QObject::connect(held, &QThread::finished, held, &QObject::deleteLater);
    KTBackgroundThreads::addEndingHook(&release);
    KTBackgroundThreads::addEndingHook(&release);  // once only
    KTBackgroundThreads::track(held);
    held->start();
    EXPECT_EQ(KTBackgroundThreads::running(), 1);

    KTBackgroundThreads::waitForAll();
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(KTBackgroundThreads::running(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
