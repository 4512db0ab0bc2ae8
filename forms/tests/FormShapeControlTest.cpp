// The shape control: where its outline runs, how it fills, and its archive.

#include "forms/controls/FDShapeControl.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <memory>

namespace {

QImage render(const FDShapeControl& shape, const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    shape.draw(p, QSizeF(size));
    return image;
}

TEST(FormShapeControl, PathRectangleByType)
{
    struct Case { int type; QSizeF size; QRectF rect; };
    const Case cases[] = {
        {FDShapeControl::Rectangle, {100, 40}, {0.5, 0.5, 99, 39}},
        {FDShapeControl::Oval, {100, 40}, {0.5, 0.5, 99, 39}},
        {FDShapeControl::Square, {100, 40}, {0.5, 0.5, 39, 39}},  // wide and low: the height, at the left
        {FDShapeControl::Circle, {30, 90}, {0.5, 0.5, 29, 29}},   // tall and narrow: the width, at the top
    };
    for (const Case& c : cases)
        EXPECT_EQ(FDShapeControl::pathRect(c.type, c.size), c.rect) << c.type;
}

TEST(FormShapeControl, GradientAngleIsTurnedHalfway)
{
    EXPECT_FLOAT_EQ(FDShapeControl::drawnGradientAngle(270), 90);
    EXPECT_FLOAT_EQ(FDShapeControl::drawnGradientAngle(0), 180);
    EXPECT_FLOAT_EQ(FDShapeControl::drawnGradientAngle(180), 0);
}

TEST(FormShapeControl, NewShapeIsAWhiteRectangleWithABlackOutline)
{
    FDShapeControl shape;
    const QImage img = render(shape, QSize(40, 20));
    EXPECT_EQ(img.pixelColor(20, 10), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(0, 10).rgb(), QColor(Qt::black).rgb());
    EXPECT_EQ(img.pixelColor(39, 10).rgb(), QColor(Qt::black).rgb());

    // Without an outline the edge pixel holds only the (half-covering) white fill.
    shape.setStrokeWidth(0);
    EXPECT_EQ(render(shape, QSize(40, 20)).pixelColor(0, 10).rgb(), QColor(Qt::white).rgb());
    shape.setStrokeWidth(1);
    shape.setStrokeColor(std::nullopt);
    EXPECT_EQ(render(shape, QSize(40, 20)).pixelColor(0, 10).rgb(), QColor(Qt::white).rgb());
}

TEST(FormShapeControl, PictureCoversTheBoundsEvenForAnOval)
{
    FDShapeControl shape;
    shape.setShapeType(FDShapeControl::Oval);
    shape.setFillGradient(QGradientStops{{0, Qt::red}, {1, Qt::blue}});
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    shape.setBackgroundImage(picture);
    const QImage img = render(shape, QSize(40, 40));
    EXPECT_EQ(img.pixelColor(1, 1), QColor(Qt::green));    // a corner outside the oval
    EXPECT_EQ(img.pixelColor(20, 20), QColor(Qt::green));  // no gradient over it
    EXPECT_LT(img.pixelColor(20, 0).lightness(), 40);  // the outline still drawn over it
}

TEST(FormShapeControl, ArchiveAndCopyKeepEveryProperty)
{
    FDShapeControl shape;
    shape.setGeometry(10, 20, 80, 50);
    shape.setShapeType(FDShapeControl::Circle);
    shape.setStrokeColor(QColor(10, 20, 30));
    shape.setStrokeWidth(3);
    shape.setFillColor(std::nullopt);
    shape.setFillGradient(QGradientStops{{0, Qt::red}, {1, Qt::blue}});
    shape.setFillGradientAngle(45);
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(Qt::yellow);
    shape.setBackgroundImage(picture);
    shape.setTitle(QStringLiteral("Totals"));
    shape.setShadow(KTDict{{"Blur", 6}});

    std::unique_ptr<FDShapeControl> copy(shape.copy());
    EXPECT_EQ(copy->geometry(), QRect(10, 20, 80, 50));
    EXPECT_EQ(copy->shapeType(), FDShapeControl::Circle);
    EXPECT_EQ(copy->strokeColor(), QColor(10, 20, 30));
    EXPECT_EQ(copy->strokeWidth(), 3u);
    EXPECT_FALSE(copy->fillColor().has_value());
    ASSERT_TRUE(copy->fillGradient().has_value());
    EXPECT_EQ(copy->fillGradient()->size(), 2);
    EXPECT_FLOAT_EQ(copy->fillGradientAngle(), 45);
    EXPECT_EQ(copy->backgroundImage().size(), QSize(3, 2));
    EXPECT_EQ(copy->title(), QStringLiteral("Totals"));
    EXPECT_EQ(copy->shadow().value("Blur").toInt(), 6);
    EXPECT_FALSE(copy->shadow().isSame(shape.shadow()));
}

TEST(FormShapeControl, UnreadableArchiveValuesReadAsNothing)
{
    const KTDict archive{{"Shape Type", 1}, {"Stroke Color", "not a colour"}, {"Stroke Width", -4},
                         {"Background Image", QByteArray("\x89PNG garbage", 12)}, {"Fill Gradient", "x"}};
    auto s = std::make_unique<FDShapeControl>();
    s->initWithCoder(archive);
    EXPECT_EQ(s->shapeType(), FDShapeControl::Oval);
    EXPECT_FALSE(s->strokeColor().has_value());
    EXPECT_EQ(s->strokeWidth(), 0u);
    EXPECT_TRUE(s->backgroundImage().isNull());
    EXPECT_FALSE(s->fillGradient().has_value());
    EXPECT_FALSE(s->fillColor().has_value());  // a missing key reads as none
}

}
