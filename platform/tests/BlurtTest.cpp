#include "platform/blurt.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

// The sheet names the code, offers only "OK", and is still up when blurt returns; the note
// changes nothing of what is shown.
TEST(Blurt, ShowsTheCodeOnASheetAndReturnsAtOnce)
{
    for (const char* note : {static_cast<const char*>(nullptr), "a note for the developer"}) {
        QWidget window;
        window.show();
        QPointer<QMessageBox> sheet = blurt(QStringLiteral("DVFD-31"), &window, note);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->parentWidget(), &window);
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->icon(), QMessageBox::Warning);
        EXPECT_EQ(sheet->text(), "An Error Occurred");
        EXPECT_EQ(sheet->informativeText(), "Please submit a bug report to quarnel. Error code DVFD-31");
        ASSERT_EQ(sheet->buttons().size(), 1);
        EXPECT_EQ(sheet->buttons().first()->text(), "OK");
        EXPECT_FALSE(sheet->informativeText().contains("note"));

        sheet->buttons().first()->click();
        EXPECT_FALSE(sheet && sheet->isVisible());
    }
}
