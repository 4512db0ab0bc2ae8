// The grip in the design canvas's corner: drags resize the canvas within its limits, the handle
// and the canvas pane follow, and control drags leave it alone.

#include "forms/design/FDBackground.h"
#include "forms/design/FDCanvas.h"
#include "forms/design/FDCanvasResizeHandle.h"
#include "forms/inspector/FDOptionsCanvasPane.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <gtest/gtest.h>
#include <memory>

namespace {

class CanvasResizeHandleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scroll = std::make_unique<QScrollArea>();
        scroll->resize(600, 400);
        backdrop = new FDBackground;
        canvas = new FDCanvas(backdrop);
        backdrop->setCanvas(canvas);
        scroll->setWidget(backdrop);
        canvas->setFrame(QRect(20, 20, 300, 200));
        pane.setCanvas(canvas);
        canvas->setCanvasPane(&pane);
        scroll->show();
    }

    // A press on the middle of the handle, then the pointer moved by each step in turn.
    void drag(const QList<QPoint>& steps)
    {
        FDCanvasResizeHandle* h = backdrop->resizeHandle();
        QPoint global = h->mapToGlobal(h->rect().center());
        send(QEvent::MouseButtonPress, global);
        for (const QPoint& step : steps) {
            global += step;
            send(QEvent::MouseMove, global);
        }
        send(QEvent::MouseButtonRelease, global);
    }
    void send(QEvent::Type type, const QPoint& global)
    {
        FDCanvasResizeHandle* h = backdrop->resizeHandle();
        const QPointF local = h->mapFromGlobal(QPointF(global));
        QMouseEvent event(type, local, local, QPointF(global), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(h, &event);
    }
    QRect expectedHandle() const
    {
        const QRect f = canvas->geometry();
        return QRect(f.right() + 1 - FDCanvasResizeHandle::kSide, f.bottom() + 1 - FDCanvasResizeHandle::kSide,
                     FDCanvasResizeHandle::kSide, FDCanvasResizeHandle::kSide);
    }

    std::unique_ptr<QScrollArea> scroll;
    FDBackground* backdrop = nullptr;
    FDCanvas* canvas = nullptr;
    FDOptionsCanvasPane pane;
};

TEST_F(CanvasResizeHandleTest, DragsResizeTheCanvasWithinItsLimits)
{
    struct Case { QList<QPoint> steps; QSize size; };
    const Case cases[] = {
        {{{50, 30}}, {350, 230}},                 // right and down: larger
        {{{10, 0}, {10, 0}, {0, -20}}, {320, 180}},  // steps add up
        {{{-100, -50}}, {200, 150}},
        {{{-280, 0}}, {72, 200}},                 // left past the smallest width
        {{{0, -400}}, {300, 72}},                 // up past the smallest height
        {{{-500, -500}}, {72, 72}},
    };
    for (const Case& k : cases) {
        canvas->setFrame(QRect(20, 20, 300, 200));
        drag(k.steps);
        EXPECT_EQ(canvas->size(), k.size) << k.size.width() << "x" << k.size.height();
        EXPECT_EQ(canvas->pos(), QPoint(20, 20));
        EXPECT_EQ(backdrop->resizeHandle()->geometry(), expectedHandle());
        EXPECT_EQ(pane.widthField()->text(), QString::number(k.size.width()));
        EXPECT_EQ(pane.heightField()->text(), QString::number(k.size.height()));
    }
}

TEST_F(CanvasResizeHandleTest, TheHandleFollowsTheCanvasAndRestsWhileAControlIsDragged)
{
    canvas->setFrame(QRect(20, 20, 250, 150));
    EXPECT_EQ(backdrop->resizeHandle()->geometry(), expectedHandle());
    // The backdrop grows with the canvas, keeping the canvas's margin, so the handle stays on it.
    drag({{400, 300}});
    EXPECT_EQ(backdrop->width(), canvas->geometry().right() + 1 + 20);
    EXPECT_EQ(backdrop->height(), canvas->geometry().bottom() + 1 + 20);

    const QSize before = canvas->size();
    canvas->setSecondDrag(true);
    drag({{40, 40}});
    EXPECT_EQ(canvas->size(), before);
    canvas->setSecondDrag(false);
}

}  // namespace
