#pragma once
// Cell values in and out of the data grid, by field type: what a copy puts on the clipboard,
// what a paste, a drop or an imported file writes, and how a value is saved to a file. The grid
// runs the commands on its cursor cell; these functions hold the rules, so that they read the
// same from every caller.
//
// Clipboard forms: text-like values (Text, Number, Date, Yes/No, Options, List) travel as their
// display text, plain and RTF; images as TIFF (and as an image for this program); file paths as
// a uri-list and plain text; attachments and movies as their contents under their own MIME type
// plus a private type that keeps the whole value. Text pasted, dropped or imported into a Number
// or Date cell is handed on as text: the cell's writer reads it as typed text is read.
//
// Everything read from the clipboard, a drag or a file is outside input: sizes are bounded, the
// archived attachment is read with the bounded archive reader, and undecodable data writes
// nothing.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class KTDatabase;
class QMimeData;

namespace DVCellTransfer {

// The private clipboard type of a whole attachment (its keyed archive).
extern const QString attachmentMimeType;  // "application/x-kelto-attachment"

// The cell a value belongs to.
struct Cell {
    const KTDatabase* database = nullptr;
    QString table;
    QString column;
    QString type;  // the field type name
};

bool isTextLike(const QString& type);

// Copy: the clipboard data for the cell's stored value; none when the type puts nothing there
// or the cell is empty.
QMimeData* mimeDataForValue(const Cell& cell, const QVariant& value);
// Paste: the value to write; none when the clipboard holds nothing usable for the type.
std::optional<QVariant> valueForPaste(const Cell& cell, const QMimeData* data);
// Whether the clipboard offers a type the field takes (without decoding it).
bool canPaste(const QString& type, const QMimeData* data);
// Drop: the value to write; none refuses the drop (a type that does not suit the field, an
// unreadable file, data that makes no value).
std::optional<QVariant> valueForDrop(const Cell& cell, const QMimeData* data);

// Import File / Set to File: the value a chosen file gives; none when it gives nothing.
bool offersImport(const QString& type);
std::optional<QVariant> valueForFile(const Cell& cell, const QString& path);
// The open panel's filters for a type (empty: any file).
QStringList openFilters(const QString& type);

// Save as File.
bool offersSave(const QString& type);
// The save panel's filters and default suffix (the value's own kind first for movies).
QStringList saveFilters(const QString& type, const QVariant& value);
QString defaultSuffix(const QString& type, const QVariant& value);
// The file contents of a value: the display text for Text, the image in the format the
// extension names, the movie or attachment contents. Empty with an error text when nothing
// can be written.
QByteArray fileContents(const QString& type, const QVariant& value, const QString& displayText,
                        const QString& extension, QString* error = nullptr);
// Writes the contents (replacing a file only when the caller has the user's consent, which the
// save panel asks for). False with an error text when the write failed.
bool writeFile(const QString& path, const QByteArray& contents, QString* error = nullptr);

// Opening a File Path value: whether the desktop would run it (an executable file, a desktop
// entry or a script), so that the user is asked first.
bool needsConsentToOpen(const QString& path);

}  // namespace DVCellTransfer
