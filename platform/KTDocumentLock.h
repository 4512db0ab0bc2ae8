#pragma once
// The mark that a copy of the program has a document open, so that another copy (another
// person's, on this computer or another one sharing the folder) can say the document is in use.
//
// The mark is a small hidden file beside the document, ".<name>.lock", holding the login name,
// the computer's name and the process id of the copy named by it. Two open-file-description locks
// on it (the kernel lets them go when a copy ends, however it ends, and no other file opened or
// closed in the process touches them) say who has the document:
//   - every copy that has the document open holds a shared lock on its presence byte, so that
//     the document stays marked as long as any copy has it, whichever opened it first;
//   - the copy whose name the mark holds holds the exclusive lock of its owner byte. A copy that
//     opened the document while another had it takes that over (and writes its own name) once
//     the other lets it go: takeOver().
// A mark that no copy holds is left over from copies that ended and counts for nothing; it is
// taken over. The last copy to let the document go removes the mark. Nothing inside the document
// is touched, so a save, which replaces the whole document, keeps the mark.
//
// The mark is only ever a plain file of one link: a link, a pipe, a folder, a device or a file of
// several names at the mark's name is neither read nor written, and the document's use cannot be
// told (problem() says why). Where no mark can be made (a read-only folder, a document in the
// program's resources) the document is simply not marked.

#include <QString>

class KTDocumentLock {
public:
    // Marks the document at documentPath as open in this copy, where it can.
    explicit KTDocumentLock(const QString& documentPath);
    // Lets the document go; the last copy to have it removes the mark.
    ~KTDocumentLock();
    KTDocumentLock(const KTDocumentLock&) = delete;
    KTDocumentLock& operator=(const KTDocumentLock&) = delete;

    // The mark names this copy.
    bool isHeld() const { return owner_; }
    // This copy keeps the document marked (it may not be the one the mark names).
    bool isPresent() const { return fd_ >= 0; }
    // Another copy had the document open when this one looked; holder() tells who, as its mark
    // says ("ann on “desk-3”"), or is empty when that cannot be read.
    bool isInUse() const { return inUse_; }
    QString holder() const { return holder_; }
    // Whether another copy has the document open cannot be told: something other than a mark of
    // the program's is at the mark's name. problem() says what, for the person.
    bool cannotTell() const { return !problem_.isEmpty(); }
    QString problem() const { return problem_; }

    // Once the copy that the mark names let the document go, this copy writes its own name in the
    // mark (making a new one when the old one was removed). True when this copy is named now.
    bool takeOver();
    // takeOver() can ever succeed: this copy keeps a mark it may write.
    bool mayTakeOver() const { return fd_ >= 0 && writable_; }

    static QString markPath(const QString& documentPath);

private:
    void mark();
    void release();

    QString mark_;
    int fd_ = -1;
    bool writable_ = false;
    bool owner_ = false;
    bool marking_ = false;
    bool inUse_ = false;
    QString holder_;
    QString problem_;
};
