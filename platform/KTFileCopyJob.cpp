/*
 * Hands a KTFileSystem::copyPath call to KTProgressJob::run and combines both results into one
 * answer.
 */
#include "platform/KTFileCopyJob.h"

#include "platform/KTFileSystem.h"

#include "platform/KTProgressJob.h"

#include <atomic>

namespace {

std::atomic<int> gShowDelay{500};

}  // namespace

int KTFileCopyJob::showDelay() { return gShowDelay.load(); }

// A negative delay is stored as 0.
void KTFileCopyJob::setShowDelay(int milliseconds) { gShowDelay.store(qMax(0, milliseconds)); }

bool KTFileCopyJob::copy(const QString& source, const QString& target, const QString& message, QString* error,
                         bool* cancelled, QWidget* parent)
{
    bool ok = false;
    QString why;
    // The lambda writes ok and why by reference, so run() must not return before it ends.
    const bool ran = KTProgressJob::run(
        [&](const KTProgressJob::Progress& progress) { ok = KTFileSystem::copyPath(source, target, &why, progress); }, message,
        parent, showDelay());
    // A copy that completed is never reported as cancelled, whatever run() returned.
    if (cancelled)
        *cancelled = !ok && !ran;
    if (!ok && error)
        *error = why;
    return ok;
}
