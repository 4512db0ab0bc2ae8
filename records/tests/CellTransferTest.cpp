// Cell values in and out of the grid: the clipboard forms per field type, cut, paste, the file
// formats of Save as File (told by their first bytes), imports, the drop rules per type, and
// opening a File Path value.

#include "core/data/RNFileWrapper.h"
#include "platform/KTModalAlert.h"
#include "platform/KTRichTextFormat.h"
#include "records/DVCellTransfer.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditView.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "toolkit/controls/RNMovieViewWell.h"
#include "RecordsTestSupport.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QImageWriter>
#include <QAbstractButton>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// The smallest sound value the tests use: 44 bytes of header with no sample after the data length.
// It serves both as a film and as a sound, and is compared byte for byte where it must come back
// unchanged.
QByteArray tinyWave()
{
    return QByteArray("RIFF") + QByteArray::fromHex("24000000") + "WAVEfmt "
           + QByteArray::fromHex("1000000001000100401f0000401f000001000800") + "data" + QByteArray::fromHex("00000000");
}

// One second of a 440 Hz tone as a mono 16-bit wave.
QByteArray toneWave()
{
    // The lengths and the rate in the header below are fixed literals, so a change of rate or
    // duration here needs the hex strings changed with it. The loop adds 8000 samples of two
    // bytes, 16000 bytes in all.
    const int rate = 8000;
    QByteArray out = QByteArray("RIFF") + QByteArray::fromHex("a43e0000") + "WAVEfmt "
                     + QByteArray::fromHex("1000000001000100401f0000803e000002001000") + "data" + QByteArray::fromHex("803e0000");
    for (int i = 0; i < rate; ++i) {
        const qint16 sample = qint16(8000 * std::sin(2 * M_PI * 440 * i / rate));
        // Wave samples are stored low byte first, whatever the byte order of the host: 8000 is
        // 0x1f40 and goes out as 40 1f.
        out.append(char(sample & 0xff)).append(char((sample >> 8) & 0xff));
    }
    return out;
}

// Asks ffprobe for the container format of a file. The output options drop section wrappers and
// keys, so only the bare name is left, such as "ogg". If ffprobe cannot be started the result is
// empty, which fails the caller's comparison.
QString probedFormat(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start(QStandardPaths::findExecutable("ffprobe"),
                  {"-v", "error", "-show_entries", "format=format_name", "-of", "default=nw=1:nk=1", path});
    return ffprobe.waitForFinished(-1) ? QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed() : QString();
}

// Encodes a picture of one colour in memory. PNG is lossless, so a test can decode it later and
// compare pixels exactly.
QByteArray png(QColor colour, int w = 3, int h = 2)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return out;
}

// The fixture of the tests below: a document with one table that has a column for each field type
// under test, shown in a real edit view. Tests fill cells through set(), place the cursor with
// at() and then call the grid's commands, which work on the cursor's cell.
struct Transfer {
    Transfer()
    {
        doc.addTable("Items", {"Name:Text", "Qty:Number", "When:Date", "Done:Yes/No", "Tags:List", "Path:File Path",
                               "Photo:Image", "Clip:Video", "Sound:Audio", "File:Attachment", "Owner:Relationship"});
        // Only Name is filled. The tests rely on the other cells starting empty and on there being
        // exactly three rows, 0 to 2.
        doc.addRows("Items", {"Name"}, {{"one"}, {"two"}, {"three"}});
        view = std::make_unique<DVTableEditView>("Items", doc.db.get(), nullptr);
        view->refresh();
        grid = view->tableView();
        view->view()->resize(900, 300);
        view->view()->show();
        QApplication::processEvents();
    }
    // An unknown name gives -1, so a misspelt field in a test does not point at another column.
    int column(const QString& name) const { return int(view->columnNames().indexOf(name)); }
    QVariant stored(int row, const QString& name) { return view->objectValue(name, row, false); }
    void set(int row, const QString& name, const QVariant& value) { view->setObjectValue(value, name, row); }
    void at(int row, const QString& name) { grid->setCursor(row, column(name)); }
    // Creates or overwrites a file in the temporary folder and returns its full path. The QFile
    // closes on return, so the contents are on disk before the grid reads them.
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile file(files.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }
    QByteArray read(const QString& path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    // Declared before the view, which works on this document's database: members are destroyed in
    // reverse order, so the view goes first.
    RecordsDocument doc;
    QTemporaryDir files;
    std::unique_ptr<DVTableEditView> view;
    DVTableDataTableView* grid = nullptr;
};

// The caller owns the result unless it passes it to QClipboard::setMimeData(), which takes
// ownership.
QMimeData* filesData(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    return data;
}

}  // namespace

TEST(CellTransfer, ClipboardFormatsPerType)
{
    Transfer t;
    const QString path = t.write("notes.txt", "notes");
    RNFileWrapper wrapper(path);
    // Braces are syntax in RTF and the accented letter is outside ASCII, so this value shows
    // whether both are escaped on the way out and restored on the way back.
    t.set(0, "Name", "Caf\u00e9 {1}");
    t.set(0, "Qty", 12.5);
    t.set(0, "Path", path);
    t.set(0, "Photo", QImage::fromData(png(Qt::red)));
    t.set(0, "Clip", tinyWave());
    t.set(0, "File", QVariant::fromValue(wrapper));
    QClipboard* clipboard = QApplication::clipboard();

    // Each case lists the formats that a copy has to offer; further formats on the clipboard do
    // not fail it.
    struct Case {
        const char* field;
        QStringList formats;  // must be offered
    } cases[] = {
        {"Name", {"text/plain", "text/rtf"}},
        {"Qty", {"text/plain", "text/rtf"}},
        {"Path", {"text/uri-list", "text/plain"}},
        {"Photo", {"image/tiff"}},
        {"Clip", {RNMovieViewWell::movieMimeType}},
        {"File", {DVCellTransfer::attachmentMimeType, "text/plain"}},
    };
    for (const Case& c : cases) {
        // Without this, a copy that did nothing could pass on the formats left by the case before.
        clipboard->clear();
        t.at(0, c.field);
        EXPECT_TRUE(t.grid->copy()) << c.field;
        const QMimeData* data = clipboard->mimeData();
        for (const QString& format : c.formats)
            EXPECT_TRUE(data->hasFormat(format)) << c.field << " lacks " << format.toStdString();
    }
    // The text travels as display text, plain and RTF alike.
    t.at(0, "Name");
    t.grid->copy();
    EXPECT_EQ(clipboard->text(), "Caf\u00e9 {1}");
    EXPECT_EQ(KTRichTextFormat::plainTextFromRtf(clipboard->mimeData()->data("text/rtf")), "Caf\u00e9 {1}");
    t.at(0, "Path");
    t.grid->copy();
    EXPECT_EQ(clipboard->mimeData()->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
    t.at(0, "Photo");
    t.grid->copy();
    // A TIFF file starts with II or MM depending on its byte order, and either is valid.
    EXPECT_TRUE(clipboard->mimeData()->data("image/tiff").startsWith("II*") || clipboard->mimeData()->data("image/tiff").startsWith("MM"));
    // An empty cell, a relationship: the clipboard stays as it was.
    clipboard->setText("kept");
    // Photo was set in row 0 only, so this cell is empty.
    t.at(1, "Photo");
    EXPECT_FALSE(t.grid->copy());
    t.at(0, "Owner");
    EXPECT_FALSE(t.grid->copy());
    EXPECT_EQ(clipboard->text(), "kept");
}

TEST(CellTransfer, CutOfAMovieKeepsItOnTheClipboardAndPasteRoundTrips)
{
    Transfer t;
    t.set(0, "Clip", tinyWave());
    t.at(0, "Clip");
    t.grid->cut();
    // The cell must be empty while the clipboard still has the bytes, so the copied data cannot
    // depend on the stored value.
    EXPECT_FALSE(t.stored(0, "Clip").isValid());
    EXPECT_EQ(QApplication::clipboard()->mimeData()->data(RNMovieViewWell::movieMimeType), tinyWave());
    // Film and sound share one clipboard format, so what was cut from a Video cell can be pasted
    // into an Audio cell.
    t.at(2, "Sound");
    t.grid->paste();
    EXPECT_EQ(t.stored(2, "Sound").toByteArray(), tinyWave());

    // Each type pastes what its copy put there.
    const QString a = t.write("a.txt", "a"), b = t.write("b.txt", "b");
    t.set(0, "Qty", 1234.0);
    t.set(0, "Photo", QImage::fromData(png(Qt::blue)));
    t.set(0, "File", QVariant::fromValue(RNFileWrapper(a)));
    // Row 0 is the source and row 1 the target for each field. Name needs no setup, because the
    // rows start with different names: "one" has to replace "two".
    for (const char* field : {"Qty", "Photo", "File", "Name"}) {
        t.at(0, field);
        t.grid->copy();
        t.at(1, field);
        t.grid->paste();
        EXPECT_EQ(t.stored(1, field), t.stored(0, field)) << field;
    }
    // A list of files pastes its first path into a File Path cell.
    QApplication::clipboard()->setMimeData(filesData({a, b}));
    t.at(1, "Path");
    t.grid->paste();
    EXPECT_EQ(t.stored(1, "Path").toString(), a);
    // RTF alone pastes its characters; a number that does not parse writes nothing.
    auto* rtf = new QMimeData;
    // No plain text is set beside the RTF, so the number can only come from parsing the RTF.
    rtf->setData("text/rtf", KTRichTextFormat::rtfFromPlainText("77"));
    QApplication::clipboard()->setMimeData(rtf);
    t.at(2, "Qty");
    t.grid->paste();
    EXPECT_EQ(t.stored(2, "Qty").toDouble(), 77);
    QApplication::clipboard()->setText("not a number");
    // The cursor is still on the Qty cell of row 2, so the 77 pasted before has to survive the
    // refused text.
    t.grid->paste();
    EXPECT_EQ(t.stored(2, "Qty").toDouble(), 77);
}

TEST(CellTransfer, SaveAsFileWritesTheFormatTheExtensionNames)
{
    Transfer t;
    t.set(0, "Photo", QImage::fromData(png(Qt::green, 5, 4)));
    t.at(0, "Photo");
    // The extension picks the format whatever its case, and one that is not known falls back to
    // PNG, as the last entry expects.
    struct Case {
        const char* name;
        QByteArray magic;
    } cases[] = {
        {"a.png", "\x89PNG"},     {"b.PNG", "\x89PNG"},   {"c.jpg", "\xFF\xD8\xFF"}, {"d.JPG", "\xFF\xD8\xFF"},
        {"e.jpeg", "\xFF\xD8\xFF"}, {"f.tif", "II*"},      {"g.tiff", "II*"},         {"h.bmp", "BM"},
        {"i.gif", "GIF8"},        {"j.unknown", "\x89PNG"},
    };
    for (const Case& c : cases) {
        const QString path = t.files.filePath(c.name);
        ASSERT_TRUE(t.grid->exportCellToPath(path)) << c.name;
        const QByteArray bytes = t.read(path);
        // The table names only the II form of TIFF, so the MM form is let through here.
        EXPECT_TRUE(bytes.startsWith(c.magic) || (c.magic == "II*" && bytes.startsWith("MM"))) << c.name;
        // Width and height differ, so swapped dimensions would show as 4 by 5.
        EXPECT_EQ(QImage::fromData(bytes).size(), QSize(5, 4)) << c.name;
    }
    // JPEG 2000 through OpenJPEG, lossless: ImageMagick reads back the very pixels.
    const QString jp2 = t.files.filePath("k.jp2");
    ASSERT_TRUE(t.grid->exportCellToPath(jp2));
    // The length is given because the signature begins with zero bytes. Taken as a plain C string
    // it would be empty, and startsWith() would then accept any file.
    EXPECT_TRUE(t.read(jp2).startsWith(QByteArray("\0\0\0\x0CjP  \r\n\x87\n", 12)));
    const QString convert = QStandardPaths::findExecutable("convert");
    // The pixel check runs only where ImageMagick's convert is installed; elsewhere the signature
    // above is the only check of this format.
    if (!convert.isEmpty()) {
        QProcess magick;
        magick.start(convert, {jp2, "png:-"});
        ASSERT_TRUE(magick.waitForFinished(-1));
        const QImage back = QImage::fromData(magick.readAllStandardOutput());
        ASSERT_EQ(back.size(), QSize(5, 4));
        // The far corner of the 5 by 4 picture, so a decode that stops early would be noticed.
        EXPECT_EQ(back.pixelColor(4, 3), QColor(Qt::green));
    }
    // A write that fails says why and leaves no file.
    const QString nowhere = t.files.filePath("missing folder/k.png");
    QString error;
    EXPECT_FALSE(t.grid->exportCellToPath(nowhere, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(nowhere));
    // Text writes its display text.
    t.set(1, "Name", "first line\nsecond");
    t.at(1, "Name");
    const QString text = t.files.filePath("cell.txt");
    ASSERT_TRUE(t.grid->exportCellToPath(text));
    EXPECT_EQ(t.read(text), "first line\nsecond");
    // Types without a file form write nothing.
    t.at(1, "Qty");
    // A number can be copied as text but has no file form, so even a .txt name is refused.
    EXPECT_FALSE(t.grid->exportCellToPath(t.files.filePath("qty.txt")));
    EXPECT_FALSE(QFile::exists(t.files.filePath("qty.txt")));
}

TEST(CellTransfer, SaveAsFileNeverReplacesAFile)
{
    Transfer t;
    QStringList alerts;
    // Answers each alert with its first button in place of a person and keeps its message and
    // buttons for the checks below. The lambda refers to the local list, so it has to be removed
    // before the test returns.
    KTModalAlert::setResponder([&](const QString&, const QString& message, const QStringList& buttons) {
        alerts << message + " / " + buttons.join(",");
        return buttons.value(0);
    });
    t.set(1, "Name", "new text");
    t.set(0, "Photo", QImage::fromData(png(Qt::green, 5, 4)));
    const QString text = t.write("cell.txt", "older and longer contents");
    const QString picture = t.write("photo.png", "older picture");
    // Chosen in the save panel as a person does, then straight through the command.
    t.at(1, "Name");
    t.grid->exportCellToFile();
    auto* panel = t.grid->window()->findChild<QFileDialog*>("exportPanel");
    ASSERT_TRUE(panel);
    // The panel does not ask about replacing a file, which leaves the refusal to the grid's own
    // check.
    EXPECT_TRUE(panel->testOption(QFileDialog::DontConfirmOverwrite));
    panel->selectFile(text);
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(panel)->accept();  // the panel's Save
    QApplication::processEvents();
    EXPECT_EQ(t.read(text), "older and longer contents");
    EXPECT_EQ(alerts, QStringList{"Invalide Location / OK"});
    t.at(0, "Photo");
    QString error;
    EXPECT_FALSE(t.grid->exportCellToPath(picture, &error));
    EXPECT_EQ(error, "A file at this path already exists.");
    EXPECT_EQ(t.read(picture), "older picture");
    EXPECT_FALSE(t.grid->exportCellToPath(QString()));
    // One alert each for the file chosen in the panel, for the existing picture and for the empty
    // path.
    EXPECT_EQ(alerts.count(), 3);
    // A new name is written.
    EXPECT_TRUE(t.grid->exportCellToPath(t.files.filePath("photo2.png")));
    // The count stays at three, because a successful write raises no alert.
    EXPECT_EQ(alerts.count(), 3);
    KTModalAlert::setResponder({});
}

TEST(CellTransfer, SaveAsFileConvertsSoundAndFilmToTheKindTheExtensionNames)
{
    Transfer t;
    t.set(0, "Sound", toneWave());
    t.at(0, "Sound");
    // Under its own kind the sound is written as stored; under another it is converted.
    const QString same = t.files.filePath("same.WAV");
    ASSERT_TRUE(t.grid->exportCellToPath(same));
    // The extension is in capitals and still counts as the sound's own kind, so the bytes must
    // come out identical, not merely playable.
    EXPECT_EQ(t.read(same), toneWave());
    for (const char* name : {"tone.ogg", "tone.mp3"}) {
        QString error;
        ASSERT_TRUE(t.grid->exportCellToPath(t.files.filePath(name), &error)) << name << ": " << error.toStdString();
        // section('.', 1) takes what follows the first dot, so "tone.ogg" must probe as "ogg".
        // This catches a file that got the new name but kept the wave data.
        EXPECT_EQ(probedFormat(t.files.filePath(name)), QString(name).section('.', 1)) << name;
    }
    // A film ffmpeg cannot read leaves no file and the alert says why.
    QByteArray broken = toneWave();
    // Overwrites the eight characters "WAVEfmt " with eight others, so the length and the leading
    // RIFF stay as they were and only the kind becomes unreadable.
    broken.replace(8, 8, "NOTAWAVE");
    t.set(0, "Clip", broken);
    t.at(0, "Clip");
    const QString film = t.files.filePath("film.mp4");
    QString error;
    EXPECT_FALSE(t.grid->exportCellToPath(film, &error));
    EXPECT_FALSE(QFile::exists(film));
    // The wording is ffmpeg's own, which shows that its message reaches the caller and not just a
    // general failure.
    EXPECT_TRUE(error.contains("Invalid data found when processing input")) << error.toStdString();
    // No responder is set in this test, so the alert is a real message box under the grid's window
    // and is closed at the end.
    auto* alert = t.grid->window()->findChild<QMessageBox*>("saveFailedAlert");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->informativeText(), error);
    alert->close();
}

TEST(CellTransfer, ImportReadsTheFileByType)
{
    Transfer t;
    struct Case {
        const char* field;
        QByteArray contents;
        bool written;
    } cases[] = {
        {"Name", "caf\xC3\xA9", true},
        {"Name", "\xFF\xFE not UTF-8", false},
        {"Name", "", false},
        {"Photo", png(Qt::red), true},
        {"Photo", "no picture", false},
        {"Clip", tinyWave(), true},
        {"Clip", "no film", false},
        {"File", "any bytes", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Blanks the cell first. A value left by an earlier case of the same field would otherwise
        // make a refused import look like a written one.
        t.set(2, c.field, QStringLiteral(""));
        // The names are import0, import1 and so on, without an extension, so a picture or film can
        // be told only by its contents.
        const QString path = t.write(QStringLiteral("import%1").arg(n++), c.contents);
        t.at(2, c.field);
        EXPECT_EQ(t.grid->importFileIntoCellFromPath(path), c.written) << c.field << " " << c.contents.toStdString();
        EXPECT_EQ(t.stored(2, c.field).isValid(), c.written) << c.field;
    }
    t.at(2, "Name");
    // Five bytes on disk have to become the four characters of the word, which fails if the file
    // is read as Latin-1.
    t.grid->importFileIntoCellFromPath(t.write("utf8.txt", "caf\xC3\xA9"));
    EXPECT_EQ(t.stored(2, "Name").toString(), QString::fromUtf8("caf\xC3\xA9"));
}

TEST(CellTransfer, DropRulesPerType)
{
    Transfer t;
    // The contents "42" let the same file serve as text for Name and as a number for Qty.
    const QString first = t.write("first.txt", "42"), second = t.write("second.txt", "second");
    const QString image = t.write("pic.png", png(Qt::red)), wave = t.write("beep.wav", tinyWave());
    auto text = [](const QString& s) {
        auto* d = new QMimeData;
        d->setText(s);
        return d;
    };
    // The cases run in order on row 0, so a later one finds what an earlier accepted drop has
    // stored.
    struct Case {
        const char* field;
        QMimeData* data;
        bool accepted;
        QVariant expected;  // the stored value after an accepted drop (invalid: not checked)
    } cases[] = {
        {"Name", text("dropped"), true, "dropped"},
        {"Name", filesData({first, second}), true, "42"},  // the first file's contents
        {"Qty", text("17"), true, 17.0},
        {"Qty", text("seventeen"), false, {}},
        {"Qty", filesData({first}), true, 42.0},
        {"When", text("2024-01-01"), false, {}},
        {"Done", text("Yes"), false, {}},
        {"Tags", text("a, b"), false, {}},
        {"Photo", filesData({first}), false, {}},  // no image: refused
        {"Photo", filesData({image, first}), true, {}},
        {"Clip", filesData({first}), false, {}},
        {"Clip", filesData({wave}), true, tinyWave()},
        {"Path", text("/tmp"), false, {}},
        {"Path", filesData({first, second}), true, second},  // the last path
        {"File", text("words"), false, {}},
        {"Owner", filesData({first}), false, {}},
    };
    for (const Case& c : cases) {
        const QVariant before = t.stored(0, c.field);
        // The target is given by row and column; the cursor is not moved for a drop.
        const bool accepted = t.grid->dropMimeData(c.data, 0, t.column(c.field));
        EXPECT_EQ(accepted, c.accepted) << c.field << " " << c.data->formats().join(',').toStdString();
        // A refused drop must leave the stored value exactly as it was just before this case.
        if (!accepted)
            EXPECT_EQ(t.stored(0, c.field), before) << c.field;
        else if (c.expected.isValid())
            EXPECT_EQ(t.stored(0, c.field), c.expected) << c.field;
        // The test still owns the data after a drop, accepted or not, and frees it once per case.
        delete c.data;
    }
    // The accepted picture drop has no expected value in the table, so its result is checked here
    // by colour.
    EXPECT_EQ(t.stored(0, "Photo").value<QImage>().pixelColor(0, 0), QColor(Qt::red));
    std::unique_ptr<QMimeData> files(filesData({first, second}));
    ASSERT_TRUE(t.grid->dropMimeData(files.get(), 1, t.column("File")));
    // With several files an Attachment cell keeps the last one, as a File Path cell does, while a
    // Name cell reads the first.
    EXPECT_EQ(t.stored(1, "File").value<RNFileWrapper>().name(), "second.txt");
    EXPECT_FALSE(t.grid->dropMimeData(files.get(), 9, t.column("File")));  // no such row
}

TEST(CellTransfer, OpeningAFilePathAsksBeforeRunningAProgram)
{
    Transfer t;
    QList<QUrl> opened;
    // urlOpener() gives a reference to the function the grid opens URLs with. The replacement
    // below records into a local list, so the saved one has to be put back before that list goes.
    auto saved = DVTableDataTableView::urlOpener();
    DVTableDataTableView::urlOpener() = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    const QString doc = t.write("letter.txt", "hello");
    const QString script = t.write("run.sh", "#!/bin/sh\necho hi\n");
    // The owner's execute bit is set here because a newly written file does not have it.
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    // This file gets no execute bit, so the question has to come from its being a desktop entry
    // that names a command.
    const QString entry = t.write("app.desktop", "[Desktop Entry]\nType=Application\nExec=true\n");
    EXPECT_FALSE(DVCellTransfer::needsConsentToOpen(doc));
    EXPECT_TRUE(DVCellTransfer::needsConsentToOpen(script));
    EXPECT_TRUE(DVCellTransfer::needsConsentToOpen(entry));

    t.set(0, "Path", doc);
    t.at(0, "Path");
    t.grid->openFilePath();
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(doc)});
    t.grid->revealFilePathInFinder();
    // Revealing a file opens the folder that contains it, not the file.
    EXPECT_EQ(opened.last(), QUrl::fromLocalFile(t.files.path()));

    // A program: a question, nothing opened until the user says Open.
    opened.clear();
    t.set(0, "Path", entry);
    t.grid->openFilePath();
    // openFilePath() returns while the question is still on screen, so the alert can be looked up
    // and answered afterwards.
    auto* alert = t.grid->window()->findChild<QMessageBox*>("openProgramAlert");
    ASSERT_TRUE(alert);
    EXPECT_TRUE(opened.isEmpty());
    // Clicks the button by its visible title, so the titles "Cancel" and "Open" are part of what
    // is tested.
    auto press = [](QMessageBox* box, const QString& title) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == title)
                b->click();
    };
    press(alert, "Cancel");
    // Carries out pending deleteLater() calls. Without it the lookup below could find the
    // cancelled alert, which has the same object name, in place of the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(opened.isEmpty());
    t.grid->openFilePath();
    alert = t.grid->window()->findChild<QMessageBox*>("openProgramAlert");
    ASSERT_TRUE(alert);
    press(alert, "Open");
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(entry)});
    DVTableDataTableView::urlOpener() = saved;
}
