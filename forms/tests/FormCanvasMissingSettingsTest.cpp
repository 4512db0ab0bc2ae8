// A stored form without canvas settings (an older program's, or one written by hand) opens on a
// new canvas's settings, large enough for its controls, instead of an empty canvas that hides
// them.

#include "FormDesignTestSupport.h"
#include "forms/FormDefinition.h"

TEST_F(FormDesignTest, FormWithoutCanvasSettingsOpensOnANewCanvasHoldingItsControls)
{
    place(QRect(620, 30, 100, 30), false, QStringLiteral("far"));
    place(QRect(10, 10, 100, 30), false, QStringLiteral("near"));
    KTDict record = canvas->dictionary();
    record.remove(QStringLiteral("Canvas"));
    ASSERT_TRUE(FormDefinition(record).canvas().isNull());

    FDCanvas reread;
    reread.setDictionary(record);
    ASSERT_EQ(reread.controls().size(), 2);
    EXPECT_GE(reread.width(), reread.controls().first()->geometry().right());
    EXPECT_EQ(reread.height(), 400);
    EXPECT_TRUE(reread.showGrid());
    EXPECT_EQ(reread.minorLineSpacing(), 10);
    EXPECT_EQ(reread.majorLineInterval(), 7);
    EXPECT_TRUE(reread.minorLineColor().isValid());

    // Settings that are there are kept as they are.
    reread.resize(300, 200);
    const KTDict stored = reread.dictionary();
    FDCanvas again;
    again.setDictionary(stored);
    EXPECT_EQ(again.size(), QSize(300, 200));
}
