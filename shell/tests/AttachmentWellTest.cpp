// The attachment well: the file a drop stores, the Export button of form mode, and the write
// of the stored contents, which never replaces a file.

#include "shell/wells/RNAttachmentWell.h"

#include "platform/KTModalAlert.h"
#include "platform/testing/KTTestWait.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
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

// Export never replaces a file: a path where a file (or a link) stands already is refused with
// the "Invalide Location" alert and nothing is written; a new path gets the contents. The path
// is chosen in the panel the Export button opens, as a person chooses it.
TEST(AttachmentWell, ExportRefusesAnExistingFileAndWritesANewOne)
{
    QTemporaryDir dir;
    QFile source(dir.filePath("report.pdf"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("attached contents");
    source.close();
    QFile kept(dir.filePath("kept.pdf"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("a file of its own");
    kept.close();
    ASSERT_TRUE(QFile::link(kept.fileName(), dir.filePath("link.pdf")));

    RNAttachmentWell well;
    well.setInForm(true);
    well.setAttachment(RNFileWrapper(source.fileName()));
    QStringList alerts;
    KTModalAlert::setResponder([&](const QString&, const QString& message, const QStringList& buttons) {
        alerts << message + " / " + buttons.join(",");
        return buttons.value(0);
    });
    struct Restore {
        ~Restore() { KTModalAlert::setResponder({}); }
    } restore;
    auto exportThroughPanel = [&](const QString& path) {
        well.saveButton()->click();
        QFileDialog* panel = nullptr;
        EXPECT_TRUE(KTTestWait::until([&] {
            QCoreApplication::processEvents();
            for (QFileDialog* shown : well.findChildren<QFileDialog*>(QStringLiteral("exportPanel")))
                if (shown->isVisible())
                    panel = shown;
            return panel != nullptr;
        }));
        if (!panel)
            return;
        if (!panel->testOption(QFileDialog::DontConfirmOverwrite)) {
            ADD_FAILURE() << "the panel would ask whether to replace the file";
            panel->reject();
            return;
        }
        // The path typed into the panel's name field, as a person types it.
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_NE(name, nullptr);
        if (name)
            name->setText(path);
        static_cast<QDialog*>(panel)->accept();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    for (const char* taken : {"kept.pdf", "link.pdf"}) {
        alerts.clear();
        exportThroughPanel(dir.filePath(taken));
        EXPECT_EQ(alerts, QStringList{"Invalide Location / OK"}) << taken;
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "a file of its own") << taken;
        kept.close();
    }
    alerts.clear();
    exportThroughPanel(dir.filePath("new.pdf"));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(" | ").toStdString();
    QFile written(dir.filePath("new.pdf"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "attached contents");
}
