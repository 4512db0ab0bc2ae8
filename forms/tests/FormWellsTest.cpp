// Media wells on forms: what generation stores for Attachment, Audio and Video fields, reading
// their archives back, the live form showing a stored file and writing a dropped one, and the
// data panel following the form's focused field.

#include "FormDataTestSupport.h"
#include "core/data/NSData_Base64.h"
#include "core/data/RNFileWrapper.h"
#include "forms/FormDefinition.h"
#include "forms/controls/FDAttachmentWell.h"
#include "forms/controls/FDControlCoder.h"
#include "forms/controls/FDMovieViewWell.h"
#include "forms/data/DVFormDataContainer.h"
#include "forms/data/FEControl.h"
#include "forms/data/FESourceList.h"
#include "forms/data/FEView.h"
#include "forms/design/FDCanvas.h"
#include "forms/design/FDFormGenerator.h"
#include "platform/KTToolbarItem.h"
#include "platform/testing/KTGallery.h"
#include "shell/datapanel/DVDataPanel.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// A table with text, image, attachment and sound fields, its generated form and one record.
struct Files : FormDataDocument {
    Files()
    {
        addTable("Files", {"Title:Text", "Photo:Image", "Doc:Attachment", "Voice:Audio"}, false);
        FDFormGenerator::generateForm(&doc, "Files");
        addRows("Files", "Title", {"Report"});
    }
    ~Files() { DVDataPanel::resetSharedManagerForTesting(); }

    std::unique_ptr<DVFormDataContainer> open(const QString& name = "Files")
    {
        auto c = std::make_unique<DVFormDataContainer>(name, db.get(), &window, &doc);
        c->superviewDidChange(nullptr);
        return c;
    }
    template <typename T>
    T* control(DVFormDataController* view)
    {
        for (FEControl* wrapper : view->feview()->controls())
            if (auto* c = dynamic_cast<T*>(wrapper->NSControl()))
                return c;
        return nullptr;
    }
    // The stored text of one cell, read with plain SQL.
    QString cell(const QString& column)
    {
        return this->column(QString("SELECT %1 FROM Files WHERE id = 1").arg(column)).value(0);
    }
};

// A sound the well takes: a WAV header with no samples.
QByteArray wavBytes()
{
    // "RIFF", size, "WAVE", "fmt " chunk (PCM, mono, 8 kHz, 16 bits), empty "data" chunk.
    return QByteArray("RIFF") + QByteArray::fromHex("24000000") + "WAVEfmt "
           + QByteArray::fromHex("1000000001000100401f0000803e00000200100064617461") + QByteArray::fromHex("00000000");
}

}  // namespace

TEST(FormWells, GeneratedMediaFieldsStoreWellsThatReadBack)
{
    Files f;
    const QList<FormControlEntry> entries = FormDefinition(f.doc.forms().dictAt(0)).controls();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[2].className(), "RNAttachmentWell");
    EXPECT_EQ(entries[3].className(), "RNMovieViewWell");
    for (const FormControlEntry& e : entries)
        EXPECT_FALSE(e.controlData().isEmpty()) << e.className().toStdString();

    std::unique_ptr<QWidget> doc(FDControlCoder::unarchiveControl(entries[2].controlData()));
    auto* well = dynamic_cast<FDAttachmentWell*>(doc.get());
    ASSERT_TRUE(well);
    EXPECT_EQ(well->size(), QSize(140, 120));
    EXPECT_TRUE(well->inForm());
    ASSERT_TRUE(well->saveButton());
    EXPECT_EQ(well->saveButton()->size(), QSize(72, 19));

    std::unique_ptr<QWidget> voice(FDControlCoder::unarchiveControl(entries[3].controlData()));
    auto* movie = dynamic_cast<FDMovieViewWell*>(voice.get());
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->size(), QSize(140, 15));
    EXPECT_TRUE(movie->controllerVisible());
    // A sound well is all controller: its play button fits in its 15 points.
    movie->show();
    EXPECT_LE(movie->playButton()->geometry().bottom(), 14);
    EXPECT_GE(movie->playButton()->geometry().top(), 0);

    // The designer opens the form with its wells and stores them again.
    FDCanvas canvas;
    canvas.setDictionary(f.doc.forms().dictAt(0));
    ASSERT_EQ(canvas.controls().size(), 4);
    const QList<FormControlEntry> again = FormDefinition(canvas.dictionary()).controls();
    ASSERT_EQ(again.size(), 4);
    std::unique_ptr<QWidget> reread(FDControlCoder::unarchiveControl(again[2].controlData()));
    ASSERT_TRUE(dynamic_cast<FDAttachmentWell*>(reread.get()));
    EXPECT_TRUE(dynamic_cast<FDAttachmentWell*>(reread.get())->inForm());
}

TEST(FormWells, DamagedWellArchivesGiveNoControl)
{
    FDAttachmentWell well;
    well.setInForm(true);
    const QByteArray data = FDControlCoder::archiveControl(&well);
    ASSERT_FALSE(data.isEmpty());
    for (qsizetype length : {qsizetype(1), qsizetype(8), data.size() / 2, data.size() - 1})
        EXPECT_EQ(FDControlCoder::unarchiveControl(data.left(length)), nullptr) << length;
    // Any single damaged byte either reads as a well or as nothing, never as a crash.
    for (qsizetype i = 0; i < data.size(); i += 7) {
        QByteArray bad = data;
        bad[i] = char(bad[i] ^ 0x5a);
        std::unique_ptr<QWidget> back(FDControlCoder::unarchiveControl(bad));
        if (back)
            EXPECT_TRUE(FDFormControl::of(back.get())) << i;
    }
}

TEST(FormWells, FormShowsTheStoredFileAndWritesDroppedOnes)
{
    Files f;
    RNFileWrapper stored;
    stored.setName("report.txt");
    stored.setData("hello");
    ASSERT_FALSE(f.db->insertNativeValue(QVariant::fromValue(stored), "Files", "Doc", "1"));

    auto c = f.open();
    DVFormDataController* view = c->activeEditor();
    view->recordBar()->selectRow(0);
    auto* well = f.control<FDAttachmentWell>(view);
    ASSERT_TRUE(well);
    EXPECT_EQ(well->fileName(), "report.txt");
    EXPECT_EQ(well->sizeText(), "5 bytes");
    EXPECT_EQ(well->caption(), "report.txt (5 bytes)");

    // A file dropped on the well is stored in the record.
    QFile file(f.dir.filePath("scan.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2048, 'p'));
    file.close();
    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile(file.fileName())});
    ASSERT_TRUE(well->performDragOperation(&drop));
    well->concludeDragOperation();
    const std::optional<QByteArray> bytes = NSData_Base64::unBase64Val(f.cell("Doc"));
    ASSERT_TRUE(bytes);
    const std::optional<RNFileWrapper> written = RNFileWrapper::wrapperWithArchivedData(*bytes);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->data(), QByteArray(2048, 'p'));
    EXPECT_EQ(QFileInfo(written->path()).fileName(), "scan.pdf");
    EXPECT_EQ(well->sizeText(), "2 kB");

    // A sound dropped on the sound well too; a drop it cannot use writes nothing.
    auto* voice = f.control<FDMovieViewWell>(view);
    ASSERT_TRUE(voice);
    QMimeData junk;
    junk.setData("audio/x-wav", "not a sound");
    EXPECT_FALSE(voice->performDragOperation(&junk));
    EXPECT_EQ(f.cell("Voice"), "");
    QMimeData sound;
    sound.setData("audio/x-wav", wavBytes());
    ASSERT_TRUE(voice->performDragOperation(&sound));
    voice->concludeDragOperation();
    EXPECT_EQ(f.db->dbToNative(f.cell("Voice"), "Audio").toByteArray(), wavBytes());
}

TEST(FormWells, DataPanelFollowsTheFocusedField)
{
    Files f;
    auto c = f.open();
    c->view()->show();  // only a form that shows points the Data window
    DVFormDataController* view = c->activeEditor();
    DVDataPanel* panel = c->dataPanel();
    ASSERT_EQ(panel, DVDataPanel::sharedManager());
    view->recordBar()->selectRow(0);
    auto* title = f.control<QLineEdit>(view);
    ASSERT_TRUE(title);
    title->setFocus();

    // Opening the panel shows the field the user is in.
    c->toggleData();
    ASSERT_TRUE(panel->panel()->isVisible());
    EXPECT_EQ(panel->table(), "Files");
    EXPECT_EQ(panel->column(), "Title");
    EXPECT_EQ(panel->rowid(), "1");
    EXPECT_EQ(panel->currentPaneName(), "Text");

    // Moving to the attachment well moves the panel.
    auto* well = f.control<FDAttachmentWell>(view);
    EXPECT_TRUE(view->feview()->pointDataPanelAt(well));
    EXPECT_EQ(panel->column(), "Doc");
    EXPECT_EQ(panel->currentPaneName(), "Attachment");
    // A widget outside the form leaves it where it was.
    QWidget outside;
    EXPECT_FALSE(view->feview()->pointDataPanelAt(&outside));
    EXPECT_EQ(panel->column(), "Doc");

    // A file dropped on the panel's well is stored in the record and the form shows it.
    QFile file(f.dir.filePath("notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("twelve bytes");
    file.close();
    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile(file.fileName())});
    ASSERT_TRUE(panel->attachmentCtrl()->performDragOperation(&drop));
    panel->attachmentCtrl()->concludeDragOperation();
    const std::optional<QByteArray> bytes = NSData_Base64::unBase64Val(f.cell("Doc"));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(RNFileWrapper::wrapperWithArchivedData(*bytes).value_or(RNFileWrapper()).data(), "twelve bytes");
    EXPECT_EQ(well->caption(), "notes.txt (12 bytes)");

    // Leaving the tab leaves the cell; the Data item closes the panel again.
    c->cleanUp();
    EXPECT_EQ(panel->currentPaneName(), "NA");
    c->toggleData();
    EXPECT_FALSE(panel->panel()->isVisible());
}

TEST(FormWells, DataItemIsEnabledWhenTheFormHasATable)
{
    Files f;
    f.doc.forms().append(KTDict{{"Name", "Loose"}});
    f.doc.forms().append(KTDict{{"Name", "Gone"}, {"Content Table", "Nowhere"}});
    struct Case {
        const char* form;
        bool enabled;
    } cases[] = {{"Files", true}, {"Loose", false}, {"Gone", false}};
    for (const Case& k : cases) {
        auto c = f.open(k.form);
        std::unique_ptr<KTToolbarItem> item(c->toolbarItemForItemIdentifier(nullptr, "Data", true));
        EXPECT_EQ(c->validateToolbarItem(item.get()), k.enabled) << k.form;
        EXPECT_EQ(item->isEnabled(), k.enabled) << k.form;
    }
}

// A form with an image and an attachment field, the data panel open on the attachment, drawn to
// pictures for a person to look at (run on a real display, the whole screen is kept too).
TEST(FormWellsGallery, ImageAndAttachmentWithTheDataPanel)
{
    FormDataDocument d;
    d.addTable("Library", {"Title:Text", "Cover:Image", "Scan:Attachment", "Pages:Number"}, false);
    d.addRows("Library", "Title", {"The Dispossessed", "Dune"});
    d.db->executeQuery("UPDATE Library SET Pages = 387 WHERE id = 1");
    QImage cover(120, 180, QImage::Format_ARGB32);
    QPainter p(&cover);
    QLinearGradient g(0, 0, 0, 180);
    g.setColorAt(0, QColor(40, 90, 160));
    g.setColorAt(1, QColor(230, 140, 60));
    p.fillRect(cover.rect(), g);
    p.setPen(Qt::white);
    p.drawText(cover.rect(), Qt::AlignCenter, "The\nDispossessed");
    p.end();
    ASSERT_FALSE(d.db->insertNativeValue(cover, "Library", "Cover", "1"));
    QFile file(d.dir.filePath("chapter-1.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(48 * 1024, 'x'));
    file.close();
    ASSERT_FALSE(d.db->insertNativeValue(QVariant::fromValue(RNFileWrapper(file.fileName())), "Library", "Scan", "1"));
    ASSERT_TRUE(FDFormGenerator::generateForm(&d.doc, "Library"));

    DVFormDataContainer c("Library", d.db.get(), &d.window, &d.doc);
    c.view()->setWindowTitle("Library");
    c.view()->setGeometry(20, 40, 760, 460);
    c.view()->show();
    c.superviewDidChange(nullptr);
    c.activeEditor()->recordBar()->selectRow(0);
    FEView* form = c.activeEditor()->feview();
    FDAttachmentWell* well = nullptr;
    for (FEControl* wrapper : form->controls())
        if (auto* w = dynamic_cast<FDAttachmentWell*>(wrapper->NSControl()))
            well = w;
    ASSERT_TRUE(well);
    EXPECT_EQ(well->caption(), "chapter-1.pdf (48 kB)");
    well->setFocus();
    c.toggleData();
    DVDataPanel* panel = c.dataPanel();
    ASSERT_TRUE(panel->panel()->isVisible());
    EXPECT_EQ(panel->column(), "Scan");
    panel->panel()->move(800, 40);
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }

    KTGallery gallery;
    gallery.save("form-wells", c.view());
    gallery.save("form-wells-panel", panel->panel());
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        if (QScreen* screen = QGuiApplication::primaryScreen())
            gallery.save("form-wells-screen", screen->grabWindow(0).toImage());
    c.toggleData();
    DVDataPanel::resetSharedManagerForTesting();
}
