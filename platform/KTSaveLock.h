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
// The lock is held for moments (a look at the document and two renames): a copy that finds it
// taken waits for it, a bounded time, for as long as its caller lets it.

#include <QString>
#include <functional>

class KTSaveLock {
public:
    // Takes the lock of the document at documentPath, waiting while another copy holds it;
    // waiting (when given) is told once when it has to wait.
    // goOn (when given) is asked between two tries; false ends the wait unheld (cancelled()).
    explicit KTSaveLock(const QString& documentPath, const std::function<void()>& waiting = {},
                        const std::function<bool()>& goOn = {});
    ~KTSaveLock();
    KTSaveLock(const KTSaveLock&) = delete;
    KTSaveLock& operator=(const KTSaveLock&) = delete;

    bool isHeld() const { return fd_ >= 0; }
    // Whether the wait for another copy's lock was ended by goOn.
    bool wasCancelled() const { return cancelled_; }
    // Why it could not be taken, for the person.
    QString error() const { return error_; }

    static QString lockPath(const QString& documentPath);
    // Removes the lock file a killed save left, unless a copy holds it.
    static void removeLeftOver(const QString& documentPath);
    // For tests: how long a save waits for another copy's before it gives up (milliseconds).
    static void setWaitLimit(int milliseconds);

private:
    QString path_;
    int fd_ = -1;
    QString error_;
    bool cancelled_ = false;
};
