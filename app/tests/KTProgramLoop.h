#pragma once
// The program's own event loop in a journey, as main() runs it: whatever would end the program
// (Quit, the last window closing) ends this loop too, so a journey sees whether the program
// would still be running.

#include "platform/KTWorkHold.h"
#include "platform/testing/KTTestWait.h"

#include <QApplication>
#include <QTimer>
#include <functional>

namespace KTProgramLoop {

enum class Ended { ByItself, Reached, Guard };

// Runs the step on the loop's first turn, then the loop until done() holds or the program ends
// by itself; answers which came first.
inline Ended runUntil(const std::function<void()>& step, const std::function<bool()>& done)
{
    constexpr int kReached = 71;
    constexpr int kGuard = 72;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            QCoreApplication::exit(kReached);
    });
    QTimer guard;
    guard.setSingleShot(true);
    guard.setInterval(KTTestWait::guardMs());
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(kGuard); });
    QTimer::singleShot(0, qApp, [&] {
        step();
        poll.start();
        guard.start();
    });
    const int code = KTWorkHold::execMainLoop();
    return code == kReached ? Ended::Reached : code == kGuard ? Ended::Guard : Ended::ByItself;
}

}  // namespace KTProgramLoop
