#pragma once
// One backup request of a document: the entries to back up (by their indexes, or all of them)
// of its list of backup destinations.
//
// Every entry's request is announced on the session bus as the signal "DVAddEventNotification"
// (interface org.kelto.Kelto, path /org/kelto/Kelto) for an outside backup agent. Its one
// argument is a map of the entry's keys, the password left out (a secret is never broadcast),
// dates as ISO 8601 text, and "FILEWRAPPER": the path of the document's saved package, which the
// agent reads itself.
//
// A "File" destination is backed up by the program: the saved package is copied as one saved
// state (KTSavedStateCopy: under the save lock that saves share, so that a save meanwhile waits
// and the copy never holds the database of one save beside the objects of another) on a worker
// thread (a progress window with Cancel shows when it takes a while) into a hidden copy inside the
// entry's "Directory" (so on the destination's own file system), with the document's permissions,
// flushed to disk and then renamed into place, so the folder never holds a half-written backup;
// hidden copies left by a process that ended midway are removed at the next backup there. A
// folder inside the package, or a copy that would lie at or around the package, is refused,
// however the path is spelled.
// "Just keep latest" replaces the one copy named as the package in one step; the other rules add
// a copy named "<name> <yyyy-MM-dd HHmmss>.<suffix>", and "Delete after" removes this
// document's dated copies older than its number of days (never the document itself).
//
// Every copy carries a mark of the backup that made it (the hidden file ".kelto-backup" inside
// it, naming this document on this computer by a digest no other document's backup has): a
// backup replaces or removes only a copy with its own mark. Whatever else stands at the copy's
// place (another document of the same name, a copy someone opened and saved) is replaced only
// once the person agreed to, as it looked when they were asked; a document open in this program
// or another copy of it is never replaced.

#include "platform/KTDict.h"
#include "platform/KTFileStamp.h"
#include "platform/KTList.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusConnection;
class QWidget;

class DVDoBackup {
public:
    // initBackupTo:all:backupInfo:
    DVDoBackup(const QList<int>& indexes, bool all, const KTList& backupInfo);

    QList<int> indexes() const { return indexes_; }
    bool all() const { return all_; }
    KTList backupInfo() const { return backupInfo_; }
    // The entries the request covers, in list order.
    QList<KTDict> entries() const;

    // Runs the request for the package saved at packagePath; window (when given) parents the
    // progress window. Answers false at the first folder backup that fails, with error set.
    bool run(const QString& packagePath, QWidget* window = nullptr, QString* error = nullptr) const;

    // The map the session-bus signal carries for an entry.
    static QVariantMap announcement(const KTDict& entry, const QString& packagePath);
    // Sends the signal; false when there is no session bus.
    static bool announce(const KTDict& entry, const QString& packagePath);
    static QString interfaceName() { return QStringLiteral("org.kelto.Kelto"); }
    static QString objectPath() { return QStringLiteral("/org/kelto/Kelto"); }
    static QString signalName() { return QStringLiteral("DVAddEventNotification"); }
    // For tests: send on this bus instead of the session bus (a connection name; empty: the
    // session bus).
    static void setBusName(const QString& connectionName);

    // Copies the package into the entry's folder as described above; target (when given) is the
    // path of the copy, also when something stood there. A place that holds something other than a
    // backup of this document is replaced only when it looks as agreed (how it looked when the
    // person agreed to replace it); otherwise nothing is copied, error says what stands there and
    // askFirst (when given) turns true: the question to ask before agreed is given.
    // The copy is first made as a hidden "<prefix><pid>-<random>" in the destination folder.
    static QString temporaryPrefix();
    static bool copyToFolder(const QString& packagePath, const KTDict& entry, QWidget* window, QString* target,
                             QString* error, const QDateTime& now = QDateTime::currentDateTime(),
                             const KTFileStamp& agreed = KTFileStamp(), bool* askFirst = nullptr);

    // The mark a backup of the package leaves in its copies: the name of its file inside a copy,
    // and whether the copy at path carries the mark of a backup of the package.
    static QString markName() { return QStringLiteral(".kelto-backup"); }
    static bool isBackupOf(const QString& copyPath, const QString& packagePath);

private:
    QList<int> indexes_;
    bool all_ = false;
    KTList backupInfo_;
};
