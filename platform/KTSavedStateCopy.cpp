#include "platform/KTSavedStateCopy.h"

#include "platform/KTFileCopyJob.h"
#include "platform/KTFileSystem.h"
#include "platform/KTProgressJob.h"
#include "platform/KTSaveLock.h"

#include <QFileInfo>

#include <memory>

bool KTSavedStateCopy::copy(const QString& source, const QString& target, const QString& message, QString* error,
                            bool* cancelled, QWidget* parent, KTFileStamp* stamp)
{
    if (cancelled)
        *cancelled = false;
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // The program's own resources are never saved.
    const bool resource = source.startsWith(QLatin1Char(':'));
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::unique_ptr<KTSaveLock> lock;
        if (!resource) {
            lock = KTSaveLock::take(source, parent);
            if (lock->wasCancelled()) {
                if (cancelled)
                    *cancelled = true;
                return fail(QStringLiteral("The copy was cancelled."));
            }
            // Not held for another reason (no lock can be made beside the document): the looks
            // before and after the copy stand in for it.
        }
        const KTFileStamp before = KTFileStamp::ofPath(source);
        KTFileStamp after;
        bool copied = false;
        QString why;
        // The lock goes on the working thread as soon as the copy ends: a save of this program
        // that waits for it meanwhile (in a turn of the events this wait runs) never waits for
        // this wait to end.
        const bool ran = KTProgressJob::run(
            [&](const KTProgressJob::Progress& progress) {
                copied = KTFileSystem::copyPath(source, target, &why, progress);
                after = KTFileStamp::ofPath(source);
                lock.reset();
            },
            message, parent, KTFileCopyJob::showDelay());
        if (!copied) {
            if (cancelled)
                *cancelled = !ran;
            return fail(why);
        }
        if (before == after) {
            if (stamp)
                *stamp = before;
            return true;
        }
        // Written during the copy by a writer that takes no lock: the copy may mix two states.
        KTFileSystem::removePath(target);
    }
    return fail(QStringLiteral("“%1” kept changing while it was being copied. Try again once no other program writes it.")
                    .arg(QFileInfo(source).fileName()));
}
