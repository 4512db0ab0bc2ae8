#include "platform/KTProgressJob.h"
#include "platform/KTWorkHold.h"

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

std::function<void()>& progressHook()
{
    static std::function<void()> hook;
    return hook;
}

// What the working thread and the waiting one share.
struct Shared {
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic_bool cancel{false};
    std::atomic_bool finished{false};
};

}  // namespace

int KTProgressJob::showDelay() { return gShowDelay.load(); }

void KTProgressJob::setShowDelay(int milliseconds) { gShowDelay.store(qMax(0, milliseconds)); }

void KTProgressJob::setProgressHook(std::function<void()> hook) { progressHook() = std::move(hook); }

QProgressDialog* KTProgressJob::progressWindow(const QString& message, QWidget* parent, const QString& objectName)
{
    auto* dialog = new QProgressDialog(message, QStringLiteral("Cancel"), 0, 1000, parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(QApplication::applicationDisplayName());
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    return dialog;
}

bool KTProgressJob::run(const std::function<void(const Progress& progress)>& work, const QString& message,
                        QWidget* parent, int delay)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) {
        work([](qint64, qint64) { return true; });
        return true;
    }
    if (delay < 0)
        delay = showDelay();
    auto shared = std::make_shared<Shared>();
    std::thread worker([shared, &work, hook = progressHook()] {
        work([shared, &hook](qint64 done, qint64 total) {
            if (hook)
                hook();
            shared->done.store(done, std::memory_order_relaxed);
            shared->total.store(total, std::memory_order_relaxed);
            return !shared->cancel.load(std::memory_order_relaxed);
        });
        shared->finished.store(true, std::memory_order_release);
    });

    QEventLoop loop;
    // The window's events run while the work does (timers, a script's requests): what the work
    // serves stays meanwhile, and a close that comes all the same cancels it.
    const KTWorkHold hold(parent, [shared] { shared->cancel.store(true); });
    QElapsedTimer clock;
    clock.start();
    QPointer<QProgressDialog> dialog;
    QTimer tick;
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (shared->finished.load(std::memory_order_acquire)) {
            loop.quit();
            return;
        }
        if (!dialog) {
            if (clock.elapsed() >= delay)
                loop.quit();
            return;
        }
        const qint64 total = shared->total.load(std::memory_order_relaxed);
        const qint64 done = shared->done.load(std::memory_order_relaxed);
        // Before its total is known the bar only shows that the work goes on.
        dialog->setMaximum(total > 0 ? 1000 : 0);
        dialog->setValue(total > 0 ? int(qBound(qint64(0), done * 1000 / total, qint64(999))) : 0);
    });
    tick.start();
    // Until the progress window shows, input waits: nothing else starts meanwhile. A loop left
    // for another reason (the application quits) ends the wait.
    if (delay > 0)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!shared->finished.load(std::memory_order_acquire) && clock.elapsed() >= delay) {
        dialog = progressWindow(message, parent, windowName());
        QObject::connect(dialog, &QProgressDialog::canceled, dialog, [shared] { shared->cancel.store(true); });
        dialog->show();
        loop.exec();
    }
    // Leaving early stops the work: it must not outlive the wait.
    if (!shared->finished.load(std::memory_order_acquire))
        shared->cancel.store(true);
    delete dialog;
    worker.join();
    return !shared->cancel.load();
}
