// Formatted text tried by the reader process, then read off the window's thread: each outcome
// (edited, costly and shown from the reader's pages, too tall, past the bounds, past the deadline,
// a reader that fails, crashes or answers nonsense), the window answering while a cheap text is
// read here, and a reader given up or dropped killed at once.
#include "platform/KTSealedTextDocument.h"
#include "platform/KTTextReadJob.h"
#include "platform/testing/KTTestWait.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

using Outcome = KTTextReadJob::Outcome;

// Tables nested `depth` deep: Qt's layout time doubles with each level.
QString nestedTables(int depth)
{
    return QStringLiteral("<table border=1><tr><td>").repeated(depth) + QStringLiteral("x")
           + QStringLiteral("</td></tr></table>").repeated(depth);
}

KTTextReadJob::Geometry paged()
{
    KTTextReadJob::Geometry g;
    g.width = 300;
    g.pageSize = QSizeF(300, 400);
    g.frameMargins = QMarginsF(20, 20, 20, 20);
    g.sheetHeight = 392;
    g.font = QFont(QStringLiteral("DejaVu Sans"), 12);
    g.pointDevice = true;
    return g;
}

// Runs a job over the HTML to its end.
struct Tried {
    std::unique_ptr<KTTextReadJob> job;
    Tried(const QString& html, const KTTextReadJob::Geometry& geometry, bool plain = false)
    {
        job = std::make_unique<KTTextReadJob>(KTTextReadJob::Text{html, plain}, geometry, [html](QTextDocument* into) {
            if (html.startsWith(QLatin1Char('<')))
                return KTSealedTextDocument::setBoundedHtml(into, html, QString());
            into->setPlainText(html);
            return true;
        });
        job->start();
        EXPECT_TRUE(KTTestWait::until([&] { return job->isFinished(); }));
    }
};

struct Settings {
    int deadline = KTTextReadJob::deadline();
    int budget = KTTextReadJob::editingBudget();
    qint64 memory = KTTextReadJob::memoryLimit();
    ~Settings()
    {
        KTTextReadJob::setDeadline(deadline);
        KTTextReadJob::setEditingBudget(budget);
        KTTextReadJob::setMemoryLimit(memory);
        KTTextReadJob::setReaderProgram(QString());
    }
};

bool readersGone()
{
    return KTTestWait::until([] { return KTTextReadJob::readerProcessesRunning() == 0 && KTTextReadJob::readersRunning() == 0; });
}

}  // namespace

// A cheap text is read here, off the window's thread, once the reader measured it; the window
// answers meanwhile (an event posted then runs before the read may end).
TEST(KTTextReadJob, ACheapTextIsReadHereOffTheWindowsThread)
{
    auto released = std::make_shared<std::atomic_bool>(false);
    auto on = std::make_shared<std::atomic<QThread*>>(nullptr);
    KTTextReadJob::setReadHook([released, on] {
        on->store(QThread::currentThread());
        while (!released->load())
            QThread::msleep(1);
    });
    KTTextReadJob job({QStringLiteral("<p>a <b>bold</b> word</p>"), false}, paged(), [](QTextDocument* into) {
        return KTSealedTextDocument::setBoundedHtml(into, QStringLiteral("<p>a <b>bold</b> word</p>"), QString());
    });
    job.start();
    ASSERT_TRUE(KTTestWait::until([&] { return on->load() != nullptr; }));
    QTimer::singleShot(0, [&] { released->store(true); });
    ASSERT_TRUE(KTTestWait::until([&] { return job.isFinished(); }));
    KTTextReadJob::setReadHook({});
    EXPECT_NE(on->load(), QThread::currentThread());
    EXPECT_EQ(job.outcome(), Outcome::Editable);
    ASSERT_TRUE(job.wasRead());
    EXPECT_TRUE(job.answer().withinBounds);
    EXPECT_EQ(job.answer().pages, 1);
    std::unique_ptr<KTSealedTextDocument> document = job.takeDocument();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->thread(), QThread::currentThread());
    EXPECT_EQ(document->toPlainText(), QStringLiteral("a bold word"));
    EXPECT_EQ(document->defaultFont().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_FALSE(job.takeDocument()) << "handed over once";
    EXPECT_TRUE(readersGone());
}

// Every outcome of the reader's answer, and of a reader that gives none.
TEST(KTTextReadJob, EachShapeOfTextEndsInItsOutcome)
{
    const Settings kept;
    QTemporaryDir dir;
    const QString crashing = dir.filePath(QStringLiteral("crashing"));
    {
        QFile script(crashing);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nkill -SEGV $$\n");
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    KTTextReadJob::Geometry unpaged = paged();
    unpaged.pageSize = QSizeF();
    const struct {
        const char* label;
        QString text;
        KTTextReadJob::Geometry geometry;
        int budget;  // -1: as it is
        QString program;
        Outcome outcome;
        bool pages;
        int read;  // -1: either (a costly text is read here only when its read alone was short)
    } cases[] = {
        {"plain characters", QStringLiteral("plain words"), paged(), -1, {}, Outcome::Editable, false, 1},
        {"costly, paged: drawn", QStringLiteral("<h1>Title</h1><p>words</p>"), paged(), 0, {}, Outcome::Costly, true, -1},
        {"costly, not paged", QStringLiteral("<p>words</p>"), unpaged, 0, {}, Outcome::Costly, false, -1},
        {"a picture too tall", QStringLiteral("<img src=\"x.png\" height=\"100000000\">"), paged(), -1, {}, Outcome::TooTall, false, 0},
        {"a margin too tall", QStringLiteral("<p style=\"margin-top: 1000000000px\">x</p>"), paged(), -1, {}, Outcome::TooTall, false, 0},
        {"a cell padding too tall", QStringLiteral("<table cellpadding=1000000000><tr><td>x</td></tr></table>"), paged(), -1, {}, Outcome::TooTall, false, 0},
        {"past the bounds", QStringLiteral("<div>").repeated(300), paged(), -1, {}, Outcome::PastBounds, false, 0},
        {"no reader", QStringLiteral("<p>x</p>"), paged(), -1, dir.filePath(QStringLiteral("none")), Outcome::Failed, false, 0},
        {"a reader that fails", QStringLiteral("<p>x</p>"), paged(), -1, QStringLiteral("/bin/false"), Outcome::Failed, false, 0},
        {"a reader that crashes", QStringLiteral("<p>x</p>"), paged(), -1, crashing, Outcome::Failed, false, 0},
        {"a reader that answers nonsense", QStringLiteral("<p>x</p>"), paged(), -1, QStringLiteral("/bin/echo"), Outcome::Failed, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        KTTextReadJob::setEditingBudget(c.budget < 0 ? kept.budget : c.budget);
        KTTextReadJob::setReaderProgram(c.program);
        struct Tried run(c.text, c.geometry, !c.text.startsWith(QLatin1Char('<')));
        EXPECT_EQ(run.job->outcome(), c.outcome);
        if (c.read >= 0)
            EXPECT_EQ(run.job->wasRead(), c.read == 1);
        const QList<QByteArray> pages = run.job->takePages();
        EXPECT_EQ(!pages.isEmpty(), c.pages);
        for (const QByteArray& page : pages) {
            const QImage picture = QImage::fromData(page, "PNG");
            EXPECT_EQ(picture.size(), QSize(600, 784)) << "the sheet at twice the points";
        }
    }
    EXPECT_TRUE(readersGone());
}

// A reader given up (at its deadline, past its memory, or with its job dropped) is killed at
// once: no reader process is left at work, and a later text is read as before.
TEST(KTTextReadJob, AReaderGivenUpIsKilledAtOnce)
{
    const Settings kept;
    KTTextReadJob::setDeadline(300);
    {
        struct Tried late(nestedTables(40), paged());
        EXPECT_EQ(late.job->outcome(), Outcome::TimedOut);
        EXPECT_TRUE(late.job->timedOut());
        EXPECT_FALSE(late.job->wasRead());
    }
    EXPECT_TRUE(readersGone());
    KTTextReadJob::setDeadline(kept.deadline);

    KTTextReadJob::setMemoryLimit(qint64(1) << 20);
    {
        struct Tried big(nestedTables(40), paged());
        EXPECT_EQ(big.job->outcome(), Outcome::Failed);
    }
    KTTextReadJob::setMemoryLimit(kept.memory);
    EXPECT_TRUE(readersGone());

    for (int i = 0; i < 3; ++i) {
        auto job = std::make_unique<KTTextReadJob>(KTTextReadJob::Text{nestedTables(40), false}, paged(), KTTextReadJob::Read());
        job->start();
        ASSERT_TRUE(KTTestWait::until([] { return KTTextReadJob::readerProcessesRunning() > 0; }));
        job.reset();
    }
    EXPECT_TRUE(readersGone());

    struct Tried after(QStringLiteral("<p>after</p>"), paged());
    EXPECT_EQ(after.job->outcome(), Outcome::Editable);
}
