// Windows shaped by transparency: cut to their drawn shape and drawn opaque without a
// compositor, left see-through with one.
#include "platform/KTCompositor.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
// A see-through window that draws a half-transparent disc in its middle.
class Disc : public QWidget {
public:
    Disc()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        resize(100, 100);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 255, 160));
        p.drawEllipse(rect().adjusted(10, 10, -10, -10));
    }
};
}  // namespace

TEST(KTCompositor, WithoutOneTheWindowIsCutToItsShapeAndDrawnOpaque)
{
    for (bool running : {false, true}) {
        KTCompositor::setOverride(running);
        EXPECT_EQ(KTCompositor::isRunning(), running);
        Disc disc;
        KTCompositor::adaptWindow(&disc, Qt::white);
        disc.show();
        QApplication::processEvents();
        if (running) {
            EXPECT_TRUE(disc.mask().isEmpty());
            continue;
        }
        const QRegion mask = disc.mask();
        EXPECT_TRUE(mask.contains(QPoint(50, 50)));
        EXPECT_FALSE(mask.contains(QPoint(2, 2)));  // the corners are cut away
        EXPECT_FALSE(mask.contains(QPoint(97, 97)));
        // Inside the shape the drawing lies on the opaque fill.
        const QImage drawn = disc.grab().toImage();
        EXPECT_EQ(qAlpha(drawn.pixel(50, 50)), 255);

        // A larger window: the shape follows.
        disc.resize(200, 200);
        QApplication::processEvents();
        EXPECT_TRUE(disc.mask().contains(QPoint(150, 150)));
    }
    KTCompositor::setOverride(std::nullopt);
}
