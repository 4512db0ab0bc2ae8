#include "KTBenchApp.h"

#include "forms/controls/FDShapeTitle.h"
#include "platform/KTBackgroundThreads.h"
#include "platform/KTTextReadJob.h"
#include "reports/print/DVReportLayoutJob.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdlib>
#include <vector>

QApplication& keltoBenchApp()
{
    static int argc = 1;
    static char name[] = "kelto_bench";
    static char* argv[] = {name, nullptr};
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* app = new QApplication(argc, argv);
    // The application object is never taken down (see removeFixtureFilesAtExit), so what it would
    // end when it goes is ended when the program does, before the statics go: reader processes
    // and their objects, reading and layout threads, titles kept with their fonts.
    keltoBenchAtExit([] {
        KTTextReadJob::endReaderProcesses();
        FDShapeTitle::forgetAll();
        DVReportLayoutJob::waitForDroppedJobs();
        KTTextReadJob::waitForReaders();
        KTBackgroundThreads::waitForAll();
    });
    return *app;
}

double longestTurnUntil(const std::function<bool()>& done)
{
    QElapsedTimer turn;
    double longest = 0;
    while (!done()) {
        turn.start();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        longest = std::max(longest, turn.nsecsElapsed() / 1e6);
    }
    return longest;
}

void keltoBenchAtExit(std::function<void()> work)
{
    static auto* all = new std::vector<std::function<void()>>;
    if (all->empty())
        std::atexit([] {
            for (const auto& w : *all)
                w();
        });
    all->push_back(std::move(work));
}
