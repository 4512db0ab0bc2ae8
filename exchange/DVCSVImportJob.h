#pragma once
// One import of delimited text into a new table: the table is created and every record after
// the header is inserted inside one transaction, so that a failure, a malformed file or a
// cancel leaves the database as it was. The text is read from a device a piece at a time and
// never held whole; values are bound to a prepared INSERT, names quoted by the database layer.
//
// run() works on any open connection. The import sheet runs it on a worker thread with a
// connection of its own to the document's database file, so the window stays responsive; the
// table design is added to the document afterwards, on the window's thread.

#include "platform/KTDict.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class DBDatabase;
class QIODevice;

class DVCSVImportJob {
public:
    struct Request {
        QChar delimiter = QLatin1Char(',');
        QString table;
        // The table's column definitions (as the table designer makes them).
        QString columnsSql;
        // One entry per field position of the file.
        QStringList columnNames;
        QStringList columnTypes;
        QList<bool> columnEnabled;
        // A longer field (an unclosed quote in a large file) stops the import.
        qsizetype maxFieldLength = 64 * 1024 * 1024;
    };
    struct Result {
        bool ok = false;
        bool cancelled = false;
        QString error;  // what went wrong, for the user
        qint64 rows = 0;
    };
    // Progress: bytes read so far and the device's size (0 when unknown).
    using Progress = std::function<void(qint64 done, qint64 total)>;

    static Result run(DBDatabase& db, QIODevice& source, const Request& request, const Progress& progress = {},
                      const std::atomic_bool* cancel = nullptr);

    // The first record of a text (the column names), reading at most maxBytes of the device;
    // an empty text gives one empty name.
    static QStringList readFirstRecord(QIODevice& source, QChar delimiter, qint64 maxBytes = 16 * 1024 * 1024);
    // The first records of a text (at most count), reading at most maxBytes.
    static QList<QStringList> readRecords(QIODevice& source, QChar delimiter, int count,
                                          qint64 maxBytes = 16 * 1024 * 1024);

    // A field text in the stored form of the column's type: dates written as ISO dates become
    // seconds since 2001, Yes/No values "1" or "0"; anything else stays as read.
    static QString storedForm(const QString& text, const QString& type);
};
