/*
 * Unpacks a zip archive in two phases. The first loop reads each member, checks its name, type and
 * size, and writes it to a staging folder; the second renames the top-level items into the target
 * folder. A failed check returns at once through refused(), and the destructors then free the
 * reader and delete the staging folder. Nothing reaches its final place before the last member was
 * read, so the order of the two phases must stay.
 */
#include "exchange/DVTemplateZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace {

// libarchive's handle is opaque and must be freed by its own call, which also closes the file.
struct ReaderCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};

DVTemplateZipArchive::Result refused(const QString& message)
{
    DVTemplateZipArchive::Result result;
    result.message = message;
    return result;
}

QString quoted(const QString& name)
{
    // Names from the archive are shown, never trusted: cut long ones and control characters.
    QString shown = name.left(120);
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control)
            c = QChar('?');
    return "\u201C" + shown + "\u201D";
}

}  // namespace

QString DVTemplateZipArchive::safeRelativePath(const QString& memberName)
{
    // A null character would end the name early in C file calls, so such a name is refused.
    if (memberName.isEmpty() || memberName.contains(QChar(0)))
        return QString();
    // Both separators count: archives made on other systems write back slashes.
    if (memberName.startsWith('/') || memberName.startsWith('\\'))
        return QString();
    // Refuses "C:\x" and also "C:x", on every platform; a plain name such as "a:b" falls under the
    // same rule.
    if (memberName.size() >= 2 && memberName[1] == ':' && memberName[0].isLetter())
        return QString();  // a drive letter
    QStringList steps;
    const QStringList parts = QString(memberName).replace('\\', '/').split('/');
    for (const QString& part : parts) {
        // Empty and "." steps are dropped, so "a//b", "a/./b" and "a\b/" all become "a/b", which
        // lets the duplicate check in unpack() compare them.
        if (part.isEmpty() || part == ".")
            continue;
        // Refused wherever it stands, even in "a/../b", which would end up inside; no steps are
        // ever resolved.
        if (part == "..")
            return QString();
        steps << part;
    }
    return steps.join('/');
}

DVTemplateZipArchive::Result DVTemplateZipArchive::unpack(const QString& archivePath, const QString& targetFolder)
{
    return unpack(archivePath, targetFolder, Limits());
}

DVTemplateZipArchive::Result DVTemplateZipArchive::unpack(const QString& archivePath, const QString& targetFolder,
                                                          const Limits& limits)
{
    if (!QFileInfo(targetFolder).isDir())
        return refused(QString("The folder %1 for the template does not exist.").arg(quoted(targetFolder)));
    // Staging inside the target folder keeps both on one file system, so the final step is a
    // rename and not a copy. The folder is deleted on every return, with whatever was not moved
    // out.
    QTemporaryDir staging(QDir(targetFolder).filePath(".template-unpack-XXXXXX"));
    if (!staging.isValid())
        return refused(QString("Kelto could not make a folder to unpack the template in %1.").arg(quoted(targetFolder)));
    const QDir stage(staging.path());

    std::unique_ptr<archive, ReaderCloser> reader(archive_read_new());
    if (!reader)
        return refused("Kelto could not read the template archive.");
    archive_read_support_format_zip(reader.get());
    // The C interface takes the path as bytes in the file system's encoding.
    const QByteArray encodedPath = QFile::encodeName(archivePath);
    if (archive_read_open_filename(reader.get(), encodedPath.constData(), 64 * 1024) != ARCHIVE_OK)
        return refused("The template archive cannot be opened as a zip archive.");

    int members = 0;
    qint64 total = 0;
    QSet<QString> seen;
    QStringList topLevel;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        // A warning still delivers a usable header; other results end the unpacking.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            return refused("The template archive is damaged.");
        // Counts folders as well as files: with the default limit, member 2000 passes and member
        // 2001 is refused.
        if (++members > limits.maxMembers)
            return refused(QString("The template archive holds more than %1 items.").arg(limits.maxMembers));

        const char* rawName = archive_entry_pathname(entry);
        // The entry belongs to the reader and is reused for the next header, so the name is
        // copied. A missing name becomes empty and is refused below.
        const QString name = rawName ? QString::fromUtf8(rawName) : QString();
        const QString path = safeRelativePath(name);
        if (path.isEmpty())
            return refused(QString("The template archive holds the item %1, whose name leads outside its folder.")
                               .arg(quoted(name)));
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry))
            return refused(QString("The template archive holds the link %1; templates hold no links.").arg(quoted(name)));
        const mode_t type = archive_entry_filetype(entry);
        if (type != AE_IFREG && type != AE_IFDIR)
            return refused(QString("The template archive holds %1, which is neither a file nor a folder.").arg(quoted(name)));
        // Compares cleaned paths, so "a/b" and "a//b" count as the same item.
        if (seen.contains(path))
            return refused(QString("The template archive holds the item %1 twice.").arg(quoted(name)));
        seen.insert(path);
        const QString top = path.section('/', 0, 0);
        if (!topLevel.contains(top))
            topLevel << top;

        const QString target = stage.filePath(path);
        if (type == AE_IFDIR) {
            // Succeeds too when the folder already exists because a file inside it came earlier in
            // the archive.
            if (!stage.mkpath(path))
                return refused(QString("Kelto could not make the folder %1 of the template.").arg(quoted(name)));
            continue;
        }
        // An early refusal before any data is unpacked; a zip member may carry no size here, and
        // then only the count below applies.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > limits.maxMemberBytes)
            return refused(QString("The item %1 of the template archive is larger than %2 bytes.")
                               .arg(quoted(name)).arg(limits.maxMemberBytes));
        const QString parent = QFileInfo(target).path();
        // Making the parent fails when an earlier member is a file of that name, as with "a" and
        // then "a/b". The existence check catches names that differ only in case where the file
        // system treats them as one, which the set above does not.
        if (!QDir().mkpath(parent) || QFileInfo(target).exists())
            return refused(QString("Kelto could not write the item %1 of the template.").arg(quoted(name)));
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return refused(QString("Kelto could not write the item %1 of the template.").arg(quoted(name)));
        // The declared size may lie: count what really comes out.
        qint64 written = 0;
        char buffer[64 * 1024];
        for (;;) {
            const la_ssize_t got = archive_read_data(reader.get(), buffer, sizeof buffer);
            if (got == 0)
                break;
            if (got < 0)
                return refused(QString("The item %1 of the template archive cannot be read.").arg(quoted(name)));
            // Both counts grow before the write, so no byte beyond a limit reaches the disk. By
            // default a member may fill exactly 1024 buffers of 64 KiB; one more byte refuses it.
            written += got;
            total += got;
            if (written > limits.maxMemberBytes)
                return refused(QString("The item %1 of the template archive is larger than %2 bytes.")
                                   .arg(quoted(name)).arg(limits.maxMemberBytes));
            if (total > limits.maxTotalBytes)
                return refused(QString("The template archive unpacks to more than %1 bytes.").arg(limits.maxTotalBytes));
            if (out.write(buffer, got) != got)
                return refused(QString("Kelto could not write the item %1 of the template.").arg(quoted(name)));
        }
        // QFile buffers its writes, so a full disk may show only here.
        if (!out.flush())
            return refused(QString("Kelto could not write the item %1 of the template.").arg(quoted(name)));
    }
    if (topLevel.isEmpty())
        return refused("The template archive is empty.");

    // Everything was read: move the items into place. An item already there stays as it is.
    const QDir targetDir(targetFolder);
    Result result;
    for (const QString& top : topLevel) {
        // A skipped item is not listed in the result, so the list can be empty although ok is
        // true, and the rollback below cannot delete it.
        if (targetDir.exists(top))
            continue;
        // One rename moves a top-level folder with everything in it.
        if (!QDir().rename(stage.filePath(top), targetDir.filePath(top))) {
            // Take back what was placed so far: those items were not there before.
            for (const QString& placed : std::as_const(result.topLevel)) {
                const QString placedPath = targetDir.filePath(placed);
                if (QFileInfo(placedPath).isDir())
                    QDir(placedPath).removeRecursively();
                else
                    QFile::remove(placedPath);
            }
            return refused(QString("Kelto could not place %1 in %2.").arg(quoted(top), quoted(targetFolder)));
        }
        result.topLevel << top;
    }
    result.ok = true;
    return result;
}
