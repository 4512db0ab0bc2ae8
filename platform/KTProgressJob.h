#pragma once
// Long work (a copy of a document's files, the read of a large archive) run on a worker thread,
// so that the window's thread goes on drawing and answering while it runs. Work that takes longer
// than a moment shows a progress window with a Cancel button; Cancel asks the work to stop, which
// it does at its next report of progress.
//
// The caller waits for the end in a local event loop. Until the progress window shows, user
// input waits too (nothing new starts meanwhile); the window is application-modal, so that only
// its Cancel button takes input while it is up.

#include <QString>
#include <functional>

class QProgressDialog;
class QWidget;

class KTProgressJob {
public:
    // Told how far the work has come (done of total; a total of 0 is not known yet); answers
    // false once the work is to stop.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // Runs work on a thread of its own and answers when it has ended: true unless Cancel was
    // pressed. The progress window shows message once the work has run showDelay milliseconds
    // (a negative delay: this class's own, showDelay()); without a GUI, or off the window's
    // thread, the work runs on the caller's thread without one.
    static bool run(const std::function<void(const Progress& progress)>& work, const QString& message,
                    QWidget* parent = nullptr, int showDelay = -1);

    // How long work runs before its progress window shows, in milliseconds (500 by default).
    static int showDelay();
    static void setShowDelay(int milliseconds);
    // The object name of the progress window (for tests).
    static QString windowName() { return QStringLiteral("KTProgressWindow"); }
    // A progress window as these show it (application-modal, 0 to 1000, a Cancel button, kept
    // up until deleted), not shown yet; other long work (a movie's export) shows its own so.
    static QProgressDialog* progressWindow(const QString& message, QWidget* parent, const QString& objectName);
    // Called on the working thread at each report of progress, before it is answered (tests:
    // to hold the work until the window has been used).
    static void setProgressHook(std::function<void()> hook);
};
