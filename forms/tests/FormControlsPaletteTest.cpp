// The controls palette: fresh copies of the prototypes on every page change, pages for every
// index of the category bar, and the shapes on a page of their own.

#include "forms/controls/FDControlCoder.h"
#include "forms/controls/FDFormControl.h"
#include "forms/controls/FDShapeControl.h"
#include "forms/controls/FDSwitchButton.h"
#include "forms/design/FDControl.h"
#include "forms/inspector/FDOptionsControlsPane.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

TEST(FormControlsPalette, EveryPageChangeShowsNewCopiesOfThePrototypes)
{
    FDOptionsControlsPane pane;
    pane.text();
    const QList<FDControl*> first = pane.samples();
    ASSERT_EQ(first.size(), pane.prototypes(FDOptionsControlsPane::Text).size());
    ASSERT_FALSE(first.isEmpty());
    QWidget* prototype = pane.prototypes(FDOptionsControlsPane::Text).first();
    EXPECT_NE(first.first()->NSControl(), prototype);
    EXPECT_TRUE(first.first()->isDragCopyable());
    // The copy stands where the prototype stands, inside the 4-point margin.
    EXPECT_EQ(first.first()->geometry(), prototype->geometry().adjusted(-4, -4, 4, 4));

    // Editing the copy leaves the prototype alone.
    qobject_cast<QLineEdit*>(first.first()->NSControl())->setText("changed");
    EXPECT_EQ(qobject_cast<QLineEdit*>(prototype)->text(), QStringLiteral("Text"));

    pane.text();
    EXPECT_EQ(pane.samples().size(), first.size());  // nothing accumulates
    EXPECT_EQ(qobject_cast<QLineEdit*>(pane.samples().first()->NSControl())->text(), QStringLiteral("Text"));
}

TEST(FormControlsPalette, PageIndexesStayInRangeAndShapesHaveTheirOwn)
{
    FDOptionsControlsPane pane;
    EXPECT_EQ(pane.currentPage(), FDOptionsControlsPane::Buttons);
    for (int index = 0; index < FDOptionsControlsPane::kPageCount; ++index) {
        pane.switchToViewAtIndex(index);
        EXPECT_EQ(pane.currentPage(), index);
    }
    pane.text();
    for (int bad : {-1, FDOptionsControlsPane::kPageCount, 99}) {
        pane.switchToViewAtIndex(bad);
        EXPECT_EQ(pane.currentPage(), FDOptionsControlsPane::Text) << bad;
        EXPECT_FALSE(pane.samples().isEmpty()) << bad;
    }
    pane.data();
    EXPECT_EQ(pane.currentPage(), FDOptionsControlsPane::Data);
    pane.shapes();
    EXPECT_EQ(pane.currentPage(), FDOptionsControlsPane::Shapes);
    ASSERT_EQ(pane.samples().size(), 4);
    for (FDControl* sample : pane.samples())
        EXPECT_TRUE(qobject_cast<FDShapeControl*>(sample->NSControl()));
}

// Every form control class can be dragged from some page, and every sample's copy reads back
// from its own drag data as the same class: nothing on the palette drops as something else.
TEST(FormControlsPalette, EveryControlClassIsOnAPageAndDropsAsItself)
{
    FDOptionsControlsPane pane;
    QStringList offered;
    for (int page = 0; page < FDOptionsControlsPane::kPageCount; ++page) {
        pane.switchToViewAtIndex(page);
        for (FDControl* sample : pane.samples()) {
            EXPECT_TRUE(sample->isDragCopyable());
            // Inside the pane, margin included.
            EXPECT_TRUE(pane.rect().contains(sample->geometry())) << page;
            const FDFormControl* shown = FDFormControl::of(sample->NSControl());
            ASSERT_TRUE(shown);
            QString name = shown->archivedClassName();
            if (qobject_cast<FDSwitchButton*>(sample->NSControl()))
                name = QStringLiteral("NSButton:switch");
            offered << name;
            std::unique_ptr<QWidget> dropped(FDControlCoder::unarchiveControl(sample->getData()));
            ASSERT_TRUE(dropped) << name.toStdString();
            EXPECT_EQ(FDFormControl::of(dropped.get())->archivedClassName(), shown->archivedClassName());
        }
    }
    for (const QString& name : FDControlCoder::knownClasses() + QStringList{QStringLiteral("NSButton:switch")})
        EXPECT_TRUE(offered.contains(name)) << name.toStdString() << " is on no page";
}

}
