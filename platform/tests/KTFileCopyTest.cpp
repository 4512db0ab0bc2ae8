// Copies of documents: the holes of sparse files stay holes, the data around them arrives intact,
// and a copy stopped part way leaves nothing behind.
#include "platform/KTFileSystem.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes a file takes on the disk.
qint64 allocated(const QString& path)
{
    struct stat st;
    // st_blocks counts units of 512 bytes whatever the block size of the file system, so holes add
    // nothing to the result; -1 means the file could not be examined.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
}

// The fixed seed makes every call with the same n return the same bytes. Only whole 32-bit words
// are filled, so n must be a multiple of 4 or the last bytes stay uninitialized.
QByteArray randomBytes(qint64 n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), n / 4);
    return bytes;
}

// A file of size bytes that holds the given pieces and holes elsewhere.
void makeSparse(const QString& path, qint64 size, const QList<QPair<qint64, QByteArray>>& pieces)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    for (const auto& [offset, bytes] : pieces)
        ASSERT_EQ(::pwrite(fd, bytes.constData(), size_t(bytes.size()), offset), bytes.size());
    // Extends the file to its full size without writing, so whatever follows the last piece
    // becomes a hole; with no pieces the whole file is one.
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QByteArray("<unreadable>");
    QByteArray bytes(f.size(), Qt::Uninitialized);
    // A short read gives a marker, since the rest of the buffer would be uninitialized.
    return f.read(bytes.data(), bytes.size()) == bytes.size() ? bytes : QByteArray("<short>");
}

}  // namespace

TEST(KTFileCopy, SparseFilesStaySparse)
{
    QTemporaryDir dir;
    constexpr qint64 MB = 1 << 20;
    const QByteArray piece = randomBytes(64 * 1024);
    const struct Case {
        const char* name;
        qint64 size;
        QList<QPair<qint64, QByteArray>> pieces;
    } cases[] = {
        {"hole only", 16 * MB, {}},
        {"data, hole, data, hole, data", 16 * MB, {{0, piece}, {8 * MB, piece}, {16 * MB - piece.size(), piece}}},
        {"hole at the end", 12 * MB, {{4 * MB, piece}}},
        {"no hole", 3 * MB, {{0, randomBytes(3 * MB)}}},
        {"empty", 0, {}},
    };
    const QString source = dir.filePath("source");
    QDir().mkpath(source);
    for (const Case& c : cases)
        makeSparse(source + "/" + c.name, c.size, c.pieces);
    // Where holes are kept, this 16 MB file takes next to nothing; otherwise the comparison of
    // disk use below would prove nothing.
    if (allocated(source + "/hole only") > 1 * MB)
        GTEST_SKIP() << "this file system keeps no holes";

    QString error;
    ASSERT_TRUE(KTFileSystem::copyPath(source, dir.filePath("copy"), &error)) << error.toStdString();
    for (const Case& c : cases) {
        const QString from = source + "/" + c.name;
        const QString to = dir.filePath("copy") + "/" + c.name;
        // Catches a lost hole at the end: the data of that case stops at 4 MB + 64 KB, but the
        // size must be 12 MB.
        EXPECT_EQ(QFileInfo(to).size(), c.size) << c.name;
        // The slack absorbs differences in block allocation. The three pieces of the second case
        // need about 192 KB, so a copy with its holes filled in, at 16 MB, still fails.
        EXPECT_LE(allocated(to), allocated(from) + 256 * 1024) << c.name;
        EXPECT_TRUE(contents(to) == contents(from)) << c.name;
    }
}

TEST(KTFileCopy, AStoppedCopyLeavesNothing)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("Doc.kelto");
    QDir().mkpath(source + "/Contents");
    for (const char* name : {"MainDatabase", "Contents/Big"}) {
        QFile f(source + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(randomBytes(20 << 20));
    }
    // Stopped after the first piece, and at the very start: no part of the copy stays.
    for (int allowed : {1, 0}) {
        // Both rounds use the same target, so the second also relies on the first having left
        // nothing there.
        const QString target = dir.filePath("copy");
        int calls = 0;
        qint64 lastTotal = 0;
        QString error;
        EXPECT_FALSE(KTFileSystem::copyPath(source, target, &error, [&](qint64, qint64 total) {
            lastTotal = total;
            // Returning false stops the copy: with allowed 1 the first call gives 0 < 1 and goes
            // on, the second 1 < 1 and stops; with 0 the first call stops it.
            return calls++ < allowed;
        }));
        // The total covers both 20 MB files and is already complete at the first call, as the
        // round with allowed 0 shows.
        EXPECT_EQ(lastTotal, qint64(40) << 20);
        EXPECT_EQ(error, "The copy was cancelled.");
        EXPECT_FALSE(QFileInfo::exists(target)) << allowed;
    }
}
