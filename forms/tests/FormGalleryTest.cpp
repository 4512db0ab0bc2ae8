// A form with a control of every class showing one record, drawn to a picture for a person to
// look at; each control shows the record's value.

#include "forms/tests/FormTestSupport.h"

#include "forms/controls/FDPopUpButton.h"
#include "forms/controls/FDSlider.h"
#include "forms/controls/FDSwitchButton.h"
#include "forms/controls/FDTextField.h"
#include "forms/controls/RNFormDatePicker.h"
#include "forms/controls/RNFormProgressIndicator.h"
#include "forms/controls/RNFormRadioButtonMatrix.h"
#include "forms/controls/RNFormSegmentedControl.h"
#include "forms/controls/RNFormTextViewScrollView.h"
#include "platform/testing/KTGallery.h"

#include <QPainter>
#include <gtest/gtest.h>

TEST(FormGallery, EveryControlClassShowsOneRecord)
{
    FormFixture f;
    KTDict design = f.doc->tables().dictAt(0);
    KTList fields = design.list(QStringLiteral("Fields"));
    fields.append(KTDatabaseFixture::field(QStringLiteral("Born"), QStringLiteral("Date")));
    fields.append(KTDatabaseFixture::field(QStringLiteral("Tags"), QStringLiteral("List")));
    fields.append(KTDatabaseFixture::field(QStringLiteral("Photo"), QStringLiteral("Image")));
    f.db->executeQuery(QStringLiteral("ALTER TABLE Person ADD COLUMN Born TEXT"));
    f.db->executeQuery(QStringLiteral("ALTER TABLE Person ADD COLUMN Tags TEXT"));
    f.db->executeQuery(QStringLiteral("ALTER TABLE Person ADD COLUMN Photo TEXT"));
    QImage photo(64, 64, QImage::Format_ARGB32);
    photo.fill(QColor(70, 130, 180));
    QPainter(&photo).fillRect(16, 16, 32, 32, QColor(250, 210, 60));
    f.db->insertNativeValue(photo, QStringLiteral("Person"), QStringLiteral("Photo"), QStringLiteral("1"));
    f.db->insertNativeValue(QDateTime(QDate(1990, 4, 12), QTime(8, 30)), QStringLiteral("Person"), QStringLiteral("Born"),
                            QStringLiteral("1"));
    f.db->executeQuery(QStringLiteral("UPDATE Person SET Tags='garden, chess, tea', Notes='Likes long walks.' WHERE id=1"));

    auto info = [](const QString& label, const QString& path) {
        return KTDict{{ControlInfo::LabelText, label}, {ControlInfo::ValuePath, path}};
    };
    const double x = 130;
    f.add("NSTextField", QRectF(x, 20, 200, 22), info("Name:", "Name"));
    f.add("NSTokenField", QRectF(x, 56, 200, 22), info("Tags:", "Tags"));
    f.add("NSButton:switch", QRectF(x, 92, 200, 18), info("Member:", "Member"));
    f.add("NSPopUpButton", QRectF(x, 124, 200, 26), info("Colour:", "Colour"));
    f.add("RNFormPopUpButton", QRectF(x, 164, 200, 26), info("Colour again:", "Colour"));
    f.add("RNFormSegmentedControl", QRectF(x, 204, 200, 24), info("Segments:", "Colour"));
    f.add("RNFormRadioButtonMatrix", QRectF(x, 242, 200, 70), info("Radio:", "Colour"));
    f.add("NSSlider", QRectF(x, 326, 200, 22), info("Age slider:", "Age"));
    f.add("RNFormProgressIndicator", QRectF(x, 362, 200, 20), info("Age bar:", "Age"));
    f.add("RNFormDatePicker", QRectF(480, 20, 180, 24), info("Born:", "Born"));
    f.add("RNFormTextViewScrollView", QRectF(480, 60, 180, 90), info("Notes:", "Notes"));
    f.add("RNNSImageView", QRectF(480, 164, 96, 96), info("Photo:", "Photo"));
    f.add("NSButton", QRectF(480, 280, 110, 32), info("Action:", QString()));
    f.form.canvas().setCanvasSize(QRectF(0, 0, 700, 400));

    FEView view;
    view.setDatabase(f.db);
    view.setDictionary(f.form);
    view.setRecordNumber(QStringLiteral("1"));
    const auto& c = view.controls();
    ASSERT_EQ(c.size(), 13);
    EXPECT_EQ(qobject_cast<FDTextField*>(c[0]->NSControl())->text(), QStringLiteral("Ann"));
    EXPECT_EQ(qobject_cast<FDTextField*>(c[1]->NSControl())->text(), QStringLiteral("garden, chess, tea"));
    EXPECT_TRUE(qobject_cast<FDSwitchButton*>(c[2]->NSControl())->isChecked());
    EXPECT_EQ(qobject_cast<FDPopUpButton*>(c[3]->NSControl())->titleOfSelectedItem(), QStringLiteral("Blue"));
    EXPECT_EQ(qobject_cast<FDPopUpButton*>(c[4]->NSControl())->titleOfSelectedItem(), QStringLiteral("Blue"));
    EXPECT_EQ(qobject_cast<RNFormSegmentedControl*>(c[5]->NSControl())->objectValue().toString(), QStringLiteral("Blue"));
    EXPECT_EQ(qobject_cast<RNFormRadioButtonMatrix*>(c[6]->NSControl())->objectValue().toString(), QStringLiteral("Blue"));
    EXPECT_EQ(qobject_cast<FDSlider*>(c[7]->NSControl())->value(), 34);
    EXPECT_EQ(qobject_cast<RNFormProgressIndicator*>(c[8]->NSControl())->doubleValue(), 34.0);
    EXPECT_EQ(qobject_cast<RNFormDatePicker*>(c[9]->NSControl())->objectValue().toDateTime().date(), QDate(1990, 4, 12));
    EXPECT_EQ(qobject_cast<RNFormTextViewScrollView*>(c[10]->NSControl())->toPlainText(), QStringLiteral("Likes long walks."));
    EXPECT_TRUE(FDFormControl::of(c[11]->NSControl())->objectValue().isValid());
    EXPECT_FALSE(view.isWashed());

    KTGallery gallery;
    view.show();
    QApplication::processEvents();
    gallery.save(QStringLiteral("i24-form-every-control"), &view);
}
