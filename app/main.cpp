// The program entry: the application controller registers the settings and runs the start-up
// sequence; documents named on the command line open as it ends (and only they). When
// the user's copy of Kelto runs already, the paths go to it and this start ends.
#include "app/DVMenu.h"
#include "app/KTDocumentController.h"
#include "app/KTInstanceChannel.h"
#include "platform/KTPlainLabels.h"
#include "platform/KTWorkHold.h"
#include "services/DVSoftwareUpdate.h"
#include "toolkit/controls/AllBlue.h"

#include <QApplication>
#include <QIcon>

#include <unistd.h>

// GCC names an AddressSanitizer build by a macro, Clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define KELTO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELTO_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef KELTO_ADDRESS_SANITIZER
#define KELTO_ADDRESS_SANITIZER 0
#endif

// Qt WebEngine's Chromium frees some of its objects with a sized delete of another size, which
// AddressSanitizer would stop the program for; that one check is off, every other stays. (Only
// a sanitizer build asks for this function.)
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

int main(int argc, char** argv)
{
    // The documentation browser's pages run in Chromium's sandbox, which refuses to start for
    // the superuser; only there does it go.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#if KELTO_ADDRESS_SANITIZER
    // Under AddressSanitizer, Mesa's driver set-up hangs in the sanitizer's regexec: the sanitizer
    // build draws web pages and Qt Quick in software and asks for no OpenGL at all.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
#endif
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelto"));
    QApplication::setOrganizationName(QStringLiteral("Kelto"));
    QApplication::setApplicationVersion(QStringLiteral(KELTO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("kelto"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/Kelto.svg")));
    QStringList paths = QApplication::arguments().mid(1);
    paths.erase(std::remove_if(paths.begin(), paths.end(), [](const QString& a) { return a.startsWith(QLatin1Char('-')); }),
                paths.end());
    KTInstanceChannel channel(KTInstanceChannel::defaultName());
    if (channel.handOver(paths))
        return 0;
    channel.listen();

    AllBlue::install();  // every table, list and tree draws its selection the program's way
    KTPlainLabels::install();  // labels, tooltips and alerts never read their texts as markup

    // What killed runs left (working copies, hidden save folders) goes before anything opens.
    if (KTDocumentController* controller = KTDocumentController::sharedDocumentController())
        controller->cleanUpAfterEndedRuns();
    DVMenu::initialize();
    DVMenu menu;
    menu.loadMainInterface();
    menu.setPathsToOpenAtStart(paths);
    menu.awakeFromNib();
    DVSoftwareUpdate::checkAtStartup(&menu);  // when the preferences ask for it
    QObject::connect(&channel, &KTInstanceChannel::pathsReceived, &menu, &DVMenu::openPathsFromAnotherStart);
    return KTWorkHold::execMainLoop();  // the loop every nested one runs inside
}
