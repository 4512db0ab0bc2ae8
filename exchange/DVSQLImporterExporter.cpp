#include "exchange/DVSQLImporterExporter.h"

#include "core/data/KTDatabase.h"
#include "exchange/KTTableExportRun.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace {

using Dialect = DVSQLImporterExporter::Dialect;

// Seconds from 1970-01-01 to 2001-01-01 00:00 UTC, where stored dates count from.
constexpr qint64 kReferenceOffset = 978307200;

char hexDigit(int v)
{
    return "0123456789abcdef"[v & 15];
}

void appendHex(QByteArray& out, QByteArrayView bytes)
{
    out.reserve(out.size() + bytes.size() * 2);
    for (char c : bytes) {
        out.append(hexDigit(uchar(c) >> 4));
        out.append(hexDigit(uchar(c)));
    }
}

// Characters that cannot stand in a plain quoted literal of the dialect, written by its
// character function instead: NUL (it ends the text for many readers), CR and LF (each INSERT
// keeps to one line; in MS SQL Server a backslash before a line break would join the lines, and
// a line "GO" inside a value would split the batch).
bool needsCharFunction(char c)
{
    return c == '\0' || c == '\n' || c == '\r';
}

// 'text' || char(n) || 'text' (SQLite), N'text' + NCHAR(n) + N'text' (MS SQL Server).
QByteArray concatenatedLiteral(QByteArrayView utf8, Dialect dialect)
{
    const bool mssql = dialect == Dialect::MSSQLServer;
    const QByteArray open = mssql ? QByteArray("N'") : QByteArray("'");
    const QByteArray join = mssql ? QByteArray(" + ") : QByteArray("||");
    const char* charFunction = mssql ? "NCHAR(" : "char(";

    QByteArray out;
    out.reserve(utf8.size() + 8);
    int parts = 0;
    bool inQuote = false;
    for (char c : utf8) {
        if (needsCharFunction(c)) {
            if (inQuote) {
                out.append('\'');
                inQuote = false;
            }
            if (parts++)
                out.append(join);
            out.append(charFunction).append(QByteArray::number(int(uchar(c)))).append(')');
            continue;
        }
        if (!inQuote) {
            if (parts++)
                out.append(join);
            out.append(open);
            inQuote = true;
        }
        if (c == '\'')
            out.append('\'');
        out.append(c);
    }
    if (inQuote)
        out.append('\'');
    if (parts == 0)
        return open + '\'';
    // A concatenation of short texts is cut at 4000 characters unless one part is of MAX size.
    if (mssql && parts > 1)
        out.prepend("CAST(N'' AS NVARCHAR(MAX)) + ");
    return out;
}

QByteArray mysqlLiteral(QByteArrayView utf8)
{
    // Quotes are doubled rather than backslashed, so the literal ends in the same place whether
    // or not the server reads backslashes as escapes.
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out.append('\'');
    for (char c : utf8) {
        switch (c) {
        case '\'': out.append("''"); break;
        case '\\': out.append("\\\\"); break;
        case '\0': out.append("\\0"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\x1a': out.append("\\Z"); break;
        default: out.append(c);
        }
    }
    out.append('\'');
    return out;
}

QByteArray postgresLiteral(QByteArrayView utf8)
{
    // PostgreSQL text holds no NUL: it is left out. A text with a backslash or a line break is
    // written as an escape string (E'...'), whose backslashes mean the same whatever the
    // server's standard_conforming_strings says.
    bool escape = false;
    for (char c : utf8)
        escape = escape || c == '\\' || c == '\n' || c == '\r';
    QByteArray out;
    out.reserve(utf8.size() + 3);
    out.append(escape ? "E'" : "'");
    for (char c : utf8) {
        switch (c) {
        case '\'': out.append("''"); break;
        case '\0': break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        default: out.append(c);
        }
    }
    out.append('\'');
    return out;
}

// The stored date text as whole seconds since 1970, to the nearest second; false when the
// text is no number.
bool secondsFromSince2001(double since2001, qint64* seconds)
{
    if (!std::isfinite(since2001) || std::fabs(since2001) > 1e15)
        return false;
    *seconds = std::llround(since2001 + double(kReferenceOffset));
    return true;
}

bool secondsSince1970(QByteArrayView stored, qint64* seconds)
{
    bool ok = false;
    const double since2001 = stored.trimmed().toDouble(&ok);
    return ok && secondsFromSince2001(since2001, seconds);
}

// Most values need no escape: they go into the output between plain quotes, with no text made
// on the way; the others take the dialect's literal.
void appendTextLiteral(KTExportSink& out, QByteArrayView utf8, Dialect dialect)
{
    for (char c : utf8) {
        if (c == '\'' || c == '\\' || uchar(c) < 0x20) {
            out.append(DVSQLImporterExporter::textLiteral(utf8, dialect));
            return;
        }
    }
    if (dialect == Dialect::MSSQLServer)
        out.append('N');
    out.append('\'');
    out.append(utf8);
    out.append('\'');
}

// What a column's values are written as.
enum class ColumnKind { Text, Media, Date, Number };

}  // namespace

DVSQLImporterExporter::Dialect DVSQLImporterExporter::dialectForTarget(const QString& target)
{
    if (target == QLatin1String("MySQL"))
        return Dialect::MySQL;
    if (target == QLatin1String("PostgreSQL"))
        return Dialect::PostgreSQL;
    if (target == QLatin1String("MS SQL Server"))
        return Dialect::MSSQLServer;
    if (target == QLatin1String("SQLite"))
        return Dialect::SQLite;
    return Dialect::Other;
}

QByteArray DVSQLImporterExporter::identifier(const QString& name, Dialect dialect)
{
    const char quote = (dialect == Dialect::PostgreSQL || dialect == Dialect::MSSQLServer) ? '"' : '`';
    const QByteArray utf8 = name.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out.append(quote);
    for (char c : utf8) {
        if (c == '\0')
            continue;
        if (c == quote)
            out.append(quote);
        out.append(c);
    }
    out.append(quote);
    return out;
}

QByteArray DVSQLImporterExporter::textLiteral(QByteArrayView utf8, Dialect dialect)
{
    switch (dialect) {
    case Dialect::MySQL: return mysqlLiteral(utf8);
    case Dialect::PostgreSQL: return postgresLiteral(utf8);
    case Dialect::MSSQLServer:
    case Dialect::SQLite:
    case Dialect::Other: break;
    }
    return concatenatedLiteral(utf8, dialect);
}

QByteArray DVSQLImporterExporter::binaryLiteral(QByteArrayView bytes, Dialect dialect)
{
    QByteArray out;
    switch (dialect) {
    case Dialect::PostgreSQL:
        out = "decode('";
        appendHex(out, bytes);
        out.append("', 'hex')");
        return out;
    case Dialect::MSSQLServer:
        out = "0x";
        appendHex(out, bytes);
        return out;
    case Dialect::MySQL:
    case Dialect::SQLite:
    case Dialect::Other: break;
    }
    out = "X'";
    appendHex(out, bytes);
    out.append('\'');
    return out;
}

QByteArray DVSQLImporterExporter::dateLiteral(qint64 seconds, Dialect dialect)
{
    const QByteArray n = QByteArray::number(seconds);
    switch (dialect) {
    case Dialect::PostgreSQL:
        return "TIMESTAMP '1970-01-01 00:00:00' + INTERVAL '" + n + " seconds'";
    case Dialect::MySQL:
        return "TIMESTAMPADD(SECOND, " + n + ", '1970-01-01 00:00:00')";
    case Dialect::MSSQLServer: {
        // DATEADD takes a 32-bit count: whole days first, then the seconds of the last day.
        const qint64 days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
        const qint64 rest = seconds - days * 86400;
        return "DATEADD(SECOND, " + QByteArray::number(rest) + ", DATEADD(DAY, " + QByteArray::number(days)
            + ", CAST('1970-01-01' AS DATETIME2)))";
    }
    case Dialect::SQLite:
    case Dialect::Other: break;
    }
    return '\'' + n + '\'';
}

QString DVSQLImporterExporter::columnType(const QString& fieldType, Dialect dialect)
{
    if (fieldType == QLatin1String("Primary Key")) {
        switch (dialect) {
        case Dialect::MySQL: return QStringLiteral("INTEGER PRIMARY KEY auto_increment");
        case Dialect::PostgreSQL: return QStringLiteral("SERIAL PRIMARY KEY");
        case Dialect::MSSQLServer: return QStringLiteral("INTEGER PRIMARY KEY IDENTITY(1,1)");
        case Dialect::SQLite: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        case Dialect::Other: return QStringLiteral("TEXT");
        }
    }
    // Where the common type would not load or would lose data in a dialect, that dialect's own
    // type: PostgreSQL's REAL and MS SQL Server's REAL keep only six digits; MS SQL Server has no
    // BOOLEAN, its TIMESTAMP is a row version and its TEXT holds no Unicode; MySQL's TIMESTAMP
    // ends in 2038 and starts in 1970.
    if (fieldType == QLatin1String("Number")) {
        if (dialect == Dialect::PostgreSQL)
            return QStringLiteral("DOUBLE PRECISION");
        if (dialect == Dialect::MSSQLServer)
            return QStringLiteral("FLOAT");
        return QStringLiteral("REAL");
    }
    if (fieldType == QLatin1String("Date")) {
        if (dialect == Dialect::MySQL)
            return QStringLiteral("DATETIME");
        if (dialect == Dialect::MSSQLServer)
            return QStringLiteral("DATETIME2");
        return QStringLiteral("TIMESTAMP");
    }
    if (fieldType == QLatin1String("Yes/No"))
        return dialect == Dialect::MSSQLServer ? QStringLiteral("BIT") : QStringLiteral("BOOLEAN");
    return dialect == Dialect::MSSQLServer ? QStringLiteral("NVARCHAR(MAX)") : QStringLiteral("TEXT");
}

KTExportResult DVSQLImporterExporter::exportTable(const QString& table, KTDatabase* database, const KTDict& options,
                                                  QIODevice* device, const KTExportProgress& progress)
{
    KTTableExportRun run(table, database, device);
    if (!run.isOpen())
        return run.result();
    const QStringList& columns = run.columns();
    const QStringList& types = run.types();

    const Dialect dialect = dialectForTarget(options.value(KTExportOptions::kSQLTarget).toString());
    const bool ifNotExists = dialect != Dialect::PostgreSQL && dialect != Dialect::MSSQLServer;
    const QByteArray tableName = identifier(table, dialect);
    const int keyColumn = int(types.indexOf(QStringLiteral("Primary Key")));

    KTExportSink& out = run.out();
    KTTableRowReader& reader = run.reader();

    // The table statement.
    out.append(QByteArrayView("CREATE TABLE "));
    out.append(QByteArrayView(ifNotExists ? "IF NOT EXISTS" : ""));
    out.append(' ');
    out.append(tableName);
    out.append(QByteArrayView(" ("));
    QByteArray insertHead = "INSERT INTO " + tableName + " (";
    for (int i = 0; i < columns.size(); ++i) {
        const QByteArray name = identifier(columns[i], dialect);
        if (i) {
            out.append(QByteArrayView(", "));
            insertHead.append(", ");
        }
        out.append(name);
        out.append(' ');
        out.append(columnType(types[i], dialect).toUtf8());
        insertHead.append(name);
    }
    out.append(QByteArrayView(");\n\n"));
    insertHead.append(") VALUES (");

    // Rows keep their ids: MS SQL Server takes given values for its identity column only while
    // this is on.
    const bool identityInsert = dialect == Dialect::MSSQLServer && keyColumn >= 0;
    if (identityInsert)
        out.append("\nSET IDENTITY_INSERT " + tableName + " ON;\n\n");

    std::vector<ColumnKind> kinds;
    std::vector<QByteArray> placeholders;
    for (const QString& type : types) {
        placeholders.push_back(textLiteral(QByteArray('<' + type.toLower().toUtf8() + '>'), dialect));
        if (KTTableExportRun::isMediaType(type))
            kinds.push_back(ColumnKind::Media);
        else if (type == QLatin1String("Date"))
            kinds.push_back(ColumnKind::Date);
        else if (type == QLatin1String("Number") || type == QLatin1String("Yes/No"))
            kinds.push_back(ColumnKind::Number);
        else
            kinds.push_back(ColumnKind::Text);
    }
    // Dates in the SQLite form and unknown dialects are plain quoted numbers.
    const bool quotedDates = dialect == Dialect::SQLite || dialect == Dialect::Other;

    // Each row goes straight into the output buffer, piece by piece.
    auto writeRow = [&] {
        out.append(insertHead);
        for (int i = 0; i < int(kinds.size()); ++i) {
            if (i) {
                out.append(',');
                out.append(' ');
            }
            if (reader.isNull(i)) {
                out.append(QByteArrayView("NULL"));
                continue;
            }
            const ColumnKind kind = kinds[size_t(i)];
            if (kind == ColumnKind::Media) {
                // Media values are not exported: a quoted placeholder names the kind.
                if (reader.isBinary(i) ? reader.bytes(i).isEmpty() : KTTableRowReader::isNoValue(reader.utf8(i)))
                    out.append(QByteArrayView("NULL"));
                else
                    out.append(placeholders[size_t(i)]);
                continue;
            }
            if (reader.isBinary(i)) {
                out.append(binaryLiteral(reader.bytes(i), dialect));
                continue;
            }
            if (kind == ColumnKind::Date) {
                double since2001 = 0;
                qint64 seconds = 0;
                if (reader.number(i, &since2001) ? secondsFromSince2001(since2001, &seconds)
                                                 : secondsSince1970(reader.utf8(i), &seconds)) {
                    if (quotedDates) {
                        char digits[24];
                        const auto end = std::to_chars(digits, digits + sizeof digits, seconds).ptr;
                        out.append('\'');
                        out.append(QByteArrayView(digits, end - digits));
                        out.append('\'');
                    } else {
                        out.append(dateLiteral(seconds, dialect));
                    }
                    continue;
                }
            }
            const QByteArrayView stored = reader.utf8(i);
            if (kind != ColumnKind::Text && KTTableRowReader::isNoValue(stored)) {
                out.append(QByteArrayView("NULL"));
                continue;
            }
            appendTextLiteral(out, stored, dialect);
        }
        out.append(QByteArrayView(");\n"));
    };
    auto writeEnd = [&](qint64 rows) {
        if (identityInsert)
            out.append("\nSET IDENTITY_INSERT " + tableName + " OFF;\n");
        // Rows were given their ids: the key's sequence must start after the largest of them.
        if (dialect == Dialect::PostgreSQL && keyColumn >= 0 && rows > 0) {
            const QByteArray key = identifier(columns[keyColumn], dialect);
            out.append("\nSELECT setval(pg_get_serial_sequence(" + textLiteral(tableName, dialect) + ", "
                       + textLiteral(columns[keyColumn].toUtf8(), dialect) + "), COALESCE(MAX(" + key + "), 1), MAX("
                       + key + ") IS NOT NULL) FROM " + tableName + ";\n");
        }
    };
    return run.writeRows(progress, writeRow, writeEnd);
}

QByteArray DVSQLImporterExporter::exportTable(const QString& table, KTDatabase* database, const KTDict& options)
{
    return KTExportResult::bytesOf([&](QIODevice* device) { return exportTable(table, database, options, device); });
}
