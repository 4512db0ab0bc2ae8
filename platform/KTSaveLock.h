#pragma once
// Keeps the saves of one document apart, across the copies of the program and the accounts that
// share its folder. A save holds it from its last look at the document on the disk until its own
// is in place, so that no two saves both find the document as they last knew it and then both
// replace it: the later one finds what the earlier one saved.
//
// The lock is an flock() on a small empty hidden file beside the document, ".<name>.save-lock",
// made for the time of the lock and removed by its holder at the end. The kernel lets the lock go
// when a copy ends, however it ends. The file is only ever a plain file of one link: anything else
// at its name (a link, a pipe, a folder) is not opened, and the save is refused, saying why.
//
// A save holds it for moments (a look at the document and two renames). What reads the document
// as one saved state (opening it, a backup) holds it while it copies the document, so that no
// save replaces it midway. A copy that finds it taken waits for it: take() waits off the window's
// thread, saying so in a progress window whose Cancel ends the wait.

#include <QString>
#include <functional>
#include <memory>

class QWidget;

class KTSaveLock {
public:
    // Takes the lock of the document at documentPath, waiting while another copy holds it;
    // waiting (when given) is told once when it has to wait.
    // goOn (when given) is asked between two tries; false ends the wait unheld (cancelled()).
    // bounded: the wait ends unheld after the wait limit (setWaitLimit).
    explicit KTSaveLock(const QString& documentPath, const std::function<void()>& waiting = {},
                        const std::function<bool()>& goOn = {}, bool bounded = true);
    ~KTSaveLock();
    KTSaveLock(const KTSaveLock&) = delete;
    KTSaveLock& operator=(const KTSaveLock&) = delete;

    bool isHeld() const { return fd_ >= 0; }
    // Whether the wait for another copy's lock was ended by goOn.
    bool wasCancelled() const { return cancelled_; }
    // Why it could not be taken, for the person.
    QString error() const { return error_; }

    // Takes the lock at once when no other copy holds it; else waits for it on a worker thread, a
    // progress window on parent saying waitText() with a Cancel (cancelled() when it was used).
    // With a progress window the wait lasts as long as the person lets it; without one (no
    // window's thread) for the bounded time. waiting (when given) is told once before the wait.
    static std::unique_ptr<KTSaveLock> take(const QString& documentPath, QWidget* parent,
                                            const std::function<void()>& waiting = {});
    // What the progress window of a wait says, and why a lock is not held after its Cancel.
    static QString waitText(const QString& fileName);
    static QString cancelledText();

    static QString lockPath(const QString& documentPath);
    // Removes the lock file a killed save left, unless a copy holds it.
    static void removeLeftOver(const QString& documentPath);
    // For tests: how long a save waits for another copy's before it gives up (milliseconds).
    static void setWaitLimit(int milliseconds);

private:
    KTSaveLock() = default;

    QString path_;
    int fd_ = -1;
    QString error_;
    bool cancelled_ = false;
};
