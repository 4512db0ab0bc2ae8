#include "exchange/DVCSVImportJob.h"

#include "core/data/DBDatabase.h"
#include "core/data/KTDatabase.h"
#include "exchange/DVCSVParser.h"

#include <QDateTime>
#include <QIODevice>
#include <QStringDecoder>
#include <sqlite3.h>

namespace {

constexpr qint64 kChunk = 256 * 1024;

// Whether the bytes are UTF-8; a sequence cut off at the end counts as good.
bool isUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        int more = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (more < 0 || (more == 1 && c < 0xC2))
            return false;
        ++i;
        for (int k = 0; k < more; ++k, ++i) {
            if (i >= n)
                return true;
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
    }
    return true;
}

// Chooses the text encoding from the first bytes: UTF-8 (a BOM is dropped), or Latin-1 for
// older files that are not valid UTF-8. Later bytes that are not UTF-8 become U+FFFD.
class Decoder {
public:
    QString decode(const QByteArray& bytes)
    {
        if (!chosen_) {
            chosen_ = true;
            if (isUtf8(bytes))
                return decoder_.decode(bytes);
            decoder_ = QStringDecoder(QStringConverter::Latin1);
        }
        return decoder_.decode(bytes);
    }

private:
    bool chosen_ = false;
    QStringDecoder decoder_{QStringConverter::Utf8};
};

class Statement {
public:
    ~Statement() { sqlite3_finalize(stmt); }
    sqlite3_stmt* stmt = nullptr;
};

QString sqliteError(DBDatabase& db) { return QString::fromUtf8(sqlite3_errmsg(db.handle())); }

}  // namespace

QString DVCSVImportJob::storedForm(const QString& text, const QString& type)
{
    if (text.isEmpty())
        return text;
    if (type == QLatin1String("Yes/No"))
        return KTDatabase::yesNoFromBool(KTDatabase::truthValue(text));
    if (type == QLatin1String("Date")) {
        const QString trimmed = text.trimmed();
        QDateTime date = QDateTime::fromString(trimmed, Qt::ISODate);
        if (!date.isValid()) {
            const QDate day = QDate::fromString(trimmed, Qt::ISODate);
            if (day.isValid())
                date = day.startOfDay(Qt::UTC);
        }
        if (!date.isValid())
            date = QDateTime::fromString(trimmed, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return date.isValid() ? KTDatabase::stringFromDate(date) : text;
    }
    return text;
}

DVCSVImportJob::Result DVCSVImportJob::run(DBDatabase& db, QIODevice& source, const Request& request,
                                           const Progress& progress, const std::atomic_bool* cancel)
{
    Result result;
    auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    if (!db.isOpen()) {
        result.error = QStringLiteral("The database is not open.");
        return result;
    }
    if (!DBDatabase::isValidIdentifier(request.table)) {
        result.error = QStringLiteral("The table name may hold only letters, digits, spaces, underscores and hyphens.");
        return result;
    }
    const int positions = int(request.columnNames.size());
    if (request.columnEnabled.size() != positions || request.columnTypes.size() != positions) {
        result.error = QStringLiteral("The column lists do not match.");
        return result;
    }
    QList<int> used;
    QStringList quotedNames;
    for (int i = 0; i < positions; ++i) {
        if (!request.columnEnabled.at(i))
            continue;
        if (!DBDatabase::isValidIdentifier(request.columnNames.at(i))) {
            result.error = QStringLiteral("The column name “%1” is not allowed.").arg(request.columnNames.at(i));
            return result;
        }
        used.append(i);
        quotedNames.append(DBDatabase::quoteIdentifier(request.columnNames.at(i)));
    }

    // The table and its rows are one transaction (a savepoint when one is open already).
    const bool nested = db.inTransaction();
    const bool begun = nested ? (db.executeQuery(QStringLiteral("SAVEPOINT kelto_import")), db.lastSucceeded())
                              : db.beginExclusiveTransaction();
    if (!begun) {
        result.error = db.lastError();
        return result;
    }
    auto undo = [&db, nested] {
        if (nested) {
            db.executeQuery(QStringLiteral("ROLLBACK TO kelto_import"));
            db.executeQuery(QStringLiteral("RELEASE kelto_import"));
        } else {
            db.rollback();
        }
    };

    db.executeQuery(QStringLiteral("CREATE TABLE %1 (%2)").arg(DBDatabase::quoteIdentifier(request.table), request.columnsSql));
    if (!db.lastSucceeded()) {
        result.error = db.lastError();
        undo();
        return result;
    }

    Statement insert;
    if (!used.isEmpty()) {
        QStringList marks;
        for (int k = 0; k < used.size(); ++k)
            marks.append(QStringLiteral("?"));
        const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(DBDatabase::quoteIdentifier(request.table), quotedNames.join(QStringLiteral(", ")),
                                        marks.join(QStringLiteral(", ")))
                                   .toUtf8();
        if (sqlite3_prepare_v2(db.handle(), sql.constData(), int(sql.size()), &insert.stmt, nullptr) != SQLITE_OK) {
            result.error = sqliteError(db);
            undo();
            return result;
        }
    }

    QString failure;
    bool stoppedByCancel = false;
    QList<QString> values(used.size());
    DVCSVParser::Limits limits;
    limits.maxFields = qMax(positions, 1);
    limits.maxFieldLength = request.maxFieldLength;  // fields past the columns are dropped while reading
    DVCSVParser parser(request.delimiter, limits);
    parser.setHandler([&](const QStringList& record) {
        if (parser.recordCount() == 1)
            return true;  // the header named the columns
        if ((parser.recordCount() & 1023) == 0 && cancelled()) {
            stoppedByCancel = true;
            return false;
        }
        bool any = false;
        for (int k = 0; k < used.size(); ++k) {
            const int position = used.at(k);
            values[k] = storedForm(position < record.size() ? record.at(position) : QString(), request.columnTypes.at(position));
            any = any || !values[k].isEmpty();
        }
        if (!any)
            return true;  // nothing to store: a blank or delimiters-only line
        for (int k = 0; k < used.size(); ++k)
            sqlite3_bind_text16(insert.stmt, k + 1, values[k].utf16(), int(values[k].size() * 2), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(insert.stmt);
        sqlite3_reset(insert.stmt);
        if (rc != SQLITE_DONE) {
            failure = QStringLiteral("Record %1 could not be stored: %2").arg(parser.recordCount() - 1).arg(sqliteError(db));
            return false;
        }
        ++result.rows;
        return true;
    });

    Decoder decoder;
    const qint64 total = source.isSequential() ? 0 : source.size();
    qint64 done = 0;
    bool going = true;
    while (going) {
        if (cancelled()) {
            stoppedByCancel = true;
            break;
        }
        const QByteArray bytes = source.read(kChunk);
        if (bytes.isEmpty()) {
            if (source.atEnd() || source.isSequential() || bytes.isNull())
                going = parser.finish();
            break;
        }
        done += bytes.size();
        going = parser.feed(decoder.decode(bytes));
        if (progress)
            progress(done, total);
    }
    if (stoppedByCancel || (!going && cancelled())) {
        result.cancelled = true;
        result.error = QStringLiteral("The import was cancelled.");
    } else if (!failure.isEmpty()) {
        result.error = failure;
    } else if (parser.failed()) {
        result.error = parser.error();
    }
    if (!result.error.isEmpty()) {
        sqlite3_finalize(insert.stmt);
        insert.stmt = nullptr;
        undo();
        result.rows = 0;
        return result;
    }
    sqlite3_finalize(insert.stmt);
    insert.stmt = nullptr;
    const bool committed = nested ? (db.executeQuery(QStringLiteral("RELEASE kelto_import")), db.lastSucceeded()) : db.commit();
    if (!committed) {
        result.error = db.lastError();
        undo();
        result.rows = 0;
        return result;
    }
    result.ok = true;
    return result;
}

QStringList DVCSVImportJob::readFirstRecord(QIODevice& source, QChar delimiter, qint64 maxBytes)
{
    const QList<QStringList> records = readRecords(source, delimiter, 1, maxBytes);
    if (records.isEmpty() || records.first().isEmpty())
        return {QString()};
    return records.first();
}

QList<QStringList> DVCSVImportJob::readRecords(QIODevice& source, QChar delimiter, int count, qint64 maxBytes)
{
    QList<QStringList> records;
    DVCSVParser::Limits limits;
    limits.maxFieldLength = maxBytes;
    DVCSVParser parser(delimiter, limits);
    parser.setHandler([&](const QStringList& record) {
        records.append(record);
        return records.size() < count;
    });
    Decoder decoder;
    qint64 read = 0;
    bool going = count > 0;
    while (going && read < maxBytes) {
        const QByteArray bytes = source.read(qMin(kChunk, maxBytes - read));
        if (bytes.isEmpty())
            break;
        read += bytes.size();
        going = parser.feed(decoder.decode(bytes));
    }
    if (going)
        parser.finish();
    return records;
}
