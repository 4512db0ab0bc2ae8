// The grid's column headers and small cells, drawn offscreen and probed pixel by pixel.

#include "records/DVBoolCell.h"
#include "records/DVTableDataHeaderCell.h"
#include "records/DVTableDataHeaderView.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QImage draw(const DVTableDataHeaderCell& cell, int w, int h, bool pressed = false)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // Magenta occurs in none of the expected colours, so a pixel the cell leaves unpainted fails
    // its probe.
    image.fill(Qt::magenta);
    QPainter p(&image);
    cell.drawWithFrame(&p, QRectF(0, 0, w, h), pressed);
    return image;
}

QColor grey(double level) { return QColor::fromRgbF(float(level), float(level), float(level)); }
QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

// Compares channel by channel and ignores alpha. The tolerance of 1 absorbs rounding when a
// fraction becomes an 8-bit level: 0.431 of 255 is 109.9.
bool near(QColor a, QColor b, int tolerance = 1)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance && qAbs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

TEST(GridHeader, StripHeights)
{
    // The heights add up to the cell's height. Three strips stay 1 high and the two middle ones
    // share the rest: 17 splits into 8 and 9, and 16 into 8 and 8.
    EXPECT_EQ(DVTableDataHeaderCell::stripHeights(20), (QList<qreal>{1, 1, 8, 9, 1}));
    EXPECT_EQ(DVTableDataHeaderCell::stripHeights(19), (QList<qreal>{1, 1, 8, 8, 1}));
}

// A sorted header and a pressed unsorted one must show the same five bluish strips, while the
// right edge keeps its plain grey in all three cases.
TEST(GridHeader, PlainSortedAndPressedStrips)
{
    // Probed at x = 2 (clear of the title), one row per strip, and the right edge.
    struct Case {
        int sortType;
        bool pressed;
        QList<QColor> strips;  // rows 0, 1, 2, 10, 19
        QColor edge;
    } cases[] = {
        {-1, false, {grey(0.431), grey(0.953), grey(0.914), grey(0.855), grey(0.729)}, grey(0.729)},
        {0, false, {rgb(0.431, 0.431, 0.431), rgb(0.814, 0.832, 0.84), rgb(0.765, 0.784, 0.8), rgb(0.678, 0.71, 0.737), rgb(0.651, 0.667, 0.682)}, grey(0.729)},
        {-1, true, {rgb(0.431, 0.431, 0.431), rgb(0.814, 0.832, 0.84), rgb(0.765, 0.784, 0.8), rgb(0.678, 0.71, 0.737), rgb(0.651, 0.667, 0.682)}, grey(0.729)},
    };
    // The first row of each strip at height 20, from the heights 1, 1, 8, 9, 1.
    const int rows[] = {0, 1, 2, 10, 19};
    for (const Case& c : cases) {
        DVTableDataHeaderCell cell("Title");
        cell.setSortType(c.sortType);
        const QImage image = draw(cell, 120, 20, c.pressed);
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(near(image.pixelColor(2, rows[i]), c.strips[i]))
                << c.sortType << " row " << rows[i] << " " << image.pixelColor(2, rows[i]).name().toStdString();
        EXPECT_TRUE(near(image.pixelColor(119, 10), c.edge));
    }
}

TEST(GridHeader, SortTriangleOrientation)
{
    // The triangle sits in {w - 11, h/2 - 2, 5, 4}: its base row is darkest.
    struct Case {
        // Type 0 points up, with its base at the bottom; 1 and 3 both point down; -1 draws no
        // triangle. At 60 by 20 the triangle covers columns 49 to 53 and rows 8 to 11.
        int sortType;
        int fullRow;   // row of the base, across the full 5 points
        int pointRow;  // row of the apex
        bool drawn;
    } cases[] = {{0, 11, 8, true}, {1, 8, 11, true}, {3, 8, 11, true}, {-1, 0, 0, false}};
    for (const Case& c : cases) {
        // With an empty title no text can darken the background probe in the middle of the cell.
        DVTableDataHeaderCell cell("");
        cell.setSortType(c.sortType);
        const QImage image = draw(cell, 60, 20);
        // Taken from the same image, because sorted and unsorted headers differ in background.
        const QColor background = image.pixelColor(30, 10);
        const auto dark = [&](int x, int y) { return image.pixelColor(x, y).lightness() < background.lightness() - 40; };
        if (!c.drawn) {
            for (int x = 49; x < 54; ++x)
                EXPECT_FALSE(dark(x, 9) || dark(x, 10));
            continue;
        }
        // A base at the bottom is probed one row further in, at row 10 instead of 11; a base at
        // the top is probed at row 8 itself.
        EXPECT_TRUE(dark(51, c.fullRow - (c.fullRow > c.pointRow ? 1 : 0)) && dark(50, c.fullRow - (c.fullRow > c.pointRow ? 1 : 0)))
            << c.sortType;
        EXPECT_FALSE(dark(49, c.pointRow)) << c.sortType;  // the apex is narrow
    }
}

TEST(GridHeader, TitleWidthAndPlacement)
{
    EXPECT_EQ(DVTableDataHeaderCell(QString()).stringValue(), "");
    // With no text only the 8 points of padding remain, the same 8 that are added to the text
    // width below.
    EXPECT_EQ(DVTableDataHeaderCell(QString()).idealWidth(), 8);
    DVTableDataHeaderCell cell("Title");
    EXPECT_EQ(cell.idealWidth(), QFontMetricsF(DVTableDataHeaderCell::headerFont()).horizontalAdvance("Title") + 8);
    // A title wider than the column starts 3 points in; a short one is centred.
    const auto firstInk = [](const QImage& image) {
        // Scanning column by column makes the first hit the leftmost ink. Rows 5 to 14 avoid the
        // top line, whose grey of about 110 is under the limit of 150 and would count as ink at x
        // = 0. Without ink the result is -1, which fails the lower bounds below.
        for (int x = 0; x < image.width(); ++x)
            for (int y = 5; y < 15; ++y)
                if (image.pixelColor(x, y).lightness() < 150)
                    return x;
        return -1;
    };
    const int longStart = firstInk(draw(DVTableDataHeaderCell("Averyveryverylongfieldname"), 60, 20));
    EXPECT_GE(longStart, 3);
    EXPECT_LE(longStart, 5);
    const int shortStart = firstInk(draw(DVTableDataHeaderCell("Id"), 120, 20));
    // Centred in 120 points, so short a title starts a little left of 60; placed like the long one
    // it would start near 3.
    EXPECT_GT(shortStart, 45);
}

TEST(GridHeader, YesNoCellHalves)
{
    const QRectF frame(10, 0, 40, 16);
    // Both halves are inset by 1 at top and bottom, 16 becoming 14. The right one is a point wider
    // and ends at 51, one past the frame's edge at 50.
    EXPECT_EQ(DVBoolCell::leftHalf(frame), QRectF(10, 1, 20, 14));
    EXPECT_EQ(DVBoolCell::rightHalf(frame), QRectF(30, 1, 21, 14));
    for (int segment : {0, 1}) {
        DVBoolCell cell;
        cell.setSelectedSegment(segment);
        QImage image(60, 16, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        cell.drawWithFrame(&p, frame);
        // Painting is ended before the pixels are read.
        p.end();
        // One probe near the middle of each half, at half height.
        const QColor left = image.pixelColor(20, 8), right = image.pixelColor(40, 8);
        // The selected half is the darker (bluish) one.
        EXPECT_EQ(segment == 0, left.lightness() < right.lightness()) << segment;
    }
}
