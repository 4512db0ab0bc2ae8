#include "toolkit/animation/RNAnimatorGenie.h"

#include "platform/KTEnvironment.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNGeometry.h"
#include "toolkit/animation/RNViewAnimation.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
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
    setDuration(std::max(0, int(std::lround(effectiveDuration(seconds) * 1000.0))));
    setEasingCurve(QEasingCurve::InOutQuad);
    setStartValue(0.0);
    setEndValue(1.0);
    sourceGeometry_ = source ? source->geometry() : QRect();
    destGeometry_ = RNGeometry::qtScreenRect(destRect).toAlignedRect();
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
    // The clear window at the destination, in front but not key.
    destination_ = newClearWindow(destGeometry_);
    destination_->show();
    auto* surface = new RNGenieSurface(this);
    surface->setGeometry(surfaceGeometry_);
    surface_ = surface;
    surface->show();
    surface->raise();
    source_->hide();
}

void RNAnimatorGenie::updateCurrentValue(const QVariant& value)
{
    progress_ = value.toDouble();
    if (surface_)
        surface_->update();
}

void RNAnimatorGenie::end()
{
    if (ended_)
        return;
    ended_ = true;
    delete surface_;
    QWidget* source = source_;
    QWidget* destination = destination_;
    if (bsize_.width() < closeLimit || bsize_.height() < closeLimit) {
        if (source)
            source->close();
        if (destination)
            destination->close();
        return;
    }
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
        auto* layout = new QVBoxLayout(destination);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        destination->setAttribute(Qt::WA_ShowWithoutActivating, false);
        destination->show();
        destination->raise();
        destination->activateWindow();
        destination->update();
    }
    if (source)
        source->close();
}

void RNAnimatorGenie::paintFrame(QPainter& painter, double p) const
{
    if (picture_.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF s = QRectF(sourceGeometry_).translated(-surfaceGeometry_.topLeft());
    const QRectF d = RNGeometry::qtScreenRect(destRect_).translated(-QPointF(surfaceGeometry_.topLeft()));
    const bool down = d.center().y() >= s.center().y();
    const int rows = picture_.height();
    const int band = 1;
    const double lag = 0.5;  // rows farthest from the destination start when half the time is gone
    auto rowTime = [&](double v) {
        const double distance = down ? 1.0 - v : v;  // 0 for the row nearest the destination
        return clamp01((p - distance * lag) / (1.0 - lag));
    };
    auto rowY = [&](double v) {
        const double r = rowTime(v);
        return lerp(s.top() + v * s.height(), d.top() + v * d.height(), smooth(r));
    };
    for (int y = 0; y < rows; y += band) {
        const int h = std::min(band, rows - y);
        const double v0 = y / double(rows), v1 = (y + h) / double(rows);
        const double r = rowTime((v0 + v1) / 2);
        const double squeeze = smooth(clamp01(r * 1.6));
        const double left = lerp(s.left(), d.left(), squeeze);
        const double right = lerp(s.right(), d.right(), squeeze);
        const double top = rowY(v0), bottom = rowY(v1);
        const QRectF target(left, top, std::max(0.0, right - left), std::max(bottom - top, 0.5));
        painter.drawImage(target, picture_, QRectF(0, y, picture_.width(), h));
    }
}

QImage RNAnimatorGenie::frameImage(double progress) const
{
    QImage image(surfaceGeometry_.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintFrame(painter, progress);
    return image;
}
