#pragma once
// The options record of a table export and what every table writer shares: the option keys,
// the defaults the export window starts from, the progress callback and the outcome.
//
// Writers stream: rows go from the database to the output device as they are read, so the
// size of a table never decides the memory a writer uses.

#include "platform/KTDict.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace KTExportOptions {

// Keys of the options record (ExportOptions). A missing key reads as no.
inline const QString kSQLTarget = QStringLiteral("KT_SQL_Target");                  // dialect name
inline const QString kHTMLDoctype = QStringLiteral("KT_HTML_Doctype");              // document type name
inline const QString kHTMLAddStylesheet = QStringLiteral("KT_HTML_AddStylesheet");  // bool
inline const QString kHTMLFormatData = QStringLiteral("KT_HTML_FormatData");        // bool
// CSV and TSV: a first line of field names (which the import reads as the column names), and
// values written as the grid shows them instead of their stored form.
inline const QString kDelimitedFieldNames = QStringLiteral("KT_Delimited_FieldNames");  // bool
inline const QString kDelimitedFormatData = QStringLiteral("KT_Delimited_FormatData");  // bool

// The options the export window starts from: "MySQL", "XHTML 1.0 Strict", no stylesheet,
// formatted cells; CSV and TSV with a line of field names and stored values.
KTDict defaults();

}  // namespace KTExportOptions

class QIODevice;

// Told how far a writer got: rows written so far and the table's row count (taken when the
// export began). Called once before the first row, then every few hundred rows and once at
// the end. Answering false cancels the export: the writer stops at once.
using KTExportProgress = std::function<bool(qint64 rowsWritten, qint64 rowCount)>;

// The outcome of one export to a device.
struct KTExportResult {
    // Refused: the login's rights stopped it; the document has said so to the user.
    enum Status { Done, Cancelled, Failed, Refused };
    Status status = Done;
    QString error;    // why it failed, for the user; empty otherwise
    qint64 rows = 0;  // rows written

    bool ok() const { return status == Done; }

    // What a writer gives for a device, written into memory instead (for small tables and
    // tests); empty when the writer did not finish.
    static QByteArray bytesOf(const std::function<KTExportResult(QIODevice* device)>& write);
};
