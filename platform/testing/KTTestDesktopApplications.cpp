/*
 * Builds a small desktop installation in a temporary folder: application entries, their icons, an
 * icon theme, a MIME cache and a list of defaults, then points the XDG variables of this process
 * at it. Each entry launches the same shell script, which writes the path it was given to a file
 * named after the entry's tag. opened() gives the path of that file and clearOpened() empties the
 * folder between launches.
 */
#include "platform/testing/KTTestDesktopApplications.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Chooses the Icon= value of an entry. Several kinds are hard on a reader that simply opens the
// file: a pipe without a writer blocks, and a device may never come to an end.
enum class Icon { Themed, Red, Pipe, Empty, Device, Kernel, ThemedPipe, ThemedBlue };

// The tag becomes part of the entry's file name, an unquoted argument on its Exec line and the
// name of the record file, so it must hold no spaces, slashes or shell-special characters.
struct Entry {
    const char* tag;
    const char* name;
    Icon icon;  // Themed: an icon name no theme has
};

// In the order the MIME database lists them; the default comes first all the same.
const Entry kEntries[] = {
    {"excluded", KTTestDesktopApplications::excludedName, Icon::Themed},
    {"named-default", "Default Application", Icon::Themed},  // the title of the menu's own first item
    {KTTestDesktopApplications::secondTag, KTTestDesktopApplications::secondName, Icon::Themed},
    {KTTestDesktopApplications::defaultTag, KTTestDesktopApplications::defaultName, Icon::Red},
    {KTTestDesktopApplications::sameTitleTag, KTTestDesktopApplications::defaultName, Icon::Themed},
    {"plain", KTTestDesktopApplications::plainName, Icon::Themed},
    {"pipe-icon", KTTestDesktopApplications::pipeIconName, Icon::Pipe},
    {"empty-icon", KTTestDesktopApplications::emptyIconName, Icon::Empty},
    {"device-icon", KTTestDesktopApplications::deviceIconName, Icon::Device},
    {"kernel-icon", KTTestDesktopApplications::kernelIconName, Icon::Kernel},
    {"pipe-theme", KTTestDesktopApplications::pipeThemeName, Icon::ThemedPipe},
    {"blue-theme", KTTestDesktopApplications::blueThemeName, Icon::ThemedBlue},
};

// The theme's folder of 32-point application icons, below the data folder.
const char* const kThemeIcons = "data/icons/hicolor/32x32/apps";

// True only when every byte was taken. The folder must exist already, since opening a file does
// not create it.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The tag "plain" gives "kelto-test-plain.desktop". The entry's file, the cache and the defaults
// list must all use this same id.
QByteArray desktopId(const char* tag) { return QByteArray("kelto-test-") + tag + ".desktop"; }

}  // namespace

const KTTestDesktopApplications& KTTestDesktopApplications::install()
{
    // The initialiser runs once per process; later calls return the same installation, with
    // whatever record files it holds by then.
    static const KTTestDesktopApplications desktop = [] {
        // Static, so the folder outlasts this lambda and is removed when the process ends
        // normally.
        static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kelto-apps-XXXXXX"));
        KTTestDesktopApplications d;
        d.folder_ = dir.path();
        const QDir root(d.folder_);
        for (const char* sub : {"data/applications", "config", "bin", "opened", "icons", kThemeIcons})
            root.mkpath(QString::fromLatin1(sub));
        // The theme's index, as an icon theme writes it: its folders and the size each holds.
        writeFile(root.filePath(QStringLiteral("data/icons/hicolor/index.theme")),
                  "[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps,32x32/apps\n\n"
                  "[16x16/apps]\nSize=16\nType=Fixed\n\n[32x32/apps]\nSize=32\nType=Fixed\n");

        // The program of every entry: records its second argument under the tag it is given.
        const QString program = root.filePath(QStringLiteral("bin/record-open"));
        // Finds the record folder from its own path, so it needs nothing from the environment. The
        // text goes to a hidden file named with the process id and is then renamed, so a test
        // waiting for the record never reads half of it. Run with "plain" and "/tmp/a.txt", it
        // leaves opened/plain holding "/tmp/a.txt" without a newline.
        writeFile(program, "#!/bin/sh\n"
                           "dir=\"$(dirname \"$0\")/../opened\"\n"
                           "printf '%s' \"$2\" > \"$dir/.$1.$$\" && mv \"$dir/.$1.$$\" \"$dir/$1\"\n");
        // Without the execute permission the entries could not start the script.
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QImage red(16, 16, QImage::Format_RGB32);
        red.fill(Qt::red);
        red.save(d.redIconPath(), "PNG");
        ::mkfifo(QFile::encodeName(d.pipeIconPath()).constData(), 0600);
        // A file that exists but holds no image.
        writeFile(d.emptyIconPath(), QByteArray());
        ::mkfifo(QFile::encodeName(d.pipeThemeIconPath()).constData(), 0600);
        QImage blue(16, 16, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        blue.save(d.blueThemeIconPath(), "PNG");

        // Ends with a slash so that file names can be appended directly.
        const QByteArray apps = QFile::encodeName(root.filePath(QStringLiteral("data/applications"))) + '/';
        QByteArray javascript;
        for (const Entry& e : kEntries) {
            QByteArray entry = "[Desktop Entry]\nType=Application\nName=";
            entry += e.name;
            // The program is quoted because the temporary path may contain spaces. The launcher
            // puts the file's path in place of %f, so the script sees the tag as $1 and the file
            // as $2.
            entry += "\nExec=\"" + QFile::encodeName(program) + "\" " + e.tag + " %f\nIcon=";
            switch (e.icon) {
            case Icon::Themed:
                entry += "kelto-test-no-such-icon";
                break;
            case Icon::Red:
                entry += QFile::encodeName(d.redIconPath());
                break;
            case Icon::Pipe:
                entry += QFile::encodeName(d.pipeIconPath());
                break;
            case Icon::Empty:
                entry += QFile::encodeName(d.emptyIconPath());
                break;
            case Icon::Device:
                // Reading this never reaches an end, so only a reader that checks the kind of file
                // or limits its size gets past it.
                entry += "/dev/zero";
                break;
            case Icon::Kernel:
                entry += "/proc/kmsg";
                break;
            case Icon::ThemedPipe:
                // A bare name, without folder or suffix, is looked up in the icon theme, where it
                // leads to the pipe at pipeThemeIconPath(). The two names must stay in step.
                entry += "kelto-test-pipe-theme";
                break;
            case Icon::ThemedBlue:
                entry += "kelto-test-blue-theme";
                break;
            }
            entry += "\nMimeType=";
            entry += qstrcmp(e.tag, "plain") == 0 ? "text/plain;" : "application/javascript;";
            entry += '\n';
            writeFile(QString::fromUtf8(apps + desktopId(e.tag)), entry);
            // These two are listed in the cache under types of their own, so they stay out of the
            // JavaScript list; the rest keep the order of kEntries.
            if (qstrcmp(e.tag, "plain") != 0 && qstrcmp(e.tag, sameTitleTag) != 0)
                javascript += desktopId(e.tag) + ';';
        }
        // The database update-desktop-database would write; the second entry of the default's
        // name is listed under the other name of the type.
        writeFile(QString::fromUtf8(apps + "mimeinfo.cache"),
                  "[MIME Cache]\napplication/javascript=" + javascript + "\ntext/javascript=" + desktopId(sameTitleTag)
                      + ";\ntext/plain=" + desktopId("plain") + ";\n");
        // Names the default explicitly, as its entry comes only fourth in the cache's list.
        writeFile(root.filePath(QStringLiteral("config/mimeapps.list")),
                  "[Default Applications]\napplication/javascript=" + desktopId(defaultTag) + ";\n");

        // Set once all files are written, so a lookup through these folders finds them complete.
        // The change holds for the whole process and for the programs it starts.
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
        return d;
    }();
    return desktop;
}

QString KTTestDesktopApplications::opened(const QString& tag) const
{
    // Only builds the path; the file is there once an entry with this tag has been launched and
    // its script has finished.
    return QDir(folder_).filePath(QStringLiteral("opened/") + tag);
}

void KTTestDesktopApplications::clearOpened() const
{
    QDir opened(QDir(folder_).filePath(QStringLiteral("opened")));
    // Hidden files are included to catch temporary ones left by a script that was cut short before
    // its rename.
    for (const QString& name : opened.entryList(QDir::Files | QDir::Hidden))
        opened.remove(name);
}

QString KTTestDesktopApplications::redIconPath() const { return QDir(folder_).filePath(QStringLiteral("icons/red.png")); }

QString KTTestDesktopApplications::pipeIconPath() const { return QDir(folder_).filePath(QStringLiteral("icons/pipe.png")); }

QString KTTestDesktopApplications::emptyIconPath() const { return QDir(folder_).filePath(QStringLiteral("icons/empty.png")); }

QString KTTestDesktopApplications::pipeThemeIconPath() const
{
    // The file's base name has to match the Icon= value that install() writes for this entry.
    return QDir(folder_).filePath(QString::fromLatin1(kThemeIcons) + QStringLiteral("/kelto-test-pipe-theme.png"));
}

QString KTTestDesktopApplications::blueThemeIconPath() const
{
    return QDir(folder_).filePath(QString::fromLatin1(kThemeIcons) + QStringLiteral("/kelto-test-blue-theme.png"));
}
