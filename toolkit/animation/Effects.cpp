#include "toolkit/animation/Effects.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

std::vector<float> gaussianKernel(float sigma)
{
    const int r = std::max(1, int(std::ceil(sigma * 3.0f)));
    std::vector<float> k(2 * r + 1);
    float sum = 0;
    for (int i = -r; i <= r; ++i) {
        k[i + r] = std::exp(-(i * i) / (2.0f * sigma * sigma));
        sum += k[i + r];
    }
    for (float& v : k)
        v /= sum;
    return k;
}

// One pass of the separable blur over premultiplied ARGB pixels, along rows or columns. Pixels
// beyond the edges count as transparent: only the taps that fall inside are summed, in the same
// order whatever the pixel, so the result does not depend on how the loop runs.
void blurPass(const QImage& src, QImage& dst, const std::vector<float>& k, bool horizontal)
{
    const int r = int(k.size() / 2);
    const int w = src.width(), h = src.height();
    const float* kernel = k.data() + r;  // kernel[i] for i in -r..r
    std::vector<const QRgb*> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[size_t(y)] = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    const auto channel = [](float v) { return std::clamp(int(std::lround(v)), 0, 255); };
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<QRgb*>(dst.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int at = horizontal ? x : y;
            const int length = horizontal ? w : h;
            const int first = std::max(-r, -at), last = std::min(r, length - 1 - at);
            float a = 0, rr = 0, g = 0, b = 0;
            for (int i = first; i <= last; ++i) {
                const QRgb p = horizontal ? rows[size_t(y)][x + i] : rows[size_t(y + i)][x];
                const float f = kernel[i];
                a += float((p >> 24) & 0xff) * f;
                rr += float((p >> 16) & 0xff) * f;
                g += float((p >> 8) & 0xff) * f;
                b += float(p & 0xff) * f;
            }
            const int ai = channel(a);
            out[x] = qRgba(std::min(channel(rr), ai), std::min(channel(g), ai), std::min(channel(b), ai), ai);
        }
    }
}

}  // namespace

namespace Effects {

QImage blurAmount(const QImage& image, float radius, bool)
{
    QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (src.isNull() || radius <= 0)
        return src;
    // A wide blur is made on a smaller copy: to the eye, a blur of radius r is one of radius r / f
    // over the picture made f times smaller and drawn back at its size, for a f³-th of the work
    // (a window's backdrop blurred 18 pixels wide held the window's thread for seconds).
    const int f = std::min(4, int(radius / 4));
    if (f > 1 && src.width() >= 8 * f && src.height() >= 8 * f) {
        const QImage shrunk =
            src.scaled(std::max(1, src.width() / f), std::max(1, src.height() / f), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QImage out = blurAmount(shrunk, radius / float(f), false)
                         .scaled(src.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        out.setDevicePixelRatio(image.devicePixelRatio());
        return out;
    }
    const std::vector<float> k = gaussianKernel(radius);
    QImage tmp(src.size(), QImage::Format_ARGB32_Premultiplied);
    QImage out(src.size(), QImage::Format_ARGB32_Premultiplied);
    blurPass(src, tmp, k, true);
    blurPass(tmp, out, k, false);
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

QLabel* imageViewValue(const QImage& image)
{
    auto* view = new QLabel;
    view->setFrameShape(QFrame::NoFrame);
    view->setScaledContents(false);
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view->setContentsMargins(0, 0, 0, 0);
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->setPixmap(QPixmap::fromImage(image));
    const QSizeF size = image.deviceIndependentSize();
    view->setGeometry(0, 0, int(std::lround(size.width())), int(std::lround(size.height())));
    return view;
}

QImage croppedWithFrame(const QImage& image, const QRectF& rect)
{
    QImage out(rect.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(QRectF(QPointF(0, 0), rect.size()), image, rect);
    return out;
}

}  // namespace Effects
