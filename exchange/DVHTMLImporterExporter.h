#pragma once
// Writes one user table as an HTML page, or as a bare table element. The options choose the
// document type (KT_HTML_Doctype: "HTML 4 Transitional", "HTML 4 Strict", "XHTML 1.0
// Transitional", "XHTML 1.1", "XHTML 1.0 Strict" or "Just <table>"; any other name gives XHTML
// 1.0 Strict), whether the application's stylesheet is copied into the page
// (KT_HTML_AddStylesheet) and whether cells show display text or stored values
// (KT_HTML_FormatData).
//
// Every name and value is escaped; media values show a placeholder naming their kind. Rows
// stream from the database to the device.

#include "exchange/KTExportOptions.h"

#include <QByteArray>
#include <QString>

class KTDatabase;
class QIODevice;

class DVHTMLImporterExporter {
public:
    // Writes the page to the open device; stops on a write failure or when the progress
    // callback answers false (what was written stays: write through a QSaveFile).
    static KTExportResult exportTable(const QString& table, KTDatabase* database, const KTDict& options,
                                      QIODevice* device, const KTExportProgress& progress = {});
    // The whole page as UTF-8 bytes (small tables, tests); empty when it failed.
    static QByteArray exportTable(const QString& table, KTDatabase* database, const KTDict& options);

    // The text with "&", "<", ">", double and single quotes as entities, spaces as
    // non-breaking spaces, a tab as four of them and a line feed as a line break element.
    static QString htmlEntities(const QString& text);
};
