#pragma once
// Brings a small alert view up over a larger view as if it surfaced through water: a ripple
// spreads over a picture of the larger view from the alert's rectangle, while the alert, shown
// in a frameless child window, springs in with a decaying scale wobble. startBackwardsAnimation()
// dismisses it with a grouped fade. A rippler is used once.
//
// The wobble scales the alert window about its centre by
//     s(t) = 1 + e^(−2.4 t) × sin(12.732395447351628 × t) × (−0.15)
// for t < 1.5 s, t being the time from the start to the previous frame; the window shows a
// picture of the alert scaled to its size while s differs from 1.
//
// The alert rectangle is centred in the larger view's own area (Qt geometry of its children).

#include "toolkit/controls/TransparentWindow.h"
#include "toolkit/animation/RNPrivateRippleView.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QVariantAnimation>
#include <QWidget>

class RNRippler : public QVariantAnimation {
    Q_OBJECT
public:
    RNRippler(QWidget* superview, QWidget* alertView, QObject* parent = nullptr);  // initWithSuperview:alertView:
    ~RNRippler() override;

    // Runs the ripple-in and returns when it has ended; does nothing once dismissed.
    void startAnimation();
    void startBackwardsAnimation();

    QWidget* superview() const { return superview_; }
    QWidget* frontView() const { return frontView_; }
    QWidget* backWindow() const { return backWindow_; }
    TransparentWindow* frontWindow() const { return frontWindow_; }
    RNPrivateRippleView* rippleView() const { return rippleView_; }
    QRect alertRect() const { return alertRect_; }
    bool backwards() const { return backwards_; }
    double startTime() const { return startTime_; }
    float lastScale() const { return lastScale_; }

    static constexpr double seconds = 1.35;
    static constexpr double frameRate = 40;
    static constexpr double wobbleTime = 1.5;
    static float wobbleScale(double t);
    // The alert's rectangle centred in an area of the given size.
    static QRect alertRectFor(const QSize& area, const QSize& alert);

protected:
    void updateCurrentValue(const QVariant& value) override;
    void updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState) override;

private:
    void animationShouldStart();
    void animationDidEnd();
    void frame(double progress);
    void applyScale(float s);
    void restore();

    QPointer<QWidget> superview_;
    QPointer<QWidget> frontView_;
    QPointer<QWidget> backWindow_;
    QPointer<TransparentWindow> frontWindow_;
    QPointer<RNPrivateRippleView> rippleView_;
    QPointer<QLabel> picture_;
    QRect alertRect_;
    QRect originalGeometry_;
    double time_ = 0;
    double startTime_ = 0;
    double lastFrame_ = -1;
    float lastScale_ = 1;
    bool backwards_ = false;
};
