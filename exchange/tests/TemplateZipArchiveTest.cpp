/*
 * Builds small archives with libarchive, has DVTemplateZipArchive::unpack() open them, and checks
 * the result it returns. A test lists Member values, writeArchive() turns them into a file in one
 * temporary folder, and unpack() writes into a second one. The target folder is then listed in
 * full and compared, so a stray file shows up as surely as a missing one.
 */
#include "exchange/DVTemplateZipArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

namespace {

// One member of an archive made for a test.
struct Member {
    QByteArray name;
    QByteArray content;
    // File is the default, so a plain file needs just a name and its content in a test's list.
    enum Kind { File, Folder, Symlink, Hardlink } kind = File;
    QByteArray linkTarget = {};
};

// Writes an archive of the members with libarchive's writer (which keeps any name as given),
// a zip archive unless told otherwise.
bool writeArchive(const QString& path, const QList<Member>& members, int (*format)(archive*) = archive_write_set_format_zip)
{
    archive* writer = archive_write_new();
    format(writer);
    if (archive_write_open_filename(writer, QFile::encodeName(path).constData()) != ARCHIVE_OK) {
        archive_write_free(writer);
        return false;
    }
    // Once ok is false the && chains below skip further writing, but the loop goes on and still
    // frees the entries it makes.
    bool ok = true;
    for (const Member& m : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, m.name.constData());
        archive_entry_set_perm(entry, 0644);
        switch (m.kind) {
        case Member::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, m.content.size());
            break;
        case Member::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            break;
        case Member::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, m.linkTarget.constData());
            break;
        case Member::Hardlink:
            // libarchive has no file type for a hard link: it is a regular entry with a link
            // target, and size 0 because no data follows the header.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, m.linkTarget.constData());
            archive_entry_set_size(entry, 0);
            break;
        }
        ok = ok && archive_write_header(writer, entry) == ARCHIVE_OK;
        // Folders and links carry no data, and an empty file is complete with its header alone.
        if (m.kind == Member::File && !m.content.isEmpty())
            ok = ok && archive_write_data(writer, m.content.constData(), m.content.size()) == m.content.size();
        archive_entry_free(entry);
    }
    // The close stands on the left of && so that it runs even after a failure. It also writes the
    // end of the archive, so an error can still turn up here.
    ok = archive_write_close(writer) == ARCHIVE_OK && ok;
    archive_write_free(writer);
    return ok;
}

QStringList everythingIn(const QString& folder)
{
    QStringList found;
    // Hidden and System bring in dot files and links that point nowhere, which Qt would otherwise
    // leave out of the list and a test would miss.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    // Folder order differs between file systems, so the list is sorted before it is compared.
    found.sort();
    return found;
}

class TemplateZipArchive : public ::testing::Test {
protected:
    QString zip(const QList<Member>& members)
    {
        const QString path = scratch.filePath("template.zip");
        // The same path serves each call. Removing the previous archive keeps the scratch folder
        // down to the one file that the refusal test expects there.
        QFile::remove(path);
        EXPECT_TRUE(writeArchive(path, members));
        return path;
    }
    QTemporaryDir scratch;  // the archives
    QTemporaryDir target;   // where they unpack
};

// "./Other.kelto" means the file that already stands in the target folder, so that file must keep
// its own content. The Media folder has no member of its own and has to be made from the path of
// photo.png. With 70000 bytes the photo is larger than 64 KiB (65536), so copying in blocks of
// that size takes more than one round.
TEST_F(TemplateZipArchive, GoodPackageUnpacksWholeAndKeepsWhatWasThere)
{
    QFile old(target.filePath("Other.kelto"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("kept");
    old.close();

    const QString archive = zip({{"Recipes.kelto/", {}, Member::Folder},
                                 {"Recipes.kelto/Objects", "archived objects"},
                                 {"Recipes.kelto/Media/photo.png", QByteArray(70000, 'p')},
                                 {"./Other.kelto", "replacement"}});
    const DVTemplateZipArchive::Result result = DVTemplateZipArchive::unpack(archive, target.path());
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    // Other.kelto was left as it was, so it is not among the names reported as unpacked.
    EXPECT_EQ(result.topLevel, QStringList{"Recipes.kelto"});
    EXPECT_EQ(everythingIn(target.path()),
              (QStringList{"Other.kelto", "Recipes.kelto", "Recipes.kelto/Media", "Recipes.kelto/Media/photo.png",
                           "Recipes.kelto/Objects"}));
    QFile objects(target.filePath("Recipes.kelto/Objects"));
    ASSERT_TRUE(objects.open(QIODevice::ReadOnly));
    EXPECT_EQ(objects.readAll(), "archived objects");
    QFile photo(target.filePath("Recipes.kelto/Media/photo.png"));
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    EXPECT_EQ(photo.readAll(), QByteArray(70000, 'p'));
    QFile kept(target.filePath("Other.kelto"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");
}

// Every hostile archive is refused with a message naming the fault, and the target folder is
// left exactly as it was, even when good members came first.
TEST_F(TemplateZipArchive, HostileArchivesAreRefusedAndLeaveNothing)
{
    // Limits low enough to be passed with a few bytes. A member of 1001 bytes breaks the first
    // size limit; "fine" and two members of 900 bytes each stay below it, but add up to 1804 and
    // break the total of 1500.
    DVTemplateZipArchive::Limits small;
    small.maxMembers = 4;
    small.maxMemberBytes = 1000;
    small.maxTotalBytes = 1500;
    // Placed before the bad member in most cases, so that there is something acceptable to unpack
    // before the fault is met.
    const Member good{"T.kelto/Objects", "fine"};
    const struct {
        const char* what;
        QList<Member> members;
        const char* message;  // a part of the message
    } cases[] = {
        {"climbing out", {good, {"T.kelto/../../escaped", "x"}}, "leads outside its folder"},
        {"climbing out at once", {{"../escaped", "x"}}, "leads outside its folder"},
        {"back-slash climb", {good, {"T.kelto\\..\\..\\escaped", "x"}}, "leads outside its folder"},
        {"absolute name", {good, {"/tmp/escaped", "x"}}, "leads outside its folder"},
        {"drive letter", {{"C:/escaped", "x"}}, "leads outside its folder"},
        {"symbolic link", {good, {"T.kelto/link", {}, Member::Symlink, "/etc/passwd"}}, "link"},
        {"oversize member", {good, {"T.kelto/big", QByteArray(1001, 'b')}}, "larger than 1000 bytes"},
        {"too much in all", {good, {"T.kelto/a", QByteArray(900, 'a')}, {"T.kelto/b", QByteArray(900, 'b')}},
         "more than 1500 bytes"},
        {"too many members", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}}, "more than 4 items"},
        {"member twice", {good, {"T.kelto/./Objects", "again"}}, "twice"},
        {"nothing in it", {}, "empty"},
    };
    for (const auto& c : cases) {
        // The cases share one target folder, so it has to be empty again after each of them.
        const DVTemplateZipArchive::Result result = DVTemplateZipArchive::unpack(zip(c.members), target.path(), small);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_TRUE(result.message.contains(c.message)) << c.what << ": " << result.message.toStdString();
        EXPECT_EQ(everythingIn(target.path()).join(", "), "") << c.what;
        EXPECT_EQ(everythingIn(scratch.path()).join(", "), "template.zip") << c.what;
    }
}

// Only zip archives are read: other formats, such as a tar archive (which can carry hard links,
// unlike zip), are refused whole.
TEST_F(TemplateZipArchive, NotAZipArchiveIsRefused)
{
    const QString tar = scratch.filePath("template.tar");
    ASSERT_TRUE(writeArchive(tar, {{"T.kelto/Objects", "fine"}, {"T.kelto/hard", {}, Member::Hardlink, "T.kelto/Objects"}},
                             archive_write_set_format_pax_restricted));
    const DVTemplateZipArchive::Result result = DVTemplateZipArchive::unpack(tar, target.path());
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.message.isEmpty());
    EXPECT_EQ(everythingIn(target.path()).join(", "), "");

    // An empty file, the four bytes that open a zip member followed by stray text, and 4096 bytes
    // that form no archive.
    for (const QByteArray& content : {QByteArray(), QByteArray("PK\x03\x04 cut short"), QByteArray(4096, '\xff')}) {
        const QString path = scratch.filePath("broken.zip");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        const DVTemplateZipArchive::Result result = DVTemplateZipArchive::unpack(path, target.path());
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.message.isEmpty());
        EXPECT_EQ(everythingIn(target.path()).join(", "), "");
    }
}

}  // namespace
