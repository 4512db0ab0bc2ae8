// The one reader of plain files: what it opens, what it reads and what it refuses, with a link
// refused or followed.

#include "platform/KTFileSystem.h"
#include "platform/testing/KTTestFileWatch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

// True only when the file opened and took every byte. Empty bytes also pass, as writing them gives
// 0 and their size is 0, so an empty file is made. The QFile closes on return, which flushes its
// buffer before a test reads the path.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

TEST(KTPlainFile, ReadsOnlyAPlainFileWithinItsBoundAndOpensNothingElse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("plain"));
    const QString empty = dir.filePath(QStringLiteral("empty"));
    const QString large = dir.filePath(QStringLiteral("large"));
    const QString link = dir.filePath(QStringLiteral("link"));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(write(plain, "hello"));
    ASSERT_TRUE(write(empty, QByteArray()));
    ASSERT_TRUE(write(large, "hello world"));
    ASSERT_TRUE(QFile::link(plain, link));
    ASSERT_TRUE(QDir().mkdir(folder));
    // The pipe is watched from before the first row until after the last, so one check after the
    // loop covers both of its rows.
    KTTestFileWatch pipe(dir.filePath(QStringLiteral("pipe")), KTTestFileWatch::Make::Pipe);
    ASSERT_TRUE(pipe.isValid());

    using KTFileSystem::Links;
    // Rows are read with a bound of 10 bytes: "hello" (5) fits, "hello world" (11) is refused.
    const struct {
        QString path;
        Links links;
        bool read;
        QByteArray contents;
        QString error;      // a part of the message
        // The empty file sets this too, though its read succeeds: no open is expected for it.
        bool watch;         // the file must not be opened at all
    } cases[] = {
        {plain, Links::Refuse, true, "hello", {}, false},
        {plain, Links::Follow, true, "hello", {}, false},
        {link, Links::Refuse, false, {}, QStringLiteral("is a link, not a plain file"), false},
        {link, Links::Follow, true, "hello", {}, false},
        {empty, Links::Refuse, true, {}, {}, true},
        {large, Links::Follow, false, {}, QStringLiteral("is too large (11 bytes)"), true},
        {pipe.path(), Links::Refuse, false, {}, QStringLiteral("is a FIFO, not a plain file"), true},
        {pipe.path(), Links::Follow, false, {}, QStringLiteral("is a FIFO, not a plain file"), true},
        {folder, Links::Follow, false, {}, QStringLiteral("not a plain file"), false},
        {dir.filePath(QStringLiteral("missing")), Links::Follow, false, {}, QStringLiteral("Could not read"), false},
        {QStringLiteral("/dev/null"), Links::Follow, false, {}, QStringLiteral("is a device"), false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<KTTestFileWatch> watch;
        // The pipe already has its own watch. The other watched files get one that lasts for this
        // row only, so an open in one row can't count against another.
        if (c.watch && c.path != pipe.path()) {
            watch = std::make_unique<KTTestFileWatch>(c.path);
            ASSERT_TRUE(watch->isValid()) << c.path.toStdString();
        }
        // Filled beforehand so that reading the empty file has to clear it; an untouched buffer
        // would fail the comparison. After a refusal the contents are not checked.
        QByteArray contents = "left over";
        QString error;
        EXPECT_EQ(KTFileSystem::readPlainFile(c.path, 10, &contents, &error, c.links), c.read) << c.path.toStdString();
        if (c.read)
            EXPECT_EQ(contents, c.contents) << c.path.toStdString();
        // Holds both ways: a refusal must give a message and a successful read must leave none.
        EXPECT_EQ(error.isEmpty(), c.error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        if (watch)
            EXPECT_FALSE(watch->opened()) << c.path.toStdString();
    }
    EXPECT_FALSE(pipe.opened());

    // The open itself answers the file as it was opened, or why it was not.
    const KTFileSystem::PlainFile opened = KTFileSystem::openPlainFile(link, Links::Follow);
    // Asserted, since the descriptor is used and closed below; the caller owns it. The size of 5
    // is that of "hello", so the status describes the file the link leads to and not the link.
    ASSERT_GE(opened.fd, 0);
    EXPECT_EQ(opened.status.st_size, 5);
    ::close(opened.fd);
    // With no third argument a link is refused. That refusal carries error 0 and the link's own
    // status, so a caller has to test fd, not error, to know whether it has a file.
    const KTFileSystem::PlainFile refused = KTFileSystem::openPlainFile(link);
    EXPECT_LT(refused.fd, 0);
    EXPECT_EQ(refused.error, 0);
    EXPECT_TRUE(S_ISLNK(refused.status.st_mode));
}
