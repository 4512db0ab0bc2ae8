#include "platform/KTDesktopApplications.h"

#include "platform/KTBackgroundThreads.h"
#include "platform/KTFileSystem.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <optional>

// GIO's headers name a structure member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

QString fromUtf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// ---- Theme icons as files ----------------------------------------------------------------------

// Bounds on what a theme may bring: themes met through "Inherits", folders of one theme, and
// the size of its index.theme.
constexpr int kMaxThemes = 12;
constexpr int kMaxThemeFolders = 1000;
constexpr qint64 kMaxIndexSize = 1024 * 1024;

// One theme's folders of pictures by the size they hold, and the themes it inherits from.
struct ThemeIndex {
    struct Folder {
        QString path;  // relative to the theme's folder
        int size = 0;
        bool scalable = false;
    };
    QList<Folder> folders;
    QStringList inherits;
};

// The index.theme of a theme in one folder of themes, read as a plain file; nothing when there
// is none.
std::optional<ThemeIndex> readThemeIndex(const QString& themeFolder)
{
    // A theme folder without one (or with anything but a plain file there) is refused by the reading.
    QByteArray bytes;
    if (!KTFileSystem::readPlainFile(themeFolder + QStringLiteral("/index.theme"), kMaxIndexSize, &bytes, nullptr,
                                     KTFileSystem::Links::Follow))
        return std::nullopt;
    // The sections and their keys (an INI file of the desktop's own form).
    QHash<QString, QHash<QString, QString>> sections;
    QString section;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && sections.size() <= kMaxThemeFolders + 1)
            sections[section].insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    const QHash<QString, QString> theme = sections.value(QStringLiteral("Icon Theme"));
    ThemeIndex index;
    index.inherits = theme.value(QStringLiteral("Inherits")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString& name : index.inherits)
        name = name.trimmed();
    QStringList folders = theme.value(QStringLiteral("Directories")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    folders += theme.value(QStringLiteral("ScaledDirectories")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& folder : folders.mid(0, kMaxThemeFolders)) {
        const QString name = folder.trimmed();
        if (name.isEmpty() || name.contains(QLatin1String("..")))
            continue;
        const QHash<QString, QString> keys = sections.value(name);
        ThemeIndex::Folder f{name, keys.value(QStringLiteral("Size")).toInt(),
                             keys.value(QStringLiteral("Type")) == QLatin1String("Scalable")};
        index.folders.append(f);
    }
    // The size a menu shows first: the nearest to 32 points, a scalable folder after them.
    std::stable_sort(index.folders.begin(), index.folders.end(), [](const ThemeIndex::Folder& a, const ThemeIndex::Folder& b) {
        const int da = a.scalable ? 1000 : std::abs(a.size - 32);
        const int db = b.scalable ? 1000 : std::abs(b.size - 32);
        return da < db;
    });
    return index;
}

const char* const kPictureSuffixes[] = {".png", ".svg", ".xpm"};

// The picture of an icon file, read at once (a QIcon of a path would read the file whenever it is
// drawn) as a plain file of 1 to maxIconFileSize bytes (KTFileSystem::readPlainFile, following a
// link): a named pipe, a device or a socket is never opened, nor a file that says it is empty (as
// /proc/kmsg does, whose reading waits for the kernel's next message and takes it from the log).
// The picture is decoded from the bytes read, its size checked first.
QImage imageFromFile(const QString& file)
{
    QByteArray bytes;
    if (file.isEmpty()
        || !KTFileSystem::readPlainFile(file, KTDesktopApplications::maxIconFileSize, &bytes, nullptr,
                                        KTFileSystem::Links::Follow)
        || bytes.isEmpty())
        return QImage();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    constexpr int kLargestSide = 1024;
    if (!size.isValid() || size.width() > kLargestSide || size.height() > kLargestSide)
        return QImage();
    if (size.width() > 64 || size.height() > 64)
        reader.setScaledSize(size.scaled(64, 64, Qt::KeepAspectRatio));
    return reader.read();
}

// The application's icon as the desktop names it: a file, or a theme's icon by its names, found
// as a file.
QString themeFile(const QString& name, const KTDesktopApplications::IconThemes& themes,
                  QHash<QString, std::optional<ThemeIndex>>* indexes);

QString iconFileOf(GAppInfo* app, const KTDesktopApplications::IconThemes& themes,
                   QHash<QString, std::optional<ThemeIndex>>* indexes)
{
    GIcon* icon = g_app_info_get_icon(app);
    if (!icon)
        return QString();
    if (G_IS_THEMED_ICON(icon)) {
        const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        for (int i = 0; names && names[i] && i < 8; ++i) {
            const QString file = themeFile(QString::fromUtf8(names[i]), themes, indexes);
            if (!file.isEmpty())
                return file;
        }
        return QString();
    }
    if (G_IS_FILE_ICON(icon)) {
        gchar* path = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)));
        const QString file = fromUtf8(path);
        g_free(path);
        return file;
    }
    return QString();
}

}  // namespace

KTDesktopApplications::IconThemes KTDesktopApplications::IconThemes::current()
{
    IconThemes themes;
    for (const QString& name : {QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("hicolor")})
        if (!name.isEmpty() && !themes.themes.contains(name))
            themes.themes << name;
    // The desktop's folders of icon themes in its order (~/.icons, then "icons" in each data
    // folder, the user's first), then any the program was given.
    // The data folders as the desktop (and GIO, which reads its entries) names them.
    QStringList data{qEnvironmentVariable("XDG_DATA_HOME")};
    if (data.first().isEmpty())
        data.first() = QDir::homePath() + QStringLiteral("/.local/share");
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share/:/usr/share/");
    data += dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QStringList folders{QDir::homePath() + QStringLiteral("/.icons")};
    for (const QString& folder : data)
        folders << QDir::cleanPath(folder + QStringLiteral("/icons"));
    folders += QIcon::themeSearchPaths();
    for (const QString& folder : folders)
        if (!folder.startsWith(QLatin1Char(':')) && !themes.themeFolders.contains(folder))
            themes.themeFolders << folder;
    QStringList pictures;
    for (const QString& folder : data)
        pictures << QDir::cleanPath(folder + QStringLiteral("/pixmaps"));
    pictures += QIcon::fallbackSearchPaths();
    for (const QString& folder : pictures)
        if (!folder.startsWith(QLatin1Char(':')) && !themes.pictureFolders.contains(folder))
            themes.pictureFolders << folder;
    return themes;
}

namespace {

// The indexes read for one list of applications, by the theme's folder.
using ThemeIndexes = QHash<QString, std::optional<ThemeIndex>>;

QString themeFile(const QString& name, const KTDesktopApplications::IconThemes& themes, ThemeIndexes* indexes)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return QString();
    // Whether a file of that name is there (looked at, not opened: a named pipe is found here and
    // refused by the reading).
    auto found = [](const QString& path) { return QFileInfo(path).isFile(); };
    // The themes in order: each named one, followed by those it inherits from (breadth first).
    QStringList queue = themes.themes;
    QStringList seen;
    while (!queue.isEmpty() && seen.size() < kMaxThemes) {
        const QString theme = queue.takeFirst();
        if (theme.isEmpty() || theme.contains(QLatin1Char('/')) || seen.contains(theme))
            continue;
        seen << theme;
        for (const QString& base : themes.themeFolders) {
            const QString folder = base + QLatin1Char('/') + theme;
            auto known = indexes->constFind(folder);
            if (known == indexes->constEnd())
                known = indexes->insert(folder, readThemeIndex(folder));
            const std::optional<ThemeIndex>& index = *known;
            if (!index)
                continue;
            for (const ThemeIndex::Folder& f : index->folders)
                for (const char* suffix : kPictureSuffixes) {
                    const QString path = folder + QLatin1Char('/') + f.path + QLatin1Char('/') + name + QLatin1String(suffix);
                    if (found(path))
                        return path;
                }
            queue += index->inherits;
        }
    }
    for (const QString& base : themes.pictureFolders)
        for (const char* suffix : kPictureSuffixes) {
            const QString path = base + QLatin1Char('/') + name + QLatin1String(suffix);
            if (found(path))
                return path;
        }
    return QString();
}

}  // namespace

QString KTDesktopApplications::iconThemeFile(const QString& name, const IconThemes& themes)
{
    ThemeIndexes indexes;
    return themeFile(name, themes, &indexes);
}

QList<KTDesktopApplications::Application> KTDesktopApplications::forTypes(const QStringList& mimeTypes,
                                                                          const IconThemes& themes)
{
    // Each application once, in the order met: the defaults first, then every association.
    QList<GAppInfo*> found;
    auto add = [&found](GAppInfo* app) {
        if (!app)
            return;
        const bool known = !g_app_info_get_id(app) || found.size() >= maxApplications
            || std::any_of(found.cbegin(), found.cend(), [app](GAppInfo* f) { return g_app_info_equal(f, app); });
        if (known)
            g_object_unref(app);
        else
            found.append(app);
    };
    QList<QByteArray> types;
    for (const QString& type : mimeTypes)
        types.append(type.toUtf8());
    for (const QByteArray& type : types)
        add(g_app_info_get_default_for_type(type.constData(), FALSE));
    for (const QByteArray& type : types) {
        GList* all = g_app_info_get_all_for_type(type.constData());
        for (GList* item = all; item; item = item->next)
            add(G_APP_INFO(item->data));  // takes over the list's reference
        g_list_free(all);
    }

    QList<Application> applications;
    ThemeIndexes indexes;
    for (GAppInfo* app : found) {
        const QString name = fromUtf8(g_app_info_get_name(app)).trimmed();
        if (!name.isEmpty())
            applications.append(Application{fromUtf8(g_app_info_get_id(app)), name, QIcon(), iconFileOf(app, themes, &indexes), QImage()});
        g_object_unref(app);
    }
    return applications;
}

void KTDesktopApplications::lookUp(const QStringList& mimeTypes, QObject* context,
                                   std::function<void(const QList<Application>&)> done)
{
    const IconThemes themes = IconThemes::current();
    QPointer<QObject> guard(context);
    QThread* thread = QThread::create([mimeTypes, themes, guard, done = std::move(done)] {
        QList<Application> applications = forTypes(mimeTypes, themes);
        for (Application& application : applications)
            application.picture = pictureOfFile(application.iconFile);
        if (!QCoreApplication::instance())
            return;
        // The answer goes through the application object, which outlives this thread (the
        // program waits for it before it ends); the context is looked at on its own thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, applications = std::move(applications)] {
                if (guard)
                    done(applications);
            },
            Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    KTBackgroundThreads::track(thread);
    thread->start();
}

QImage KTDesktopApplications::pictureOfFile(const QString& file) { return imageFromFile(file); }

QIcon KTDesktopApplications::iconOf(const Application& application)
{
    if (!application.picture.isNull())
        return QIcon(QPixmap::fromImage(application.picture));
    if (application.iconFile.isEmpty())
        return QIcon();
    // The pictures read, by path: a menu shown again reads no file again. Held to a few times
    // the applications of one list.
    static QHash<QString, QIcon> pictures;
    const auto known = pictures.constFind(application.iconFile);
    if (known != pictures.constEnd())
        return *known;
    if (pictures.size() >= 4 * maxApplications)
        pictures.clear();
    const QImage image = imageFromFile(application.iconFile);
    const QIcon picture = image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
    pictures.insert(application.iconFile, picture);
    return picture;
}

void KTDesktopApplications::openFile(const QString& applicationId, const QString& path, QObject* context,
                                     std::function<void(bool started)> done)
{
    const QByteArray id = applicationId.toUtf8();
    const QByteArray file = QFile::encodeName(path);
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    QThread* thread = QThread::create([id, file, hasContext, guard, done = std::move(done)] {
        bool started = false;
        if (GDesktopAppInfo* app = g_desktop_app_info_new(id.constData())) {
            GFile* target = g_file_new_for_path(file.constData());
            GList* files = g_list_append(nullptr, target);
            GError* error = nullptr;
            // GIO puts the file into the entry's own command line as one argument and starts
            // the program directly (it reaps the child itself).
            started = g_app_info_launch(G_APP_INFO(app), files, nullptr, &error);
            if (error)
                g_error_free(error);
            g_list_free(files);
            g_object_unref(target);
            g_object_unref(app);
        }
        if (!done || !QCoreApplication::instance())
            return;
        // The answer goes through the application object, which outlives this thread (the
        // program waits for it before it ends); the context is looked at on its own thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [hasContext, guard, done, started] {
                if (!hasContext || guard)
                    done(started);
            },
            Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    KTBackgroundThreads::track(thread);
    thread->start();
}
