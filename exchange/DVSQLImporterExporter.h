#pragma once
// Writes one user table as an SQL script for another database system: the statement that
// creates the table, then one INSERT per row, each on a line of its own. The options' target
// (KT_SQL_Target) names the dialect: "MySQL", "PostgreSQL", "MS SQL Server" or "SQLite"; any
// other name gives a backquote dialect whose key column is TEXT.
//
// The script is outside-facing text: every name and every value is written so that, read by
// its database, it is exactly that name or value and never anything more. Rows stream from
// the database to the device.

#include "exchange/KTExportOptions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class KTDatabase;
class QIODevice;

class DVSQLImporterExporter {
public:
    enum class Dialect { MySQL, PostgreSQL, MSSQLServer, SQLite, Other };
    static Dialect dialectForTarget(const QString& target);

    // Writes the script of the table to the open device. Stops on a write failure or when the
    // progress callback answers false; what was written so far stays on the device (write
    // through a QSaveFile and commit only a finished export).
    static KTExportResult exportTable(const QString& table, KTDatabase* database, const KTDict& options,
                                      QIODevice* device, const KTExportProgress& progress = {});
    // The whole script as UTF-8 bytes (for small tables and tests); empty when it failed.
    static QByteArray exportTable(const QString& table, KTDatabase* database, const KTDict& options);

    // A table or column name between the dialect's identifier quotes, each such quote inside
    // doubled (a NUL, which no dialect takes in a name, is left out).
    static QByteArray identifier(const QString& name, Dialect dialect);
    // A text value (UTF-8) as an expression of the dialect that gives exactly that text.
    static QByteArray textLiteral(QByteArrayView utf8, Dialect dialect);
    // Binary bytes as the dialect's hex literal.
    static QByteArray binaryLiteral(QByteArrayView bytes, Dialect dialect);
    // A moment, in whole seconds since 1970-01-01 00:00 UTC, as the dialect stores a date.
    static QByteArray dateLiteral(qint64 secondsSince1970, Dialect dialect);
    // The column type of a field type in the dialect.
    static QString columnType(const QString& fieldType, Dialect dialect);
};
