/*
 * Drives the segmented path selector and the inline pop-up button as real widgets and compares
 * what they report with values worked out in the tests. Segments are built with setOptions, the
 * selector is rendered with grab() before its widths are read, and mouse presses are then aimed at
 * positions taken from that layout. Expected sizes come from the selector's own fonts and the
 * named images, so the tests hold for images of other sizes. Choices made in an opened menu travel
 * to a target object, which records them for the checks that follow.
 */
#include "shell/bars/DVInlinePopupButton.h"
#include "shell/bars/DVPathSelector.h"
#include "shell/tests/ShellTestSupport.h"
#include "platform/KTNamedImage.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Target of the selector's action. The action string "optionChosen:index:" reaches the slot
// optionChosen with the sender first and the segment number second. The selector pointer must be
// set before an action fires, because the slot reads through it.
class SelectorOwner : public QObject {
    Q_OBJECT
public:
    DVPathSelector* selector = nullptr;
    QList<int> segments;
    QList<int> menuIndexDuringAction;
    QObject* from = nullptr;

public slots:
    void optionChosen(QObject* sender, int segment)
    {
        from = sender;
        segments.append(segment);
        // Read inside the slot because the index is back at -1 once the action has finished. The
        // value seen by the target can't be recovered later.
        menuIndexDuringAction.append(selector->menuIndex());
    }
};

// A press alone is enough, since the selector opens its menu on the press and not on the release.
// sendEvent delivers at once, so the result can be checked on the next line.
void click(QWidget& widget, const QPointF& point)
{
    QMouseEvent press(QEvent::MouseButtonPress, point, widget.mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

// Measures with the font the segments are drawn in and keeps fractions of a point, because segment
// widths are not rounded either.
qreal titleWidth(const QString& title)
{
    return QFontMetricsF(DVPathSelector::titleFont()).horizontalAdvance(title);
}

qreal imageWidth(const char* name)
{
    return KTNamedImage::size(QString::fromLatin1(name)).width();
}

}  // namespace

TEST(DVPathSelector, SegmentsAreAddedReplacedAndCutBack)
{
    DVPathSelector selector;
    EXPECT_EQ(selector.menuIndex(), -1);
    selector.setOptions(QStringList{"Any", "All"}, 5);  // past the end: the new last segment
    EXPECT_EQ(selector.numberOfSegments(), 1);
    EXPECT_EQ(selector.selectedTitleAtIndex(0), "Any");

    selector.setOptions(QStringList{"Name", "City"}, 1);
    selector.setOptions(QStringList{"is", "contains"}, 2);
    selector.setSelectedTitle("contains", 2);
    EXPECT_EQ(selector.selectedTitleAtIndex(2), "contains");
    // Replacing the options of segment 1 leaves segment 2 in place, so the count stays at 3. City
    // is among the new options but Zip, the first, becomes the selection.
    selector.setOptions(QStringList{"Zip", "Street", "City"}, 1);  // reused: back to its first option
    EXPECT_EQ(selector.numberOfSegments(), 3);
    EXPECT_EQ(selector.optionsAtIndex(1), QStringList({"Zip", "Street", "City"}));
    EXPECT_EQ(selector.selectedTitleAtIndex(1), "Zip");

    // No options at index 1 means cut here: segments 1 and 2 go and segment 0 stays.
    selector.setOptions(std::nullopt, 1);
    EXPECT_EQ(selector.numberOfSegments(), 1);
    selector.setOptions(QStringList{"Name"}, 1);
    EXPECT_EQ(selector.numberOfSegments(), 2);
    EXPECT_EQ(selector.optionsAtIndex(1), QStringList({"Name"}));
    // Any, Name and is make three entries, and the Name added after the cut makes the fourth.
    // Neither the reuse of segment 1 nor the cut changed the number, so this list can be longer
    // than numberOfSegments().
    EXPECT_EQ(selector.xCoords().size(), 4);  // one entry per segment ever made

    // Indexes that name no segment change nothing and read as empty.
    selector.setSelectedTitle("Name", 7);
    EXPECT_EQ(selector.selectedTitleAtIndex(-1), "");
    EXPECT_TRUE(selector.optionsAtIndex(9).isEmpty());
}

TEST(DVPathSelector, SegmentsJoinPlugToSocketAndOnlyMiddlesAnswerClicks)
{
    DVPathSelector selector;
    SelectorOwner owner;
    owner.selector = &selector;
    selector.setTarget(&owner);
    selector.setAction("optionChosen:index:");
    selector.setOptions(QStringList{"Any", "All"}, 0);
    selector.setOptions(QStringList{"Name", "City", "Zip"}, 1);
    selector.resize(400, 22);
    selector.grab();

    const qreal left = imageWidth("PSLeftSide");
    const qreal plug = imageWidth("PSPlug");
    const qreal socket = imageWidth("PSSocket");
    // The overlap of plug and socket is 4 points, so a narrower plug would make the sums below and
    // the click at plugEnd - 2 meaningless.
    ASSERT_GT(plug, 4);
    EXPECT_EQ(selector.xCoords().at(0), left);
    EXPECT_DOUBLE_EQ(selector.widths().at(0), titleWidth("Any"));
    // With a left cap of 10, a title of 30 and a plug of 8, the plug would end at 48, the socket
    // would start at 44, and the second title would follow one socket width later.
    const qreal plugEnd = selector.xCoords().at(0) + selector.widths().at(0) + plug;
    EXPECT_DOUBLE_EQ(selector.xCoords().at(1), plugEnd - 4 + socket);  // the socket starts 4 before the plug ends

    click(selector, QPointF(plugEnd - 2, 10));  // on the plug and socket
    EXPECT_EQ(selector.menuIndex(), -1);
    EXPECT_EQ(selector.openMenu(), nullptr);
    click(selector, QPointF(1, 10));  // on the end cap
    EXPECT_EQ(selector.openMenu(), nullptr);

    selector.setSelectedTitle("City", 1);
    click(selector, QPointF(selector.xCoords().at(1) + 1, 10));
    EXPECT_EQ(selector.menuIndex(), 1);
    QMenu* menu = selector.openMenu();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction* item : menu->actions())
        titles.append(item->text() + (item->isChecked() ? "*" : ""));
    EXPECT_EQ(titles, QStringList({"Name", "City*", "Zip"}));

    // trigger() runs the third action without a mouse. The menu must outlive its own action, as it
    // is closed below through the pointer taken before.
    menu->actions().at(2)->trigger();
    EXPECT_EQ(selector.selectedTitleAtIndex(1), "Zip");
    EXPECT_EQ(owner.segments, QList<int>({1}));
    // The index is still 1 while the target is called and turns to -1 afterwards, so a target may
    // ask the selector which segment is being changed.
    EXPECT_EQ(owner.menuIndexDuringAction, QList<int>({1}));
    EXPECT_EQ(owner.from, &selector);
    EXPECT_EQ(selector.menuIndex(), -1);
    menu->close();

    // A menu closed without a choice reports nothing and leaves the index at its segment.
    click(selector, QPointF(selector.xCoords().at(0) + 1, 10));
    ASSERT_NE(selector.openMenu(), nullptr);
    selector.openMenu()->close();
    EXPECT_EQ(selector.menuIndex(), 0);
    EXPECT_EQ(owner.segments.size(), 1);
}

TEST(DVPathSelector, WidthsAreSharedOutWhenTitlesAreTooWide)
{
    DVPathSelector selector;
    const QString longTitle = "A title far wider than a third of the selector";
    for (int i = 0; i < 3; ++i)
        selector.setOptions(QStringList{longTitle}, i);
    selector.resize(200, 22);
    selector.grab();
    // An equal share of what the caps and the two joints leave. With caps of 5 and plugs and
    // sockets of 8, it would be (200 - 10 - 32) / 3, about 52.7 points. The overlap of 4 is not
    // given back here, unlike in the wanted width below.
    const qreal m = (200 - imageWidth("PSLeftSide") - imageWidth("PSRightSide")
                     - 2 * (imageWidth("PSSocket") + imageWidth("PSPlug"))) / 3;
    // Makes sure the titles really are too wide; otherwise the segments would not need to shrink
    // and the loop would test nothing.
    ASSERT_LT(m, titleWidth(longTitle));
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(selector.widths().at(i), m) << i;

    // The wanted width measures titles in the default text font, unlimited.
    const QFontMetricsF plain(DVPathSelector::defaultTextFont());
    const qreal wanted = imageWidth("PSLeftSide") + 3 * plain.horizontalAdvance(longTitle)
        + 2 * (imageWidth("PSSocket") - 4) + 2 * imageWidth("PSPlug") + imageWidth("PSRightSide");
    EXPECT_DOUBLE_EQ(selector.actualWidth(), wanted);
    EXPECT_DOUBLE_EQ(selector.sizeWidthToFit(), wanted);
    // sizeWidthToFit returns the exact width but also resizes the widget, rounded up so that a
    // fraction of a point is not cut off.
    EXPECT_EQ(selector.width(), int(std::ceil(wanted)));

    DVPathSelector empty;
    EXPECT_DOUBLE_EQ(empty.actualWidth(), imageWidth("PSLeftSide") + imageWidth("PSRightSide"));
}

TEST(DVInlinePopupButton, ItemsAndSelection)
{
    DVInlinePopupButton button;
    EXPECT_TRUE(button.items().isNull());
    button.addItemWithTitle("Lost");  // without a list it stays without one
    EXPECT_TRUE(button.items().isNull());
    EXPECT_EQ(button.titleOfSelectedItem(), "");

    button.setItems(KTList::fromStrings({"Day", "Week"}));
    button.addItemWithTitle("Month");
    EXPECT_EQ(button.itemTitles().toStringList(), QStringList({"Day", "Week", "Month"}));
    struct Case { QString title; int index; QString selected; };
    // The cases run in order, so Year is tried while Month is selected. An unknown title clears
    // the selection instead of keeping the old one.
    const Case cases[] = {{"Week", 1, "Week"}, {"Month", 2, "Month"}, {"Year", -1, ""}};
    for (const Case& c : cases) {
        button.selectItemWithTitle(c.title);
        EXPECT_EQ(button.selectedIndex(), c.index) << c.title.toStdString();
        EXPECT_EQ(button.titleOfSelectedItem(), c.selected) << c.title.toStdString();
    }
    button.setSelectedIndex(0);
    // The caller owns the menu it gets, so the smart pointer deletes it.
    std::unique_ptr<QMenu> menu(button.menu());
    EXPECT_EQ(menu->title(), "Day");
    EXPECT_EQ(menu->actions().size(), 3);
    button.removeAllItems();
    // Emptied is not the same as unset: the list stays, whereas at the start of the test there was
    // none and added titles were dropped.
    EXPECT_FALSE(button.items().isNull());
    EXPECT_TRUE(button.items().isEmpty());
}

#include "DVPathSelectorTest.moc"
