/*
 * Converts cell values to and from clipboard data, dropped files and saved bytes, branching on the
 * field type name. Paste, drop and import each look for a source, check it and end in shared
 * helpers that make a value or none, so a refusal reaches the caller as an empty optional. Copy
 * runs the other way and builds a new clipboard object for the caller. Saving takes two steps:
 * fileContents makes the bytes, then writeFile puts them on disk.
 */
#include "records/DVCellTransfer.h"

#include "core/data/KTDatabase.h"
#include "core/data/RNFileWrapper.h"
#include "platform/KTImageEncoding.h"
#include "platform/KTRichTextFormat.h"
#include "toolkit/controls/RNImageWell.h"
#include "toolkit/controls/RNMovieViewWell.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>

namespace DVCellTransfer {

const QString attachmentMimeType = QStringLiteral("application/x-kelto-attachment");

namespace {

// The field type names are compared exactly and with case against the type given. A name that
// matches no test falls through to a null, empty or false result.
const QString kText = QStringLiteral("Text");
const QString kNumber = QStringLiteral("Number");
const QString kImage = QStringLiteral("Image");
const QString kAudio = QStringLiteral("Audio");
const QString kVideo = QStringLiteral("Video");
const QString kAttachment = QStringLiteral("Attachment");
const QString kFilePath = QStringLiteral("File Path");
const QString kPlain = QStringLiteral("text/plain");
const QString kRtf = QStringLiteral("text/rtf");
const QString kAppRtf = QStringLiteral("application/rtf");

bool isMovie(const QString& type)
{
    return type == kAudio || type == kVideo;
}

// An invalid sequence refuses the whole text instead of passing on replacement characters. The
// bytes E9 74, which are Latin-1 for an accented e and a t, are refused; plain ASCII passes.
std::optional<QString> utf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The plain text the clipboard offers: the string, else the characters of the RTF.
std::optional<QString> clipboardText(const QMimeData* data)
{
    // Plain text wins even when it is empty. The RTF is read only when no text is offered, and the
    // first of its two names found decides.
    if (data->hasText())
        return data->text();
    for (const QString& format : {kRtf, kAppRtf})
        if (data->hasFormat(format))
            return KTRichTextFormat::plainTextFromRtf(data->data(format));
    return std::nullopt;
}

// A text-like value from text: through the field's formats; none when it makes no value. A
// Number or Date cell takes the text as typed into it: its writer reads it with the field's
// reader of typed text and refuses what it cannot read, saying what the field takes.
std::optional<QVariant> textValue(const Cell& cell, const QString& text)
{
    if (cell.type == kText || cell.type == kNumber || cell.type == QLatin1String("Date"))
        return QVariant(text);
    const QVariant value = cell.database->removeFormattingFromString(text, cell.table, cell.column);
    // Without this test an unreadable text would travel on as an invalid QVariant inside a filled
    // optional, which looks like a value to write.
    if (!value.isValid())
        return std::nullopt;
    return value;
}

// A null image, such as a failed decode leaves, becomes no value, so the cell is not given an
// empty picture.
std::optional<QVariant> imageValue(const QImage& image)
{
    return image.isNull() ? std::nullopt : std::optional<QVariant>(QVariant(image));
}

// A file value from a path; none when the file cannot be read whole.
std::optional<QVariant> attachmentFromFile(const QString& path)
{
    // The size is tested before the wrapper is made from the path, so an oversized file is turned
    // away first. A file of exactly maxDroppedFileBytes still passes.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable() || info.size() > RNFileWell::maxDroppedFileBytes)
        return std::nullopt;
    RNFileWrapper wrapper(path);
    // Empty data from a file whose size is above zero means that the read failed. A file that is
    // really zero bytes long passes and makes an empty attachment.
    if (wrapper.data().isEmpty() && info.size() > 0)
        return std::nullopt;
    return QVariant::fromValue(wrapper);
}

// The bytes themselves are tested, whatever MIME type or file name they came under, and are
// returned unchanged.
std::optional<QVariant> movieFromBytes(const QByteArray& bytes)
{
    if (!RNMovieViewWell::isMovieData(bytes))
        return std::nullopt;
    return QVariant(bytes);
}

// The writer works through the buffer straight into out. A failed write gives an empty array, not
// the part written so far.
QByteArray tiffData(const QImage& image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    return writer.write(image) ? out : QByteArray();
}

// Collects the file patterns of every MIME type whose name starts with the prefix, such as
// "video/". Several types may share a pattern, hence the removal of duplicates.
QStringList globsOf(const QString& prefix)
{
    QStringList globs;
    for (const QMimeType& type : QMimeDatabase().allMimeTypes())
        if (type.name().startsWith(prefix))
            globs << type.globPatterns();
    globs.removeDuplicates();
    return globs;
}

}  // namespace

// This one list decides the text route for copy, paste, import and the open panel's filters, so a
// type added here joins all of them. Drop does not use it: it takes text only for Text and Number.
bool isTextLike(const QString& type)
{
    static const QStringList types{kText, kNumber, QStringLiteral("Date"), QStringLiteral("Yes/No"),
                                   QStringLiteral("Options"), QStringLiteral("List")};
    return types.contains(type);
}

// ---- Copy ---------------------------------------------------------------------------------------

QMimeData* mimeDataForValue(const Cell& cell, const QVariant& value)
{
    if (!value.isValid())
        return nullptr;
    // The unique_ptr frees the object on the early returns below; release() at the end passes
    // ownership to the caller. A text-like cell must have its database set, since its display text
    // is formatted through it.
    auto data = std::make_unique<QMimeData>();
    if (isTextLike(cell.type)) {
        const KTAttributedString display = cell.database->addFormattingToObject(value, cell.table, cell.column);
        data->setText(display.string());
        const QByteArray rtf = KTRichTextFormat::rtfFromPlainText(display.string());
        // The same RTF goes out under both MIME names, because programs differ in which one they
        // ask for.
        data->setData(kRtf, rtf);
        data->setData(kAppRtf, rtf);
    } else if (cell.type == kImage) {
        const QImage image = value.value<QImage>();
        if (image.isNull())
            return nullptr;
        data->setData(QStringLiteral("image/tiff"), tiffData(image));
        data->setImageData(image);
    } else if (cell.type == kFilePath) {
        const QString path = value.toString();
        if (path.isEmpty())
            return nullptr;
        data->setUrls({QUrl::fromLocalFile(path)});
        data->setText(path);
    } else if (cell.type == kAttachment) {
        // value() on a QVariant of another type could give a default-made wrapper, which would be
        // copied as if it were an attachment, so the exact type is tested first.
        if (value.metaType().id() != qMetaTypeId<RNFileWrapper>())
            return nullptr;
        const RNFileWrapper wrapper = value.value<RNFileWrapper>();
        data->setData(attachmentMimeType, wrapper.archivedData());
        // The MIME type is judged from both the name and the bytes, so that programs that do not
        // know the private type can still take the contents.
        const QString kind = QMimeDatabase().mimeTypeForFileNameAndData(wrapper.name(), wrapper.data()).name();
        data->setData(kind, wrapper.data());
    } else if (isMovie(cell.type)) {
        const QByteArray bytes = value.toByteArray();
        if (bytes.isEmpty())
            return nullptr;
        data->setData(RNMovieViewWell::movieMimeType, bytes);
        const QString kind = RNMovieViewWell::mimeTypeForMovie(bytes);
        // When the movie's own type is the general movie type, the bytes are already stored under
        // it.
        if (kind != RNMovieViewWell::movieMimeType)
            data->setData(kind, bytes);
    } else {
        return nullptr;
    }
    return data.release();
}

// ---- Paste --------------------------------------------------------------------------------------

std::optional<QVariant> valueForPaste(const Cell& cell, const QMimeData* data)
{
    if (!data || !cell.database)
        return std::nullopt;
    if (isTextLike(cell.type)) {
        const std::optional<QString> text = clipboardText(data);
        return text ? textValue(cell, *text) : std::nullopt;
    }
    if (cell.type == kImage) {
        const QByteArray bytes = RNImageWell::imageBytes(data);
        // The test is for null, not for empty: bytes that are present but do not decode end the
        // paste here, and the image form below is not tried.
        if (!bytes.isNull())
            return imageValue(RNFileWell::imageFromData(bytes));
        return data->hasImage() ? imageValue(qvariant_cast<QImage>(data->imageData())) : std::nullopt;
    }
    if (cell.type == kFilePath) {
        const QStringList paths = RNFileWell::droppedPaths(data);
        return paths.isEmpty() ? std::nullopt : std::optional<QVariant>(paths.first());
    }
    if (cell.type == kAttachment) {
        // The archived form comes first because it holds the whole attachment. If it is offered
        // but cannot be read, the paste gives none and the paths are not tried.
        if (data->hasFormat(attachmentMimeType)) {
            const std::optional<RNFileWrapper> wrapper = RNFileWrapper::wrapperWithArchivedData(data->data(attachmentMimeType));
            return wrapper ? std::optional<QVariant>(QVariant::fromValue(*wrapper)) : std::nullopt;
        }
        // Files copied in a file manager come as their paths.
        const QStringList paths = RNFileWell::droppedPaths(data);
        return paths.isEmpty() ? std::nullopt : attachmentFromFile(paths.first());
    }
    if (isMovie(cell.type)) {
        // Movie bytes on the clipboard come before a copied file, while a drop tries the two in
        // the reverse order. Both routes end in the same test of the contents.
        const QByteArray bytes = RNMovieViewWell::movieBytes(data);
        if (!bytes.isEmpty())
            return movieFromBytes(bytes);
        const QStringList paths = RNFileWell::droppedPaths(data);
        if (paths.isEmpty())
            return std::nullopt;
        const std::optional<QByteArray> file = RNFileWell::readDroppedFile(paths.first());
        return file ? movieFromBytes(*file) : std::nullopt;
    }
    return std::nullopt;
}

// True is an offer, not a promise. An Attachment cell accepts any copied path here, yet
// valueForPaste gives none if that file turns out to be too large or unreadable.
bool canPaste(const QString& type, const QMimeData* data)
{
    if (!data)
        return false;
    if (isTextLike(type))
        return data->hasText() || data->hasFormat(kRtf) || data->hasFormat(kAppRtf);
    if (type == kImage)
        return data->hasImage() || !RNImageWell::imageBytes(data).isNull();
    if (type == kFilePath)
        return !RNFileWell::droppedPaths(data).isEmpty();
    if (type == kAttachment)
        return data->hasFormat(attachmentMimeType) || !RNFileWell::droppedPaths(data).isEmpty();
    if (isMovie(type))
        return !RNMovieViewWell::movieBytes(data).isNull() || !RNFileWell::droppedPaths(data).isEmpty();
    return false;
}

// ---- Drop ---------------------------------------------------------------------------------------

std::optional<QVariant> valueForDrop(const Cell& cell, const QMimeData* data)
{
    if (!data || !cell.database)
        return std::nullopt;
    // The paths are fetched once and steer the branches below. Which of several files counts
    // depends on the type: when a.png and b.png come in that order, an Image cell takes a.png,
    // while a File Path or Attachment cell takes b.png.
    const QStringList paths = RNFileWell::droppedPaths(data);
    // File managers put the paths also as plain text: a drag that names files is taken as files.
    if (cell.type == kText || cell.type == kNumber) {
        std::optional<QString> text;
        if (!paths.isEmpty()) {
            // If the named file cannot be read or is not UTF-8, text stays unset and the drop is
            // refused. The drag's own plain text is not used instead, as it may be just the path.
            const std::optional<QByteArray> file = RNFileWell::readDroppedFile(paths.first());
            if (file)
                text = utf8(*file);
        } else if (data->hasText()) {
            text = data->text();
        }
        if (!text)
            return std::nullopt;
        if (cell.type == kText)
            return QVariant(*text);
        // A number as typed, read by the cell's writer; text that reads as none refuses the drop.
        if (!cell.database->removeFormattingFromString(*text, cell.table, cell.column).isValid())
            return std::nullopt;
        // The parsed value served only as a test and is thrown away; the text itself goes back.
        return QVariant(*text);
    }
    if (cell.type == kImage) {
        // A dropped file decides alone: if it gives no image, other image data in the same drag is
        // not tried.
        if (!paths.isEmpty())
            return imageValue(RNFileWell::imageFromFile(paths.first()));
        const QByteArray bytes = RNImageWell::imageBytes(data);
        if (!bytes.isNull())
            return imageValue(RNFileWell::imageFromData(bytes));
        return data->hasImage() ? imageValue(qvariant_cast<QImage>(data->imageData())) : std::nullopt;
    }
    if (isMovie(cell.type)) {
        if (!paths.isEmpty()) {
            const std::optional<QByteArray> file = RNFileWell::readDroppedFile(paths.first());
            return file ? movieFromBytes(*file) : std::nullopt;
        }
        const QByteArray bytes = RNMovieViewWell::movieBytes(data);
        return bytes.isEmpty() ? std::nullopt : movieFromBytes(bytes);
    }
    if (cell.type == kFilePath)
        return paths.isEmpty() ? std::nullopt : std::optional<QVariant>(paths.last());
    if (cell.type == kAttachment)
        return paths.isEmpty() ? std::nullopt : attachmentFromFile(paths.last());
    // Date, Yes/No, Options, List, relationships and keys take no drops.
    return std::nullopt;
}

// ---- Import -------------------------------------------------------------------------------------

bool offersImport(const QString& type)
{
    return isTextLike(type) || type == kImage || isMovie(type) || type == kAttachment || type == kFilePath;
}

std::optional<QVariant> valueForFile(const Cell& cell, const QString& path)
{
    // A folder passes this test too, so a File Path cell can take one. An Attachment cell refuses
    // it later, in attachmentFromFile.
    if (!cell.database || path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    if (cell.type == kFilePath)
        return QVariant(path);
    if (cell.type == kAttachment)
        return attachmentFromFile(path);
    if (cell.type == kImage)
        return imageValue(RNFileWell::imageFromFile(path));
    // Movies and text share this read. Unlike an attachment, which may be zero bytes long, an
    // empty file gives no value here.
    const std::optional<QByteArray> bytes = RNFileWell::readDroppedFile(path);
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    if (isMovie(cell.type))
        return movieFromBytes(*bytes);
    if (isTextLike(cell.type)) {
        const std::optional<QString> text = utf8(*bytes);
        return text ? textValue(cell, *text) : std::nullopt;
    }
    return std::nullopt;
}

QStringList openFilters(const QString& type)
{
    // The patterns come from the image readers Qt finds at run time, so the list follows the
    // installed plugins; the format png becomes *.png.
    if (type == kImage) {
        QStringList globs;
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            globs << QStringLiteral("*.") + QString::fromLatin1(format);
        return {QStringLiteral("Images (%1)").arg(globs.join(QLatin1Char(' ')))};
    }
    if (type == kVideo)
        return {QStringLiteral("Movies (%1)").arg(globsOf(QStringLiteral("video/")).join(QLatin1Char(' ')))};
    if (type == kAudio)
        return {QStringLiteral("Sounds (%1)").arg(globsOf(QStringLiteral("audio/")).join(QLatin1Char(' ')))};
    if (isTextLike(type))
        return {QStringLiteral("Plain Text (*.txt *.text *.csv *.tsv *.md *.log)"), QStringLiteral("All Files (*)")};
    return {};
}

// ---- Save ---------------------------------------------------------------------------------------

bool offersSave(const QString& type)
{
    return type == kText || type == kImage || isMovie(type) || type == kAttachment;
}

QStringList saveFilters(const QString& type, const QVariant& value)
{
    if (type == kText)
        return {QStringLiteral("Plain Text (*.txt)")};
    if (type == kImage)
        return {QStringLiteral("Images (*.png *.tiff *.tif *.bmp *.gif *.jpeg *.jpg *.jp2)")};
    if (isMovie(type)) {
        // The suffixes come from the bytes, not from a stored name. When the detected kind lists
        // none, the entry for this movie is left out and only the general one remains.
        const QStringList own = QMimeDatabase().mimeTypeForData(value.toByteArray()).suffixes();
        QStringList globs;
        for (const QString& suffix : own)
            globs << QStringLiteral("*.") + suffix;
        const QString listed = type == kVideo ? QStringLiteral("*.mov *.mp4 *.3gp *.3g2 *.avi *.webm *.mkv *.ogv")
                                              : QStringLiteral("*.avi *.aiff *.aif *.mov *.wav *.mp3 *.ogg *.m4a *.flac *.opus");
        QStringList filters;
        if (!globs.isEmpty())
            filters << QStringLiteral("This Movie (%1)").arg(globs.join(QLatin1Char(' ')));
        filters << QStringLiteral("%1 (%2)").arg(type == kVideo ? QStringLiteral("Movies") : QStringLiteral("Sounds"), listed);
        return filters;
    }
    return {};
}

QString defaultSuffix(const QString& type, const QVariant& value)
{
    if (type == kText)
        return QStringLiteral("txt");
    if (type == kImage)
        return QStringLiteral("png");
    // The suffix follows the contents and is empty when their kind has no preferred one.
    if (isMovie(type))
        return QMimeDatabase().mimeTypeForData(value.toByteArray()).preferredSuffix();
    return QString();
}

// The extension matters only for images and displayText only for Text. Empty bytes alone do not
// mean failure: an empty text or attachment gives them too, but leaves the error untouched, so a
// caller that tests the error must pass it in empty.
QByteArray fileContents(const QString& type, const QVariant& value, const QString& displayText,
                        const QString& extension, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QByteArray();
    };
    if (type == kText)
        return displayText.toUtf8();
    if (type == kImage) {
        const QString format = KTImageEncoding::formatForExtension(extension);
        // Tested before encoding, so that a format that cannot be written gets its own message,
        // apart from a failure to encode this one image.
        if (!KTImageEncoding::canWrite(format))
            return fail(QStringLiteral("Images cannot be saved in the %1 format.").arg(format));
        const QByteArray bytes = KTImageEncoding::encode(value.value<QImage>(), format);
        return bytes.isEmpty() ? fail(QStringLiteral("The image could not be saved in the %1 format.").arg(format)) : bytes;
    }
    if (isMovie(type)) {
        const QByteArray bytes = value.toByteArray();
        return bytes.isEmpty() ? fail(QStringLiteral("The cell holds no movie.")) : bytes;
    }
    if (type == kAttachment && value.metaType().id() == qMetaTypeId<RNFileWrapper>())
        return value.value<RNFileWrapper>().data();
    return fail(QStringLiteral("This cell cannot be saved as a file."));
}

// QSaveFile writes to a temporary file and puts it in place only on commit(), so a failed save
// leaves an existing file as it was.
bool writeFile(const QString& path, const QByteArray& contents, QString* error)
{
    QSaveFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The result of write() is not needed here: QSaveFile remembers a write error, and commit()
    // then returns false.
    file.write(contents);
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// ---- Opening paths ------------------------------------------------------------------------------

bool needsConsentToOpen(const QString& path)
{
    const QFileInfo info(path);
    // Folders and missing paths are not asked about; only a regular file goes through the tests
    // below.
    if (!info.isFile())
        return false;
    // The execute permission or the desktop suffix, in any case, settles the answer before the
    // file's type is looked up.
    if (info.isExecutable() || info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
        return true;
    // The kind is judged from the name and the contents, so a shell script without execute
    // permission can still be recognised. inherits() also matches types derived from the listed
    // ones.
    const QMimeType kind = QMimeDatabase().mimeTypeForFile(info);
    for (const char* runnable : {"application/x-executable", "application/x-sharedlib", "application/x-shellscript",
                                 "application/x-desktop", "application/x-ms-dos-executable", "application/x-msdownload",
                                 "application/vnd.appimage", "application/x-java-archive", "text/x-python",
                                 "application/x-perl", "application/x-ruby"})
        if (kind.inherits(QLatin1String(runnable)))
            return true;
    return false;
}

}  // namespace DVCellTransfer
