/*
 * Keeps the longest gap between firings of a zero-interval timer, restarting the clock each time.
 */
#include "KTTurnWatch.h"

#include <algorithm>

KTTurnWatch::KTTurnWatch()
{
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        longest_ = std::max(longest_, since_.nsecsElapsed() / 1e6);
        since_.restart();
    });
    since_.start();
    timer_.start();
}
