#pragma once
// One-shot animation proxy for a view or a window (any QWidget; a window is a widget for which
// isWindow() holds).
//
// Ask a widget for a proxy with RNViewAnimation::singleAnimator(widget), send it one change and
// let it go: the proxy lives until the end of the statement, e.g.
//     RNViewAnimation::singleAnimator(button)->disableSlow()->setX(40);
// The change is animated when the setting "Animations" is on (read afresh by every change) and
// applied at once when it is off. Holding Shift while asking stretches the animation to 3 s
// unless disableSlow() was sent first. The change operations return nothing: the proxy is done
// after its one change.
//
// Frames are given in the desktop convention of RNGeometry.h: a window's frame in screen
// coordinates with the origin at the bottom-left of the primary screen, a view's frame in its
// parent's coordinates measured from the parent's bottom edge (from the top when the parent's
// "flipped" property is set). setGeometry() and setGeometryAndFade() take Qt geometry instead,
// for callers that compute in Qt coordinates; they go through setFrame()/setFrameAndFade().
//
// All timing goes through RNAnimationClock, so tests can drive it by hand.

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

struct RNViewAnimationRecord;

class RNAnimator {
public:
    explicit RNAnimator(QWidget* target);  // initWithView: / initWithWindow:
    virtual ~RNAnimator();
    RNAnimator(const RNAnimator&) = delete;
    RNAnimator& operator=(const RNAnimator&) = delete;

    QWidget* target() const { return target_; }

    // Class-wide blocking mode of the proxy animations; kept for completeness (no part of the
    // program sets it): animations always run on the main event loop.
    static bool threaded();
    static void setThreaded(bool threaded);

    // Settings key read by every change.
    static const char* const animationsKey;  // "Animations"
    static bool animationsEnabled();
    static bool shiftHeld();

    // Frame changes.
    virtual void setFrame(const QRectF& frame);
    void setOrigin(const QPointF& origin);
    void setX(double x);
    void setY(double y);
    void setSize(const QSizeF& size);
    void setWidth(double width);
    void setHeight(double height);
    void setGeometry(const QRect& geometry);  // Qt geometry

    // Frame changes toggling visibility with a fade.
    virtual void setFrameAndFade(const QRectF& frame);
    void setOriginAndFade(const QPointF& origin);
    void setXAndFade(double x);
    void setYAndFade(double y);
    void setSizeAndFade(const QSizeF& size);
    void setWidthAndFade(double width);
    void setHeightAndFade(double height);
    void setGeometryAndFade(const QRect& geometry);  // Qt geometry

    // Frame changes to a requested hidden state: with a fade only when the state changes.
    void setFrame(const QRectF& frame, bool hidden);
    void setOrigin(const QPointF& origin, bool hidden);
    void setX(double x, bool hidden);
    void setY(double y, bool hidden);
    void setSize(const QSizeF& size, bool hidden);
    void setWidth(double width, bool hidden);
    void setHeight(double height, bool hidden);

    virtual void fade();
    virtual void setHidden(bool hidden);

    RNAnimator* disableSlow();  // the proxy stays usable for its one change
    bool slowDisabled() const { return disableSlow_; }
    double duration() const;

    void slide(int kind);
    void unSlide(int kind);
    void replaceWithView(QWidget* view, int transition);

    // Window effects. Rectangles and points are in screen coordinates (bottom-left origin).
    // The genie returns when it has finished; a view target is first lifted into a window.
    void genieToRect(const QRectF& rect);
    void genieToRect(const QRectF& rect, double duration);
    void genieToPoint(const QPointF& point);
    void genieToPoint(const QPointF& point, double scaleFactor);
    void transitionWindow(int type, int direction);

    static constexpr double defaultDuration = 0.5;
    static constexpr double slowDuration = 3.0;
    static constexpr double genieDuration = 0.37;

protected:
    bool isTargetHidden() const;
    // Builds the record of a change of this proxy's target.
    RNViewAnimationRecord record(const QRectF* frame, bool withFade) const;
    // Applies a record's end state at once (no animation).
    void applyNow(const QRectF* frame, bool toggle);
    void showNow(bool hidden);
    static void makeKeyAndOrderFront(QWidget* window);

    // Where an animated change goes: its own animation here, the open block for a block proxy.
    virtual void animate(const RNViewAnimationRecord& record);

    QPointer<QWidget> target_;
    bool disableSlow_ = false;

private:
    void liftViewTarget(bool glue);
};
