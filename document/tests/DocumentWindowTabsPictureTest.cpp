// A document window with several object tabs, one of them beyond the bar's end. Written out
// when KELTO_SCREENSHOTS names a folder.

#include "document/MyDocument.h"
#include "platform/KTSettings.h"
#include "platform/KTTabView.h"
#include "shell/tabs/TBPopupButton.h"
#include "shell/tabs/TBView.h"
#include "shell/window/DVDocumentWindow.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

// Opens six tabs beside the Overview that the window starts with, which makes the seven expected
// below. At a width of 900 they do not all fit in the bar.
TEST(DocumentWindowTabs, SeveralTabsOneOverflowing)
{
    KTSettings::standard().setValue("Animations", false);
    MyDocument doc;
    for (const char* t : {"Customers", "Orders", "Products"})
        doc.tables().append(KTDict{{"Name", t}});
    doc.forms().append(KTDict{{"Name", "Order entry"}, {"Content Table", "Orders"}});
    DVDocumentWindow* window = doc.loadDocumentWindow();
    // Called after the window is loaded, since it takes that window and completes its setup.
    doc.windowControllerDidLoadNib(window);
    window->resize(900, 560);
    window->show();
    QApplication::setActiveWindow(window);
    QApplication::processEvents();

    doc.switchToTableEditView("Customers");
    doc.switchToTableDesignView("Orders");
    doc.switchToFormDataView("Order entry");
    doc.switchToRelationshipsView();
    doc.switchToTableEditView("Products");
    doc.switchToSQLView();
    doc.tabView()->selectTabViewItemAtIndex(2);
    // Lays the bar out at once and ends its animations, so that the overflow count and the picture
    // show final positions, not tabs in motion.
    doc.tabBar2()->layoutSublayersOfLayer();
    doc.tabBar2()->finishAnimations();
    QApplication::processEvents();

    EXPECT_EQ(doc.tabView()->numberOfTabViewItems(), 7);
    EXPECT_GT(doc.tabBar2()->overflowButton()->numberOfItems(), 1);
    // Grabbed even when no folder is named, so the window is painted in every run.
    const QImage image = window->grab().toImage();
    const QString dir = qEnvironmentVariable("KELTO_SCREENSHOTS");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(QStringLiteral("window-tabs.png")));
    // Deleted while `doc` still exists, as the document is a local that goes at the end of the
    // test.
    delete window;
}

}  // namespace
