/*
 * Checks the toolbar code from identifier lists up to painted pixels. The first tests compare the
 * lists and items that the standard item functions return, the next builds real toolbars and
 * follows a customised configuration through the settings, and the last two press segments of a
 * group with synthetic mouse events and inspect its rendering. Actions land in a Receiver, whose
 * slots record their names. The saved configuration lives in shared settings, so the test that
 * uses it clears its key before building a toolbar.
 */
#include "shell/tests/ShellTestSupport.h"
#include "platform/KTSettings.h"
#include "platform/KTToolbar.h"
#include "shell/window/DVStandardToolbar.h"
#include "shell/window/DVStandardToolbarItems.h"
#include "shell/window/DVStandardToolbarSearchItem.h"
#include "shell/window/RNToolbarItemGroup.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QMouseEvent>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

const QString& Sep = KTToolbarSeparatorItemIdentifier;
const QString& Space = KTToolbarSpaceItemIdentifier;
const QString& Flex = KTToolbarFlexibleSpaceItemIdentifier;
const QString& Cust = KTToolbarCustomizeToolbarItemIdentifier;

// Actions are sent by slot name, so these slots carry the names the items use. They cover both
// forms, without a parameter and with the sending item; lastSender changes only in the second form
// and otherwise keeps its earlier value.
class Receiver : public QObject {
    Q_OBJECT
public:
    QStringList calls;
    QObject* lastSender = nullptr;
public slots:
    void toggleSourceList() { calls << "toggleSourceList"; }
    void switchToOverview(QObject* sender) { calls << "switchToOverview"; lastSender = sender; }
    void pick(QObject* sender) { calls << "pick"; lastSender = sender; }
};

}  // namespace

TEST(DVStandardToolbarItems, IdentifierListsFrameTheOwnList)
{
    // own is what one toolbar contributes; allowed and defaults are the complete lists expected
    // around it, order included.
    struct Case {
        QStringList own, allowed, defaults;
    };
    const Case cases[] = {
        {{},
         {"DVST_Source List", "DVST_Overview", "DVST_Search", Cust, Sep, Space, Flex},
         {"DVST_Source List", "DVST_Overview", Sep, Flex, "DVST_Search"}},
        {{"Import Template"},
         {"DVST_Source List", "DVST_Overview", "Import Template", "DVST_Search", Cust, Sep, Space, Flex},
         {"DVST_Source List", "DVST_Overview", Sep, "Import Template", Flex, "DVST_Search"}},
        // A list that places its own flexible space gets no second one, and a separator before
        // the search field.
        {{"Mode", Flex, "Add"},
         {"DVST_Source List", "DVST_Overview", "Mode", Flex, "Add", "DVST_Search", Cust, Sep, Space},
         {"DVST_Source List", "DVST_Overview", Sep, "Mode", Flex, "Add", Sep, "DVST_Search"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DVStandardToolbarItems::standardAllowedItemIdentifiersPlus(c.own), c.allowed) << c.own.join(",").toStdString();
        EXPECT_EQ(DVStandardToolbarItems::standardDefaultItemIdentifiersPlus(c.own), c.defaults) << c.own.join(",").toStdString();
    }
}

TEST(DVStandardToolbarItems, StandardItemsTargetTheDocument)
{
    Receiver doc;
    std::unique_ptr<KTToolbarItem> list(DVStandardToolbarItems::standardItemForIdentifier("DVST_Source List", &doc));
    std::unique_ptr<KTToolbarItem> overview(DVStandardToolbarItems::standardItemForIdentifier("DVST_Overview", &doc));
    std::unique_ptr<KTToolbarItem> search(DVStandardToolbarItems::standardItemForIdentifier("DVST_Search", &doc));
    ASSERT_TRUE(list && overview && search);
    // An identifier outside the standard set gives null, not an empty item; DVDataToolbar relies
    // on this to go on to its own items.
    EXPECT_EQ(DVStandardToolbarItems::standardItemForIdentifier("Import Template", &doc), nullptr);
    EXPECT_EQ(list->label(), "Source List");
    EXPECT_EQ(list->paletteLabel(), "Source List");
    EXPECT_EQ(overview->label(), "Overview");
    EXPECT_EQ(search->label(), "Search");
    EXPECT_TRUE(dynamic_cast<DVStandardToolbarSearchItem*>(search.get()));
    EXPECT_EQ(search->view()->size(), QSize(200, 22));
    list->sendAction();
    overview->sendAction();
    EXPECT_EQ(doc.calls, QStringList({"toggleSourceList", "switchToOverview"}));
    EXPECT_EQ(doc.lastSender, overview.get());
}

TEST(DVStandardToolbar, StandardToolbarItemsAndSavedConfiguration)
{
    Receiver doc;
    // A configuration left by an earlier run would replace the default items expected below. The
    // key is a fixed prefix followed by the toolbar's identifier.
    KTSettings::standard().remove("NSToolbar Configuration Standard Toolbar");
    auto* standard = new DVStandardToolbar(&doc);
    std::unique_ptr<KTToolbar> toolbar(standard->toolbar());
    EXPECT_EQ(toolbar->identifier(), "Standard Toolbar");
    EXPECT_TRUE(toolbar->allowsUserCustomization());
    EXPECT_TRUE(toolbar->autosavesConfiguration());
    EXPECT_FALSE(toolbar->showsBaselineSeparator());
    QStringList shown;
    for (KTToolbarItem* item : toolbar->items())
        shown << item->itemIdentifier();
    EXPECT_EQ(shown, QStringList({"DVST_Source List", "DVST_Overview", Sep, "Import Template", Flex, "DVST_Search"}));
    KTToolbarItem* import = toolbar->itemWithIdentifier("Import Template");
    ASSERT_TRUE(import);
    EXPECT_EQ(import->label(), QString::fromUtf8("Template…"));
    EXPECT_EQ(import->paletteLabel(), QString::fromUtf8("Import Template…"));
    EXPECT_EQ(import->action(), "importTemplate");
    EXPECT_FALSE(import->isEnabled());  // nothing answers it yet

    // A customised configuration is kept under the identifier and read by the next toolbar of
    // that identifier; another identifier is not affected.
    toolbar->setItemIdentifiers({"DVST_Search", "DVST_Overview"});
    auto* again = new DVStandardToolbar(&doc);
    std::unique_ptr<KTToolbar> second(again->toolbar());
    // The first toolbar is still alive here, so its change must have been saved when it was made,
    // not on destruction.
    EXPECT_EQ(second->itemIdentifiers(), QStringList({"DVST_Search", "DVST_Overview"}));
    second->resetToDefaults();
    // Resetting deletes the saved entry instead of storing the defaults in it.
    EXPECT_FALSE(KTSettings::standard().value("NSToolbar Configuration Standard Toolbar").isValid());
    EXPECT_EQ(second->itemIdentifiers().size(), 6);
    // Older identifiers of saved configurations are still answered.
    std::unique_ptr<KTToolbarItem> old(again->toolbarItemForItemIdentifier(second.get(), "Source List", true));
    EXPECT_EQ(old->action(), "toggleSourceList");
    EXPECT_NE(second->widget(), nullptr);
}

TEST(RNToolbarItemGroup, SizeFollowsSubitemsAndClicksSendTheSegment)
{
    Receiver target;
    RNToolbarItemGroup group("Mode");
    RNToolbarGroupView* view = group.groupView();
    EXPECT_EQ(view->selectedSegment(), -1);
    EXPECT_EQ(view->currentSegment(), 0);
    QList<KTToolbarItem*> subs;
    for (int i = 0; i < 3; ++i) {
        auto* item = new KTToolbarItem(QString("S%1").arg(i));
        item->setPaletteLabel(QString("Segment %1").arg(i));
        item->setTarget(&target);
        item->setAction("pick");
        subs << item;
    }
    group.setSubitems(subs);
    // Each segment adds 31 to the width and the group 1 more: 3 * 31 + 1 = 94, and for the two
    // segments below 2 * 31 + 1 = 63.
    EXPECT_EQ(view->size(), QSize(94, 23));
    EXPECT_EQ(group.minSize(), QSize(94, 23));
    // subs[2] drops out here and returns in the next list, so replacing the sub-items must not
    // delete it.
    group.setSubitems(subs.mid(0, 2));
    EXPECT_EQ(view->size(), QSize(63, 23));
    group.setSubitems({subs[0], new KTToolbarItem("S1b", nullptr), subs[2]});
    subs[2]->setTarget(&target);

    // Press on segment 2 and release: its action goes to its target with the sub-item.
    auto press = [&](int x, QEvent::Type type) {
        // A Qt mouse event lists the buttons still held after it, so a release of the only button
        // carries none.
        QMouseEvent e(type, QPointF(x, 10), view->mapToGlobal(QPointF(x, 10)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &e);
    };
    // At 31 a segment, 70 falls into the third one: 70 / 31 gives index 2.
    press(70, QEvent::MouseButtonPress);
    EXPECT_EQ(view->selectedSegment(), 2);
    press(70, QEvent::MouseButtonRelease);
    EXPECT_EQ(target.calls, QStringList({"pick"}));
    EXPECT_EQ(target.lastSender, subs[2]);
    EXPECT_EQ(view->selectedSegment(), -1);

    // Dragging off every segment and releasing sends nothing.
    press(5, QEvent::MouseButtonPress);
    // 500 lies far past the 94 of three segments, so the pressed segment is given up.
    press(500, QEvent::MouseMove);
    EXPECT_EQ(view->selectedSegment(), -1);
    press(500, QEvent::MouseButtonRelease);
    EXPECT_EQ(target.calls.size(), 1);

    // A disabled group ignores presses.
    group.setEnabled(false);
    // A disabled QWidget drops mouse events itself, so without this line the checks could pass
    // without reaching the group's own enabled state.
    view->setEnabled(true);  // let the events reach the view as a pointer would
    press(5, QEvent::MouseButtonPress);
    press(5, QEvent::MouseButtonRelease);
    EXPECT_EQ(target.calls.size(), 1);
}

// Sub-item images taller than the group are drawn whole, scaled down inside it.
TEST(RNToolbarItemGroup, LargeImagesAreDrawnWhole)
{
    RNToolbarItemGroup group("Mode");
    auto* item = new KTToolbarItem("Big");
    // Taller than the 23 of the group's view, so an unscaled image would be cut off.
    QPixmap big(32, 32);
    big.fill(Qt::red);
    item->setImage(big);
    group.setSubitems({item});
    RNToolbarGroupView* view = group.groupView();
    QImage shot(view->size(), QImage::Format_ARGB32);
    shot.fill(Qt::white);
    view->render(&shot);
    // The topmost and bottommost rows with a pure red pixel, or -1 when there is none; blended
    // pixels at a scaled edge do not count.
    int first = -1, last = -1;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) == QColor(Qt::red)) {
                if (first < 0)
                    first = y;
                last = y;
            }
    // This has to stop the test: with no red found, last is -1 and would pass the check of the
    // bottom edge.
    ASSERT_GE(first, 0) << "the image is drawn";
    EXPECT_GE(first, 1) << "its top is inside the frame";
    // In a view 23 high the rows run from 0 to 22, so red may reach row 21 at most.
    EXPECT_LE(last, shot.height() - 2) << "its bottom is inside the frame";
}

#include "ToolbarTest.moc"
