// Formatted text read off the window's thread: the window answers while it is read, a read past
// the deadline is given up (and ends on its own, freeing nothing the window holds), and a job
// dropped mid-read leaves its thread to end safely.
#include "platform/KTSealedTextDocument.h"
#include "platform/KTTextReadJob.h"
#include "platform/testing/KTTestWait.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// A read held until the window's thread lets it go, noting the thread it ran on.
struct HeldRead {
    std::shared_ptr<std::atomic_bool> released = std::make_shared<std::atomic_bool>(false);
    std::shared_ptr<std::atomic<QThread*>> on = std::make_shared<std::atomic<QThread*>>(nullptr);

    KTTextReadJob::Read read(const QString& html) const
    {
        auto released = this->released;
        auto on = this->on;
        return [released, on, html](QTextDocument* into) {
            on->store(QThread::currentThread());
            while (!released->load())
                QThread::msleep(1);
            return KTSealedTextDocument::setBoundedHtml(into, html, QString());
        };
    }
};

}  // namespace

TEST(KTTextReadJob, ReadsOffTheWindowsThreadWhileTheWindowAnswers)
{
    HeldRead held;
    KTTextReadJob job(held.read(QStringLiteral("<p>a <b>bold</b> word</p>")), QFont(QStringLiteral("DejaVu Sans"), 13));
    job.start();
    ASSERT_TRUE(job.isRunning());
    // The window's thread answers an event posted while the read goes on, and only then lets the
    // read end: the read cannot have held the window.
    QTimer::singleShot(0, [&] { held.released->store(true); });
    ASSERT_TRUE(KTTestWait::until([&] { return job.isFinished(); }));
    EXPECT_NE(held.on->load(), QThread::currentThread());
    ASSERT_TRUE(job.wasRead());
    EXPECT_FALSE(job.timedOut());
    std::unique_ptr<KTSealedTextDocument> document = job.takeDocument();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->thread(), QThread::currentThread());
    EXPECT_EQ(document->toPlainText(), QStringLiteral("a bold word"));
    EXPECT_EQ(document->defaultFont().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(document->isUndoRedoEnabled());
    EXPECT_FALSE(job.takeDocument()) << "handed over once";
}

// Past the deadline the read is given up: the job says so at once, and the thread, let go later,
// ends on its own with what it read. So does a read whose job is dropped, and one past the bounds
// says it was not read.
TEST(KTTextReadJob, AReadPastItsDeadlineOrDroppedEndsOnItsOwn)
{
    const int deadline = KTTextReadJob::deadline();
    KTTextReadJob::setDeadline(0);
    HeldRead late;
    {
        KTTextReadJob job(late.read(QStringLiteral("<p>late</p>")), QFont());
        job.start();
        ASSERT_TRUE(KTTestWait::until([&] { return job.isFinished(); }));
        EXPECT_TRUE(job.timedOut());
        EXPECT_FALSE(job.wasRead());
        EXPECT_FALSE(job.takeDocument());
    }
    KTTextReadJob::setDeadline(deadline);
    late.released->store(true);

    HeldRead dropped;
    auto job = std::make_unique<KTTextReadJob>(dropped.read(QStringLiteral("<p>dropped</p>")), QFont());
    job->start();
    ASSERT_TRUE(KTTestWait::until([&] { return dropped.on->load() != nullptr; }));
    job.reset();
    dropped.released->store(true);
    ASSERT_TRUE(KTTestWait::until([] { return KTTextReadJob::readersRunning() == 0; }));

    KTTextReadJob past([](QTextDocument* into) { return KTSealedTextDocument::setBoundedHtml(into, QStringLiteral("<div>").repeated(300), QString()); },
                       QFont());
    past.start();
    ASSERT_TRUE(KTTestWait::until([&] { return past.isFinished(); }));
    EXPECT_FALSE(past.timedOut());
    EXPECT_FALSE(past.wasRead());
    EXPECT_FALSE(past.takeDocument());
}
