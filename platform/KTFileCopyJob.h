#pragma once
// A copy of a file or folder tree (KTFileSystem::copyPath) made on a worker thread with a
// progress window (KTProgressJob), so that the window's thread goes on drawing and answering
// while it runs. Cancel stops the copy and removes what was copied at once.

#include "platform/KTProgressJob.h"

#include <QString>

class QWidget;

class KTFileCopyJob {
public:
    // Copies source to target (see KTFileSystem::copyPath) and answers when the copy has ended:
    // true when it is complete. Otherwise error tells why, and cancelled (when given) whether
    // the user stopped it. The progress window shows message; without a GUI, or off the
    // window's thread, the copy runs without one.
    static bool copy(const QString& source, const QString& target, const QString& message, QString* error = nullptr,
                     bool* cancelled = nullptr, QWidget* parent = nullptr);

    // How long a copy runs before its progress window shows, in milliseconds (500 by default).
    static int showDelay();
    static void setShowDelay(int milliseconds);
    // The object name of the progress window (for tests).
    static QString windowName() { return KTProgressJob::windowName(); }
};
