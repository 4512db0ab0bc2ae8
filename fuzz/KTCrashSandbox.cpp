#include "fuzz/KTCrashSandbox.h"

#include "platform/KTSettings.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QSet>
#include <QUrl>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

QString& rootSlot()
{
    static QString root;
    return root;
}

// Programs the desktop would start to show an address, a mail or a file: each stands in the
// folder's bin/, first on the path, and only notes that it was asked.
const char* const kStandIns[] = {"xdg-open", "xdg-email", "gio", "gvfs-open", "sensible-browser", "x-www-browser",
                                 "www-browser", "firefox", "firefox-esr", "chromium", "chromium-browser",
                                 "google-chrome", "kde-open", "kde-open5", "kfmclient", "gnome-open", "exo-open",
                                 "lp", "lpr", "sendmail", "code", "gedit", "kate", "nano", "vi", "vim", "emacs"};

void setEnv(const char* name, const QString& value) { ::setenv(name, value.toLocal8Bit().constData(), 1); }

// A port on the loopback interface where nothing answers: a socket holds it, bound but not
// listening, for as long as the program runs, so a connection is refused at once.
int closedPort()
{
    static int port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return 9;  // discard: nothing listens there on this machine either
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return 9;
        return int(ntohs(address.sin_port));
    }();
    return port;
}

}  // namespace

QString KTCrashSandbox::root() { return rootSlot(); }
QString KTCrashSandbox::home() { return rootSlot() + QStringLiteral("/home"); }

bool KTCrashSandbox::contains(const QString& path)
{
    if (rootSlot().isEmpty() || path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return clean == rootSlot() || clean.startsWith(rootSlot() + QLatin1Char('/'));
}

bool KTCrashSandbox::prepare(QString* error)
{
    const QByteArray base = qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
    QByteArray pattern = base + "/kelto-crash-finder-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        *error = QStringLiteral("cannot make a folder below %1").arg(QString::fromLocal8Bit(base));
        return false;
    }
    rootSlot() = QDir::cleanPath(QFileInfo(QString::fromLocal8Bit(pattern)).canonicalFilePath());
    const QString r = rootSlot();
    for (const char* sub : {"home", "home/.config", "home/.local/share", "home/.cache", "home/.local/state",
                            "home/Documents", "home/Desktop", "tmp", "run", "bin", "share", "etc-xdg"})
        QDir().mkpath(r + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(r + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    setEnv("HOME", home());
    setEnv("XDG_CONFIG_HOME", home() + QStringLiteral("/.config"));
    setEnv("XDG_DATA_HOME", home() + QStringLiteral("/.local/share"));
    setEnv("XDG_CACHE_HOME", home() + QStringLiteral("/.cache"));
    setEnv("XDG_STATE_HOME", home() + QStringLiteral("/.local/state"));
    setEnv("XDG_RUNTIME_DIR", r + QStringLiteral("/run"));
    // No desktop entries and no MIME associations: "Edit Externally" finds no application.
    setEnv("XDG_DATA_DIRS", r + QStringLiteral("/share"));
    setEnv("XDG_CONFIG_DIRS", r + QStringLiteral("/etc-xdg"));
    setEnv("TMPDIR", r + QStringLiteral("/tmp"));
    ::unsetenv("VISUAL");
    ::unsetenv("EDITOR");

    // Small files to import, where the panels start.
    for (const auto& [name, text] : {std::pair{"data.csv", "Item,Quantity,Price\nImported,3,1.5\n\"Quoted, item\",x,2\n,,\n"},
                                     std::pair{"data.tsv", "Title\tPages\nImported book\t120\nOther\tmany\n"}}) {
        QFile file(home() + QLatin1Char('/') + QLatin1String(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }

    // The stand-ins for the desktop's openers, first on the path.
    for (const char* name : kStandIns) {
        const QString path = r + QStringLiteral("/bin/") + QLatin1String(name);
        QFile script(path);
        if (script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\necho \"$0 $*\" >> \"" + (r + QStringLiteral("/opened.txt")).toLocal8Bit() + "\"\nexit 0\n");
            script.close();
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }
    setEnv("PATH", r + QStringLiteral("/bin:") + QString::fromLocal8Bit(qgetenv("PATH")));
    setEnv("BROWSER", r + QStringLiteral("/bin/xdg-open"));
    setEnv("DEFAULT_BROWSER", r + QStringLiteral("/bin/xdg-open"));

    // Mail goes to a port where nothing answers, with no login.
    setEnv("KELTO_SMTP_URL", QStringLiteral("smtp://127.0.0.1:%1").arg(closedPort()));
    ::unsetenv("KELTO_SMTP_USER");
    ::unsetenv("KELTO_SMTP_PASSWORD");
    // No print service and no session bus are reached: printing has only its file to print to.
    setEnv("CUPS_SERVER", r + QStringLiteral("/run/no-print-service"));
    ::unsetenv("PRINTER");
    setEnv("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=") + r + QStringLiteral("/run/no-session-bus"));

    // The programs the program starts (the script host, the mail tool, a second copy) write a
    // sanitizer's report into a file of the folder, where the walk looks for it after each step:
    // their standard error is the program's to read.
    QDir().mkpath(r + QStringLiteral("/child-reports"));
    const QString reports = QStringLiteral(":log_path=") + r + QStringLiteral("/child-reports/report");
    setEnv("ASAN_OPTIONS", QString::fromLocal8Bit(qgetenv("ASAN_OPTIONS"))
                               + QStringLiteral(":detect_leaks=0:new_delete_type_mismatch=0:handle_abort=1:handle_sigill=1")
                               + reports);
    setEnv("UBSAN_OPTIONS", QString::fromLocal8Bit(qgetenv("UBSAN_OPTIONS")) + QStringLiteral(":print_stacktrace=1:halt_on_error=1")
                                + reports);

    // As the test programs and the sanitizer build of the program run.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Web pages load through a proxy where nothing answers: no page of the web is reached.
    setEnv("QTWEBENGINE_CHROMIUM_FLAGS",
           QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"))
               + QStringLiteral(" --disable-gpu --proxy-server=http://127.0.0.1:%1").arg(closedPort()));
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");

    if (::chdir(home().toLocal8Bit().constData()) != 0) {
        *error = QStringLiteral("cannot enter %1").arg(home());
        return false;
    }
    return true;
}

KTCrashSandbox::KTCrashSandbox(QObject* parent)
    : QObject(parent)
{
}

KTCrashSandbox* KTCrashSandbox::install()
{
    auto* sandbox = new KTCrashSandbox(qApp);
    for (const char* scheme : {"http", "https", "mailto", "file", "ftp", "ftps", "sftp", "smb", "ssh", "tel",
                               "news", "irc", "data", "about", "javascript", "help", "qrc", "kelto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), sandbox, "openUrl");
    qApp->installEventFilter(sandbox);
    // The program's own requests (templates, updates, bug reports) go to the same closed port.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), quint16(closedPort())));
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
    for (const char* key : {"DVWebsiteURL", "DVUpdateServerURL", "CorbeckInstallationURL"})
        KTSettings::standard().setValue(QString::fromLatin1(key), nowhere);
    return sandbox;
}

void KTCrashSandbox::openUrl(const QUrl& url)
{
    opened_ << url.toString();
    fprintf(stderr, "crash finder: the program asked to open %s (nothing opened)\n", qPrintable(url.toString()));
}

QStringList KTCrashSandbox::childReports()
{
    static QSet<QString> seen;
    QStringList reports;
    const QDir folder(rootSlot() + QStringLiteral("/child-reports"));
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files, QDir::Name)) {
        if (seen.contains(entry.fileName()) || entry.size() == 0)
            continue;
        seen.insert(entry.fileName());
        reports << entry.absoluteFilePath();
    }
    return reports;
}

void KTCrashSandbox::removeFolder()
{
    const QString r = rootSlot();
    if (!r.isEmpty() && r.contains(QStringLiteral("/kelto-crash-finder-")))
        QDir(r).removeRecursively();
}

bool KTCrashSandbox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show)
        if (auto* panel = qobject_cast<QFileDialog*>(watched))
            confine(panel);
    return QObject::eventFilter(watched, event);
}

void KTCrashSandbox::confine(QFileDialog* panel)
{
    // Only the folder in the side bar; a panel that starts or goes elsewhere comes back home.
    panel->setSidebarUrls({QUrl::fromLocalFile(home())});
    panel->setHistory({});
    if (!contains(panel->directory().absolutePath()))
        panel->setDirectory(home());
    if (!panel->property("ktCrashFinderConfined").toBool()) {
        panel->setProperty("ktCrashFinderConfined", true);
        connect(panel, &QFileDialog::directoryEntered, panel, [panel](const QString& folder) {
            if (!contains(folder))
                panel->setDirectory(home());
        });
    }
}
