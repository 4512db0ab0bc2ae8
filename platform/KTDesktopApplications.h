#pragma once
// The desktop's applications that open a kind of file: the freedesktop associations of MIME
// types with applications (desktop entries, their databases and the mimeapps.list files of the
// user and the system), read through GIO, and the opening of a file in one of them.

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class KTDesktopApplications {
public:
    struct Application {
        QString id;        // the desktop entry's id ("org.example.Editor.desktop")
        QString name;      // its name as the desktop's menus show it
        QIcon icon;        // its icon from the icon theme; null for none or for an icon file
        QString iconFile;  // the file of its icon when the entry names one; read by iconOf()
    };

    // Every application that opens a file of any of these MIME types, each once: the desktop's
    // default for each type first, then the others in the order the desktop gives them
    // (associations made by the user, those of the installed applications, then those that open
    // a type the file's type is a kind of, as text/plain for a script).
    static QList<Application> forTypes(const QStringList& mimeTypes);

    // The application's icon to show: its theme's, or the picture of its icon file, read only
    // now (once for each file; call on the window's thread); null when it has none to show.
    static QIcon iconOf(const Application& application);

    // Opens the file in the application with that desktop id, on a thread of its own so that
    // the caller never waits for a start. The path reaches the application as one argument (or
    // as a file address), never through a shell. done, when given, hears on context's thread
    // whether the application was started (false also for an id no longer installed).
    static void openFile(const QString& applicationId, const QString& path, QObject* context = nullptr,
                         std::function<void(bool started)> done = {});

    // The largest icon file read for an application. Icon files are read only when they are
    // regular files of at least one byte, opened without waiting: never a named pipe, a device or
    // a file that says it is empty such as /proc/kmsg (whose reading would wait for the kernel).
    static constexpr qint64 maxIconFileSize = 4 * 1024 * 1024;
};
