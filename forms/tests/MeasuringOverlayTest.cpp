// The measuring overlay: the distances it draws for a selection and a destination, and how the
// canvas shows, feeds and hides it while Escape is held.
#include "FormDesignTestSupport.h"

#include "forms/design/FDMeasuringOverlay.h"

#include <QFontMetricsF>
#include <QImage>

namespace {

struct MeasureCase {
    const char* what;
    QRectF source, dest;
    QList<QRectF> lines;        // top, bottom, left, right as they apply
    QStringList labels;
    int dashes;                 // how many dash pieces are drawn
};

}  // namespace

TEST(MeasuringOverlay, DistancesToTheDestinationOnEachSide)
{
    const QRectF canvas(0, 0, 600, 400);
    const QList<MeasureCase> cases = {
        {"to the canvas edges", QRectF(100, 50, 200, 20), canvas,
         {QRectF(200, 0, 1, 50), QRectF(200, 70, 1, 330), QRectF(0, 60, 100, 1), QRectF(300, 60, 300, 1)},
         {"50", "330", "100", "300"}, 0},
        {"touching the top and left edges: no measurement there", QRectF(0, 0, 200, 20), canvas,
         {QRectF(100, 20, 1, 380), QRectF(200, 10, 400, 1)}, {"380", "400"}, 0},
        {"fractions are labelled rounded toward zero", QRectF(100, 12.7, 200, 20), canvas,
         {QRectF(200, 0, 1, 12.7), QRectF(200, 32.7, 1, 367.3), QRectF(0, 22.7, 100, 1), QRectF(300, 22.7, 300, 1)},
         {"12", "367", "100", "300"}, 0},
        {"under one point reads 0", QRectF(100, 50, 200, 20), QRectF(150, 0, 100, 49.5),
         {QRectF(200, 49.5, 1, 0.5)}, {"0"}, 0},
        {"destination above and to the left: two sides, each with a dashed extension",
         QRectF(200, 200, 100, 20), QRectF(20, 100, 50, 30),
         {QRectF(250, 130, 1, 70), QRectF(70, 210, 130, 1)}, {"70", "130"},
         // top: from x 70 to 250 (180 points, 36 dashes); left: from y 130 to 210 (80, 16)
         36 + 16},
        {"overlapping vertically and reaching above: the top edges", QRectF(200, 200, 100, 20),
         QRectF(400, 150, 50, 100),
         {QRectF(250, 150, 1, 50), QRectF(250, 220, 1, 30), QRectF(300, 210, 100, 1)}, {"50", "30", "100"},
         30 + 30},
        {"the selection itself: no lines", QRectF(100, 50, 200, 20), QRectF(100, 50, 200, 20), {}, {}, 0},
    };
    const QFontMetricsF metrics(FDMeasuringOverlay::labelFont());
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto marks = FDMeasuringOverlay::measure(c.source, c.dest, metrics);
        EXPECT_EQ(marks.lines, c.lines);
        QStringList texts;
        for (const auto& l : marks.labels)
            texts << l.text;
        EXPECT_EQ(texts, c.labels);
        EXPECT_EQ(marks.dashes.size(), c.dashes);
    }
}

TEST(MeasuringOverlay, LabelsKeepClearOfTheSelection)
{
    const QFontMetricsF metrics(FDMeasuringOverlay::labelFont());
    // Short distances: the labels would sit over the selection and are pushed out of it.
    const QRectF s(100, 100, 100, 40);
    const auto marks = FDMeasuringOverlay::measure(s, QRectF(95, 95, 110, 50), metrics);
    ASSERT_EQ(marks.labels.size(), 4);
    EXPECT_LE(marks.labels[0].rect.bottom(), s.top() - 1);   // top
    EXPECT_GE(marks.labels[1].rect.top(), s.bottom() + 1);   // bottom
    EXPECT_LE(marks.labels[2].rect.right(), s.left() - 5);   // left
    EXPECT_GE(marks.labels[3].rect.left(), s.right() + 4);   // right
}

TEST(MeasuringOverlay, DashesAlongTheLongerSide)
{
    using R = QList<QRectF>;
    EXPECT_EQ(FDMeasuringOverlay::dashesFor(QRectF()), R());
    EXPECT_EQ(FDMeasuringOverlay::dashesFor(QRectF(10, 5, 11, 1)),
              R({QRectF(10, 5, 3, 1), QRectF(15, 5, 3, 1), QRectF(20, 5, 3, 1)}));
    EXPECT_EQ(FDMeasuringOverlay::dashesFor(QRectF(0, 0, 1, 5)), R({QRectF(0, 0, 1, 3)}));
}

class MeasuringCanvasTest : public FormDesignTest {
protected:
    void escape(QEvent::Type type, bool repeat = false)
    {
        QKeyEvent event(type, Qt::Key_Escape, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(canvas.get(), &event);
    }
    FDMeasuringOverlay* overlay() const { return canvas->measuringOverlay(); }
    // The colour of a canvas pixel as drawn with its children.
    QColor pixel(const QPoint& at) { return canvas->grab().toImage().pixelColor(at); }
};

TEST_F(MeasuringCanvasTest, HeldEscapeShowsTheSelectionAndReleaseHidesIt)
{
    FDControl* a = place(QRect(100, 100, 100, 30), false, "a");
    place(QRect(300, 100, 100, 30), false, "b");

    // Nothing selected: shown, but nothing drawn.
    escape(QEvent::KeyPress);
    EXPECT_TRUE(overlay()->isShown());
    EXPECT_TRUE(overlay()->sourceRect().isNull());
    EXPECT_GT(pixel(QPoint(20, 20)).lightness(), 200);
    escape(QEvent::KeyRelease);
    EXPECT_FALSE(overlay()->isShown());

    canvas->selectControls({a});
    escape(QEvent::KeyPress);
    escape(QEvent::KeyRelease, true);  // key repeats keep it shown
    escape(QEvent::KeyPress, true);
    ASSERT_TRUE(overlay()->isShown());
    EXPECT_EQ(overlay()->sourceRect(), QRectF(104, 104, 92, 22));
    EXPECT_EQ(overlay()->destFdc(), overlay());
    // Everything but the selection is dimmed.
    EXPECT_LT(pixel(QPoint(20, 20)).lightness(), 100);
    EXPECT_GT(pixel(QPoint(150, 115)).lightness(), 200);

    // An arrow key moves the selection and the overlay measures the new place.
    key(Qt::Key_Right);
    EXPECT_EQ(overlay()->sourceRect(), QRectF(105, 104, 92, 22));

    // The selection becoming empty hides it.
    canvas->selectControls({});
    EXPECT_FALSE(overlay()->isShown());
    EXPECT_EQ(overlay()->destFdc(), nullptr);
}

TEST_F(MeasuringCanvasTest, APointerMoveRepaintsOnlyTheMarksThatChange)
{
    FDControl* a = place(QRect(100, 100, 100, 30), false, "a");
    FDControl* b = place(QRect(300, 100, 100, 30), false, "b");
    FDControl* back = place(QRect(290, 90, 50, 50), false, "back");
    canvas->selectControls({a});
    escape(QEvent::KeyPress);
    ASSERT_TRUE(overlay()->isShown());

    overlay()->pointerMovedTo(QPointF(380, 110));
    EXPECT_EQ(overlay()->destFdc(), b);
    const QRegion changed = overlay()->lastRepaint();
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_FALSE(changed.contains(QPoint(50, 300))) << "only the marks, not the whole canvas";
    EXPECT_TRUE(changed.contains(QPoint(250, 115))) << "the new line to b";

    overlay()->pointerMovedTo(QPointF(390, 115));
    EXPECT_TRUE(overlay()->lastRepaint().isEmpty()) << "same destination, nothing to repaint";

    // The later control in the list wins where two overlap.
    overlay()->pointerMovedTo(QPointF(320, 100));
    EXPECT_EQ(overlay()->destFdc(), back);

    // Over the selection itself only the veil remains: no lines.
    overlay()->pointerMovedTo(QPointF(150, 115));
    EXPECT_EQ(overlay()->destFdc(), a);
    EXPECT_TRUE(FDMeasuringOverlay::measure(overlay()->sourceRect(), overlay()->destRect(),
                                            QFontMetricsF(FDMeasuringOverlay::labelFont()))
                    .lines.isEmpty());
}
