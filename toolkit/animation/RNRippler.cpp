/*
 * Moves the alert into a window of its own, lays a ripple view over the larger view and drives
 * both from one linear run. The constructor sets up the windows; updateState() prepares the run
 * before its first value, then updateCurrentValue() thins out the frames and frame() passes them
 * on to the scale and the ripple. Scaling starts from the geometry saved at the start, so rounding
 * does not add up.
 */
#include "toolkit/animation/RNRippler.h"

#include "toolkit/controls/TransparentWindow.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNPrivateRippleView.h"
#include "toolkit/animation/RNViewAnimation.h"
#include "toolkit/animation/RNWindowGlue.h"

#include <QLabel>
#include <cmath>

float RNRippler::wobbleScale(double t)
{
    // The first swing is a dip: at 0.123 s the sine is about 1 and the scale about 0.89. At 1.5 s
    // the swing has shrunk to about 0.4 % at most.
    return float(1.0 + std::exp(-2.4 * t) * std::sin(12.732395447351628 * t) * (-0.15));
}

QRect RNRippler::alertRectFor(const QSize& area, const QSize& alert)
{
    // Halves are cut off towards zero: a 201 by 100 alert in a 400 by 300 area lies at 99, 100.
    return QRect(int(area.width() / 2.0 - alert.width() / 2.0), int(area.height() / 2.0 - alert.height() / 2.0),
                 alert.width(), alert.height());
}

RNRippler::RNRippler(QWidget* superview, QWidget* alertView, QObject* parent)
    : QVariantAnimation(parent), superview_(superview), frontView_(alertView)
{
    setDuration(int(seconds * 1000));
    setEasingCurve(QEasingCurve::Linear);
    setStartValue(0.0);
    setEndValue(1.0);
    if (!superview || !alertView)
        return;

    alertRect_ = alertRectFor(superview->size(), alertView->size());
    const QRect screen(superview->mapToGlobal(alertRect_.topLeft()), alertRect_.size());

    backWindow_ = superview->window();
    frontWindow_ = new TransparentWindow(screen, backWindow_);
    frontWindow_->setOpaque(false);
    frontWindow_->setBackgroundColor(QColor::fromRgbF(0.91f, 0.91f, 0.91f, 1.0f));
    alertView->setParent(frontWindow_);
    alertView->move(0, 0);
    // setParent() hides the widget, so it has to be shown again.
    alertView->show();
    frontWindow_->setHasShadow(false);
    RNWindowGlue::glue(frontWindow_, backWindow_);
    frontWindow_->show();
    frontWindow_->raise();
    frontWindow_->activateWindow();

    // The picture for the ripple is taken only now that the alert has left for its own window, so
    // an alert that was a child of the larger view is not in it.
    rippleView_ = new RNPrivateRippleView(superview);
    rippleView_->setParent(superview);
    rippleView_->raise();
    rippleView_->setRippleRect(QRectF(alertRect_));
    rippleView_->show();
    superview->update();
    backwards_ = false;
}

RNRippler::~RNRippler() = default;

void RNRippler::startAnimation()
{
    if (backwards_ || state() != Stopped)
        return;
    RNAnimationClock::run(this, false, 1.0 / frameRate);
}

void RNRippler::updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState)
{
    if (oldState == Stopped && newState == Running)
        animationShouldStart();
    QVariantAnimation::updateState(newState, oldState);
}

void RNRippler::animationShouldStart()
{
    if (frontWindow_)
        originalGeometry_ = frontWindow_->geometry();
    if (frontView_ && frontWindow_) {
        auto* label = new QLabel(frontWindow_);
        label->setScaledContents(true);
        label->setPixmap(frontView_->grab());
        label->hide();
        picture_ = label;
    }
    startTime_ = time_ = RNAnimationClock::now();
    lastFrame_ = -1;
    connect(this, &QAbstractAnimation::finished, this, &RNRippler::animationDidEnd, Qt::UniqueConnection);
}

void RNRippler::updateCurrentValue(const QVariant& value)
{
    if (state() == Stopped)
        return;
    const double p = value.toDouble();
    const double now = RNAnimationClock::now();
    // At 40 frames a second the gap is 25 ms: with values 16 ms apart, the one at 16 ms is dropped
    // and the one at 32 ms drawn. Progress 1 passes regardless, so the last frame is not lost.
    if (p < 1.0 && lastFrame_ >= 0 && now - lastFrame_ < 1.0 / frameRate - 1e-6)
        return;  // at most frameRate frames a second
    lastFrame_ = now;
    frame(p);
}

void RNRippler::frame(double p)
{
    const double q = backwards_ ? 1.0 - p : p;
    // time_ still holds the previous frame's time; on the first frame it equals startTime_, so the
    // scale is exactly 1.
    const double t = time_ - startTime_;
    if (t < wobbleTime)
        applyScale(wobbleScale(t));
    else
        restore();
    if (!backwards_ && rippleView_)
        rippleView_->setProgress(float(q));
    time_ = RNAnimationClock::now();
}

void RNRippler::applyScale(float s)
{
    lastScale_ = s;
    if (!frontWindow_)
        return;
    if (s == 1.0f) {
        restore();
        return;
    }
    const QRect g = originalGeometry_;
    const double w = g.width() * double(s), h = g.height() * double(s);
    const QPointF c = QRectF(g).center();
    // Scale 0.9 turns 200 by 100 into 180 by 90, 10 further right and 5 further down.
    frontWindow_->setGeometry(QRectF(c.x() - w / 2, c.y() - h / 2, w, h).toRect());
    if (picture_) {
        picture_->setGeometry(frontWindow_->rect());
        picture_->show();
        picture_->raise();
    }
}

void RNRippler::restore()
{
    lastScale_ = 1;
    if (frontWindow_ && originalGeometry_.isValid())
        frontWindow_->setGeometry(originalGeometry_);
    if (picture_)
        picture_->hide();
}

void RNRippler::animationDidEnd()
{
    restore();
    startTime_ = 0;
    if (backwards_ && rippleView_)
        rippleView_->deleteLater();
    backwards_ = false;
}

void RNRippler::startBackwardsAnimation()
{
    if (state() != Stopped) {
        // stop() before the end does not emit finished(), so animationDidEnd() does not put the
        // size back.
        stop();
        restore();  // the alert fades out at its own size
    }
    RNBlockAnimator::startBlock();
    RNViewAnimation::blockAnimator(frontWindow_)->setHidden(true);
    RNViewAnimation::blockAnimator(rippleView_)->setHidden(true);
    QPointer<RNPrivateRippleView> ripple = rippleView_;
    RNAnimationClock::schedule(RNBlockAnimator::duration(), nullptr, [ripple] {
        if (ripple)
            ripple->deleteLater();
    });
    RNBlockAnimator::endBlock();
    backwards_ = true;
}
