/*
 * Repaints one picture of a view with waves running out from a rounded rectangle. setProgress()
 * stores the progress and triggers the repaints; paintEvent() turns it into a phase and has
 * rippleImage() compute the result anew from the original picture, so distortions do not pile up
 * from frame to frame. The rectangle has to be set before the first paint for the waves to start
 * in the right place.
 */
#include "toolkit/animation/RNPrivateRippleView.h"

#include "toolkit/animation/Rasterizing.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

RNPrivateRippleView::RNPrivateRippleView(QWidget* view) : view_(view)
{
    // The picture is taken once, here, so later changes of the view do not show in the ripple.
    render_ = Rasterizing::alphaImage(view).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    setGeometry(QRect(QPoint(0, 0), view->size()));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

float RNPrivateRippleView::phaseFor(float progress)
{
    // Progress 0.5 gives 50 × 1.16 / 100 × 330 = 191.4.
    return ((100.0f * progress) * 1.16f) / 100.0f * 330.0f;
}

void RNPrivateRippleView::setProgress(float progress)
{
    progress_ = progress;
    if (pcount_ <= 0) {
        ++pcount_;
        return;
    }
    pcount_ = 0;
    ++displays_;
    repaint();
}

QImage RNPrivateRippleView::rippleImage(const QImage& picture, const QRectF& rect, float phase)
{
    QImage src = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out = src;
    const qreal dpr = src.devicePixelRatio();
    const int w = src.width(), h = src.height();
    if (w == 0 || h == 0)
        return out;
    // Shape: the rectangle with rounded corners, in pixels.
    const double cx = rect.center().x() * dpr, cy = rect.center().y() * dpr;
    // Limiting the radius to half the shorter side keeps hx and hy from going negative. A 300 by
    // 120 rectangle at pixel ratio 1 gives radius 40, hx 110 and hy 20.
    const double radius = std::min<double>(cornerRadius * dpr, std::min(rect.width(), rect.height()) * dpr / 2);
    const double hx = rect.width() * dpr / 2 - radius, hy = rect.height() * dpr / 2 - radius;
    const double front = phase * dpr;          // distance of the wave front from the edge
    const double wavelength = 28.0 * dpr;
    const double packet = 3.0 * wavelength;    // waves behind the front
    // The waves flatten as they spread over the inputDuration span.
    const double amplitude = 9.0 * dpr * std::exp(-phase / (duration * 3.0));
    if (amplitude < 0.05)
        return out;
    // out shares its pixels with src until the first scanLine() call detaches it, so in keeps
    // pointing at unchanged pixels while out is written.
    const auto* in = reinterpret_cast<const QRgb*>(src.constBits());
    const int stride = src.bytesPerLine() / 4;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5 - cx, py = y + 0.5 - cy;
            const double qx = std::abs(px) - hx, qy = std::abs(py) - hy;
            const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
            const double outside = std::hypot(ox, oy);
            // With that rectangle, px 200 and py 0 give qx 90, qy −20, outside 90 and d 50.
            const double d = outside + std::min(std::max(qx, qy), 0.0) - radius;  // distance from the edge
            if (d <= 0)
                continue;  // under the alert
            const double behind = front - d;  // how far behind the front this pixel lies
            if (behind < 0 || behind > packet)
                continue;
            // Direction away from the shape.
            double nx, ny;
            if (outside > 0) {
                nx = ox / outside * (px < 0 ? -1 : 1);
                ny = oy / outside * (py < 0 ? -1 : 1);
            } else if (qx > qy) {
                nx = px < 0 ? -1 : 1;
                ny = 0;
            } else {
                nx = 0;
                ny = py < 0 ? -1 : 1;
            }
            // The envelope is zero at both ends of the packet, so the waves join the still picture
            // without a seam. At pixel ratio 1 and 42 pixels behind the front it is 1 and the
            // angle is 3π: the offset is 0, the slope −1 and an opaque pixel gets shade −28.
            const double envelope = std::sin(M_PI * behind / packet);
            const double angle = 2.0 * M_PI * behind / wavelength;
            const double offset = amplitude * envelope * std::sin(angle);
            const double slope = envelope * std::cos(angle);
            // Sampling against the outward direction pushes the picture outwards for a positive
            // offset; samples beyond the border repeat the border pixel.
            const int sx = std::clamp(int(std::lround(x - nx * offset)), 0, w - 1);
            const int sy = std::clamp(int(std::lround(y - ny * offset)), 0, h - 1);
            const QRgb p = in[sy * stride + sx];
            // Light on the rising side of each wave, shade on the falling side.
            const int a = qAlpha(p);
            const int shade = int(std::lround(28.0 * slope * a / 255.0));
            // A premultiplied colour must not exceed its alpha.
            auto c = [a](int v) { return std::clamp(v, 0, a); };
            row[x] = qRgba(c(qRed(p) + shade), c(qGreen(p) + shade), c(qBlue(p) + shade), a);
        }
    }
    return out;
}

void RNPrivateRippleView::paintEvent(QPaintEvent* event)
{
    const QRect r = event->rect();
    QPainter p(this);
    const QImage rippled = rippleImage(render_, rippleRect_, phaseFor(progress_));
    p.drawImage(QRectF(r), rippled, QRectF(QRectF(r).topLeft() * rippled.devicePixelRatio(),
                                          QSizeF(r.size()) * rippled.devicePixelRatio()));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillRect(r, QColor::fromRgbF(1, 1, 1, 0.25f * progress_));
}
