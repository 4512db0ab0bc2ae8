/*
 * Moves tables between the database and delimited text. Export reads a table with one SELECT and
 * streams each row through a KTExportSink as UTF-8, quoting values by one rule that exists twice,
 * for UTF-8 bytes and for QString. Import turns names, types and enabled flags into a table
 * design, hands the SQL made from it to DVCSVImportJob, and registers the same design with the
 * database only once the job has succeeded. The overloads without a separator parameter use a
 * process-wide one kept behind a mutex.
 */
#include "exchange/DVCSVImporterExporter.h"
#include "core/data/KTTableName.h"

#include <algorithm>

#include "core/data/KTDatabase.h"
#include "core/data/KTFieldFormatting.h"
#include "exchange/KTTableRowReader.h"
#include "exchange/KTExportSink.h"

#include <QBuffer>
#include <QDateTime>
#include <QMutex>
#include <QProgressBar>
#include <sqlite3.h>
#include <vector>

namespace {

// SQLite's last failure on the connection in a person's words, as every reader of the program
// tells it: a failed read as one, damage as damage.
QString failureWords(sqlite3* db)
{
    // Code and message both describe the connection's latest failed call, so this has to run
    // before anything else uses the connection.
    return DBDatabase::failureText(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

// Guards separatorValue: both accessors lock it, and the getter hands out a copy, so no caller
// holds a reference to the shared string.
QMutex separatorLock;
QString separatorValue = QStringLiteral(",");

const QString kName = QStringLiteral("Name");
const QString kType = QStringLiteral("Type");

// The comparison is exact and case-sensitive. Columns of these types are exported as a placeholder
// such as "<image>" unless formatted output is asked for.
bool isMediaType(const QString& type)
{
    return type == QLatin1String("Image") || type == QLatin1String("Audio") || type == QLatin1String("Video") ||
           type == QLatin1String("Attachment");
}

// Builds one field of a table design. With key set, the field is both unique and not null;
// imported columns get neither constraint, so duplicates and empty values in the file are
// accepted.
KTDict importedField(const QString& name, const QString& type, bool key)
{
    KTDict field{{kName, name},
                 {kType, type},
                 {QStringLiteral("Default"), QString()},
                 {QStringLiteral("Check"), QString()},
                 {QStringLiteral("Regex"), QString()},
                 {QStringLiteral("Format"), QString()},
                 {QStringLiteral("Yes Value"), QStringLiteral("Yes")},
                 {QStringLiteral("No Value"), QStringLiteral("No")},
                 {QStringLiteral("Unique"), key},
                 {QStringLiteral("Not Null"), key}};
    // The key field carries its role in its type, so this entry is written for ordinary fields
    // only.
    if (!key)
        field.set(QStringLiteral("Primary Key"), false);
    // Imported numbers keep their fraction on screen (an empty format shows whole numbers).
    if (type == QLatin1String("Number"))
        field.set(QStringLiteral("Format"), QStringLiteral("Decimal"));
    return field;
}

// Appends a stored value, quoted when it holds the separator, a double quote or a line break
// (LF, VT, FF, CR, U+0085, U+2028, U+2029), with its double quotes doubled.
void appendQuotedUtf8(KTExportSink& sink, QByteArrayView utf8, char separator)
{
    // Plain char may be signed, in which case comparisons with lead bytes such as 0xC2 would never
    // match; hence the unsigned view.
    const auto* p = reinterpret_cast<const uchar*>(utf8.data());
    const qsizetype n = utf8.size();
    bool quote = false;
    // Works on bytes without decoding: U+0085 is C2 85, and U+2028 and U+2029 are E2 80 A8 and E2
    // 80 A9. The index checks keep a value that ends in a cut sequence from being read past its
    // end.
    for (qsizetype i = 0; i < n && !quote; ++i) {
        const uchar c = p[i];
        if (c == uchar(separator) || c == '"' || (c >= 0x0A && c <= 0x0D))
            quote = true;
        else if (c == 0xC2 && i + 1 < n && p[i + 1] == 0x85)
            quote = true;
        else if (c == 0xE2 && i + 2 < n && p[i + 1] == 0x80 && (p[i + 2] == 0xA8 || p[i + 2] == 0xA9))
            quote = true;
    }
    if (!quote) {
        sink.append(utf8);
        return;
    }
    sink.append('"');
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != '"')
            continue;
        // Each piece runs up to and including a quote, and a second quote follows it. For a"b the
        // pieces are a" then " then b, which gives "a""b" with the outer quotes.
        sink.append(utf8.sliced(from, i + 1 - from));
        sink.append('"');
        from = i + 1;
    }
    sink.append(utf8.sliced(from));
    sink.append('"');
}

}  // namespace

QString DVCSVImporterExporter::sepValsSeparator()
{
    QMutexLocker lock(&separatorLock);
    return separatorValue;
}

void DVCSVImporterExporter::setSepValsSeparator(const QString& separator)
{
    QMutexLocker lock(&separatorLock);
    // An empty separator falls back to the comma, so the stored value always has a first
    // character.
    separatorValue = separator.isEmpty() ? QStringLiteral(",") : separator;
}

// The same quoting rule as appendQuotedUtf8, on UTF-16 text; the two must change together, or the
// output would depend on which path a value took. With ';' as separator, 5" pipe becomes "5""
// pipe", while a,b stays as it is.
QString DVCSVImporterExporter::quotedValue(const QString& value, QChar separator)
{
    bool quote = false;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (c == separator || u == '"' || (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029) {
            quote = true;
            break;
        }
    }
    if (!quote)
        return value;
    QString out = value;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

bool DVCSVImporterExporter::writeTable(const QString& table, KTDatabase* database, QIODevice* out, QChar separator,
                                       QString* error)
{
    const KTExportResult result = exportTable(table, database, separator, out);
    // The error text is touched only on failure, so a caller's string keeps its old content after
    // a success.
    if (!result.ok() && error)
        *error = result.error;
    return result.ok();
}

KTExportResult DVCSVImporterExporter::exportTable(const QString& table, KTDatabase* database, QChar separator,
                                                  QIODevice* out, const KTExportProgress& progress, const KTDict& options)
{
    const bool fieldNames = options.boolValue(KTExportOptions::kDelimitedFieldNames);
    const bool formatted = options.boolValue(KTExportOptions::kDelimitedFormatData);
    KTExportResult result;
    // Marks the shared result as failed and returns a copy of it, so rows already counted stay in
    // the result when a read fails part-way.
    auto fail = [&result](const QString& text) {
        result.status = KTExportResult::Failed;
        result.error = text;
        return result;
    };
    if (!database || !database->isOpen() || !out)
        return fail(QStringLiteral("The database is not open."));
    if (!out->isWritable())
        return fail(QStringLiteral("The file is not open for writing."));
    if (!KTDatabase::isValidIdentifier(table))
        return fail(QStringLiteral("“%1” is not a table name.").arg(table));
    const QStringList names = database->namesForTable(table);
    // No field names can mean a missing table or one without columns; only the first is an error.
    // The second returns at once and writes nothing, not even a header line.
    if (names.isEmpty()) {
        if (!database->tablesList().contains(table))
            return fail(QStringLiteral("The table “%1” does not exist.").arg(table));
        return result;
    }
    QStringList columns;
    QList<bool> media;
    QStringList placeholders;
    std::vector<KTFieldFormatting> formattings;
    // Names, media flags, placeholders, formattings and the SELECT's columns are all built in this
    // order, so one index i serves them all below. One unusable name fails the export before any
    // output.
    for (const QString& name : names) {
        if (!KTDatabase::isValidIdentifier(name))
            return fail(QStringLiteral("“%1” is not a field name.").arg(name));
        columns.append(KTDatabase::quoteIdentifier(name));
        const QString type = database->typeForTable(table, name);
        media.append(isMediaType(type));
        placeholders.append(QLatin1Char('<') + type.toLower() + QLatin1Char('>'));
        // Filled only for formatted output, so it may be indexed only where formatted is true.
        if (formatted)
            formattings.emplace_back(*database, table, name);
    }
    // The count serves progress reports alone. If the query fails, total stays 0 and the export
    // goes on; finalizing a null statement does nothing.
    qint64 total = 0;
    if (progress) {
        const QByteArray countSql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(KTDatabase::quoteIdentifier(table)).toUtf8();
        sqlite3_stmt* count = nullptr;
        if (sqlite3_prepare_v2(database->handle(), countSql.constData(), int(countSql.size()), &count, nullptr) == SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW)
            total = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
    }
    const QByteArray sql =
        QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), KTDatabase::quoteIdentifier(table)).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(database->handle(), sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        const QString message = failureWords(database->handle());
        sqlite3_finalize(stmt);
        return fail(message);
    }
    // A first report before any output lets the caller cancel with nothing written.
    if (progress && !progress(0, total)) {
        sqlite3_finalize(stmt);
        result.status = KTExportResult::Cancelled;
        return result;
    }
    // Rows are written as they are read, straight into the output buffer as UTF-8: the text of
    // a large table is never held whole here, and no text is made for a stored value on its way.
    // Every line, the last included, ends with a line feed.
    KTExportSink sink(out);
    // Every byte of a multi-byte UTF-8 character is 0x80 or above, so an ASCII separator can be
    // searched for bytewise. A separator such as '§' takes two bytes, so those values go through
    // QString and quotedValue instead; the comma set here is then unused.
    const bool asciiSeparator = separator.unicode() < 0x80;
    const char separatorByte = asciiSeparator ? char(separator.unicode()) : ',';
    const QByteArray separatorUtf8 = QString(separator).toUtf8();
    std::vector<QByteArray> placeholderBytes;
    for (const QString& placeholder : placeholders)
        placeholderBytes.push_back(placeholder.toUtf8());
    auto appendValue = [&](QByteArrayView utf8) {
        if (asciiSeparator)
            appendQuotedUtf8(sink, utf8, separatorByte);
        else
            sink.appendText(quotedValue(QString::fromUtf8(utf8), separator));
    };
    if (fieldNames) {
        for (int i = 0; i < names.size(); ++i) {
            if (i)
                sink.append(separatorUtf8);
            sink.appendText(quotedValue(names.at(i), separator));
        }
        sink.append('\n');
    }
    // Kept outside the loop because stored may point into it until the value is written, and so
    // that its memory serves again for the next number.
    QByteArray number;
    // Outlives the loop so that the code after it can tell a finished read (SQLITE_DONE) from a
    // read error and from a break on a failed sink, where it is still SQLITE_ROW.
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int i = 0; i < names.size(); ++i) {
            if (i)
                sink.append(separatorUtf8);
            // The type is asked for before any text is fetched, since SQLite leaves it undefined
            // once a conversion has taken place.
            const int storage = sqlite3_column_type(stmt, i);
            // The separator is already out, so skipping the value keeps the columns aligned: 1,
            // NULL, 2 gives 1,,2.
            if (storage == SQLITE_NULL)  // an SQL NULL is written as an empty value
                continue;
            if (media.at(i) && !formatted) {
                // A picture, sound or file is named by its kind; an empty one writes nothing.
                bool empty = true;
                if (storage == SQLITE_BLOB) {
                    empty = sqlite3_column_bytes(stmt, i) == 0;
                } else {
                    // Text is fetched before its length: sqlite3_column_text may convert the
                    // value, and sqlite3_column_bytes then gives the size of the converted form.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                    empty = !text || KTTableRowReader::isNoValue(QByteArrayView(text, sqlite3_column_bytes(stmt, i)));
                }
                if (!empty)
                    sink.append(placeholderBytes[size_t(i)]);
                continue;
            }
            QByteArrayView stored;
            if (storage == SQLITE_FLOAT) {
                // SQLite gives a whole number of a REAL column as "34.0" and keeps 15 digits;
                // the stored form is "34", and other numbers are written in full.
                number.resize(0);
                KTTableRowReader::appendDecimal(number, sqlite3_column_double(stmt, i));
                stored = number;
            } else {
                // The view points into SQLite's own memory, valid only until the next step or
                // finalize, so the value must be written within this pass.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                stored = text ? QByteArrayView(text, sqlite3_column_bytes(stmt, i)) : QByteArrayView();
            }
            // Quoting comes after formatting because a format can bring in the separator itself:
            // 1,234 in a comma-separated file must go out as "1,234".
            if (formatted) {
                const QString value = KTTableRowReader::isNoValue(stored)
                    ? QString()
                    : formattings[size_t(i)].textForStored(QString::fromUtf8(stored));
                sink.appendText(quotedValue(value, separator));
            } else {
                appendValue(stored);
            }
        }
        sink.append('\n');
        if (sink.failed())
            break;
        ++result.rows;
        // Asking every 256 rows keeps the callback's cost low; a cancel is therefore noticed up to
        // 255 rows late.
        if (progress && result.rows % 256 == 0 && !progress(result.rows, total)) {
            sqlite3_finalize(stmt);
            result.status = KTExportResult::Cancelled;
            return result;
        }
    }
    if (!sink.failed() && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        // A read that failed part-way writes no file that looks whole, and says why.
        const QString message = failureWords(database->handle());
        // The message is taken first, while the connection still reports the failed step.
        sqlite3_finalize(stmt);
        return fail(message);
    }
    sqlite3_finalize(stmt);
    // The sink buffers, so a write error may surface only here; success must not be reported
    // before this flush.
    if (!sink.flush())
        return fail(sink.error());
    // Brings the count to its end: 300 rows are reported as 0, 256 and 300. A refusal here still
    // makes the result Cancelled, although every row has been flushed.
    if (progress && !progress(result.rows, total)) {
        result.status = KTExportResult::Cancelled;
        return result;
    }
    return result;
}

QByteArray DVCSVImporterExporter::exportTable(const QString& table, KTDatabase* database)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QString separator = sepValsSeparator();
    // Only the first character of the separator string is used.
    writeTable(table, database, &buffer, separator.isEmpty() ? QLatin1Char(',') : separator.at(0));
    return bytes;
}

QStringList DVCSVImporterExporter::firstRecord(const QString& text, QChar delimiter)
{
    // The buffer refers to this array without owning it, so the array has to be declared first and
    // outlive it.
    QByteArray bytes = text.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return DVCSVImportJob::readFirstRecord(buffer, delimiter);
}

// Makes the design of the new table: an "id" key first, then the enabled columns in file order. A
// missing flag counts as enabled and a missing type as Text, so names A, B, C with flags true,
// false give id, A and C.
KTDict DVCSVImporterExporter::designForImport(const QString& table, const QStringList& names, const QStringList& types,
                                              const QList<bool>& enabled)
{
    KTList fields = KTList::make();
    fields.append(importedField(QStringLiteral("id"), QStringLiteral("Primary Key"), true));
    for (int i = 0; i < names.size(); ++i) {
        if (i < enabled.size() && !enabled.at(i))
            continue;
        fields.append(importedField(names.at(i), types.value(i, QStringLiteral("Text")), false));
    }
    return KTDict{{kName, table}, {QStringLiteral("Creation Date"), QDateTime::currentDateTime()}, {QStringLiteral("Fields"), fields}};
}

DVCSVImportJob::Request DVCSVImporterExporter::requestForImport(const QString& table, const QStringList& names,
                                                                const QStringList& types, const QList<bool>& enabled,
                                                                KTDatabase* database, QChar delimiter)
{
    // Names, types and flags go in whole, disabled columns included, since the job matches them to
    // the file by field position; only the SQL leaves the disabled ones out.
    DVCSVImportJob::Request request;
    request.delimiter = delimiter;
    request.table = table;
    request.columnNames = names;
    request.columnTypes = types;
    request.columnEnabled = enabled;
    // Without a database columnsSql stays null, which importDevice takes as a sign that the
    // columns cannot be made.
    if (database)
        request.columnsSql = database->columnsSqlForDesign(designForImport(table, names, types, enabled));
    return request;
}

DVCSVImportJob::Result DVCSVImporterExporter::importDevice(QIODevice& source, QChar delimiter, const QString& table,
                                                           const QStringList& names, const QStringList& types,
                                                           const QList<bool>& enabled, KTDatabase* database,
                                                           QProgressBar* progress)
{
    DVCSVImportJob::Result result;
    if (!database) {
        result.error = QStringLiteral("The document has no database.");
        return result;
    }
    const QStringList tables = database->tablesList();
    // Checked before the job starts, so a name already in use is refused without opening a
    // transaction.
    if (!KTTableName::namedIn(tables, table).isNull()) {
        result.error = QStringLiteral("The table name you chose already exists. Please choose another one.");
        return result;
    }
    const DVCSVImportJob::Request request = requestForImport(table, names, types, enabled, database, delimiter);
    if (request.columnsSql.isNull()) {
        result.error = QStringLiteral("The columns of the table cannot be made from these names and types.");
        return result;
    }
    DVCSVImportJob::Progress report;
    if (progress)
        report = [progress](qint64 done, qint64 total) {
            // A scale of 1000 steps keeps the value within an int however large the file is: 512
            // of 2048 bytes shows as 250. An unknown size sets the maximum to 0, which Qt shows as
            // a busy bar.
            progress->setMaximum(total > 0 ? 1000 : 0);
            progress->setValue(total > 0 ? int(done * 1000 / total) : 0);
        };
    result = DVCSVImportJob::run(*database, source, request, report);
    // The design is built again from the same arguments, so its fields match the table just
    // created. After a failure or a cancel the job has rolled the table back, and registering a
    // design would describe a table that does not exist.
    if (result.ok)
        adoptImportedTable(designForImport(table, names, types, enabled), database);
    return result;
}

DVCSVImportJob::Result DVCSVImporterExporter::importData(const QByteArray& data, const QString& table,
                                                         const QStringList& names, const QStringList& types,
                                                         const QList<bool>& enabled, KTDatabase* database,
                                                         QProgressBar* progress)
{
    // QBuffer needs a non-const array; the copy shares its data with the original, and opening it
    // read-only keeps the bytes from being duplicated.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const QString separator = sepValsSeparator();
    return importDevice(buffer, separator.isEmpty() ? QLatin1Char(',') : separator.at(0), table, names, types, enabled,
                        database, progress);
}

void DVCSVImporterExporter::adoptImportedTable(const KTDict& design, KTDatabase* database)
{
    if (!database)
        return;
    // The design goes in first, because the index update is given nothing but the table's name.
    database->createTableDesign(design);
    database->updateUniqueIndexes(design.string(kName));
}
