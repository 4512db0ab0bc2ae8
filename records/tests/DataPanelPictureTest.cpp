// Pictures of the data panel on an Image cell and on a Date cell of a grid:
// /tmp/kelto-data-panel-image.png and /tmp/kelto-data-panel-date.png. Probes check what a
// person sees.

#include "records/DVTableEditView.h"
#include "shell/datapanel/DVDataPanel.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "toolkit/controls/RNImageWell.h"
#include "RecordsTestSupport.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <gtest/gtest.h>

TEST(DataPanelPicture, ImageCellAndDateCell)
{
    RecordsDocument doc;
    doc.addTable("Books", {"Title:Text", "Cover:Image", "Added:Date"});
    doc.addRows("Books", {"Title"}, {{"The Dispossessed"}});
    DVTableEditView view("Books", doc.db.get(), nullptr);
    view.refresh();
    view.view()->show();  // only a grid that shows points the Data window
    QImage cover(240, 160, QImage::Format_ARGB32);
    {
        QPainter p(&cover);
        QLinearGradient sky(0, 0, 0, 160);
        sky.setColorAt(0, QColor(40, 90, 200));
        sky.setColorAt(1, QColor(250, 200, 120));
        p.fillRect(cover.rect(), sky);
        p.setBrush(QColor(30, 60, 40));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(170, 170), 120, 70);
    }
    view.setObjectValue(cover, "Cover", 0);
    view.setObjectValue(QDateTime(QDate(2024, 4, 18), QTime(9, 30)), "Added", 0);

    DVDataPanel::resetSharedManagerForTesting();
    DVDataPanel* panel = DVDataPanel::sharedManager();
    panel->panel()->show();
    QApplication::processEvents();

    panel->startEditingForDatasource(&view, "Cover", 0);
    QApplication::processEvents();
    const QImage image = panel->panel()->grab().toImage();
    image.save(QDir::temp().filePath("kelto-data-panel-image.png"));
    EXPECT_EQ(panel->currentPaneName(), "Image");
    // The picture fills the well's width: its sky is at the top of the drawn area, in the middle.
    RNImageWell* well = panel->imageCtrl();
    const QRectF drawn = RNImageWell::drawnRect(cover.size(), well->size(), false);
    EXPECT_NEAR(drawn.width(), well->width(), 1);
    const QPoint skyAt = well->mapTo(panel->panel(), drawn.topLeft().toPoint() + QPoint(int(drawn.width() / 2), 4));
    const QColor sky = image.pixelColor(skyAt * image.devicePixelRatio());
    EXPECT_GT(sky.blue(), sky.red()) << skyAt.x() << "," << skyAt.y();

    panel->startEditingForDatasource(&view, "Added", 0);
    QApplication::processEvents();
    panel->panel()->grab().toImage().save(QDir::temp().filePath("kelto-data-panel-date.png"));
    EXPECT_EQ(panel->currentPaneName(), "Date");
    EXPECT_EQ(panel->mainDateCtrl()->dateTime(), QDateTime(QDate(2024, 4, 18), QTime(9, 30)));
    EXPECT_EQ(panel->calDateCtrl()->selectedDate(), QDate(2024, 4, 18));
    DVDataPanel::resetSharedManagerForTesting();
}
