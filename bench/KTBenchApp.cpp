#include "KTBenchApp.h"

#include <QApplication>

QApplication& keltoBenchApp()
{
    static int argc = 1;
    static char name[] = "kelto_bench";
    static char* argv[] = {name, nullptr};
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return *new QApplication(argc, argv);
}
