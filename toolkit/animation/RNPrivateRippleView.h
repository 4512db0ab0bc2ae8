#pragma once
// Draws a water ripple over a picture of a view: a ring of waves spreading outwards from a
// rounded rectangle, over a white wash that grows with the progress.
//
// The ripple is our own image code: every pixel near the wave front is displaced along the
// direction away from the rectangle by a decaying sine wave and lightened or darkened by the
// wave's slope. The front lies phase pixels beyond the rectangle's edge, with
// phase = ((100 × progress) × 1.16) / 100 × 330 (382.8 at progress 1).

#include <QImage>
#include <QRectF>
#include <QWidget>

class RNPrivateRippleView : public QWidget {
    Q_OBJECT
public:
    explicit RNPrivateRippleView(QWidget* view);  // initWithView:

    QWidget* view() const { return view_; }
    QImage render() const { return render_; }
    float progress() const { return progress_; }
    // Stores the progress; redraws at once on every second call, first on the second.
    void setProgress(float progress);
    QRectF rippleRect() const { return rippleRect_; }
    void setRippleRect(const QRectF& rect) { rippleRect_ = rect; }
    int displayCount() const { return displays_; }

    static constexpr float duration = 100;
    static constexpr float cornerRadius = 40;
    static float phaseFor(float progress);
    // The rippled picture for a phase (the filter's output).
    static QImage rippleImage(const QImage& picture, const QRectF& rippleRect, float phase);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* view_;
    QImage render_;
    float progress_ = 0;
    QRectF rippleRect_;
    int pcount_ = 0;
    int displays_ = 0;
};
