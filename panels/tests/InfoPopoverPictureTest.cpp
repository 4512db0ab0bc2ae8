// The info popover beside the source list of a real document window, on both pages, written as
// pictures for a person to look at (see KTGallery.h). It also shows that the window's source
// list reaches the popover through its hover buttons.

#include "document/MyDocument.h"
#include "panels/info/KTInfoController.h"
#include "panels/info/KTInfoView.h"
#include "panels/info/KTInfoWindow.h"
#include "panels/info/KTInspectorView.h"
#include "platform/KTSettings.h"
#include "platform/testing/KTGallery.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "shell/window/DVDocumentWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The document window with the popover painted where it stands on screen.
QImage composite(QWidget* window, KTInfoWindow* popover)
{
    const QRect area = window->geometry().united(popover->geometry());
    QImage image(area.size(), QImage::Format_ARGB32);
    image.fill(QColor(0x6b, 0x7a, 0x8f));
    QPainter p(&image);
    p.drawPixmap(window->geometry().topLeft() - area.topLeft(), window->grab());
    const QPoint at = popover->geometry().topLeft() - area.topLeft();
    const QImage page = popover->grab().toImage();
    // A soft shadow of the bubble's outline, as a compositing desktop draws under the window.
    QImage shadow = page.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < shadow.height(); ++y)
        for (int x = 0; x < shadow.width(); ++x)
            shadow.setPixelColor(x, y, QColor(0, 0, 0, qAlpha(shadow.pixel(x, y)) / 14));
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = 0; dy <= 4; dy += 2)
            p.drawImage(at + QPoint(dx, dy + 1), shadow);
    p.drawImage(at, page);
    return image;
}

TEST(InfoPopoverPicture, ActionMenuAndInspectorBesideTheSourceList)
{
    KTSettings::standard().setValue("Animations", false);
    MyDocument doc;
    for (const char* t : {"Customers", "Orders", "Products"})
        doc.tables().append(KTDict{{"Name", t}});
    doc.tables().dictAt(1).addEntries(KTDict{{"Meta: Label", "orange"},
                                             {"Meta: Creator", "Ann Example"},
                                             {"Meta: Date Created", QDateTime(QDate(2026, 3, 1), QTime(9, 30))},
                                             {"Meta: Date Modified", QDateTime(QDate(2026, 11, 20), QTime(16, 5))},
                                             {"Meta: Notes", "Orders of the shop, one row per order.\nCheck totals weekly."}});
    doc.forms().append(KTDict{{"Name", "Order entry"}, {"Content Table", "Orders"}});
    doc.reports().append(KTDict{{"Name", "Monthly sales"}});
    DVDocumentWindow* window = doc.loadDocumentWindow();
    doc.windowControllerDidLoadNib(window);
    window->move(40, 40);
    window->resize(820, 520);
    window->show();
    QApplication::setActiveWindow(window);
    QApplication::processEvents();

    KTNewSourceList* list = doc.sourceList();
    auto* info = dynamic_cast<KTInfoController*>(list->infoController());
    ASSERT_NE(info, nullptr);
    list->actionButton(2);  // "Orders"
    ASSERT_TRUE(info->infoWindow()->isVisible());
    EXPECT_EQ(info->name(), "Orders");
    EXPECT_EQ(info->singularType(), "Table");
    info->view()->hoverAtY(info->view()->lastHeaderHeight() + 1 + info->view()->lastRowHeight() * 1.5);

    KTGallery gallery;
    gallery.save("info-popover-menu", composite(window, info->infoWindow()));

    info->showInspector();
    QApplication::processEvents();
    gallery.save("info-popover-inspector", composite(window, info->infoWindow()));
    gallery.save("info-popover-inspector-close-up", info->infoWindow()->grab().toImage().scaled(594, 2 * info->infoWindow()->height()));
    // A report: "Print…" waits for the report evaluator.
    list->actionButton(8);
    EXPECT_EQ(info->name(), "Monthly sales");
    EXPECT_EQ(info->infoWindow()->contentView(), info->view());
    gallery.save("info-popover-report-menu", composite(window, info->infoWindow()));
    EXPECT_EQ(gallery.saved.count(), 4);
    info->setShown(false);
    window->close();
}

}  // namespace
