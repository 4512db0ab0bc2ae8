#pragma once
// Delimited text in and out of user tables: the reader that turns a CSV file into a new table
// and the writer that turns a table into CSV text. DVTSVImporterExporter is the same with a tab.
//
// Import: the sheet reads the first record for the column names (firstRecord), lets the user
// name, type and leave out columns, then importData() creates the table and its rows in one
// transaction (DVCSVImportJob) and adds the table's design to the document only when all of
// it was stored; a failure leaves no table and answers the error.
//
// Export: one line per row, fields joined by the separator, every line (the last one too)
// ending with a line break.
// A value holding the separator, a double quote or a line break is written in double quotes
// with its quotes doubled, so that reading it back gives the value unchanged. Values are
// written in their stored form (numbers without a ".0" that SQLite adds, dates as seconds
// since 2001, Yes/No as 1 or 0) and media fields as "<image>", "<audio>", "<video>" or
// "<attachment>" (an empty one as nothing, as every export writes it). The export window's options may add a first line of field names and ask for
// the text the grid shows instead (an empty media value then writes nothing); the import reads
// either back into the same values.

#include "exchange/DVCSVImportJob.h"
#include "exchange/KTExportOptions.h"
#include "platform/KTDict.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class KTDatabase;
class QIODevice;
class QProgressBar;

class DVCSVImporterExporter {
public:
    // The separator the CSV writer and reader use: "," unless the export window chose another.
    static QString sepValsSeparator();
    static void setSepValsSeparator(const QString& separator);

    // ---- Writing ---------------------------------------------------------------------------
    static QByteArray exportTable(const QString& table, KTDatabase* database);
    // The same, written to a device as the rows are read; false (and error) when the table
    // cannot be read or the device refuses.
    static bool writeTable(const QString& table, KTDatabase* database, QIODevice* out, QChar separator,
                           QString* error = nullptr);
    // The same with progress and cancel, for the export window: rows stream to the device;
    // a cancelled or failed export may leave part of the text on the device.
    // The options are those of the export window (KTExportOptions: field names, format data).
    static KTExportResult exportTable(const QString& table, KTDatabase* database, QChar separator, QIODevice* out,
                                      const KTExportProgress& progress = {}, const KTDict& options = KTDict());
    // One value as the writer writes it.
    static QString quotedValue(const QString& value, QChar separator);

    // ---- Reading ---------------------------------------------------------------------------
    // The first record of a text (an empty text gives one empty field).
    static QStringList firstRecord(const QString& text, QChar delimiter);
    // The table design an import writes: the key field "id", then one field per enabled column.
    static KTDict designForImport(const QString& table, const QStringList& names, const QStringList& types,
                                  const QList<bool>& enabled);
    // The job's request for an import into the database's document.
    static DVCSVImportJob::Request requestForImport(const QString& table, const QStringList& names,
                                                    const QStringList& types, const QList<bool>& enabled,
                                                    KTDatabase* database, QChar delimiter);
    // Imports the bytes on this thread; the design joins the document's tables only on success.
    static DVCSVImportJob::Result importData(const QByteArray& data, const QString& table, const QStringList& names,
                                             const QStringList& types, const QList<bool>& enabled,
                                             KTDatabase* database, QProgressBar* progress = nullptr);
    // The same from a device, read a piece at a time.
    static DVCSVImportJob::Result importDevice(QIODevice& source, QChar delimiter, const QString& table,
                                               const QStringList& names, const QStringList& types,
                                               const QList<bool>& enabled, KTDatabase* database,
                                               QProgressBar* progress = nullptr);
    // After a successful import elsewhere: adds the design to the document's tables.
    static void adoptImportedTable(const KTDict& design, KTDatabase* database);
};
