// Pictures of the pane list, the panel views, the path bar and the path selector in their
// states, saved as PNG files in a temporary folder (or in $KELTO_GALLERY_DIR, to look at them).
#include "platform/KTEnvironment.h"
#include "platform/KTImage.h"
#include "shell/bars/DVInlinePopupButton.h"
#include "shell/bars/DVInlinePopupButtonCell.h"
#include "shell/bars/DVPathBar.h"
#include "shell/bars/DVPathSelector.h"
#include "shell/sourcelist/SourceListTableView.h"
#include "shell/window/DVAttributesView.h"
#include "shell/window/KTCoolWindowBackgroundView.h"
#include "shell/window/KTCoolWindowButton.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include "platform/testing/KTGallery.h"

#include <gtest/gtest.h>

namespace {

using Gallery = KTGallery;

// Sends no release, so the widget stays pressed and its picture shows it held down.
void press(QWidget* widget, const QPointF& point)
{
    QMouseEvent event(QEvent::MouseButtonPress, point, widget->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

}  // namespace

TEST(ShellControlsGallery, PaneListAndPanels)
{
    Gallery g;
    QStandardItemModel model(4, 2);
    const QStringList names{"Overview", "Users", "Groups", "Backups"};
    for (int row = 0; row < 4; ++row) {
        // The icon column needs an item of its own, even an empty one, because item(row, 0) is
        // used on the next line and would be null without it.
        model.setItem(row, 0, new QStandardItem);
        model.item(row, 0)->setData(KTImage::named(row == 0 ? "Overview" : "Groups small"), Qt::DecorationRole);
        model.setItem(row, 1, new QStandardItem(names.at(row)));
    }
    // An invalid value takes the picture away again, so the gallery also shows a row without an
    // icon.
    model.item(1, 0)->setData(QVariant(), Qt::DecorationRole);
    SourceListTableView list;
    list.setModel(&model);
    list.setColumnWidth(0, 40);
    // Four rows of 37 points take 148 of the list's 160, so all of them have room in the picture.
    list.verticalHeader()->setDefaultSectionSize(37);
    list.resize(200, 160);
    list.show();
    list.selectRow(2);
    g.save("panelist-row-selected", &list);
    // The overview row is saved selected as well because its background differs from that of the
    // other rows.
    list.selectRow(0);
    g.save("panelist-overview-selected", &list);

    KTCoolWindowBackgroundView panel;
    panel.resize(360, 200);
    // Both buttons are children of the panel, so they are drawn into its picture and deleted with
    // it.
    auto* connect = new KTCoolWindowButton(&panel);
    connect->setTitle("Connect");
    connect->setGeometry(250, 164, 90, 24);
    auto* cancel = new KTCoolWindowButton(&panel);
    cancel->setTitle("Cancel");
    // Cancel covers x 150 to 240 and Connect starts at 250, which leaves a gap of 10 between them.
    cancel->setGeometry(150, 164, 90, 24);
    panel.show();
    // Cancel is held down and Connect is not, so one picture shows both states.
    press(cancel, QPointF(10, 10));
    g.save("coolpanel", &panel);

    QDateTime clock = QDateTime::fromMSecsSinceEpoch(1'000'000'000'000);
    // With a fixed clock the flash can be stopped at a chosen moment, and the picture comes out
    // the same on each run.
    KTEnvironment::setClockOverride([&clock] { return clock; });
    DVAttributesView attributes;
    attributes.resize(300, 60);
    attributes.show();
    g.save("attributes-plain", &attributes);
    attributes.flash();
    // Half a second after the start is the peak of the one-second flash.
    clock = clock.addMSecs(500);
    attributes.flashStep();
    g.save("attributes-flash-peak", &attributes);
    // The override refers to the local clock and must not outlive it.
    KTEnvironment::setClockOverride({});
}

TEST(ShellControlsGallery, PathBarAndSelector)
{
    Gallery g;
    QTabWidget tabs;
    // The tab widget takes ownership of the pages, so they are not deleted here.
    for (const QString& label : {"Customers", "Orders", "Order Lines"})
        tabs.addTab(new QWidget, label);
    tabs.setCurrentIndex(2);
    DVPathBar bar;
    bar.resize(420, 23);
    bar.setTabView(&tabs);
    bar.show();
    g.save("pathbar-last-selected", &bar);
    // Just the current tab changes and the number of tabs stays, so the item count is not
    // refreshed here.
    tabs.setCurrentIndex(0);
    g.save("pathbar-first-selected", &bar);
    tabs.addTab(new QWidget, "Products");
    tabs.addTab(new QWidget, "Suppliers");
    // Two tabs were added behind the bar's back, so it is told to count again before it is drawn
    // at a narrower width for five labels.
    bar.refreshNumItems();
    bar.resize(250, 23);
    g.save("pathbar-overflow", &bar);

    DVPathSelector selector;
    selector.setOptions(QStringList{"Any", "All"}, 0);
    selector.setOptions(QStringList{"Name", "City"}, 1);
    selector.setOptions(QStringList{"contains", "is"}, 2);
    selector.resize(300, 22);
    // Replaces the width of 300 with the one the titles ask for, so the first picture shows the
    // segments at their natural size.
    selector.sizeWidthToFit();
    selector.show();
    g.save("pathselector", &selector);
    // A narrow width for three segments, to show how they share the room.
    selector.resize(150, 22);
    g.save("pathselector-squeezed", &selector);

    // The button is filled with a shared list and the cell below with plain strings; both are
    // drawn at the same size so the pictures can be compared.
    DVInlinePopupButton inlineButton;
    inlineButton.setItems(KTList::fromStrings({"Day", "Week"}));
    inlineButton.resize(80, 16);
    inlineButton.show();
    g.save("inlinepopup", &inlineButton);
    DVInlinePopupButtonCell inlineCell;
    inlineCell.addItems({"Day", "Week"});
    inlineCell.resize(80, 16);
    inlineCell.show();
    g.save("inlinepopup-cell", &inlineCell);
}
