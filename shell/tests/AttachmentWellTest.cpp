// The attachment well: the file a drop stores, the Export button of form mode, and the write
// of the stored contents.

#include "shell/wells/RNAttachmentWell.h"

#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

TEST(AttachmentWell, StoresTheFirstDroppedFileAndExportsItsContents)
{
    QTemporaryDir dir;
    QStringList paths;
    for (const char* name : {"one.pdf", "two.txt", "three.txt"}) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray("contents of ") + name);
        paths << file.fileName();
    }
    RNAttachmentWell well;
    well.setInForm(true);
    ASSERT_TRUE(well.saveButton());
    EXPECT_EQ(well.saveButton()->text(), "Export");
    EXPECT_FALSE(well.saveButton()->isEnabled());  // nothing to export yet

    QMimeData drag;
    drag.setUrls({QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1]), QUrl::fromLocalFile(paths[2])});
    ASSERT_TRUE(well.performDragOperation(&drag));
    EXPECT_EQ(well.attachment().name(), "one.pdf");
    EXPECT_EQ(well.attachment().data(), "contents of one.pdf");
    EXPECT_TRUE(well.saveButton()->isEnabled());

    // A file that is gone refuses the drop and keeps the stored file.
    QMimeData gone;
    gone.setUrls({QUrl::fromLocalFile(dir.filePath("missing.bin"))});
    EXPECT_FALSE(well.performDragOperation(&gone));
    EXPECT_EQ(well.attachment().name(), "one.pdf");

    const QString target = dir.filePath("exported.pdf");
    ASSERT_TRUE(well.exportToPath(target));
    QFile out(target);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), "contents of one.pdf");

    // Forms read the value through dv_objectValue, which puts the well in form mode.
    RNAttachmentWell plain;
    EXPECT_FALSE(plain.inForm());
    plain.dv_setObjectValue(well.dv_objectValue());
    EXPECT_TRUE(plain.inForm());
    EXPECT_EQ(plain.attachment(), well.attachment());
    EXPECT_FALSE(plain.allowsExporting());  // only setInForm: adds the button
    plain.setObjectValue(QVariant());
    EXPECT_FALSE(plain.hasAttachment());
}
