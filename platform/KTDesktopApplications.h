#pragma once
// The desktop's applications that open a kind of file: the freedesktop associations of MIME
// types with applications (desktop entries, their databases and the mimeapps.list files of the
// user and the system), read through GIO, and the opening of a file in one of them.

#include <QIcon>
#include <QImage>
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
        QIcon icon;        // unused by the lists made here: every icon is a file (iconFile)
        QString iconFile;  // the file of its icon: the one the entry names, or its theme icon's
        QImage picture;    // the icon file's picture, when the list was made with pictures
    };

    // Where theme icons are looked for: the icon themes by name (the desktop's own first, then
    // the ones it inherits from, then "hicolor") and the folders that hold themes and loose
    // pictures. Read on the window's thread (current()) and handed to work elsewhere.
    struct IconThemes {
        QStringList themes;
        QStringList themeFolders;   // folders of themes, each theme a folder in them
        QStringList pictureFolders; // folders of loose pictures ("pixmaps")
        static IconThemes current();
    };

    // Every application that opens a file of any of these MIME types, each once: the desktop's
    // default for each type first, then the others in the order the desktop gives them
    // (associations made by the user, those of the installed applications, then those that open
    // a type the file's type is a kind of, as text/plain for a script); at most maxApplications.
    // An icon named by the theme is found as a file (iconThemeFile) and read by no one here.
    // Asks the desktop's databases, which may take long (a desktop of very many entries): the
    // window's thread calls lookUp() instead.
    static QList<Application> forTypes(const QStringList& mimeTypes, const IconThemes& themes = IconThemes::current());

    // forTypes() made on a thread of its own, with each icon file's picture read there too;
    // done hears the list on context's thread (never when context is gone first).
    static void lookUp(const QStringList& mimeTypes, QObject* context,
                       std::function<void(const QList<Application>&)> done);

    // The file of a theme icon by its name, as the desktop's icon themes hold it: the size
    // nearest a menu's first, PNG before SVG and XPM; else a loose picture of that name. Only
    // folders are listed and names looked at: no file is opened but each theme's index.theme (as
    // a plain file); a name holding a slash names nothing. Empty when none is found.
    static QString iconThemeFile(const QString& name, const IconThemes& themes);

    // The application's icon to show: the picture read with the list, or else its icon file's,
    // read only now (once for each file; call on the window's thread); null when it has none.
    static QIcon iconOf(const Application& application);

    // The picture of an icon file read as a plain file of at most maxIconFileSize bytes (see
    // below), at most 1024 points a side, scaled down to 64; null for anything else.
    static QImage pictureOfFile(const QString& file);

    // The most applications listed for a kind of file.
    static constexpr int maxApplications = 100;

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
