#pragma once
// The mark that a copy of the program has a document open, so that another copy (another
// person's, on this computer or another one sharing the folder) can say the document is in use.
//
// The mark is a small hidden file beside the document, ".<name>.lock", holding the login name,
// the computer's name and the process id of the copy that has it open, and locked by that copy
// (an open-file-description lock: the kernel lets it go when the copy ends, however it ends, and
// no other file opened or closed in the process touches it). A mark whose lock nobody holds is
// left over from a copy that ended and counts for nothing; it is taken over. Nothing inside the
// document is touched, so a save, which replaces the whole document, keeps the mark.
//
// Where no mark can be made (a read-only folder, a document in the program's resources) the
// document is simply not marked.

#include <QString>

class KTDocumentLock {
public:
    // Tries to take the lock of the document at documentPath.
    explicit KTDocumentLock(const QString& documentPath);
    // Lets the lock go and removes the mark.
    ~KTDocumentLock();
    KTDocumentLock(const KTDocumentLock&) = delete;
    KTDocumentLock& operator=(const KTDocumentLock&) = delete;

    // This copy holds the lock.
    bool isHeld() const { return fd_ >= 0; }
    // Another copy holds it; holder() tells who, as its mark says ("ann on “desk-3”"), or is
    // empty when the mark cannot be read.
    bool isInUse() const { return inUse_; }
    QString holder() const { return holder_; }

    static QString markPath(const QString& documentPath);

private:
    QString mark_;
    int fd_ = -1;
    bool inUse_ = false;
    QString holder_;
};
