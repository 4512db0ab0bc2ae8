// The shape control: where its outline runs, how it fills, and its archive.

#include "forms/controls/FDControlCoder.h"
#include "forms/controls/FDShapeControl.h"
#include "forms/tests/ShapeTitleTestSupport.h"
#include "platform/KTFontName.h"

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
    EXPECT_EQ(copy->titleText(), QStringLiteral("Totals"));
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

// A formatted title is drawn in its own fonts and colours, each run where its characters stand,
// and an archive read and written again is the same archive.
TEST(FormShapeControl, FormattedTitleIsDrawnInItsStylesAndWrittenBackUnchanged)
{
    FDShapeControl shape;
    shape.setGeometry(0, 0, 160, 60);
    shape.setTitle(ShapeTitle::twoStyles());
    const QByteArray first = FDControlCoder::archiveControl(&shape);
    ASSERT_FALSE(first.isEmpty());

    std::unique_ptr<QWidget> read(FDControlCoder::unarchiveControl(first));
    auto* back = qobject_cast<FDShapeControl*>(read.get());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->title().hasOwnRuns());
    EXPECT_EQ(back->title(), shape.title());
    EXPECT_EQ(back->titleText(), QStringLiteral("Total sum"));

    ASSERT_TRUE(ShapeTitle::titleTried(*back));
    EXPECT_EQ(back->formattedTitle()->shown(), FDShapeTitle::Shown::Formatted);
    const QImage drawn = render(*back, QSize(160, 60));
    const QRect red = ShapeTitle::whereColourShows(drawn, Qt::red);
    const QRect blue = ShapeTitle::whereColourShows(drawn, Qt::blue);
    ASSERT_FALSE(red.isEmpty()) << "the bold run is not drawn in red";
    ASSERT_FALSE(blue.isEmpty()) << "the italic run is not drawn in blue";
    EXPECT_LT(red.right(), blue.left()) << "the runs stand in the order of their characters";
    EXPECT_GT(red.height(), blue.height()) << "14 points against 10";
    // Centred in the shape, inside its outline.
    const QRect title = red | blue;
    EXPECT_LE(std::abs(title.center().x() - 80), 6);
    EXPECT_LE(std::abs(title.center().y() - 30), 6);

    EXPECT_EQ(FDControlCoder::archiveControl(back), first);
    std::unique_ptr<FDShapeControl> copy(back->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->title(), shape.title());
}

// A formatted title is shown as the reader process found it: laid out here when it laid it out
// and drew it within the title budget, drawn from the reader's picture when that took longer (its
// colours all the same), and as plain text, with a word in the tooltip, when it asks for more
// height than a layout holds (Qt lays such a title out in seconds: it is told taller than a layout
// holds on a fast machine, more than a form shows at once where the deadline comes first). Its
// stored title stays whole whichever way it is shown.
TEST(FormShapeControl, AFormattedTitleIsShownAsItsLayoutCosts)
{
    const struct {
        const char* label;
        KTAttributedString title;
        int budget;  // -1: as it is
        FDShapeTitle::Shown shown;
    } cases[] = {
        {"cheap", ShapeTitle::twoStyles(), -1, FDShapeTitle::Shown::Formatted},
        {"costly", ShapeTitle::twoStyles(), 0, FDShapeTitle::Shown::Picture},
        {"too tall", ShapeTitle::tooTall(), -1, FDShapeTitle::Shown::Plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FDShapeTitle::forgetAll();
        FDShapeTitle::setBudget(c.budget);
        FDShapeControl shape;
        shape.setGeometry(0, 0, 160, 60);
        shape.setTitle(c.title);
        const QByteArray stored = FDControlCoder::archiveControl(&shape);
        ASSERT_TRUE(ShapeTitle::titleTried(shape));
        FDShapeTitle::setBudget(-1);
        EXPECT_EQ(shape.formattedTitle()->shown(), c.shown);
        const QImage drawn = render(shape, QSize(160, 60));
        const QRect red = ShapeTitle::whereColourShows(drawn, Qt::red);
        const QRect blue = ShapeTitle::whereColourShows(drawn, Qt::blue);
        if (c.shown == FDShapeTitle::Shown::Plain) {
            EXPECT_TRUE(red.isEmpty() && blue.isEmpty()) << "drawn in the shape's own colour";
            const QString word = shape.formattedTitle()->word();
            EXPECT_TRUE(word.contains(QStringLiteral("more height than a layout holds"))
                        || word.contains(QStringLiteral("more than a form can show at once")))
                << word.toStdString();
            EXPECT_FALSE(ShapeTitle::whereColourShows(drawn.copy(10, 10, 140, 40), shape.palette().color(QPalette::WindowText)).isEmpty())
                << "its characters show";
        } else {
            ASSERT_FALSE(red.isEmpty());
            ASSERT_FALSE(blue.isEmpty());
            EXPECT_LT(red.right(), blue.left());
            EXPECT_LE(std::abs((red | blue).center().x() - 80), 6) << "centred";
        }
        EXPECT_EQ(FDControlCoder::archiveControl(&shape), stored) << "the stored title stays whole";
    }
    FDShapeTitle::forgetAll();
}

// A title without runs of its own, or whose runs set nothing, is plain: drawn in the shape's text
// colour and stored as a plain string, as forms stored before formatted titles hold it.
TEST(FormShapeControl, PlainTitlesStayPlainStrings)
{
    FDControlCoder::registerArchiving();
    const KTAttributedString plainCases[] = {
        KTAttributedString(QStringLiteral("Totals")),
        *KTAttributedString::withRuns(QStringLiteral("Totals"), {{6, KTDict::make()}}),
        KTAttributedString(QStringLiteral("Totals"), KTDict{{"HTML", "<img src=\"file:///etc/passwd\">Totals"}}),
    };
    for (const KTAttributedString& title : plainCases) {
        FDShapeControl shape;
        shape.setTitle(title);
        EXPECT_FALSE(shape.title().hasOwnRuns());
        EXPECT_FALSE(shape.title().hasAttributes());
        const FDArchivedControl archived = FDControlCoder::archivedControl(&shape);
        EXPECT_EQ(archived.fields.value("Title").typeId(), QMetaType::QString);
        const QByteArray bytes = FDControlCoder::archiveControl(&shape);
        std::unique_ptr<QWidget> read(FDControlCoder::unarchiveControl(bytes));
        auto* back = qobject_cast<FDShapeControl*>(read.get());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->title(), KTAttributedString(QStringLiteral("Totals")));
        EXPECT_EQ(FDControlCoder::archiveControl(back), bytes);
    }

    FDShapeControl shape;
    shape.resize(120, 40);
    shape.setTitleText(QStringLiteral("Totals"));
    QPalette palette = shape.palette();
    palette.setColor(QPalette::WindowText, QColor(0, 160, 0));
    shape.setPalette(palette);
    EXPECT_FALSE(ShapeTitle::whereColourShows(render(shape, QSize(120, 40)), QColor(0, 160, 0)).isEmpty());
}

}
