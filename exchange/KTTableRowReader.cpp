/*
 * Prepares one SELECT over a table and steps through it, so that a writer can take the current
 * row's values column by column. The constructor does the SQL groundwork: it finds which columns
 * exist, builds the select list, counts the rows and leaves the statement ready, or leaves it null
 * with an error text. Each step then caches the row's storage classes, and the value methods
 * consult that cache before they ask SQLite for text, bytes or a double.
 */
#include "exchange/KTTableRowReader.h"

#include "core/data/KTDatabase.h"

#include <charconv>
#include <cmath>
#include <sqlite3.h>

namespace {

// SQLite's last failure on the connection in a person's words: a failed read told as one, damage
// as damage.
QString sqliteError(sqlite3* db)
{
    // SQLite keeps just the latest failure of a connection, so this is called straight after the
    // call that failed.
    return db ? DBDatabase::failureText(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)))
              : QStringLiteral("The database is not open.");
}

}  // namespace

KTTableRowReader::KTTableRowReader(KTDatabase* database, const QString& table, const QStringList& columns,
                                   const QHash<QString, QString>& expressions)
{
    sqlite3* db = database ? database->handle() : nullptr;
    if (!db) {
        error_ = QStringLiteral("The database is not open.");
        return;
    }
    const QString from = DBDatabase::quoteIdentifier(table);

    // The columns the table's SQL really has (a design may name a field it lacks).
    QStringList present;
    {
        sqlite3_stmt* probe = nullptr;
        // The probe is prepared but not stepped: the column names are known once the statement
        // compiles, so no row is read.
        const QByteArray sql = QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(from).toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &probe, nullptr) != SQLITE_OK) {
            error_ = QStringLiteral("The table \u201C%1\u201D cannot be read: %2").arg(table, sqliteError(db));
            sqlite3_finalize(probe);
            return;
        }
        // Names are kept in lower case because SQLite matches column names without regard to ASCII
        // case.
        for (int i = 0; i < sqlite3_column_count(probe); ++i)
            present.append(QString::fromUtf8(sqlite3_column_name(probe, i)).toLower());
        sqlite3_finalize(probe);
    }

    QStringList select;
    // One term per requested column, in the same order, so the caller's column index is also the
    // result index. For a, b, c where the table lacks b and `expressions` holds c, the terms are a
    // quoted, NULL, and c's expression.
    for (const QString& column : columns)
        select.append(!present.contains(column.toLower()) ? QStringLiteral("NULL")
                      : expressions.contains(column.toLower()) ? expressions.value(column.toLower())
                                                                : DBDatabase::quoteIdentifier(column));
    // A SELECT needs at least one term; a lone NULL still lets next() step through every row.
    if (select.isEmpty())
        select.append(QStringLiteral("NULL"));

    // Counting a large table is not free: the database keeps the count of tables it can name.
    if (DBDatabase::isValidIdentifier(table)) {
        rowCount_ = database->rowCountForTable(table);
    } else {
        sqlite3_stmt* count = nullptr;
        const QByteArray sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(from).toUtf8();
        // A count that fails leaves rowCount_ at 0 and sets no error, so the rows can still be
        // read.
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &count, nullptr) == SQLITE_OK
            && sqlite3_step(count) == SQLITE_ROW)
            rowCount_ = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
    }

    const QByteArray sql = QStringLiteral("SELECT %1 FROM %2").arg(select.join(QStringLiteral(", ")), from).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
        error_ = QStringLiteral("The table \u201C%1\u201D cannot be read: %2").arg(table, sqliteError(db));
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

KTTableRowReader::~KTTableRowReader()
{
    sqlite3_finalize(stmt_);
}

bool KTTableRowReader::next()
{
    if (!stmt_)
        return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        const int count = sqlite3_data_count(stmt_);
        types_.resize(size_t(count));
        // The classes are read before any value is fetched: once SQLite has converted a value, as
        // it does for an integer read as text, its reported type is undefined.
        for (int i = 0; i < count; ++i)
            types_[size_t(i)] = static_cast<unsigned char>(sqlite3_column_type(stmt_, i));
        return true;
    }
    // With the cache empty, type() answers kNull for every column, so nothing of the last row is
    // read after the end.
    types_.clear();
    if (rc != SQLITE_DONE)
        error_ = QStringLiteral("Reading the table failed: %1").arg(sqliteError(sqlite3_db_handle(stmt_)));
    return false;
}

QByteArrayView KTTableRowReader::utf8(int column) const
{
    if (isNull(column))
        return {};
    if (type(column) == kFloat) {
        // SQLite's own text of a REAL keeps 15 digits: 9007199254740993 would come back as
        // 9.00719925474099e+15 and the largest double as a number past it. The shortest text
        // that reads back as the same double is written instead.
        if (numbers_.size() <= size_t(column))
            numbers_.resize(size_t(column) + 1);
        // Each column has its own buffer, so the views of two REAL values in one row stay valid
        // side by side.
        QByteArray& text = numbers_[size_t(column)];
        text.resize(0);
        appendDecimal(text, sqlite3_column_double(stmt_, column));
        return text;
    }
    const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // The size is asked for after the text, since fetching the text may convert the value and the
    // size must be that of the converted UTF-8.
    const int size = sqlite3_column_bytes(stmt_, column);
    return chars ? QByteArrayView(chars, size) : QByteArrayView();
}

bool KTTableRowReader::number(int column, double* value) const
{
    // Text that looks like a number is refused, and *value is then left untouched.
    const int t = type(column);
    if (t != kInteger && t != kFloat)
        return false;
    *value = sqlite3_column_double(stmt_, column);
    return true;
}

QByteArrayView KTTableRowReader::bytes(int column) const
{
    if (isNull(column))
        return {};
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return data ? QByteArrayView(data, size) : QByteArrayView();
}

void KTTableRowReader::appendDecimal(QByteArray& out, double value)
{
    // Whole numbers (most dates and amounts) without making a text on the way.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
        // Below 1e15 a whole number has at most 15 digits and a sign, so it fits both qint64 and
        // this buffer: 1234.0 becomes "1234", while 2.5 and 1e15 take the path below.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, qint64(value)).ptr;
        out.append(digits, end - digits);
        return;
    }
    out.append(KTDatabase::decimalText(value).toLatin1());
}

bool KTTableRowReader::isNoValue(QByteArrayView text)
{
    // The match is exact: "<NULL>" or a single space counts as a value.
    return text.isEmpty() || text == QByteArrayView("<null>") || text == QByteArrayView("(null)");
}
