/*
 * Draws the cell into an image and checks the rectangles it recorded in lastLayout(), along with a
 * few pixels. The layout belongs to the latest drawing, so each test draws before reading it.
 * Expected positions are worked out from font metrics measured at run time, which keeps the tests
 * independent of the installed fonts. The last test runs the cell as a delegate, where one cell
 * object serves all the rows.
 */
#include "toolkit/controls/JVDetailCell.h"
#include "toolkit/controls/KTControlFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStandardItemModel>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// The image reaches from the origin to just past the frame, so a frame at (0, 10) of 200 x 34 gets
// a 201 x 45 image. The white ground makes the blended colours predictable.
QImage draw(const JVDetailCell& cell, const QRectF& frame, bool highlighted = false)
{
    QImage image(int(frame.right()) + 1, int(frame.bottom()) + 1, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    cell.drawWithFrame(p, frame, nullptr, highlighted);
    return image;
}

QPixmap square(int size, const QColor& color)
{
    QPixmap pixmap(size, size);
    pixmap.fill(color);
    return pixmap;
}

}  // namespace

TEST(JVDetailCell, TextsTakeOneOrTwoLinesByTheRowHeight)
{
    const qreal SM = QFontMetricsF(JVDetailCell().font()).height();
    const qreal SI = QFontMetricsF(KTControlFont::toolTips(9)).height();
    struct Case {
        const char* name;
        qreal height;
        QString info;
        bool twoLines;
    };
    const Case cases[] = {
        {"main only", 17, QString(), false},
        {"tall row", 34, "12 records", true},
        {"row too short for both", SM + SI + 1, "12 records", false},
    };
    for (const Case& c : cases) {
        JVDetailCell cell;
        cell.setMainText("Customers");
        cell.setInformationText(c.info);
        // The frame starts at y = 10 so that a layout which ignored the frame's origin would fail.
        const QRectF frame(0, 10, 200, c.height);
        draw(cell, frame);
        const qreal CY = frame.y() + c.height / 2;
        const auto& layout = cell.lastLayout();
        const qreal X0 = frame.x() + 1 + 3;  // no icon: a 3-point gap
        EXPECT_EQ(layout.mainTextRect.x(), X0) << c.name;
        if (c.twoLines) {
            // With line heights of 15 and 11, a 34-point row at y = 10 has its centre at 27: the
            // main text starts at 27 - 15 + 1.5 = 13.5 and the information at 27 + 11 - 15 + 1.5 =
            // 24.5, exactly one information line lower.
            EXPECT_DOUBLE_EQ(layout.mainTextRect.y(), CY - SM + 1.5) << c.name;
            EXPECT_DOUBLE_EQ(layout.infoTextRect.y(), CY + SI - SM + 1.5) << c.name;
        } else {
            EXPECT_DOUBLE_EQ(layout.mainTextRect.y(), CY - SM / 2) << c.name;
            EXPECT_TRUE(layout.infoTextRect.isNull()) << c.name;
        }
    }

    JVDetailCell tiny;  // a row lower than the text draws none
    tiny.setMainText("Customers");
    draw(tiny, QRectF(0, 0, 200, SM - 1));
    EXPECT_TRUE(tiny.lastLayout().mainTextRect.isNull());
}

TEST(JVDetailCell, BadgesAndStatusImageAtTheRightEnd)
{
    const QFontMetricsF badge(JVDetailCell::badgeFont());
    const QRectF frame(0, 0, 200, 20);
    const qreal right = frame.right();  // F ends where the frame ends

    struct Case {
        const char* name;
        quint32 status, important;
        bool statusImage;
        // The main capsule has radius 7 for a plain count and 8 as soon as there is an important
        // number.
        qreal radius;                 // 0: no main capsule
        bool red;
        QColor mainColor;
    };
    const Case cases[] = {
        {"count", 12, 0, false, 7, false, QColor(153, 171, 197)},
        {"important only", 0, 3, false, 8, true, QColor(212, 146, 138)},
        {"both", 5, 3, false, 8, true, QColor(153, 171, 197)},
        {"status image wins", 12, 3, true, 0, false, QColor()},
    };
    for (const Case& c : cases) {
        JVDetailCell cell;
        cell.setMainText("Orders");
        cell.setStatusNumber(c.status);
        cell.setImportantStatusNumber(c.important);
        if (c.statusImage)
            cell.setStatusImage(square(12, Qt::darkGreen));
        const QImage image = draw(cell, frame);
        const auto& layout = cell.lastLayout();
        if (c.radius == 0) {
            EXPECT_TRUE(layout.badgeRect.isNull()) << c.name;
            // The 12-point image starts at 200 - 14 = 186, leaving 2 points at the right, and is
            // centred at (20 - 12) / 2 = 4. The numbers get no badge at all.
            EXPECT_EQ(layout.statusImageRect, QRectF(right - 14, 4, 12, 12)) << c.name;
            continue;
        }
        // The main capsule shows the status number, or the important number when the status is 0.
        const QString N = QString::number(c.status ? c.status : c.important);
        EXPECT_EQ(layout.badgeRadius, c.radius) << c.name;
        EXPECT_DOUBLE_EQ(layout.badgeRect.width(), 12 + badge.horizontalAdvance(N)) << c.name;
        EXPECT_DOUBLE_EQ(layout.badgeRect.right(), right - 2) << c.name;
        EXPECT_DOUBLE_EQ(layout.badgeRect.height(), 2 * c.radius) << c.name;
        // Sampled near the top of the capsule to read its fill instead of the digits in the
        // middle.
        const QColor drawn = image.pixelColor(int(layout.badgeRect.center().x()) - 1, int(layout.badgeRect.top()) + 2);
        EXPECT_NEAR(drawn.red(), c.mainColor.red(), 3) << c.name;
        EXPECT_NEAR(drawn.blue(), c.mainColor.blue(), 3) << c.name;
        EXPECT_EQ(layout.importantBadgeRect.isNull(), !c.red) << c.name;
        if (c.red) {
            EXPECT_LT(layout.importantBadgeRect.left(), layout.badgeRect.left()) << c.name;
            EXPECT_DOUBLE_EQ(layout.importantBadgeRect.height(), 14) << c.name;
            // The texts end before the badges.
            EXPECT_LT(layout.mainTextRect.right(), layout.importantBadgeRect.left()) << c.name;
        }
    }

    JVDetailCell narrow;  // no room for the badge: left out, the text gets the width
    narrow.setMainText("Orders");
    narrow.setStatusNumber(1234);
    draw(narrow, QRectF(0, 0, 20, 20));
    EXPECT_TRUE(narrow.lastLayout().badgeRect.isNull());
}

// A disabled cell draws its icon faded. Drawing twice shows that the fading is not stored:
// otherwise the second picture would be paler than the first.
TEST(JVDetailCell, DisabledDrawingLeavesTheCellUnchanged)
{
    JVDetailCell cell;
    const QPixmap icon = square(16, Qt::black);
    cell.setImage(icon);
    cell.setMainText("Invoices");
    cell.setEnabled(false);
    const QImage first = draw(cell, QRectF(0, 0, 120, 20));
    const QImage second = draw(cell, QRectF(0, 0, 120, 20));
    EXPECT_EQ(first, second);
    EXPECT_EQ(cell.image().cacheKey(), icon.cacheKey());
    // Black at 0.25 opacity over white leaves 255 * 0.75, about 191.
    EXPECT_NEAR(qGray(first.pixel(5, 10)), 255 * 0.75, 3);  // black at 0.25 over white

    // A scaling of 1 is refused and the old value 0 stays, while 2 is accepted. The alignment
    // likewise stays left whatever is set.
    cell.setImageScaling(1);
    EXPECT_EQ(cell.imageScaling(), 0);
    cell.setImageScaling(2);
    EXPECT_EQ(cell.imageScaling(), 2);
    cell.setImageAlignment(Qt::AlignRight);
    EXPECT_EQ(cell.imageAlignment(), Qt::AlignLeft);
    // A number is not a value the cell can show, so both the text and the image stay as they were.
    cell.setObjectValue(42);
    EXPECT_EQ(cell.mainText(), "Invoices");
    EXPECT_EQ(cell.image().cacheKey(), icon.cacheKey());
    cell.setObjectValue(QString("Items"));
    EXPECT_EQ(cell.stringValue(), "Items");
}

TEST(JVDetailCell, OwnerSetsTheFieldsBeforeEachRow)
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem("first"));
    model.appendRow(new QStandardItem("second"));
    QTreeView view;
    view.setModel(&model);
    auto* cell = new JVDetailCell(&view);
    QStringList seen;
    // Because the same cell draws each row in turn, the callback has to set the fields that vary
    // before every row, or a row would show those of the one drawn before it.
    cell->setWillDisplayCell([&](JVDetailCell& c, const QModelIndex& index) {
        c.setMainText(index.data().toString().toUpper());
        c.setStatusNumber(index.row() + 1);
        seen << c.mainText();
    });
    view.setItemDelegate(cell);
    view.resize(200, 80);
    // Grabbing paints the view at once, without showing it. A row may be painted more than once,
    // so the checks ask only that each text was seen.
    view.grab();
    EXPECT_TRUE(seen.contains("FIRST"));
    EXPECT_TRUE(seen.contains("SECOND"));
}
