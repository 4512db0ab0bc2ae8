/*
 * Measures the longest stretch between two turns of the constructing thread's event loop, in that
 * thread's processor time. A 5 ms timer calls turned(), which compares with the last beat and
 * keeps the greatest gap, while a second thread looks every 100 ms and ends the process once the
 * current gap passes the limit. A negative beat means that no step is being measured; begin() and
 * end() switch both sides on and off by it.
 */
#include "app/tests/KTTurnMeter.h"

#include <QMutex>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<long long> gBeatNs{-1};    // the window's thread's processor time at its last turn
std::atomic<long long> gLongestNs{0};
std::atomic<int> gHardMs{0};
std::atomic<bool> gStop{false};
QMutex gWhatLock;
std::string gWhat;
pthread_t gThread;
clockid_t gClock;

long long nanoseconds(clockid_t clock)
{
    timespec t{};
    if (clock_gettime(clock, &t) != 0)
        return -1;
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

void turned()
{
    const long long now = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    const long long last = gBeatNs.exchange(now);
    if (last >= 0 && now - last > gLongestNs.load())
        gLongestNs = now - last;
}

void watch()
{
    while (!gStop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long long last = gBeatNs.load();
        if (last < 0)
            continue;
        // The watcher reads the measured thread's clock here; CLOCK_THREAD_CPUTIME_ID would give
        // its own.
        const long long held = nanoseconds(gClock) - last;
        if (held <= gHardMs.load() * 1000000LL)
            continue;
        QMutexLocker lock(&gWhatLock);
        std::fprintf(stderr, "\n=== the window's thread held for more than %.1f s of its processor time by: %s ===\n",
                     double(held) / 1e9, gWhat.c_str());
        std::fflush(stderr);
        // Ends at once, with no destructors or exit handlers run, hence the flush before it.
        _exit(3);
    }
}

std::thread gWatcher;

}  // namespace

KTTurnMeter::KTTurnMeter(int hardLimitMs)
{
    gHardMs = hardLimitMs;
    gThread = pthread_self();
    pthread_getcpuclockid(gThread, &gClock);
    beat_.setInterval(5);
    QObject::connect(&beat_, &QTimer::timeout, [] {
        if (gBeatNs.load() >= 0)
            turned();
    });
    beat_.start();
    gStop = false;
    // Started last, since watch() reads the limit, the clock and gStop set above.
    gWatcher = std::thread(watch);
}

KTTurnMeter::~KTTurnMeter()
{
    gBeatNs = -1;
    gStop = true;
    gWatcher.join();
}

void KTTurnMeter::begin(const QString& what)
{
    {
        QMutexLocker lock(&gWhatLock);
        gWhat = what.toStdString();
    }
    gLongestNs = 0;
    gBeatNs = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
}

double KTTurnMeter::end()
{
    // Counts the stretch since the last beat: a step that ran no event loop is measured here
    // alone.
    turned();
    gBeatNs = -1;
    return double(gLongestNs.load()) / 1e6;
}
