/*
 * Moves tables to and from tab-separated bytes by running the CSV reader and writer over an
 * in-memory buffer with a tab as the separator. Both directions finish by putting the shared
 * separator back to a comma, so that a tab is not left behind for later CSV work.
 */
#include "exchange/DVTSVImporterExporter.h"

#include <QBuffer>

QByteArray DVTSVImporterExporter::exportTable(const QString& table, KTDatabase* database)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    DVCSVImporterExporter::writeTable(table, database, &buffer, QLatin1Char('\t'));
    DVCSVImporterExporter::setSepValsSeparator(QStringLiteral(","));
    return bytes;
}

DVCSVImportJob::Result DVTSVImporterExporter::importData(const QByteArray& data, const QString& table,
                                                         const QStringList& names, const QStringList& types,
                                                         const QList<bool>& enabled, KTDatabase* database,
                                                         QProgressBar* progress)
{
    // QBuffer wants a pointer to a non-const array, so it reads this copy.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    DVCSVImportJob::Result result = DVCSVImporterExporter::importDevice(buffer, QLatin1Char('\t'), table, names, types,
                                                                        enabled, database, progress);
    DVCSVImporterExporter::setSepValsSeparator(QStringLiteral(","));
    return result;
}
