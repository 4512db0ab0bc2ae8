// A document window's tab strip drawn offscreen: several tabs, one of them overflowing, the
// selected tab's page below. Set KELTO_SCREENSHOT_DIR to keep the picture.

#include "platform/KTImage.h"
#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "shell/tabs/DVPlaceholderTabController.h"
#include "shell/tabs/TBButton.h"
#include "shell/tabs/TBPopupButton.h"
#include "shell/tabs/TBPreviewController.h"
#include "shell/tabs/TBPreviewWindow.h"
#include "shell/tabs/TBTabItemIdentifier.h"
#include "shell/tabs/TBTabManager.h"
#include "shell/tabs/TBView.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Puts the strip together by hand, since no document is involved. The checks look at sizes and
// entry counts; the pictures are for the eye and are not compared with stored ones.
TEST(TBTabStripPicture, SeveralTabsOneOverflowing)
{
    QWidget window;
    window.resize(640, 300);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* strip = new QHBoxLayout;
    strip->setSpacing(0);
    auto* bar = new TBView;
    auto* add = new TBButton;
    add->setImage(KTImage::named(QStringLiteral("TBAddTab_Image")));
    auto* overflow = new TBPopupButton;
    bar->setFixedHeight(24);
    add->setFixedSize(24, 24);
    overflow->setFixedSize(24, 24);
    strip->addWidget(bar);
    strip->addWidget(add);
    strip->addWidget(overflow);
    // strip has no parent until here. Adding it to column also makes its three widgets children of
    // window, which then owns them.
    column->addLayout(strip);
    auto* tabView = new KTTabView;
    column->addWidget(tabView, 1);
    bar->setTabView(tabView);
    bar->setAddTabButton(add);
    bar->setOverflowButton(overflow);
    // Called by hand once the tab view and both buttons are set, as no nib is loaded here.
    bar->awakeFromNib();
    // Declared after window and so destroyed before it, while the bar and tab view it was given
    // still exist.
    TBTabManager manager;
    manager.setTabbar(bar);
    manager.setTabview(tabView);

    struct Tab { const char* name; const char* type; const char* icon; };
    for (const Tab& t : {Tab{"Overview", "Overview", "Overview 16"}, Tab{"Customers", "Table Edit", "Tables small"},
                         Tab{"Invoice Form with a long name", "Form Data", "Forms small"},
                         Tab{"Relationships", "Relationships", "Relationships 16"},
                         Tab{"Yearly Sales", "Report", "Reports small"}}) {
        TBTabItemIdentifier* ident = manager.openItemWithName(t.name, t.type, false);
        ident->setIcon(KTImage::named(t.icon));
        auto* controller = new DVPlaceholderTabController(t.type, t.name);
        // As a child of its own view, the controller lives as long as the page does and needs no
        // other owner.
        controller->setParent(controller->view());
        ident->item()->setView(controller->view());
    }
    tabView->selectTabViewItemAtIndex(1);
    window.show();
    QApplication::setActiveWindow(&window);
    // Layout and animations are brought to their end here, so the picture shows the final state
    // and not one in between.
    bar->layoutSublayersOfLayer();
    bar->finishAnimations();

    EXPECT_EQ(bar->width(), 640 - 48);
    // One entry is the menu's heading, the other the hidden tab. At 133 apart and 134 wide, a
    // fifth tab would end at 4 * 133 + 134 = 666, past the bar's 592.
    EXPECT_EQ(overflow->numberOfItems(), 2);  // the fifth tab does not fit
    const QImage picture = window.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    const QString dir = qEnvironmentVariable("KELTO_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        picture.save(QDir(dir).filePath(QStringLiteral("tab-strip.png")));

    // The hover preview of the selected tab.
    TBPreviewController* preview = TBPreviewController::sharedController();
    // A scheduler that drops its calls keeps the preview from renewing itself during the test.
    preview->setScheduler([](int, QObject*, std::function<void()>) {});
    preview->showOnWindow(&window, tabView->selectedTabViewItem());
    // The height 276 is the window's 300 less the strip's 24; the result, 87.1, is cut to whole
    // pixels.
    EXPECT_EQ(preview->previewWindow()->size(), QSize(202, 87));  // 202 x 202 * 276 / 640
    const QImage bubble = preview->previewWindow()->grab().toImage();
    EXPECT_FALSE(bubble.isNull());
    if (!dir.isEmpty())
        bubble.save(QDir(dir).filePath(QStringLiteral("tab-preview.png")));
    preview->hide();

    // A blank tab's page.
    bar->addButton(nullptr);
    bar->finishAnimations();
    // The blank tab is the sixth and does not fit either: the heading plus two hidden tabs.
    EXPECT_EQ(overflow->numberOfItems(), 3);
    const QImage blank = window.grab().toImage();
    if (!dir.isEmpty())
        blank.save(QDir(dir).filePath(QStringLiteral("tab-blank.png")));
}

}  // namespace
