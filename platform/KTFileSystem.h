#pragma once
// File operations the document layer needs beyond QFile/QDir: recursive copy and removal that
// report their first failure, flushing written files to disk, and the atomic exchange of two
// paths (a directory package included) so that a save replaces the old package in one step.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <sys/stat.h>

namespace KTFileSystem {

// Progress of a copy: the bytes copied so far of those to copy. Answering false stops the copy.
using CopyProgress = std::function<bool(qint64 done, qint64 total)>;

// Copies a file or a whole folder tree of plain files and folders to target (which must not
// exist) as a private copy: files 0600, folders 0700. Only the data of a file is copied: the
// holes of a sparse file stay holes. A link, FIFO, device or socket anywhere in the tree fails
// the copy (nothing is skipped). progress (when given) hears of every few megabytes copied and
// may stop the copy. On failure or a stop the partial copy is removed at once and error (when
// given) tells what failed.
bool copyPath(const QString& source, const QString& target, QString* error = nullptr, const CopyProgress& progress = {});
// For tests: called on the copying thread after each piece of a file is copied.
void setCopyChunkHook(std::function<void()> hook);

// Looks at a tree before it is read or copied, without following links: true when it holds
// only plain files and folders, at most maxEntries of them; bytes (when given) is the sum of
// the files' sizes, diskBytes the part of them a copy writes (their data, holes left out).
// Otherwise error names the first entry refused.
bool checkPlainTree(const QString& path, qint64 maxEntries, qint64* bytes, QString* error = nullptr,
                    qint64* diskBytes = nullptr);

// Whether a link at the path is refused or followed to the file it names.
enum class Links { Refuse, Follow };

// A regular file opened for reading without waiting: the entry is looked at before it is opened
// (a named pipe, a device, a socket or a folder is never opened: opening a pipe waits for a
// writer, opening a device may do something) and again once open, in case another entry came to
// the path in between. With maxBytes (0 or more), a regular file that the look finds empty or
// larger than maxBytes is not opened either: nothing of it would be read (fd -1, error 0, status
// that file's).
struct PlainFile {
    int fd = -1;            // open for reading, closed by the caller; -1 when refused
    struct stat status {};  // the open file's; when it was refused for its kind, that entry's
    int error = 0;          // errno of a look or an open that failed; 0 when refused for its kind
};
PlainFile openPlainFile(const QString& path, Links links = Links::Refuse, qint64 maxBytes = -1);

// Reads a plain file (never a FIFO or device; a link only with Links::Follow) of at most
// maxBytes; its size is checked before it is opened and again once open, and nothing past that
// size is read. A file that says it is empty is not opened (true, with nothing read).
bool readPlainFile(const QString& path, qint64 maxBytes, QByteArray* contents, QString* error = nullptr,
                   Links links = Links::Refuse);

// Free bytes on the file system of path (-1 when unknown).
qint64 availableBytes(const QString& path);

// The folder of this user's working copies: "kelto" in the user's runtime folder
// ($XDG_RUNTIME_DIR) where there is one, else "kelto-<uid>" in the temporary folder. The first
// that is (or can be made) a folder of the user's own, mode 0700, and has room for bytesNeeded
// (with some to spare) is answered; empty, and error, when none.
QString privateFolder(qint64 bytesNeeded = 0, QString* error = nullptr);
// Both places privateFolder() may answer, whether or not they exist.
QStringList privateFolderCandidates();

// Names of working copies and of hidden save folders carry the id of the process that made
// them: "<pid>-<rest>". True when name was made by a process that has ended.
QString processTaggedName(const QString& rest);
bool isOrphanedName(const QString& name);
// Removes, in folder, the entries named by ended processes (and only those).
int removeOrphans(const QString& folder, const QString& prefix = QString());

// Removes a file or a folder tree; true when nothing is left at path.
bool removePath(const QString& path);

// The extensions of document packages: a folder whose name ends in one of them (in any case) is
// one document, never a folder to enter or to write into ("kelto").
QStringList documentPackageExtensions();
// The outermost package (a folder with one of the extensions) that path is or lies in, as path
// names it, or else as the disk names it with its links followed; empty when there is none. path
// itself need not exist.
QString packageAround(const QString& path, const QStringList& extensions = documentPackageExtensions());

// Removes what a save replaced: the old document, now at path beside target. Where this account
// may not empty a folder of it (another account's package in a folder of a shared group, a
// read-only volume), none of it is removed: it keeps its contents under a visible name beside
// target, "NAME (old copy).EXT" (numbered when that is taken), so that it never lingers unseen.
// Answers "" once nothing is left at path, else where what is left stays, with why (when given)
// saying why it could not be removed.
QString removeReplaced(const QString& path, const QString& target, QString* why = nullptr);

// Gives the tree at path the permissions of the tree at model, the document it is about to
// replace: each file and folder the read, write and execute bits (and, where this account may,
// the group) of the entry of the same place in model; an entry model lacks those of model itself
// (a file without its execute bits). Failures are ignored: the entry keeps the permissions it was
// made with.
void keepPermissions(const QString& model, const QString& path);
// The mode keepPermissions() gives an entry whose model has the mode model: its read, write and
// execute bits, and a folder's set-group-ID bit with its group. Never the set-user-ID bit, a
// file's set-group-ID bit or the sticky bit. When the entry could not be given the model's group
// (groupKept false), the group it has instead gets no more than everyone else.
mode_t keptMode(mode_t model, bool folder, bool groupKept);

// Flushes a file, or every file of a folder tree and the folders themselves, to the disk.
bool syncPath(const QString& path);

// Puts source in place of target in one step: when target exists the two are exchanged
// atomically (target then holds source's contents and source the old target); otherwise source
// is renamed to target. Both must lie on the same file system. When the kernel cannot exchange
// atomically the old target is first renamed aside and restored on failure.
// exchanged (when given) tells whether source now holds the old target, to be removed.
// aside names the place of the old target in that case (a fresh hidden sibling when empty); step
// (when given) is told "aside" once the old target is there.
bool replacePath(const QString& source, const QString& target, bool* exchanged, QString* error = nullptr,
                 const QString& aside = QString(), const std::function<void(const QString&)>& step = {});
// For tests: behave as on a file system without atomic exchange.
void setAtomicExchangeDisabled(bool disabled);

// The hidden siblings of a document being saved: ".<name>.saving-<tag>" (the new document being
// written) and ".<name>.old-<tag>" (the old one moved aside where there is no atomic exchange);
// tag is processTaggedName() of a random text, the same for both.
QString saveSibling(const QString& target, const QString& kind, const QString& tag);
// After a save killed between the two renames of a replace without atomic exchange there is no
// target but its hidden siblings: puts the new one back (it was complete before the old one
// moved), else the old one. Only siblings of ended processes are touched. True when the target
// was restored.
bool recoverInterruptedSave(const QString& target);
// Recovers the target when needed, then removes the hidden siblings left by ended processes (and
// a save lock that no copy holds).
void cleanInterruptedSaves(const QString& target);

// A file name that does not exist yet in folder, built from base and a random suffix.
QString uniqueSiblingName(const QString& folder, const QString& base);

}  // namespace KTFileSystem
