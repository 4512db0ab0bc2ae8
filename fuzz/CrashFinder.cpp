// The crash finder: starts the program as main() does (the application controller with its
// menus, the shared document controller, real document windows) on a copy of the walk's
// document (the sample with more to work on, see KTCrashDocument.h), in a folder of its own, and
// walks it from a seed (see KTCrashWalk.h and KTCrashWork.h) under the sanitizers, its window's
// thread watched (see KTCrashWatchdog.h), other writers called in beside it (KTCrashActors.h)
// and the person's edits checked where they land (KTCrashLedger.h). It stops at the first
// sanitizer report (its own or a program's it started), crash, stall or misplaced write and
// prints the seed, the steps and the command that walks them again; a clean walk ends with how
// many steps went to each place and kind of step.
//
//   kelto_crash_finder [--seed N] [--steps N] [--seconds N] [--pace-ms N] [--skip REGEX]...
//                      [--stall-ms N] [--wall-stall-ms N] [--sample PACKAGE] [--no-actors]
//                      [--work-share PERCENT] [--require-views KIND,...] [--require-actors]
//   kelto_crash_finder --second-copy save|lock PACKAGE [--hold-ms N]   (the walk's second copy)
//
// Exit status: 0 the walk ended without a fault, 1 a sanitizer's report or a crash, 3 a stall,
// 4 a write that did not land where it was aimed, 5 a kind of view not entered or an actor not
// called in (as required), 2 wrong arguments. scripts/crash-finder runs many seeds.
#include "app/DVMenu.h"
#include "app/KTDocumentController.h"
#include "fuzz/KTCrashActors.h"
#include "fuzz/KTCrashDocument.h"
#include "fuzz/KTCrashSandbox.h"
#include "fuzz/KTCrashTally.h"
#include "fuzz/KTCrashWalk.h"
#include "fuzz/KTCrashWatchdog.h"
#include "platform/KTPlainLabels.h"
#include "platform/KTWorkHold.h"
#include "services/DVSoftwareUpdate.h"
#include "toolkit/controls/AllBlue.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

// As the program: Qt WebEngine's Chromium frees some of its objects with a sized delete of
// another size. An abort (a failed assertion, qFatal, std::terminate) is reported with its
// stack like any other crash (so are a trap and an illegal instruction), and leaks are not looked for (Qt keeps its caches to the end).
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0:handle_abort=1:handle_sigill=1:handle_sigtrap=1:detect_leaks=0"; }

namespace {

void usage()
{
    std::fprintf(stderr,
                 "usage: kelto_crash_finder [--seed N] [--steps N] [--seconds N] [--pace-ms N] [--skip REGEX]...\n"
                 "                          [--stall-ms N] [--wall-stall-ms N] [--sample PACKAGE] [--no-actors]\n"
                 "                          [--work-share PERCENT] [--require-views KIND,...] [--require-actors]\n"
                 "       kelto_crash_finder --second-copy save|lock PACKAGE [--hold-ms N]\n");
}

QString quoted(const QString& word)
{
    QString w = word;
    w.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + w + QLatin1Char('\'');
}

// This program's own file: the walk starts it again as a second copy.
QString ownProgram()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? QString::fromLocal8Bit(path, int(n)) : QString();
}

// The second copy of the program the walk starts beside itself (see KTCrashActors).
int secondCopy(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const QString what = QString::fromLocal8Bit(argv[2]);
    const QString package = QString::fromLocal8Bit(argv[3]);
    const int hold = argc >= 6 && std::strcmp(argv[4], "--hold-ms") == 0 ? std::atoi(argv[5]) : 1000;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelto"));
    QApplication::setOrganizationName(QStringLiteral("Kelto"));
    return KTCrashActors::runSecondCopy(what, package, hold);
}

}  // namespace

int main(int argc, char** argv)
{
    // Under SQLite's own file system, before any database is opened: the disk that fails when
    // the walk says so.
    KTCrashActors::installFailingDisk();
    if (argc > 1 && std::strcmp(argv[1], "--second-copy") == 0)
        return secondCopy(argc, argv);
    KTCrashWalk::Options options;
    options.finder = ownProgram();
    options.sample = QStringLiteral(KELTO_SOURCE_DIR "/resources/Sample.kelto");
    KTCrashWatchdog::Limits limits;
    QString replay = QStringLiteral("bash scripts/crash-finder");
    QStringList skipped;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        const auto number = [&](long long* out) {
            if (!hasValue)
                return false;
            char* end = nullptr;
            *out = std::strtoll(argv[++i], &end, 10);
            return end && *end == 0 && *out >= 0;
        };
        long long value = 0;
        if (arg == "--seed" && number(&value))
            options.seed = quint64(value);
        else if (arg == "--steps" && number(&value))
            options.steps = int(value);
        else if (arg == "--seconds" && number(&value))
            options.seconds = int(value);
        else if (arg == "--pace-ms" && number(&value))
            options.paceMs = int(value);
        else if (arg == "--stall-ms" && number(&value))
            limits.cpuMs = limits.heldMs = int(value);
        else if (arg == "--wall-stall-ms" && number(&value))
            limits.wallMs = int(value);
        else if (arg == "--skip" && hasValue) {
            const QString pattern = QString::fromLocal8Bit(argv[++i]);
            QRegularExpression skip(pattern);
            if (!skip.isValid()) {
                std::fprintf(stderr, "kelto_crash_finder: %s is no regular expression\n", argv[i]);
                return 2;
            }
            options.skips << skip;
            skipped << pattern;
        } else if (arg == "--no-actors")
            options.actors = false;
        else if (arg == "--work-share" && number(&value))
            options.workShare = int(value);
        else if (arg == "--require-views" && hasValue) {
            options.requiredKinds = QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString& kind : options.requiredKinds)
                if (!KTCrashTally::objectKinds().contains(kind) && kind != QLatin1String("form designer")
                    && kind != QLatin1String("overview")) {
                    std::fprintf(stderr, "kelto_crash_finder: no kind of view “%s” (%s)\n", qPrintable(kind),
                                 qPrintable(KTCrashTally::objectKinds().join(QStringLiteral(", "))));
                    return 2;
                }
        } else if (arg == "--require-actors")
            options.requiredActors = KTCrashActors::names();
        else if (arg == "--sample" && hasValue)
            options.sample = QFileInfo(QString::fromLocal8Bit(argv[++i])).absoluteFilePath();
        else if (arg == "--plant" && hasValue) {
            // The finder's own check: "stall@STEP" or "use-after-free@STEP".
            const QStringList parts = QString::fromLocal8Bit(argv[++i]).split(QLatin1Char('@'));
            options.plant = parts.value(0);
            options.plantAt = parts.value(1).toInt();
        } else {
            usage();
            return 2;
        }
    }
    replay += QStringLiteral(" --seed %1").arg(options.seed);
    for (const QString& pattern : skipped)
        replay += QStringLiteral(" --skip ") + quoted(pattern);
    if (!QFileInfo(options.sample).isDir()) {
        std::fprintf(stderr, "kelto_crash_finder: no sample package at %s\n", qPrintable(options.sample));
        return 2;
    }

    QString error;
    if (!KTCrashSandbox::prepare(&error)) {
        std::fprintf(stderr, "kelto_crash_finder: %s\n", qPrintable(error));
        return 2;
    }
    std::fprintf(stderr, "crash finder: seed %llu, %d steps, in %s\n", (unsigned long long)options.seed, options.steps,
                 qPrintable(KTCrashSandbox::root()));
    if (!options.actors)
        replay += QStringLiteral(" --no-actors");

    // From here as main() starts the program.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelto"));
    QApplication::setOrganizationName(QStringLiteral("Kelto"));
    QApplication::setApplicationVersion(QStringLiteral("crash finder"));
    QApplication::setDesktopFileName(QStringLiteral("kelto"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/Kelto.svg")));
    KTCrashSandbox::install();
    // The walk's document, made from the sample by the program's own document code.
    {
        const QString walked = KTCrashSandbox::root() + QStringLiteral("/walk/Sample.kelto");
        QString why;
        if (!KTCrashDocument::make(options.sample, walked, &why)) {
            std::fprintf(stderr, "kelto_crash_finder: the walk's document was not made: %s\n", qPrintable(why));
            return 2;
        }
        options.sample = walked;
    }
    AllBlue::install();
    KTPlainLabels::install();
    if (KTDocumentController* controller = KTDocumentController::sharedDocumentController())
        controller->cleanUpAfterEndedRuns();
    DVMenu::initialize();
    DVMenu menu;
    KTCrashWalk walk(&menu, options);
    menu.loadMainInterface();
    menu.awakeFromNib();
    DVSoftwareUpdate::checkAtStartup(&menu);

    KTCrashWatchdog::start(options.seed, limits, replay);
    QTimer heartbeat;
    heartbeat.setInterval(10);
    QObject::connect(&heartbeat, &QTimer::timeout, [] { KTCrashWatchdog::beat(); });
    heartbeat.start();

    walk.start();
    for (;;) {
        const int code = KTWorkHold::execMainLoop();
        if (walk.done())
            return code;
        // The program would have ended (its last window closed, or every document after Quit):
        // it starts again on a new copy.
        std::fprintf(stderr, "crash finder: the program's event loop ended (%d); a new copy of the sample opens\n", code);
        walk.resume();
    }
}
