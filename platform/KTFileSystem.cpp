/*
 * Copies, checks, reads, swaps and removes documents, be they one file or a folder tree, and finds
 * the package around a path. Files on the disk are read through openPlainFile(), which opens
 * regular files only. copyPath() walks a tree with one CopyState that carries progress and
 * cancelling from file to file. replacePath(), saveSibling(), recoverInterruptedSave() and
 * cleanInterruptedSaves() work with hidden names beside the target, where a process number tells
 * whether the save that made them may still be running.
 */
#include "platform/KTFileSystem.h"
#include "platform/KTSaveLock.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <climits>
#include <limits>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace KTFileSystem {

namespace {
// Puts into words what errno holds at the moment of the call, so it has to come before close() or
// another call that may change errno.
QString errnoText(const char* what, const QString& path)
{
    return QStringLiteral("%1 “%2”: %3").arg(QString::fromLatin1(what), path, QString::fromLocal8Bit(strerror(errno)));
}

// Flushes one file or folder to the disk. For a folder this makes its names lasting, which is why
// replacePath() calls it on the parent after a rename.
bool syncOne(const QString& path, bool directory)
{
    const int fd = ::open(QFile::encodeName(path).constData(), (directory ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
}  // namespace

// Answers in three ways: an open descriptor, which the caller must close; a nonzero error, when
// the system refused; or neither, when status alone tells that the entry is no regular file or
// that its size rules it out. The entry is looked at before the opening and again through the
// descriptor.
PlainFile openPlainFile(const QString& path, Links links, qint64 maxBytes)
{
    PlainFile file;
    const QByteArray native = QFile::encodeName(path);
    const bool follow = links == Links::Follow;
    if (native.isEmpty()) {
        file.error = ENOENT;
        return file;
    }
    struct stat st;
    if ((follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) != 0) {
        file.error = errno;
        return file;
    }
    // Opening a FIFO or a device can block or have effects, so a look comes first. With a maxBytes
    // of 100, files of 0 or 101 bytes come back closed with their status, those of 1 to 100 bytes
    // are opened.
    if (!S_ISREG(st.st_mode) || (maxBytes >= 0 && (st.st_size == 0 || qint64(st.st_size) > maxBytes))) {
        file.status = st;
        return file;
    }
    // O_NONBLOCK keeps the opening from waiting for a writer if a FIFO took the name since the
    // look. It is cleared again once the entry is known to be a regular file.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        file.error = errno;
        if (!follow && ::lstat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
            file.error = 0;  // a link or another entry came to the path
            file.status = st;
        }
        return file;
    }
    if (::fstat(fd, &st) != 0) {
        file.error = errno;
        ::close(fd);
        return file;
    }
    if (!S_ISREG(st.st_mode)) {
        file.status = st;  // another entry came to the path between the look and the opening
        ::close(fd);
        return file;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.fd = fd;
    file.status = st;
    return file;
}

namespace {
QString kindOfEntry(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("a link");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("an entry of an unknown kind");
}

QString notPlain(const QString& path, mode_t mode)
{
    return QStringLiteral("“%1” is %2, not a plain file or folder.").arg(path, kindOfEntry(mode));
}

// Why openPlainFile did not open the file (other than for its size).
QString refusal(const QString& path, const PlainFile& file)
{
    if (file.error == 0)
        return notPlain(path, file.status.st_mode);
    errno = file.error;
    return errnoText("Could not read", path);
}

// Opens a plain file for reading (see openPlainFile); -1 (and error) for anything else.
int openReadable(const QString& path, struct stat* st, QString* error)
{
    const PlainFile file = openPlainFile(path);
    *st = file.status;
    if (file.fd < 0 && error)
        *error = refusal(path, file);
    return file.fd;
}

// What a copy of a tree needs between files: its progress and the point where it stops.
struct CopyState {
    const CopyProgress* progress = nullptr;
    qint64 done = 0;
    qint64 total = 0;
    bool cancelled = false;
    bool inKernel = true;  // copy_file_range works here until it says otherwise

    // False once the caller asked to stop.
    bool report()
    {
        // done can pass total: a file system that tells no holes has the whole size copied, while
        // dataBytes() counted allocated blocks. Once cancelled, the callback is not asked again.
        if (!cancelled && progress && *progress && !(*progress)(qMin(done, total), total))
            cancelled = true;
        return !cancelled;
    }
};

// The part of a file's size that its copy writes: its data, without the holes of a sparse file.
qint64 dataBytes(const struct stat& st) { return qMin<qint64>(qint64(st.st_size), qint64(st.st_blocks) * 512); }

std::function<void()>& copyChunkHook()
{
    static std::function<void()> hook;
    return hook;
}

// 8 MiB is the most that is copied between two reports, and so between two chances to cancel. The
// buffer way moves at most 1 MiB.
constexpr qint64 kCopyChunk = 8 << 20;

// Copies the bytes [from, to) of in to the same place in out: in the kernel where it can (no
// trip through this process, a shared extent where the file system offers one), else through a
// buffer. Stops, with false, on an error or when the caller cancels.
bool copyRange(int in, int out, off_t from, off_t to, CopyState& state, const QString& source, const QString& target,
               QString* error, bool* shortRead)
{
    QByteArray buffer;
    off_t at = from;
    while (at < to) {
        const size_t want = size_t(qMin<qint64>(to - at, kCopyChunk));
        ssize_t n = -1;
        if (state.inKernel) {
            loff_t inAt = at, outAt = at;
            n = ::copy_file_range(in, &inAt, out, &outAt, want, 0);
            // These errors are taken to mean that the kernel cannot copy between these files. The
            // switch lasts for the rest of the tree, as its files share state, and since at has
            // not moved, the loop takes the same bytes through the buffer.
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF)) {
                state.inKernel = false;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                if (error)
                    *error = errnoText("Could not copy", source);
                return false;
            }
        } else {
            if (buffer.isEmpty())
                buffer.resize(1 << 20);
            n = ::pread(in, buffer.data(), qMin<size_t>(want, size_t(buffer.size())), at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                if (error)
                    *error = errnoText("Could not read", source);
                return false;
            }
            // pwrite() may take only a part: of 1000 bytes read, with 600 written, the next turn
            // writes the other 400 at at + 600. Only then does at move on.
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::pwrite(out, buffer.constData() + done, size_t(n - done), at + done);
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0) {
                    if (error)
                        *error = errnoText("Could not write", target);
                    return false;
                }
                done += w;
            }
        }
        if (n == 0) {
            *shortRead = true;  // the file shrank meanwhile: what is there
            return true;
        }
        at += n;
        state.done += n;
        if (copyChunkHook())
            copyChunkHook()();
        if (!state.report())
            return false;
    }
    return true;
}

// The copy is readable and writable by its owner alone; keepPermissions() is what gives it other
// rights. The size is the one seen at the opening, so bytes appended later are left out.
bool copyPlainFile(const QString& source, const QString& target, CopyState& state, QString* error)
{
    struct stat st;
    const int in = openReadable(source, &st, error);
    if (in < 0)
        return false;
    // O_EXCL makes this fail when the name is taken, and the return below leaves that entry alone:
    // the unlink() at the end is for a target made here.
    const int out = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        if (error)
            *error = errnoText("Could not create", target);
        ::close(in);
        return false;
    }
    // Only the data of the file is copied: its holes stay holes in the copy (a sparse file of
    // many gigabytes that holds a few blocks takes a few blocks). A file system that cannot
    // tell holes answers the whole file as data.
    bool ok = true;
    off_t end = st.st_size;
    for (off_t at = 0; ok && at < end;) {
        // Goes from one stretch of data to the next. A 1 MiB file with data only in its first 4096
        // bytes gives the range 0 to 4096, then ENXIO ends the loop and ftruncate() stretches the
        // copy to 1 MiB.
        off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break;  // nothing but a hole up to the end
            data = at;
        }
        if (data >= end)
            break;
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0 || hole > end)
            hole = end;
        bool shortRead = false;
        ok = copyRange(in, out, data, hole, state, source, target, error, &shortRead);
        if (shortRead) {
            end = data;  // what follows is gone from the source
            break;
        }
        at = hole;
    }
    // The size, with the hole at its end.
    if (ok && ::ftruncate(out, end) != 0) {
        ok = false;
        if (error)
            *error = errnoText("Could not write", target);
    }
    if (!ok && state.cancelled && error)
        *error = QStringLiteral("The copy was cancelled.");
    ::close(in);
    // close() can be the first to report a write that failed late, on a network volume for one, so
    // success is settled only after it.
    if (::close(out) != 0 && ok) {
        ok = false;
        if (error)
            *error = errnoText("Could not write", target);
    }
    if (!ok)
        ::unlink(QFile::encodeName(target).constData());
    return ok;
}

// The program's own resources (":/..."): built in, trusted, read through Qt.
bool isResource(const QString& path) { return path.startsWith(QLatin1Char(':')); }

bool copyResourceTree(const QString& source, const QString& target, QString* error)
{
    const QFileInfo info(source);
    if (!info.isDir()) {
        QFile in(source);
        QFile out(target);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly)
            || out.write(in.readAll()) != in.size() || !out.flush()) {
            if (error)
                *error = QStringLiteral("Could not copy “%1” to “%2”.").arg(source, target);
            return false;
        }
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
    }
    if (::mkdir(QFile::encodeName(target).constData(), 0700) != 0) {
        if (error)
            *error = errnoText("Could not create the folder", target);
        return false;
    }
    for (const QString& name : QDir(source).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (!copyResourceTree(source + QLatin1Char('/') + name, target + QLatin1Char('/') + name, error))
            return false;
    return true;
}

// Links, FIFOs, sockets and devices are refused rather than skipped, which is why the listing
// below asks for QDir::System as well. The first failure ends the walk and leaves the partial tree
// for copyPath() to remove.
bool copyTree(const QString& source, const QString& target, CopyState& state, QString* error)
{
    if (isResource(source))
        return copyResourceTree(source, target, error);
    struct stat st;
    if (::lstat(QFile::encodeName(source).constData(), &st) != 0) {
        if (error)
            *error = QStringLiteral("“%1” does not exist.").arg(source);
        return false;
    }
    if (S_ISREG(st.st_mode))
        return copyPlainFile(source, target, state, error);
    if (!S_ISDIR(st.st_mode)) {
        if (error)
            *error = notPlain(source, st.st_mode);
        return false;
    }
    if (::mkdir(QFile::encodeName(target).constData(), 0700) != 0) {
        if (error)
            *error = errnoText("Could not create the folder", target);
        return false;
    }
    const QDir dir(source);
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        if (!copyTree(source + QLatin1Char('/') + name, target + QLatin1Char('/') + name, state, error))
            return false;
    return true;
}
}  // namespace

// Since the target has to be free at the start, a failure can clear it away whole without losing a
// document that was there before. Without a progress callback no sizes are added up beforehand.
bool copyPath(const QString& source, const QString& target, QString* error, const CopyProgress& progress)
{
    struct stat st;
    if (::lstat(QFile::encodeName(target).constData(), &st) == 0) {
        if (error)
            *error = QStringLiteral("“%1” already exists.").arg(target);
        return false;
    }
    CopyState state;
    state.progress = &progress;
    if (progress && !isResource(source)) {
        qint64 files = 0;
        QString ignored;
        checkPlainTree(source, std::numeric_limits<qint64>::max(), &files, &ignored, &state.total);
    }
    // Whatever made the copy fail or stop, no part of it stays behind.
    if (!state.report() || !copyTree(source, target, state, error)) {
        if (state.cancelled && error)
            *error = QStringLiteral("The copy was cancelled.");
        removePath(target);
        return false;
    }
    return true;
}

void setCopyChunkHook(std::function<void()> hook) { copyChunkHook() = std::move(hook); }

// Adds up a tree and refuses it at the first entry that is neither a regular file nor a folder.
// The sums are handed out only at the end, so a refused tree leaves them unset. maxEntries does
// not apply to resources.
bool checkPlainTree(const QString& path, qint64 maxEntries, qint64* bytes, QString* error, qint64* diskBytes)
{
    if (isResource(path)) {
        qint64 total = 0;
        QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            total += QFileInfo(it.next()).size();
        if (bytes)
            *bytes = total;
        if (diskBytes)
            *diskBytes = total;
        return QFileInfo::exists(path);
    }
    qint64 total = 0;
    qint64 data = 0;
    qint64 entries = 0;
    QStringList pending{path};
    while (!pending.isEmpty()) {
        const QString current = pending.takeLast();
        struct stat st;
        if (::lstat(QFile::encodeName(current).constData(), &st) != 0) {
            if (error)
                *error = errnoText("Could not read", current);
            return false;
        }
        // Folders count too, the top one included: a package folder with three files is four
        // entries, so a maxEntries of 3 refuses it.
        if (++entries > maxEntries) {
            if (error)
                *error = QStringLiteral("“%1” holds more than %2 files.").arg(path).arg(maxEntries);
            return false;
        }
        if (S_ISREG(st.st_mode)) {
            total += qint64(st.st_size);
            // A file of 1 GiB with 8 blocks of 512 bytes adds 1 GiB to total but 4096 to data; a
            // file of 100 bytes in 8 blocks adds 100 to both.
            data += dataBytes(st);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            if (error)
                *error = notPlain(current, st.st_mode);
            return false;
        }
        const QStringList names = QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : names)
            pending.append(current + QLatin1Char('/') + name);
    }
    if (bytes)
        *bytes = total;
    if (diskBytes)
        *diskBytes = data;
    return true;
}

// Sets contents only on success, so a caller's old bytes survive a failure. maxBytes bounds what
// is taken into memory; a negative one refuses even an empty file.
bool readPlainFile(const QString& path, qint64 maxBytes, QByteArray* contents, QString* error, Links links)
{
    if (isResource(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes) {
            if (error)
                *error = QStringLiteral("Could not read “%1”.").arg(path);
            return false;
        }
        *contents = file.readAll();
        return true;
    }
    const PlainFile file = openPlainFile(path, links, maxBytes);
    const struct stat& st = file.status;
    const int fd = file.fd;
    // A missing descriptor is not yet a failure: openPlainFile() also leaves empty and oversized
    // files closed, and the next two checks tell those apart.
    if (fd < 0 && (file.error != 0 || !S_ISREG(st.st_mode))) {
        if (error)
            *error = refusal(path, file);
        return false;
    }
    if (fd < 0 && st.st_size == 0) {
        contents->clear();  // an empty file: nothing to read
        return true;
    }
    // A descriptor can be open here when the file grew past the limit between the look and the
    // opening, so it has to be closed.
    if (qint64(st.st_size) > maxBytes) {
        if (fd >= 0)
            ::close(fd);
        if (error)
            *error = QStringLiteral("“%1” is too large (%2 bytes).").arg(path).arg(qint64(st.st_size));
        return false;
    }
    QByteArray data(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd, data.data() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (error)
                *error = errnoText("Could not read", path);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;  // the file shrank meanwhile: what is there
        done += n;
    }
    ::close(fd);
    data.truncate(done);
    *contents = data;
    return true;
}

// f_bavail leaves out the blocks reserved for root. -1 means that the volume could not be asked,
// and privateFolder() then takes the folder instead of refusing it.
qint64 availableBytes(const QString& path)
{
    struct statvfs vfs;
    if (::statvfs(QFile::encodeName(path).constData(), &vfs) != 0)
        return -1;
    return qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
}

// In order of preference. The second folder carries the user's number in its name, because the
// temporary folder may be shared between accounts and each needs one of its own.
QStringList privateFolderCandidates()
{
    QStringList out;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        out << QDir::cleanPath(runtime) + QStringLiteral("/kelto");
    // Not "kelto-UID": that is where the one-copy channel's socket lives when no display is named.
    out << QDir(QDir::tempPath()).absolutePath() + QStringLiteral("/kelto-copies-") + QString::number(::geteuid());
    return out;
}

namespace {
// A folder that is the user's own, not a link, and closed to everyone else; made when missing.
bool ensurePrivateFolder(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat parent;
    if (::stat(QFile::encodeName(QFileInfo(folder).absolutePath()).constData(), &parent) != 0 || !S_ISDIR(parent.st_mode))
        return false;
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    // lstat() does not follow links, so a link under this name is refused even when it leads to
    // the user's own folder.
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 0077) != 0 && ::chmod(name.constData(), 0700) != 0)
        return false;
    return true;
}
}  // namespace

// Answers with the first candidate that is private and has room. For a document of 100 MiB, wanted
// is 100 + 25 + 16 = 141 MiB. An empty string means that none will do.
QString privateFolder(qint64 bytesNeeded, QString* error)
{
    // Room for the copy, its journal and a margin.
    const qint64 wanted = bytesNeeded + bytesNeeded / 4 + (16 << 20);
    bool anySafe = false;
    for (const QString& folder : privateFolderCandidates()) {
        if (!ensurePrivateFolder(folder))
            continue;
        anySafe = true;
        const qint64 free = availableBytes(folder);
        if (free < 0 || free >= wanted)
            return folder;
    }
    if (error)
        *error = anySafe ? QStringLiteral("There is not enough free space for the working copy (%1 MB are needed).")
                               .arg((wanted + (1 << 20) - 1) >> 20)
                         : QStringLiteral("No private folder for working copies could be made.");
    return QString();
}

// Gives "4711-copy" for process 4711 and the rest "copy". isOrphanedName() reads the number back
// up to the first dash, so both must change together.
QString processTaggedName(const QString& rest)
{
    return QString::number(::getpid()) + QLatin1Char('-') + rest;
}

bool isOrphanedName(const QString& name)
{
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    if (dash <= 0)
        return false;
    bool ok = false;
    const qint64 pid = name.left(dash).toLongLong(&ok);
    // kill() takes 0 and negative numbers for groups of processes, and a number above INT_MAX
    // would not survive the cast to pid_t.
    if (!ok || pid <= 0 || pid > INT_MAX)
        return false;
    // Signal 0 sends nothing and only asks whether the process exists. EPERM would mean that it
    // does, under another account, so ESRCH alone counts as gone.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

int removeOrphans(const QString& folder, const QString& prefix)
{
    int removed = 0;
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!name.startsWith(prefix) || !isOrphanedName(name.mid(prefix.size())))
            continue;
        if (removePath(folder + QLatin1Char('/') + name))
            ++removed;
    }
    return removed;
}

// A path with nothing at it counts as removed. exists() looks through links, so one that leads
// nowhere needs the second question. A link goes itself, not what it leads to.
bool removePath(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

QStringList documentPackageExtensions() { return {QStringLiteral("kelto")}; }

namespace {
// Name and disk both decide: a plain file with the extension is no package, while a link that
// leads to a folder is one, as stat() follows it.
bool isPackageFolder(const QString& path, const QStringList& extensions)
{
    const QFileInfo info(path);
    if (!extensions.contains(info.suffix(), Qt::CaseInsensitive))
        return false;
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The outermost package among path and the folders above it, as path names them.
QString outermostPackage(const QString& path, const QStringList& extensions)
{
    // Climbs all the way and lets a package further up replace a deeper one. With
    // /a/B.kelto/c/D.kelto/e, D.kelto is found first and B.kelto after it, so the answer is
    // /a/B.kelto.
    QString found;
    QString current = QDir::cleanPath(path);
    while (!current.isEmpty()) {
        if (isPackageFolder(current, extensions))
            found = current;
        const qsizetype slash = current.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            break;
        current.truncate(slash);
    }
    return found;
}
}  // namespace

// An empty answer means that no package was found at or above the path. The path itself need not
// exist, so a file about to be written can be judged by the folders above it.
QString packageAround(const QString& path, const QStringList& extensions)
{
    if (path.isEmpty() || extensions.isEmpty())
        return QString();
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString named = outermostPackage(absolute, extensions);
    if (!named.isEmpty())
        return named;
    // Behind a link: the deepest part of the path that exists, as the disk names it.
    QString existing = absolute;
    // Say /work/link leads to /docs/B.kelto/sub and /work/link/new.txt does not exist. Then
    // existing climbs to /work/link, rest becomes "/new.txt", and the joined path
    // /docs/B.kelto/sub/new.txt gives /docs/B.kelto.
    QString rest;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return QString();
        rest = existing.mid(slash) + rest;
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
    const QString real = QFileInfo(existing).canonicalFilePath();
    if (real.isEmpty() || real == existing)
        return QString();
    return outermostPackage(QDir::cleanPath(real + rest), extensions);
}

namespace {
// Why the entries of a folder of the tree at path cannot all be removed by this account ("" when
// they can), tried by making and removing an entry in each folder: a check of the mode bits alone
// would miss another account's folder read through a shared group, a read-only volume or root's
// rights. Folders past a bound are not tried.
QString refusalToEmpty(const QString& path)
{
    constexpr int kMostFolders = 10000;
    int folders = 0;
    QStringList pending{path};
    while (!pending.isEmpty() && folders < kMostFolders) {
        const QString current = pending.takeLast();
        struct stat st;
        // The listing below also names links to folders; this check drops them, so the walk does
        // not leave the tree.
        if (::lstat(QFile::encodeName(current).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        ++folders;
        const QString probe = current + QStringLiteral("/.") + uniqueSiblingName(current, QStringLiteral("kelto-probe"));
        if (::mkdir(QFile::encodeName(probe).constData(), 0700) != 0) {
            const int why = errno;
            if (why == EACCES || why == EPERM)
                return QStringLiteral("this account may not remove it");
            if (why == EROFS)
                return QStringLiteral("it lies on a read-only volume");
            return QString::fromLocal8Bit(strerror(why));
        }
        ::rmdir(QFile::encodeName(probe).constData());
        const QStringList names = QDir(current).entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : names)
            pending.append(current + QLatin1Char('/') + name);
    }
    return QString();
}
}  // namespace

// Empty means that path is gone. Otherwise the answer is where it, or what is left of it, now
// lies: beside target under an "(old copy)" name, or still at path. The trial comes first, so that
// a tree which cannot be emptied is kept whole rather than half removed.
QString removeReplaced(const QString& path, const QString& target, QString* why)
{
    QString refusal = refusalToEmpty(path);
    if (refusal.isEmpty()) {
        if (removePath(path))
            return QString();
        refusal = QStringLiteral("not all of it could be removed");
    }
    if (why)
        *why = refusal;
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // For Plan.kelto this tries "Plan (old copy).kelto", then "Plan (old copy 2).kelto" and so on,
    // up to 999.
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? QStringLiteral("%1 (old copy)%2").arg(info.completeBaseName(), suffix)
                                    : QStringLiteral("%1 (old copy %3)%2").arg(info.completeBaseName(), suffix).arg(n);
        const QString aside = folder + QLatin1Char('/') + name;
        struct stat st;
        if (::lstat(QFile::encodeName(aside).constData(), &st) == 0)
            continue;
        // Never over an entry that came to the name meanwhile.
        const QByteArray from = QFile::encodeName(path);
        const QByteArray to = QFile::encodeName(aside);
        int moved = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        // These errors are how a kernel or file system answers that does not know
        // RENAME_NOREPLACE. A plain rename() could overwrite, hence the look at the name just
        // before it.
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS) && ::lstat(to.constData(), &st) != 0)
            moved = ::rename(from.constData(), to.constData());
        if (moved == 0) {
            syncOne(folder, true);
            return aside;
        }
        if (errno != EEXIST && errno != ENOTEMPTY)
            break;
    }
    return path;
}

// The set-user-id and sticky bits are dropped. Without its group, an entry keeps a group right
// only where everyone has it: 0664 gives 0644, as 0060 & (0004 << 3) is 0040, and 0660 gives 0600.
// Only a folder that kept its group takes over the set-group-id bit.
mode_t keptMode(mode_t model, bool folder, bool groupKept)
{
    mode_t mode = model & 0777;
    if (!groupKept)
        mode = (mode & ~mode_t(0070)) | (mode & 0070 & ((model & 0007) << 3));
    else if (folder)
        mode |= model & S_ISGID;
    return mode;
}

namespace {
// Goes down path and model side by side. An entry with a counterpart of the same kind takes its
// mode and group; one without falls back on root, the top of the model. An empty model stands for
// no counterpart, and is handed on to everything below.
void keepEntryPermissions(const QString& model, const QString& path, const struct stat& root, int depth)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat own {};
    if (::lstat(name.constData(), &own) != 0 || S_ISLNK(own.st_mode))
        return;
    struct stat like {};
    const bool matched = !model.isEmpty() && ::lstat(QFile::encodeName(model).constData(), &like) == 0
        && (like.st_mode & S_IFMT) == (own.st_mode & S_IFMT);
    // What a folder holds first: a folder's own mode may close it to this account.
    if (S_ISDIR(own.st_mode) && depth < 32) {
        const QStringList names = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& child : names)
            keepEntryPermissions(matched ? model + QLatin1Char('/') + child : QString(), path + QLatin1Char('/') + child, root,
                                 depth + 1);
    }
    mode_t mode = 0;
    gid_t group = 0;
    if (matched) {
        mode = like.st_mode;
        group = like.st_gid;
    } else if (S_ISDIR(own.st_mode) == S_ISDIR(root.st_mode)) {
        mode = root.st_mode;
        group = root.st_gid;
    } else if (S_ISDIR(root.st_mode)) {
        // A folder of mode 0750 gives its new file 0640.
        mode = root.st_mode & 0666;  // a file in a folder: the folder's rights without executing
        group = root.st_gid;
    } else {
        return;
    }
    // The group first: changing it clears the set-id bits that the mode then gives back. Where
    // this account may not give the entry that group, the entry's own group gets no more than
    // everyone else.
    if (group != own.st_gid)
        (void)::lchown(name.constData(), uid_t(-1), group);
    struct stat now {};
    const bool groupKept = ::lstat(name.constData(), &now) == 0 && now.st_gid == group;
    (void)::chmod(name.constData(), keptMode(mode, S_ISDIR(own.st_mode), groupKept));
}
}  // namespace

void keepPermissions(const QString& model, const QString& path)
{
    struct stat root {};
    if (isResource(model) || ::lstat(QFile::encodeName(model).constData(), &root) != 0 || S_ISLNK(root.st_mode))
        return;
    keepEntryPermissions(model, path, root, 0);
}

// What the folder holds is synced before the folder itself. A failure does not end the walk: the
// sync stands left of && and so runs even when ok is already false.
bool syncPath(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return syncOne(path, false);
    bool ok = true;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        if (entry.isSymLink())
            continue;
        ok = syncOne(entry.filePath(), entry.isDir()) && ok;
    }
    return syncOne(path, true) && ok;
}

namespace {
bool& exchangeDisabled()
{
    static bool disabled = false;
    return disabled;
}
}  // namespace

void setAtomicExchangeDisabled(bool disabled) { exchangeDisabled() = disabled; }

// Works by renaming, so source and target have to lie on the same file system. With nothing at
// target before, exchanged stays false. A successful exchange leaves the old document at source
// and sets exchanged, and the caller decides what becomes of it.
bool replacePath(const QString& source, const QString& target, bool* exchanged, QString* error, const QString& asidePath,
                 const std::function<void(const QString&)>& step)
{
    if (exchanged)
        *exchanged = false;
    const QByteArray src = QFile::encodeName(source);
    const QByteArray dst = QFile::encodeName(target);
    const QFileInfo targetInfo(target);
    if (!targetInfo.exists() && !targetInfo.isSymLink()) {
        if (::rename(src.constData(), dst.constData()) != 0) {
            if (error)
                *error = errnoText("Could not move the saved document to", target);
            return false;
        }
        syncOne(targetInfo.absolutePath(), true);
        return true;
    }
    // Sets the error that a file system without the exchange would give, so that the check below
    // leads to the plain renames.
    if (exchangeDisabled())
        errno = EINVAL;
    else if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_EXCHANGE) == 0) {
        if (exchanged)
            *exchanged = true;
        syncOne(targetInfo.absolutePath(), true);
        return true;
    }
    // Only the errors that speak of a missing feature lead on to the renames. After another one,
    // both documents stay where they are.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        if (error)
            *error = errnoText("Could not replace", target);
        return false;
    }
    // No atomic exchange on this file system: move the old target aside, put the new one in
    // place, and bring the old one back when that fails. A kill between the two renames leaves
    // both complete copies beside the missing target, for recoverInterruptedSave().
    const QString aside = !asidePath.isEmpty() ? asidePath
        : targetInfo.absolutePath() + QLatin1Char('/')
            + uniqueSiblingName(targetInfo.absolutePath(), QStringLiteral(".") + targetInfo.fileName() + QStringLiteral(".old"));
    const QByteArray asideName = QFile::encodeName(aside);
    if (::rename(dst.constData(), asideName.constData()) != 0) {
        if (error)
            *error = errnoText("Could not replace", target);
        return false;
    }
    if (step)
        step(QStringLiteral("aside"));
    if (::rename(src.constData(), dst.constData()) != 0) {
        if (error)
            *error = errnoText("Could not replace", target);
        ::rename(asideName.constData(), dst.constData());
        return false;
    }
    ::rename(asideName.constData(), src.constData());
    if (exchanged)
        *exchanged = true;
    syncOne(targetInfo.absolutePath(), true);
    return true;
}

// For /d/Plan.kelto, kind "saving" and tag "4711-x" this gives /d/.Plan.kelto.saving-4711-x.
// recoverInterruptedSave() and cleanInterruptedSaves() spell out the same pattern when they
// search, so a change here has to be made there too.
QString saveSibling(const QString& target, const QString& kind, const QString& tag)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') + kind + QLatin1Char('-') + tag;
}

// Acts only when nothing is at target, not even a link that leads nowhere. Of the documents moved
// aside, those of a running process are passed over. False can also mean that nothing needed
// recovering.
bool recoverInterruptedSave(const QString& target)
{
    if (isResource(target))
        return false;
    const QFileInfo info(target);
    struct stat st;
    if (::lstat(QFile::encodeName(info.absoluteFilePath()).constData(), &st) == 0)
        return false;
    const QString oldPrefix = QStringLiteral(".") + info.fileName() + QStringLiteral(".old-");
    const QDir folder(info.absolutePath());
    const QFileInfoList asides = folder.entryInfoList({oldPrefix + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden | QDir::System,
                                                      QDir::Time);
    for (const QFileInfo& aside : asides) {
        const QString tag = aside.fileName().mid(oldPrefix.size());
        if (!isOrphanedName(tag))
            continue;
        const QString saving = saveSibling(info.absoluteFilePath(), QStringLiteral("saving"), tag);
        // The old document is moved aside only when the new one is about to take its place, so the
        // new one is preferred while it is there.
        const QString restore = QFileInfo::exists(saving) ? saving : aside.absoluteFilePath();
        if (::rename(QFile::encodeName(restore).constData(), QFile::encodeName(info.absoluteFilePath()).constData()) == 0) {
            syncOne(info.absolutePath(), true);
            return true;
        }
    }
    return false;
}

void cleanInterruptedSaves(const QString& target)
{
    const QFileInfo info(target);
    // Recovery has to come first, as the removal below would delete the copies it needs.
    recoverInterruptedSave(info.absoluteFilePath());
    struct stat st;
    if (::lstat(QFile::encodeName(info.absoluteFilePath()).constData(), &st) != 0)
        return;  // nothing in place: keep every copy there is
    // removeOrphans() passes over names whose process is alive, so a save going on in another copy
    // of the program keeps its files.
    for (const char* kind : {".saving-", ".old-"})
        removeOrphans(info.absolutePath(), QStringLiteral(".") + info.fileName() + QLatin1String(kind));
    KTSaveLock::removeLeftOver(info.absoluteFilePath());
}

// Draws random numbers, written in base 36, until no entry is found under the name. Nothing is
// made there: the name is taken only by the caller's own mkdir() or rename().
QString uniqueSiblingName(const QString& folder, const QString& base)
{
    for (;;) {
        const QString name = base + QStringLiteral("-") + QString::number(QRandomGenerator::global()->generate(), 36);
        if (!QFileInfo::exists(folder + QLatin1Char('/') + name))
            return name;
    }
}

}  // namespace KTFileSystem
