#include "fuzz/KTCrashWatchdog.h"

#include <atomic>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(__has_include)
#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define KELTO_HAS_SANITIZER_INTERFACE 1
#endif
#endif

namespace KTCrashWatchdog {
namespace {

std::mutex gStepsLock;
std::vector<std::string> gSteps;
std::string gReplay;
quint64 gSeed = 0;
Limits gLimits;
pthread_t gWindowThread;
pid_t gWindowTid = 0;
std::atomic<long long> gBeatCpuNs{-1};
std::atomic<long long> gBeatWallNs{-1};
std::atomic<unsigned long long> gBeats{0};
std::atomic<int> gLastStep{0};
std::atomic<bool> gReported{false};
std::atomic<bool> gStackPrinted{false};
bool gEnded = false;

long long nanoseconds(clockid_t clock)
{
    timespec t{};
    if (clock_gettime(clock, &t) != 0)
        return -1;
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// The time the window's thread waited for a processor while it could run (the scheduler's
// account, in nanoseconds); -1 when the system keeps none.
long long waitedForProcessor()
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", int(gWindowTid));
    FILE* file = std::fopen(path, "r");
    if (!file)
        return -1;
    unsigned long long running = 0, waiting = 0;
    const int read = std::fscanf(file, "%llu %llu", &running, &waiting);
    std::fclose(file);
    return read == 2 ? (long long)waiting : -1;
}

// Whether the window's thread waits for the disk now (in the state the kernel calls
// uninterruptible sleep: a read, a write or a sync of a file, a page of the program read in).
bool waitsForTheDisk()
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", int(gWindowTid));
    FILE* file = std::fopen(path, "r");
    if (!file)
        return false;
    char line[512];
    const size_t n = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[n] = 0;
    // The state follows the name, which ends with the last ')'.
    const char* close = std::strrchr(line, ')');
    return close && close[1] == ' ' && close[2] == 'D';
}

void say(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// The steps and the replay line. Called once, at the end.
void printRecord(const std::string& what)
{
    if (gReported.exchange(true))
        return;
    std::unique_lock<std::mutex> lock(gStepsLock, std::try_to_lock);  // a crash may have come mid-note
    const int last = gLastStep.load();
    std::string text = "\n=== crash finder: " + what + " at step " + std::to_string(last) + " of seed "
                       + std::to_string(gSeed) + " ===\n";
    text += "The steps that led there:\n";
    if (lock.owns_lock())
        for (size_t i = 0; i < gSteps.size(); ++i)
            text += "  " + std::to_string(i + 1) + ". " + gSteps[i] + "\n";
    else
        text += "  (see the steps printed above)\n";
    text += "Repeat the walk with: " + gReplay + " --steps " + std::to_string(last) + "\n";
    say(text);
}

void onSanitizerDeath()
{
    if (!gEnded)
        printRecord("a sanitizer's report or a crash (above)");
}

void onExit()
{
    if (!gEnded)
        printRecord("the program ended by itself");
}

void onStackSignal(int)
{
#ifdef KELTO_HAS_SANITIZER_INTERFACE
    __sanitizer_print_stack_trace();
#else
    static const char text[] = "(no sanitizer: the stack is not printed)\n";
    (void)!::write(2, text, sizeof text - 1);
#endif
    gStackPrinted = true;
}

void watch()
{
    clockid_t windowClock;
    if (pthread_getcpuclockid(gWindowThread, &windowClock) != 0)
        return;
    unsigned long long seenBeat = ~0ULL;
    long long waitedAtBeat = -1;
    long long diskNs = 0;  // the turn's time waiting for the disk, as sampled
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const long long beatCpu = gBeatCpuNs.load();
        const long long beatWall = gBeatWallNs.load();
        if (beatCpu < 0 || gEnded)
            continue;
        // The scheduler's account of the turn begins when the watch first sees it (at most a
        // moment after it began).
        const unsigned long long beat = gBeats.load();
        if (beat != seenBeat) {
            seenBeat = beat;
            waitedAtBeat = waitedForProcessor();
            diskNs = 0;
        } else if (waitsForTheDisk()) {
            diskNs += 50000000LL;
        }
        const long long cpu = nanoseconds(windowClock) - beatCpu;
        const long long wall = nanoseconds(CLOCK_MONOTONIC) - beatWall;
        // By the clock, less the time the thread ran or waited for a processor or for the disk: the
        // time it waited for something else (a lock, a process, a save lock). A busy machine makes
        // no stall; work that keeps the processor busy has a limit of its own.
        const long long waited = waitedAtBeat < 0 ? -1 : waitedForProcessor();
        const long long held = (waited < 0 ? wall : wall - (waited - waitedAtBeat)) - diskNs - cpu;
        if (cpu <= gLimits.cpuMs * 1000000LL && held <= gLimits.heldMs * 1000000LL && wall <= gLimits.wallMs * 1000000LL)
            continue;
        char what[240];
        std::snprintf(what, sizeof what,
                      "a stall: one turn of the window's thread took %.1f s by the clock (%.1f s of them waiting for neither "
                      "a processor nor the disk, %.1f s of its processor time)",
                      double(wall) / 1e9, double(held) / 1e9, double(cpu) / 1e9);
        say(std::string("\n=== crash finder: ") + what + "; the window's thread is here: ===\n");
        pthread_kill(gWindowThread, SIGUSR2);
        for (int i = 0; i < 200 && !gStackPrinted; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        printRecord(what);
        _exit(kStalledExit);
    }
}

}  // namespace

void start(quint64 seed, const Limits& limits, const QString& replayArguments)
{
    gSeed = seed;
    gLimits = limits;
    gReplay = replayArguments.toStdString();
    gWindowThread = pthread_self();
    gWindowTid = pid_t(::syscall(SYS_gettid));
    struct sigaction action{};
    action.sa_handler = onStackSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR2, &action, nullptr);
#ifdef KELTO_HAS_SANITIZER_INTERFACE
    __sanitizer_set_death_callback(onSanitizerDeath);
#endif
    std::atexit(onExit);
    beat();
    std::thread(watch).detach();
}

void beat()
{
    gBeatCpuNs = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    gBeatWallNs = nanoseconds(CLOCK_MONOTONIC);
    ++gBeats;
}

void noteStep(int number, const QString& text, const QString& place, const QString& kind)
{
    const std::string line = text.toStdString();
    {
        std::lock_guard<std::mutex> lock(gStepsLock);
        gSteps.resize(size_t(number));
        gSteps[size_t(number) - 1] = line;
    }
    gLastStep = number;
    say("step " + std::to_string(number) + " [" + place.toStdString() + "; " + kind.toStdString() + "]: " + line + "\n");
}

int lastStep() { return gLastStep.load(); }

void reportClean(int steps, double seconds)
{
    gEnded = true;
    char text[200];
    std::snprintf(text, sizeof text, "\n=== crash finder: seed %llu walked %d steps in %.0f s, no fault ===\n",
                  (unsigned long long)gSeed, steps, seconds);
    say(text);
}

void reportFault(const char* what) { printRecord(what); }

void printStack()
{
#ifdef KELTO_HAS_SANITIZER_INTERFACE
    __sanitizer_print_stack_trace();
#else
    std::fputs("(no sanitizer: the stack is not printed)\n", stderr);
#endif
}

void reportFinding(const QString& what) { printRecord(what.toStdString()); }

}  // namespace KTCrashWatchdog
