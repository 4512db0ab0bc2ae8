#include "security/DVMasterProcessor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kQuickRounds = 1000;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

}  // namespace

// Round trips of empty, small and multi-piece contents; the sealed file holds none of the plain
// text and two encryptions of the same file differ (fresh salt and nonce).
TEST(DVMasterProcessor, EncryptsAndDecryptsWithThePassword)
{
    QTemporaryDir dir;
    QByteArray big(200 * 1024 + 7, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 31 + 7);
    for (const QByteArray& plain : {QByteArray(), QByteArray("secret ledger line"), big}) {
        const QString source = dir.filePath("plain"), sealed = dir.filePath("sealed"), again = dir.filePath("again"),
                      opened = dir.filePath("opened");
        write(source, plain);
        QString error;
        ASSERT_TRUE(DVMasterProcessor::encrypt(source, sealed, QString::fromUtf8("pässword"), &error, kQuickRounds)) << qPrintable(error);
        ASSERT_TRUE(DVMasterProcessor::encrypt(source, again, QString::fromUtf8("pässword"), &error, kQuickRounds));
        const QByteArray cipher = readAll(sealed);
        EXPECT_EQ(cipher.size(), plain.size() + DVMasterProcessor::headerBytes + DVMasterProcessor::tagBytes);
        EXPECT_NE(cipher, readAll(again));
        if (!plain.isEmpty())
            EXPECT_FALSE(cipher.contains(plain.left(16)));
        ASSERT_TRUE(DVMasterProcessor::decrypt(sealed, opened, QString::fromUtf8("pässword"), &error)) << qPrintable(error);
        EXPECT_EQ(readAll(opened), plain);
    }
}

// A wrong password, a changed byte in the header, the body or the tag, a cut file and a file
// that was never sealed are all refused, and the target is neither made nor replaced.
TEST(DVMasterProcessor, RefusesWrongPasswordsAndChangedFiles)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("plain"), sealed = dir.filePath("sealed");
    write(source, QByteArray("rows of a document, long enough to change one byte inside"));
    ASSERT_TRUE(DVMasterProcessor::encrypt(source, sealed, "right", nullptr, kQuickRounds));
    const QByteArray good = readAll(sealed);

    struct Case {
        const char* what;
        QString password;
        std::function<QByteArray(QByteArray)> change;
    };
    const auto flip = [](int at) {
        return [at](QByteArray b) {
            const int i = at < 0 ? int(b.size()) + at : at;
            b[i] = char(b[i] ^ 0x01);
            return b;
        };
    };
    const Case cases[] = {
        {"wrong password", "wrong", [](QByteArray b) { return b; }},
        {"empty password", "", [](QByteArray b) { return b; }},
        {"salt changed", "right", flip(14)},
        {"rounds changed", "right", flip(11)},
        {"body changed", "right", flip(DVMasterProcessor::headerBytes + 3)},
        {"tag changed", "right", flip(-1)},
        {"cut short", "right", [](QByteArray b) { return b.left(b.size() - 5); }},
        {"header only", "right", [](QByteArray b) { return b.left(DVMasterProcessor::headerBytes); }},
        {"not sealed", "right", [](QByteArray) { return QByteArray("plain text, never encrypted, of some length........"); }},
        {"huge rounds", "right", [](QByteArray b) { b[8] = char(0x7f); return b; }},
    };
    for (const Case& c : cases) {
        const QString changed = dir.filePath("changed"), target = dir.filePath("target");
        write(changed, c.change(good));
        QFile::remove(target);
        QString error;
        EXPECT_FALSE(DVMasterProcessor::decrypt(changed, target, c.password, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_FALSE(QFile::exists(target)) << c.what;
        // An existing target is left as it was.
        write(target, "kept");
        EXPECT_FALSE(DVMasterProcessor::decrypt(changed, target, c.password));
        EXPECT_EQ(readAll(target), QByteArray("kept")) << c.what;
    }
    // The temporary files of the refused attempts are gone too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);
}
