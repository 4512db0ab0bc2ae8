#pragma once
// A copy of a file or folder tree (KTFileSystem::copyPath) made on a worker thread, so that the
// window's thread goes on drawing and answering while it runs. A copy that takes longer than a
// moment shows a progress window with a Cancel button; Cancel stops the copy and removes what
// was copied at once.
//
// The caller waits for the end in a local event loop. Until the progress window shows, user
// input waits too (nothing new starts meanwhile); the window is application-modal, so that only
// its Cancel button takes input while it is up.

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
    static QString windowName() { return QStringLiteral("KTFileCopyProgress"); }
};
