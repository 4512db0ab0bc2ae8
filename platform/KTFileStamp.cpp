/*
 * Takes the picture of a document that two looks are compared by. ofPath() settles whether
 * anything is at the path, then add() goes down from there and appends an entry for each file,
 * named relative to the top. Folders leave no entry of their own, so an empty package and a
 * missing path differ only in exists_.
 */
#include "platform/KTFileStamp.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {
// A document is a handful of files; the look stops at these bounds.
constexpr size_t kMaxEntries = 10000;
constexpr int kMaxDepth = 32;

qint64 nanoseconds(const struct timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; }
}  // namespace

KTFileStamp KTFileStamp::ofPath(const QString& path)
{
    KTFileStamp stamp;
    stamp.taken_ = true;
    struct stat st {};
    // An empty path or a resource gives a stamp that was taken but found nothing, just as a
    // missing file does.
    if (path.isEmpty() || path.startsWith(QLatin1Char(':')) || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists_ = true;
    stamp.add(path, QString(), 0);
    return stamp;
}

void KTFileStamp::add(const QString& path, const QString& name, int depth)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        if (entries_.size() >= kMaxEntries) {
            cut_ = true;
            return;
        }
        entries_.push_back({name, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), nanoseconds(st.st_mtim),
                            nanoseconds(st.st_ctim)});
        return;
    }
    if (depth >= kMaxDepth) {
        cut_ = true;
        return;
    }
    // Sorted by name, so that two looks at the same files compare equal.
    const QStringList names = QDir(path).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& child : names) {
        if (cut_)
            return;
        add(path + QLatin1Char('/') + child, name.isEmpty() ? child : name + QLatin1Char('/') + child, depth + 1);
    }
}
