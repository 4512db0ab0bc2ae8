/*
 * Keeps one process-wide state that supplies either real or manual time. In manual mode start()
 * pauses an animation and lists it as driven, schedule() queues a call, and advance() steps the
 * time, setting the animations before it fires the due calls. run() builds on start() and then
 * either advances frame by frame or waits in a local event loop. The state has no lock, so its
 * users must share one thread.
 */
#include "toolkit/animation/RNAnimationClock.h"

#include "platform/KTWorkHold.h"

#include <QAbstractAnimation>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

struct Pending {
    double due;
    // Keeps calls with equal due times in the order they were scheduled.
    quint64 order;
    QPointer<QObject> context;
    // A null QPointer could mean no context or a destroyed one; only the second cancels the call.
    bool hadContext;
    std::function<void()> fn;
};

struct Driven {
    QPointer<QAbstractAnimation> animation;
    double startedAt;
};

struct State {
    bool manual = false;
    double manualNow = 0;
    quint64 order = 0;
    QList<Pending> pending;
    QList<Driven> driven;
    QList<double> started;
    QElapsedTimer real;
};

State& state()
{
    static State s;
    if (!s.real.isValid())
        s.real.start();
    return s;
}

// Sets every manually driven animation to the time elapsed since it started.
void driveAnimations()
{
    State& s = state();
    // Loops over a copy, since setCurrentTime() can run slots that start further animations and so
    // append to s.driven.
    const QList<Driven> list = s.driven;
    for (const Driven& d : list) {
        if (!d.animation || d.animation->state() == QAbstractAnimation::Stopped)
            continue;
        const int total = d.animation->totalDuration();
        // An animation started at 0.5 and seen at 0.75 is set to 250 ms.
        int ms = int(std::lround((s.manualNow - d.startedAt) * 1000.0));
        // A total of -1 means an undefined length, which is not capped. Otherwise, reaching the
        // total makes Qt stop the animation, and the clean-up below drops it.
        if (total >= 0)
            ms = std::min(ms, total);
        d.animation->setCurrentTime(ms);
    }
    s.driven.erase(std::remove_if(s.driven.begin(), s.driven.end(),
                                  [](const Driven& d) {
                                      return !d.animation || d.animation->state() == QAbstractAnimation::Stopped;
                                  }),
                   s.driven.end());
}

// Fires the scheduled calls due at the current manual time, earliest first.
void fireDue()
{
    State& s = state();
    for (;;) {
        // Searched afresh each turn, because a call may schedule others; one added with no delay
        // fires in this same loop.
        auto it = std::min_element(s.pending.begin(), s.pending.end(), [](const Pending& a, const Pending& b) {
            return a.due < b.due || (a.due == b.due && a.order < b.order);
        });
        // The tolerance absorbs the rounding that builds up when frames are summed.
        if (it == s.pending.end() || it->due > s.manualNow + 1e-9)
            return;
        // Taken out before it runs, as fn may change the list and invalidate the iterator.
        Pending p = *it;
        s.pending.erase(it);
        if (p.hadContext && !p.context)
            continue;
        p.fn();
    }
}

}  // namespace

double RNAnimationClock::now()
{
    State& s = state();
    if (s.manual)
        return s.manualNow;
    return double(s.real.nsecsElapsed()) / 1e9;
}

void RNAnimationClock::schedule(double seconds, QObject* context, std::function<void()> fn)
{
    State& s = state();
    if (s.manual) {
        s.pending.append(Pending{s.manualNow + std::max(0.0, seconds), s.order++, context, context != nullptr, std::move(fn)});
        return;
    }
    const int ms = int(std::lround(std::max(0.0, seconds) * 1000.0));
    if (context)
        QTimer::singleShot(ms, context, std::move(fn));
    else
        QTimer::singleShot(ms, std::move(fn));
}

void RNAnimationClock::note(QAbstractAnimation* animation)
{
    state().started.append(animation->totalDuration() / 1000.0);
}

void RNAnimationClock::start(QAbstractAnimation* animation, bool deleteWhenStopped)
{
    State& s = state();
    note(animation);
    // A slot may delete the animation during start(), so the guard is tested before the pointer is
    // used again.
    QPointer<QAbstractAnimation> guard(animation);
    animation->start(deleteWhenStopped ? QAbstractAnimation::DeleteWhenStopped : QAbstractAnimation::KeepWhenStopped);
    if (s.manual && guard && animation->state() == QAbstractAnimation::Running) {
        // Held still: only advance() moves it.
        animation->pause();
        s.driven.append(Driven{animation, s.manualNow});
    }
}

void RNAnimationClock::run(QAbstractAnimation* animation, bool deleteWhenStopped, double manualFrameSeconds)
{
    QPointer<QAbstractAnimation> guard(animation);
    if (state().manual) {
        start(animation, deleteWhenStopped);
        // Bounded: an animation of unknown length gets at most one minute of manual time.
        const double frame = manualFrameSeconds > 0 ? manualFrameSeconds : 1.0 / 60.0;
        // Each turn moves the shared time, so other driven animations and pending calls proceed as
        // well. A quarter of a second takes about 15 frames of 1/60.
        for (double spent = 0; guard && guard->state() != QAbstractAnimation::Stopped && spent < 60.0; spent += frame)
            advance(frame, frame);
        if (guard && guard->state() != QAbstractAnimation::Stopped)
            guard->stop();
        return;
    }
    QEventLoop loop;
    // The window's events run until the animation ends; nothing it draws goes meanwhile (its
    // users are not known here: no document closes until it is over, which is soon).
    const KTWorkHold hold(nullptr);
    QObject::connect(animation, &QAbstractAnimation::stateChanged, &loop,
                     [&loop](QAbstractAnimation::State now, QAbstractAnimation::State) {
                         if (now == QAbstractAnimation::Stopped)
                             loop.quit();
                     });
    // Ends the wait as well when the animation is deleted.
    QObject::connect(animation, &QObject::destroyed, &loop, &QEventLoop::quit);
    start(animation, deleteWhenStopped);
    // A quit() before exec() is not remembered, so an animation that has already ended must not
    // enter the loop.
    if (guard && guard->state() != QAbstractAnimation::Stopped)
        loop.exec();
}

void RNAnimationClock::setManual(bool manual)
{
    State& s = state();
    // The recorded durations survive the switch; clearStarted() empties them.
    s.manual = manual;
    s.manualNow = 0;
    s.pending.clear();
    s.driven.clear();
}

bool RNAnimationClock::isManual() { return state().manual; }

void RNAnimationClock::advance(double seconds, double frameSeconds)
{
    State& s = state();
    if (!s.manual)
        return;
    const double end = s.manualNow + seconds;
    // frameSeconds must be positive or the time never reaches the end. The margin avoids an extra,
    // tiny frame caused by rounding.
    while (s.manualNow < end - 1e-12) {
        // The last frame is cut short: 0.05 in frames of 0.02 stops at 0.02, 0.04 and 0.05.
        s.manualNow = std::min(end, s.manualNow + frameSeconds);
        driveAnimations();
        fireDue();
    }
    // Run once more so that advance(0) also fires calls that are already due.
    driveAnimations();
    fireDue();
}

int RNAnimationClock::pendingCount() { return int(state().pending.size()); }

QList<double> RNAnimationClock::started() { return state().started; }

void RNAnimationClock::clearStarted() { state().started.clear(); }
