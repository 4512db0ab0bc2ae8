// The desktop's applications for a kind of file, read through GIO from desktop entries of the
// test's own, and a file opened in one of them with its path as one argument.

#include "platform/KTDesktopApplications.h"
#include "platform/testing/KTTestDesktopApplications.h"
#include "platform/testing/KTTestFileWatch.h"
#include "platform/testing/KTTestWait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <optional>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Before main, so before GIO first reads the folders.
const KTTestDesktopApplications& desktop = KTTestDesktopApplications::install();

QString idOf(const char* tag) { return QStringLiteral("kelto-test-%1.desktop").arg(QString::fromLatin1(tag)); }

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

TEST(KTDesktopApplications, ListsTheDefaultFirstThenTheDesktopsOrderEachOnce)
{
    const auto apps = KTDesktopApplications::forTypes({QStringLiteral("application/javascript"), QStringLiteral("text/javascript")});
    QStringList ids;
    for (const auto& app : apps)
        ids << app.id;
    ASSERT_FALSE(ids.isEmpty());
    EXPECT_EQ(ids.first(), idOf("default"));
    EXPECT_EQ(ids.removeDuplicates(), 0);
    // Ours in the order of the MIME database (the other name of the type after, the types a
    // script is a kind of last); the system's own may come between and after them.
    qsizetype last = -1;
    for (const char* tag : {"default", "excluded", "named-default", "second", "same-title", "plain"}) {
        const qsizetype at = ids.indexOf(idOf(tag));
        EXPECT_GT(at, last) << tag;
        last = at;
    }
    // Names are the entries' own; the default's icon is its file, the others have none.
    const auto& first = apps.first();
    EXPECT_EQ(first.name, QString::fromLatin1(KTTestDesktopApplications::defaultName));
    ASSERT_FALSE(KTDesktopApplications::iconOf(first).isNull());
    EXPECT_EQ(KTDesktopApplications::iconOf(first).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_TRUE(KTDesktopApplications::iconOf(apps.at(ids.indexOf(idOf("second")))).isNull());
}

// An entry's icon that is no picture to read (a named pipe, an empty file, a device, /proc/kmsg,
// which says it is empty and whose reading waits for the kernel) is never opened, as the list is
// made or its icons drawn: the entry is listed without an icon of its own.
TEST(KTDesktopApplications, IconsAreReadOnlyFromFilesThatHoldAPicture)
{
    KTTestFileWatch pipe(desktop.pipeIconPath());
    KTTestFileWatch empty(desktop.emptyIconPath());
    ASSERT_TRUE(pipe.isValid());
    ASSERT_TRUE(empty.isValid());
    const auto apps = KTDesktopApplications::forTypes({QStringLiteral("application/javascript")});
    for (const char* name : {KTTestDesktopApplications::pipeIconName, KTTestDesktopApplications::emptyIconName,
                             KTTestDesktopApplications::deviceIconName, KTTestDesktopApplications::kernelIconName}) {
        const auto app = std::find_if(apps.cbegin(), apps.cend(), [name](const auto& a) { return a.name == QLatin1String(name); });
        ASSERT_NE(app, apps.cend()) << name;
        EXPECT_TRUE(KTDesktopApplications::iconOf(*app).pixmap(16, 16).isNull()) << name;
    }
    EXPECT_FALSE(pipe.opened());
    EXPECT_FALSE(empty.opened());
}

// The list names an icon file without reading it (the list is made whenever a menu is about to
// show or a choice is looked up); the picture is read when it is shown, and once for each file.
TEST(KTDesktopApplications, AnIconFileIsReadOnlyWhenShownAndOnce)
{
    KTTestFileWatch icon(desktop.redIconPath());
    ASSERT_TRUE(icon.isValid());
    const auto apps = KTDesktopApplications::forTypes({QStringLiteral("application/javascript")});
    ASSERT_FALSE(apps.isEmpty());
    const auto& first = apps.first();
    EXPECT_EQ(first.id, idOf("default"));
    EXPECT_EQ(first.iconFile, desktop.redIconPath());
    EXPECT_TRUE(first.icon.isNull());
    EXPECT_FALSE(icon.opened());
    EXPECT_EQ(KTDesktopApplications::iconOf(first).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    // (whether this showing read it or an earlier one did) Shown again, it is not read again.
    KTTestFileWatch again(desktop.redIconPath());
    ASSERT_TRUE(again.isValid());
    EXPECT_EQ(KTDesktopApplications::iconOf(first).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_FALSE(again.opened());
}

// A theme icon is found as a file of the icon theme and read as any icon file is: a theme file
// that is a named pipe is never opened, one that is a picture shows; a name that could reach
// outside the theme names nothing.
TEST(KTDesktopApplications, ThemeIconsAreFoundAsFilesAndReadAsPlainFiles)
{
    KTTestFileWatch pipe(desktop.pipeThemeIconPath());
    ASSERT_TRUE(pipe.isValid());
    const KTDesktopApplications::IconThemes themes = KTDesktopApplications::IconThemes::current();
    const struct {
        const char* name;
        QString file;
    } names[] = {
        {"kelto-test-blue-theme", desktop.blueThemeIconPath()},
        {"kelto-test-pipe-theme", QString()},  // no regular file: nothing to read
        {"kelto-test-no-such-icon", QString()},
        {"../hicolor/32x32/apps/kelto-test-blue-theme", QString()},
        {"32x32/apps/kelto-test-blue-theme", QString()},
        {".", QString()},
        {"", QString()},
    };
    for (const auto& n : names)
        EXPECT_EQ(KTDesktopApplications::iconThemeFile(QString::fromUtf8(n.name), themes), n.file) << n.name;

    const auto apps = KTDesktopApplications::forTypes({QStringLiteral("application/javascript")});
    auto named = [&apps](const char* name) {
        return std::find_if(apps.cbegin(), apps.cend(), [name](const auto& a) { return a.name == QLatin1String(name); });
    };
    const auto blue = named(KTTestDesktopApplications::blueThemeName);
    const auto piped = named(KTTestDesktopApplications::pipeThemeName);
    ASSERT_NE(blue, apps.cend());
    ASSERT_NE(piped, apps.cend());
    EXPECT_EQ(blue->iconFile, desktop.blueThemeIconPath());
    EXPECT_EQ(KTDesktopApplications::iconOf(*blue).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
    EXPECT_TRUE(KTDesktopApplications::iconOf(*piped).pixmap(16, 16).isNull());
    // The pipe itself, read as an icon file, is refused without being opened.
    EXPECT_TRUE(KTDesktopApplications::pictureOfFile(desktop.pipeThemeIconPath()).isNull());
    EXPECT_FALSE(pipe.opened());
}

// The look-up made off the caller's thread hands the same list with each icon's picture already
// read, on the caller's thread; a caller gone by then hears nothing.
TEST(KTDesktopApplications, ALookUpHandsTheListWithItsPictures)
{
    KTTestFileWatch pipe(desktop.pipeThemeIconPath());
    ASSERT_TRUE(pipe.isValid());
    const QStringList types{QStringLiteral("application/javascript"), QStringLiteral("text/javascript")};
    std::optional<QList<KTDesktopApplications::Application>> found;
    QObject context;
    KTDesktopApplications::lookUp(types, &context, [&found, &context](const auto& apps) {
        EXPECT_EQ(QThread::currentThread(), context.thread());
        found = apps;
    });
    ASSERT_TRUE(KTTestWait::until([&] { return found.has_value(); }));
    const auto direct = KTDesktopApplications::forTypes(types);
    ASSERT_EQ(found->size(), direct.size());
    for (qsizetype i = 0; i < direct.size(); ++i) {
        EXPECT_EQ(found->at(i).id, direct.at(i).id);
        EXPECT_EQ(found->at(i).iconFile, direct.at(i).iconFile);
    }
    auto pictureOf = [&found](const char* name) {
        for (const auto& app : *found)
            if (app.name == QLatin1String(name))
                return app.picture;
        return QImage();
    };
    EXPECT_EQ(pictureOf(KTTestDesktopApplications::defaultName).pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(pictureOf(KTTestDesktopApplications::blueThemeName).pixelColor(8, 8), QColor(Qt::blue));
    EXPECT_TRUE(pictureOf(KTTestDesktopApplications::pipeThemeName).isNull());
    EXPECT_EQ(KTDesktopApplications::iconOf(found->first()).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_FALSE(pipe.opened());

    bool heard = false;
    bool ended = false;
    {
        QObject gone;
        KTDesktopApplications::lookUp(types, &gone, [&heard](const auto&) { heard = true; });
    }
    // (looked at once a later look-up has answered)
    QObject after;
    KTDesktopApplications::lookUp(types, &after, [&ended](const auto&) { ended = true; });
    ASSERT_TRUE(KTTestWait::until([&] { return ended; }));
    EXPECT_FALSE(heard);
}

TEST(KTDesktopApplications, TheFileReachesTheApplicationAsOneArgument)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    // Names a shell or a careless command line would take apart.
    const char* names[] = {"plain.js", "two words.js", "it's \"quoted\".js", "$(touch pwned); rm x.js", "%f %u `id`.js",
                           "line\nbreak.js"};
    for (const char* name : names) {
        const QString path = files.filePath(QString::fromUtf8(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name;
        file.close();
        desktop.clearOpened();
        std::optional<bool> started;
        QObject context;
        KTDesktopApplications::openFile(idOf("default"), path, &context, [&started](bool ok) { started = ok; });
        ASSERT_TRUE(KTTestWait::until([&] { return started.has_value() && QFile::exists(desktop.opened(QStringLiteral("default"))); }))
            << name;
        EXPECT_TRUE(*started);
        EXPECT_EQ(readAll(desktop.opened(QStringLiteral("default"))), path) << name;
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
    EXPECT_FALSE(QFile::exists(files.filePath(QStringLiteral("pwned"))));
}

TEST(KTDesktopApplications, AnApplicationNoLongerInstalledStartsNothing)
{
    std::optional<bool> started;
    QObject context;
    KTDesktopApplications::openFile(QStringLiteral("kelto-test-never-installed.desktop"), QDir::tempPath(), &context,
                                    [&started](bool ok) { started = ok; });
    ASSERT_TRUE(KTTestWait::until([&] { return started.has_value(); }));
    EXPECT_FALSE(*started);
}
