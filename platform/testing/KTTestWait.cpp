/*
 * Polls a condition between turns of the event loop, under one limit read from the environment.
 */
#include "platform/testing/KTTestWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace KTTestWait {

int guardMs()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("KELTO_TEST_WAIT_LIMIT", &ok);
    // Unset, unreadable, zero or negative values give 600 seconds, that is 600000 ms.
    return (ok && seconds > 0 ? seconds : 600) * 1000;
}

bool until(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    const int guard = guardMs();
    while (!done()) {
        if (waited.elapsed() > guard)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!done())
            QThread::msleep(1);
    }
    return true;
}

}  // namespace KTTestWait
