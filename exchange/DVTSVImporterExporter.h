#pragma once
// Tab-separated text in and out of user tables: the CSV reader and writer with a tab as the
// separator. After every call the CSV separator is "," again.

#include "exchange/DVCSVImporterExporter.h"

class DVTSVImporterExporter {
public:
    static QByteArray exportTable(const QString& table, KTDatabase* database);
    static DVCSVImportJob::Result importData(const QByteArray& data, const QString& table, const QStringList& names,
                                             const QStringList& types, const QList<bool>& enabled,
                                             KTDatabase* database, QProgressBar* progress = nullptr);
};
