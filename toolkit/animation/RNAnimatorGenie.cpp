/*
 * Plays the genie from start to finish: the constructor records the source's geometry and picture,
 * begin() swaps the source for an overlay, the clock drives the progress, and end() decides which
 * window stays. Each progress value reaches updateCurrentValue(), which reshapes the overlay and
 * repaints it. Mask and painting both take their rows from strips(), so they agree at the same
 * progress. The overlay points back to the genie without owning it and has to be gone first.
 */
#include "toolkit/animation/RNAnimatorGenie.h"

#include "platform/KTEnvironment.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNGeometry.h"
#include "toolkit/animation/RNViewAnimation.h"

#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cmath>

// The translucent window the warped picture is drawn in.
class RNGenieSurface : public QWidget {
public:
    explicit RNGenieSurface(const RNAnimatorGenie* genie)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint | Qt::WindowStaysOnTopHint),
          genie_(genie)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        genie_->paintFrame(p, genie_->progress_);
    }

private:
    const RNAnimatorGenie* genie_;
};

namespace {
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double smooth(double t) { return t * t * (3.0 - 2.0 * t); }
double lerp(double a, double b, double t) { return a + (b - a) * t; }

// The window has no parent and deletes itself when closed, so it can outlive the genie that made
// it.
QWidget* newClearWindow(const QRect& geometry)
{
    auto* w = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    w->setAttribute(Qt::WA_TranslucentBackground);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setGeometry(geometry);
    return w;
}
}  // namespace

double RNAnimatorGenie::effectiveDuration(double seconds)
{
    const Qt::KeyboardModifiers m = KTEnvironment::modifiers();
    if (m.testFlag(Qt::ShiftModifier)) {
        seconds *= 8;
        if (m.testFlag(Qt::MetaModifier))
            seconds *= 4;
    }
    return seconds;
}

void RNAnimatorGenie::run(QWidget* source, const QRectF& destRect, double seconds)
{
    auto* genie = new RNAnimatorGenie(source, destRect, seconds);
    genie->startAnimation();
    delete genie;
}

RNAnimatorGenie::RNAnimatorGenie(QWidget* source, const QRectF& destRect, double seconds)
    : destRect_(destRect), bsize_(destRect.size()), source_(source)
{
    // Rounds to whole milliseconds, 0.37 s giving 370; a negative duration becomes 0, since
    // QVariantAnimation refuses negative ones.
    setDuration(std::max(0, int(std::lround(effectiveDuration(seconds) * 1000.0))));
    setEasingCurve(QEasingCurve::InOutQuad);
    setStartValue(0.0);
    setEndValue(1.0);
    sourceGeometry_ = source ? source->geometry() : QRect();
    destGeometry_ = RNGeometry::qtScreenRect(destRect).toAlignedRect();
    // The margin of 2 leaves room for rows rounded outwards. A source at (100, 100) of 200 x 100
    // and a destination at (400, 500) of 50 x 20 give (98, 98) and 354 x 424.
    surfaceGeometry_ = sourceGeometry_.united(destGeometry_).adjusted(-2, -2, 2, 2);
    if (source)
        picture_ = RNViewAnimation::renderToImage(source);
}

RNAnimatorGenie::~RNAnimatorGenie()
{
    delete surface_;
}

void RNAnimatorGenie::startAnimation()
{
    begin();
    RNAnimationClock::run(this, false);
    end();
}

void RNAnimatorGenie::begin()
{
    if (!source_)
        return;
    // The clear window at the destination; it is shown when it gets the picture.
    destination_ = newClearWindow(destGeometry_);
    auto* surface = new RNGenieSurface(this);
    surface->setGeometry(surfaceGeometry_);
    surface->setMask(frameRegion(0));
    surface_ = surface;
    surface->show();
    surface->raise();
    // Hidden after the overlay is shown, whose picture at progress 0 covers the same place; the
    // other order would leave a gap on screen.
    source_->hide();
}

void RNAnimatorGenie::updateCurrentValue(const QVariant& value)
{
    progress_ = value.toDouble();
    if (surface_) {
        // The shape of the window follows the picture, so that nothing around it is drawn even
        // where the window system cannot show translucent windows.
        surface_->setMask(frameRegion(progress_));
        // repaint() paints before it returns, so picture and mask change together; update() would
        // wait for the event loop.
        surface_->repaint();
    }
}

void RNAnimatorGenie::end()
{
    if (ended_)
        return;
    ended_ = true;
    delete surface_;
    QWidget* source = source_;
    QWidget* destination = destination_;
    // One thin side is enough: 200 x 1 closes both windows, as 1 lies below the limit of 1.0001.
    if (bsize_.width() < closeLimit || bsize_.height() < closeLimit) {
        if (source)
            source->close();
        if (destination)
            destination->close();
        return;
    }
    // sourceGeometry_ dates from before the genie, and converting it to a frame leaves its size
    // alone, so the rectangle is compared with the size the window had at the start.
    if (source && bsize_ == RNGeometry::frameForGeometry(source, sourceGeometry_).size()) {
        source->setGeometry(RNGeometry::geometryForFrame(source, destRect_));
        source->show();
        source->raise();
        source->activateWindow();
        source->update();
        // The clear destination is no longer needed; left on screen it would catch clicks.
        if (destination)
            destination->close();
        return;
    }
    if (destination) {
        auto* view = new QLabel(destination);
        view->setFrameShape(QFrame::NoFrame);
        view->setScaledContents(true);
        view->setPixmap(QPixmap::fromImage(picture_));
        view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        view->setGeometry(destination->rect());
        // newClearWindow() turned activation off; it is allowed again because this window now
        // stands in for the source.
        destination->setAttribute(Qt::WA_ShowWithoutActivating, false);
        destination->show();
        destination->raise();
        destination->activateWindow();
        destination->update();
    }
    if (source)
        source->close();
}

// Maps the pixel rows of the picture, from top to bottom, to rectangles in overlay coordinates; a
// null picture gives none.
QList<RNAnimatorGenie::Strip> RNAnimatorGenie::strips(double p) const
{
    QList<Strip> out;
    if (picture_.isNull())
        return out;
    const QRectF s = QRectF(sourceGeometry_).translated(-surfaceGeometry_.topLeft());
    const QRectF d = RNGeometry::qtScreenRect(destRect_).translated(-QPointF(surfaceGeometry_.topLeft()));
    const bool down = d.center().y() >= s.center().y();
    const int rows = picture_.height();
    const double lag = 0.5;  // rows farthest from the destination start when half the time is gone
    // A row's own time takes half of the whole. At p = 0.25 the nearest row is at 0.5 and the
    // farthest at 0; at p = 0.5 the nearest has arrived and the farthest sets off.
    auto rowTime = [&](double v) {
        const double distance = down ? 1.0 - v : v;  // 0 for the row nearest the destination
        return clamp01((p - distance * lag) / (1.0 - lag));
    };
    auto rowY = [&](double v) {
        const double r = rowTime(v);
        return lerp(s.top() + v * s.height(), d.top() + v * d.height(), smooth(r));
    };
    out.reserve(rows);
    for (int y = 0; y < rows; ++y) {
        const double v0 = y / double(rows), v1 = (y + 1) / double(rows);
        const double r = rowTime((v0 + v1) / 2);
        // The sides close faster than the row travels: the squeeze is complete at r = 0.625, which
        // makes the neck of the funnel.
        const double squeeze = smooth(clamp01(r * 1.6));
        const double left = lerp(s.left(), d.left(), squeeze);
        const double right = lerp(s.left() + s.width(), d.left() + d.width(), squeeze);
        const double top = rowY(v0), bottom = rowY(v1);
        // Whole pixel rows that meet without gaps or overlaps; a row squeezed below one pixel
        // is left out.
        const int x0 = int(std::floor(left)), x1 = std::max(x0 + 1, int(std::ceil(right)));
        // One row's bottom comes from the same fraction as the next row's top, so both round to
        // the same pixel.
        const int y0 = int(std::lround(top)), y1 = int(std::lround(bottom));
        if (y1 > y0)
            out.append(Strip{QRect(x0, y0, x1 - x0, y1 - y0), QRect(0, y, picture_.width(), 1)});
    }
    return out;
}

QRegion RNAnimatorGenie::frameRegion(double progress) const
{
    const QList<Strip> list = strips(progress);
    QVector<QRect> rects;
    rects.reserve(list.size());
    bool banded = true;
    for (const Strip& s : list) {
        // QRect::bottom() is the last pixel inside, so touching rows pass: a row on 10 to 11 may
        // be followed by one starting at 12.
        if (!rects.isEmpty() && s.target.top() <= rects.last().bottom())
            banded = false;
        rects.append(s.target);
    }
    QRegion region;
    // setRects() requires sorted rectangles that do not overlap; other lists are united one by
    // one, which is slower but takes any order.
    if (banded) {
        region.setRects(rects.constData(), int(rects.size()));
    } else {
        for (const QRect& r : rects)
            region += r;
    }
    return region;
}

void RNAnimatorGenie::paintFrame(QPainter& painter, double p) const
{
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Strip& s : strips(p))
        painter.drawImage(s.target, picture_, s.source);
}

// Draws through paintFrame() as the overlay does, so a frame can be had without showing a window.
QImage RNAnimatorGenie::frameImage(double progress) const
{
    QImage image(surfaceGeometry_.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintFrame(painter, progress);
    return image;
}
