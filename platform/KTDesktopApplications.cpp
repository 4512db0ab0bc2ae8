#include "platform/KTDesktopApplications.h"

#include "platform/KTBackgroundThreads.h"
#include "platform/KTFileSystem.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

// GIO's headers name a structure member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

// More associations than any desktop holds for one kind of file: a larger list is cut here.
constexpr int kMaxApplications = 100;

QString fromUtf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// The picture of an icon file, read at once (a QIcon of a path would read the file whenever it is
// drawn) as a plain file of 1 to maxIconFileSize bytes (KTFileSystem::readPlainFile, following a
// link): a named pipe, a device or a socket is never opened, nor a file that says it is empty (as
// /proc/kmsg does, whose reading waits for the kernel's next message and takes it from the log).
// The picture is decoded from the bytes read, its size checked first.
QIcon iconFromFile(const QString& file)
{
    QByteArray bytes;
    if (!KTFileSystem::readPlainFile(file, KTDesktopApplications::maxIconFileSize, &bytes, nullptr,
                                     KTFileSystem::Links::Follow)
        || bytes.isEmpty())
        return QIcon();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    constexpr int kLargestSide = 1024;
    if (!size.isValid() || size.width() > kLargestSide || size.height() > kLargestSide)
        return QIcon();
    if (size.width() > 64 || size.height() > 64)
        reader.setScaledSize(size.scaled(64, 64, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// The application's icon as the desktop names it: a themed icon's first name the icon theme
// has; or, for an icon file, its path (read only when the icon is shown:
// KTDesktopApplications::iconOf).
QIcon desktopIconOf(GAppInfo* app, QString* iconFile)
{
    GIcon* icon = g_app_info_get_icon(app);
    if (!icon)
        return QIcon();
    if (G_IS_THEMED_ICON(icon)) {
        const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        for (int i = 0; names && names[i]; ++i) {
            const QString name = QString::fromUtf8(names[i]);
            if (QIcon::hasThemeIcon(name))
                return QIcon::fromTheme(name);
        }
        return QIcon();
    }
    if (G_IS_FILE_ICON(icon)) {
        gchar* path = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)));
        *iconFile = fromUtf8(path);
        g_free(path);
    }
    return QIcon();
}

}  // namespace

QList<KTDesktopApplications::Application> KTDesktopApplications::forTypes(const QStringList& mimeTypes)
{
    // Each application once, in the order met: the defaults first, then every association.
    QList<GAppInfo*> found;
    auto add = [&found](GAppInfo* app) {
        if (!app)
            return;
        const bool known = !g_app_info_get_id(app) || found.size() >= kMaxApplications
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
    for (GAppInfo* app : found) {
        const QString name = fromUtf8(g_app_info_get_name(app)).trimmed();
        if (!name.isEmpty()) {
            Application application{fromUtf8(g_app_info_get_id(app)), name, QIcon(), QString()};
            application.icon = desktopIconOf(app, &application.iconFile);
            applications.append(application);
        }
        g_object_unref(app);
    }
    return applications;
}

QIcon KTDesktopApplications::iconOf(const Application& application)
{
    if (application.iconFile.isEmpty())
        return application.icon;
    // The pictures read, by path: a menu shown again reads no file again. Held to a few times
    // the applications of one list.
    static QHash<QString, QIcon> pictures;
    const auto known = pictures.constFind(application.iconFile);
    if (known != pictures.constEnd())
        return *known;
    if (pictures.size() >= 4 * kMaxApplications)
        pictures.clear();
    const QIcon picture = iconFromFile(application.iconFile);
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
