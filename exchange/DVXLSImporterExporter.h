#pragma once
// Excel files: offered to the open panel and the import sheet, but not read or written.
// Importing creates no table; exporting gives no data.

#include "exchange/DVCSVImportJob.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class KTDatabase;
class QProgressBar;

class DVXLSImporterExporter {
public:
    static QByteArray exportTable(const QString&, KTDatabase*) { return QByteArray(); }
    static DVCSVImportJob::Result importData(const QByteArray&, const QString&, const QStringList&, const QStringList&,
                                             const QList<bool>&, KTDatabase*, QProgressBar* = nullptr)
    {
        DVCSVImportJob::Result result;
        result.error = QStringLiteral("Excel files cannot be imported.");
        return result;
    }
};
