// The form design canvas with 500 placed text fields: painting the whole canvas (grid and every
// control) and one rubber-band drag step (the band grows by one step, the canvas finds the
// controls it crosses and changes the selection), each per event. Beside them, in the same run,
// the plain forms of the same work: the same grid and 500 rectangles painted with a bare
// QPainter, and the band's hit test done over 500 rectangles in a loop.
#include "KTBenchApp.h"
#include "forms/design/FDCanvas.h"
#include "forms/design/FDControl.h"
#include "forms/design/FDControlKit.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kControls = 500;
constexpr int kColumns = 20;
const QSize kCanvas(20 * 70 + 20, 25 * 36 + 20);

QApplication& app() { return keltoBenchApp(); }

QRect frameOf(int i) { return QRect(10 + (i % kColumns) * 70, 10 + (i / kColumns) * 36, 60, 28); }

FDCanvas& canvas()
{
    static std::unique_ptr<FDCanvas> c = [] {
        app();
        auto canvas = std::make_unique<FDCanvas>();
        canvas->resize(kCanvas);
        for (int i = 0; i < kControls; ++i) {
            FDControl* placed = FDControl::fdcontrolFromControl(
                FDControlKit::makeTextField(QRect(0, 0, 52, 20), QStringLiteral("Value %1").arg(i)), canvas.get(), false);
            placed->setFrameExcludingLabel(frameOf(i));
            canvas->addControl(placed);
        }
        canvas->show();
        return canvas;
    }();
    return *c;
}

void sendMouse(QWidget* w, QEvent::Type type, const QPoint& at)
{
    QMouseEvent event(type, QPointF(at), QPointF(at), QPointF(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void BM_CanvasPaint500(benchmark::State& state)
{
    FDCanvas& c = canvas();
    QImage image(kCanvas, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        c.render(&p);
    }
}
BENCHMARK(BM_CanvasPaint500)->Unit(benchmark::kMillisecond);

void BM_PlainPaint500(benchmark::State& state)
{
    app();
    QImage image(kCanvas, QImage::Format_ARGB32_Premultiplied);
    const QList<FDCanvas::GridLine> lines = FDCanvas::gridLines(kCanvas, 10, 7);
    for (auto _ : state) {
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::white);
        for (const FDCanvas::GridLine& l : lines)
            p.fillRect(l.rect, l.major ? QColor(232, 232, 232) : QColor(244, 244, 244));
        p.setPen(Qt::gray);
        for (int i = 0; i < kControls; ++i) {
            const QRect r = frameOf(i).adjusted(4, 4, -4, -4);
            p.fillRect(r, Qt::white);
            p.drawRect(r);
            p.drawText(r, Qt::AlignVCenter, QStringLiteral("Value %1").arg(i));
        }
    }
}
BENCHMARK(BM_PlainPaint500)->Unit(benchmark::kMillisecond);

// One drag step per iteration: the band sweeps from the top-left corner across the canvas and
// back, so every step changes which controls it crosses.
void BM_RubberBandStep500(benchmark::State& state)
{
    FDCanvas& c = canvas();
    sendMouse(&c, QEvent::MouseButtonPress, QPoint(1, 1));
    int step = 0;
    for (auto _ : state) {
        const int k = step++ % 200;
        const int t = k < 100 ? k : 200 - k;
        sendMouse(&c, QEvent::MouseMove, QPoint(1 + t * kCanvas.width() / 100, 1 + t * kCanvas.height() / 100));
    }
    sendMouse(&c, QEvent::MouseButtonRelease, QPoint(1, 1));
    state.counters["selected_at_end"] = double(c.selection().size());
}
BENCHMARK(BM_RubberBandStep500)->Unit(benchmark::kMicrosecond);

void BM_PlainBandHitTest500(benchmark::State& state)
{
    app();
    QList<QRect> frames;
    for (int i = 0; i < kControls; ++i)
        frames << frameOf(i);
    int step = 0;
    QList<int> hits;
    for (auto _ : state) {
        const int k = step++ % 200;
        const int t = k < 100 ? k : 200 - k;
        const QRectF band(1, 1, t * kCanvas.width() / 100, t * kCanvas.height() / 100);
        hits.clear();
        for (int i = 0; i < frames.size(); ++i)
            if (band.intersects(QRectF(frames[i])))
                hits << i;
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_PlainBandHitTest500)->Unit(benchmark::kMicrosecond);

// The step with the repaint it asks for: the canvas painted after every event.
void BM_RubberBandStepAndPaint500(benchmark::State& state)
{
    FDCanvas& c = canvas();
    QImage image(kCanvas, QImage::Format_ARGB32_Premultiplied);
    sendMouse(&c, QEvent::MouseButtonPress, QPoint(1, 1));
    int step = 0;
    for (auto _ : state) {
        const int k = step++ % 200;
        const int t = k < 100 ? k : 200 - k;
        sendMouse(&c, QEvent::MouseMove, QPoint(1 + t * kCanvas.width() / 100, 1 + t * kCanvas.height() / 100));
        QPainter p(&image);
        c.render(&p);
    }
    sendMouse(&c, QEvent::MouseButtonRelease, QPoint(1, 1));
}
BENCHMARK(BM_RubberBandStepAndPaint500)->Unit(benchmark::kMillisecond);

}  // namespace
