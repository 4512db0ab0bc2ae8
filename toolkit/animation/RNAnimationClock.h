#pragma once
// The time source of every animation, delayed step and blocking effect of this folder.
//
// In normal use the clock is the real monotonic clock: start() hands an animation to Qt's
// animation timer, schedule() is a QTimer single shot, and run() spins a local QEventLoop until
// the animation ends (never a sleep), so a "blocking" effect returns when it has finished while
// the rest of the application keeps running.
//
// Tests switch the clock to manual time with setManual(true). Then nothing moves by itself:
// advance() moves the time forward in small frames, firing the scheduled calls that fall due
// and setting the current time of every started animation; run() advances the manual time until
// its animation has ended, so a blocking effect completes within the call without waiting.
// started() records the duration (seconds) of every animation started since the last reset.

#include <QList>
#include <QObject>
#include <functional>

class QAbstractAnimation;

class RNAnimationClock {
public:
    // Seconds on a monotonic clock (the manual time while manual).
    static double now();

    // Calls fn once after the given number of seconds, unless context has gone by then.
    static void schedule(double seconds, QObject* context, std::function<void()> fn);

    // Starts a non-blocking animation; unless told otherwise it deletes itself when it stops.
    static void start(QAbstractAnimation* animation, bool deleteWhenStopped = true);

    // Starts the animation and returns when it has ended (or was stopped); unless told
    // otherwise it deletes itself afterwards. The caller's event loop keeps running meanwhile.
    static void run(QAbstractAnimation* animation, bool deleteWhenStopped = true, double manualFrameSeconds = 1.0 / 60.0);

    // Manual time (tests). Switching resets the manual time to 0 and forgets pending calls.
    static void setManual(bool manual);
    static bool isManual();
    // Moves manual time forward by seconds, in frames of at most frameSeconds.
    static void advance(double seconds, double frameSeconds = 1.0 / 60.0);
    // Calls still waiting in manual time.
    static int pendingCount();
    // Durations in seconds of the animations started since the last clearStarted().
    static QList<double> started();
    static void clearStarted();

private:
    static void note(QAbstractAnimation* animation);
};
