#include "platform/KTFileCopyJob.h"

#include "platform/KTFileSystem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

namespace {

std::atomic<int> gShowDelay{500};

// What the copying thread and the waiting one share.
struct Copy {
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic_bool cancel{false};
    std::atomic_bool finished{false};
    bool ok = false;  // written before finished, read after it
    QString error;
};

}  // namespace

int KTFileCopyJob::showDelay() { return gShowDelay.load(); }

void KTFileCopyJob::setShowDelay(int milliseconds) { gShowDelay.store(qMax(0, milliseconds)); }

bool KTFileCopyJob::copy(const QString& source, const QString& target, const QString& message, QString* error,
                         bool* cancelled, QWidget* parent)
{
    auto copy = std::make_shared<Copy>();
    std::thread worker([copy, source, target] {
        copy->ok = KTFileSystem::copyPath(source, target, &copy->error, [copy](qint64 done, qint64 total) {
            copy->done.store(done, std::memory_order_relaxed);
            copy->total.store(total, std::memory_order_relaxed);
            return !copy->cancel.load(std::memory_order_relaxed);
        });
        copy->finished.store(true, std::memory_order_release);
    });

    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app && QThread::currentThread() == app->thread()) {
        QEventLoop loop;
        QElapsedTimer clock;
        clock.start();
        QPointer<QProgressDialog> dialog;
        QTimer tick;
        tick.setInterval(20);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (copy->finished.load(std::memory_order_acquire)) {
                loop.quit();
                return;
            }
            if (!dialog) {
                if (clock.elapsed() >= showDelay())
                    loop.quit();
                return;
            }
            const qint64 total = copy->total.load(std::memory_order_relaxed);
            const qint64 done = copy->done.load(std::memory_order_relaxed);
            dialog->setValue(total > 0 ? int(qBound(qint64(0), done * 1000 / total, qint64(999))) : 0);
        });
        tick.start();
        // Until the progress window shows, input waits: nothing else starts meanwhile. A loop
        // left for another reason (the application quits) ends the wait.
        if (showDelay() > 0)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!copy->finished.load(std::memory_order_acquire) && clock.elapsed() >= showDelay()) {
            dialog = new QProgressDialog(message, QStringLiteral("Cancel"), 0, 1000, parent);
            dialog->setObjectName(windowName());
            dialog->setWindowTitle(QApplication::applicationDisplayName());
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->setAutoClose(false);
            dialog->setAutoReset(false);
            dialog->setMinimumDuration(0);
            QObject::connect(dialog, &QProgressDialog::canceled, dialog, [copy] { copy->cancel.store(true); });
            dialog->show();
            loop.exec();
        }
        // Leaving early stops the copy: it must not outlive the wait.
        if (!copy->finished.load(std::memory_order_acquire))
            copy->cancel.store(true);
        delete dialog;
    }
    worker.join();
    if (cancelled)
        *cancelled = !copy->ok && copy->cancel.load();
    if (!copy->ok && error)
        *error = copy->error;
    return copy->ok;
}
