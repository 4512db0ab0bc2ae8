#include "core/data/DVDBTable.h"

#include "core/data/KTDatabase.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kNoRowId = std::numeric_limits<qint64>::min();

// Whether the query reads the whole table as it stands: one SELECT of plain columns from that
// table, with nothing after the table's name. Only then do row id ranges give the same rows as
// the query's own order would.
bool readsWholeTable(const QString& query, const QString& table)
{
    static const QRegularExpression form(QStringLiteral("^\\s*select\\s+([^()]*?)\\s+from\\s+(.+?)\\s*;?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = form.match(query);
    if (!m.hasMatch())
        return false;
    static const QRegularExpression distinct(QStringLiteral("^\\s*(distinct|all)\\b"), QRegularExpression::CaseInsensitiveOption);
    if (distinct.match(m.captured(1)).hasMatch() || m.captured(1).contains(QLatin1Char(';')))
        return false;
    const QString from = m.captured(2);
    if (from == DBDatabase::quoteIdentifier(table))
        return true;
    // Unquoted, only a name of letters, digits and underscores is read by SQLite as the table
    // ("x.y" names the table y of the schema x, "a b" an alias).
    if (from != table)
        return false;
    for (const QChar c : table)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    return true;
}

}  // namespace

DVDBTable::DVDBTable(KTDatabase* database, const QString& table, const QString& query)
    : database_(database)
    , table_(table)
    , cursor_(std::make_shared<DBCursor>())
{
    setQuery(query);
}

void DVDBTable::setQuery(const QString& query)
{
    query_ = query;
    byRowId_ = database_ && DBDatabase::isValidIdentifier(table_) && readsWholeTable(query_, table_);
    if (byRowId_) {
        // A column of its own named like the row id would hide it.
        for (const QString& column : database_->columnsForTable(table_))
            if (column.compare(QLatin1String("_rowid_"), Qt::CaseInsensitive) == 0)
                byRowId_ = false;
    }
}

void DVDBTable::setRowCacheSize(int size)
{
    if (size >= 1)
        rowCacheSize_ = size;
}

qint64 DVDBTable::tableRowCount() const
{
    return database_ ? database_->rowCountForTable(table_) : 0;
}

DVDBTable::Range DVDBTable::range() const
{
    Range r;
    r.location = qint64(page_) * rowCacheSize_;
    const qint64 n = pageRowCount_ >= 0 ? pageRowCount_ : tableRowCount();
    r.length = std::clamp<qint64>(n - r.location, 0, rowCacheSize_);
    return r;
}

std::optional<qint64> DVDBTable::rowIdAtPosition(qint64 position, quint64 version, qint64 n)
{
    if (!database_ || position < 0)
        return std::nullopt;
    const QString table = DBDatabase::qualifiedName(table_);
    if (version != rowSetVersion_ || rowIds_.empty()) {
        rowIds_.clear();
        rowSetVersion_ = version;
        // Row ids without gaps (no row ever deleted) give any position at once.
        DBCursorRef ends = database_->executeQuery(QStringLiteral("SELECT min(_rowid_), max(_rowid_) FROM %1").arg(table));
        if (!ends || ends->rowCount() == 0 || n == 0) {
            dense_ = false;
            rowIds_[-1] = kNoRowId;  // marks the kept state as read
            return std::nullopt;
        }
        firstRowId_ = ends->rowAtIndex(0).stringAt(0).toLongLong();
        dense_ = ends->rowAtIndex(0).stringAt(1).toLongLong() - firstRowId_ + 1 == n;
        rowIds_[-1] = kNoRowId;
    }
    if (dense_)
        return position < n ? std::optional<qint64>(firstRowId_ + position) : std::nullopt;
    // Walk on from the nearest position found before: paging forward walks one page.
    auto known = rowIds_.upper_bound(position);
    --known;  // the entry at -1 is always there
    const qint64 from = known->first < 0 ? kNoRowId : known->second;
    const qint64 skip = known->first < 0 ? position : position - known->first;
    DBCursorRef row = database_->executeQuery(
        QStringLiteral("SELECT _rowid_ FROM %1 WHERE _rowid_ >= ? ORDER BY _rowid_ LIMIT 1 OFFSET ?").arg(table),
        {from, skip});
    if (!row || row->rowCount() == 0)
        return std::nullopt;
    const qint64 id = row->rowAtIndex(0).stringAt(0).toLongLong();
    rowIds_[position] = id;
    return id;
}

void DVDBTable::setPage(int page)
{
    page_ = page;
    quint64 version = 0;
    pageRowCount_ = database_ ? database_->rowCountForTable(table_, &version) : 0;
    const Range r = range();
    DBCursorRef rows;
    if (database_ && byRowId_) {
        const qint64 first = r.length > 0 ? rowIdAtPosition(r.location, version, pageRowCount_).value_or(std::numeric_limits<qint64>::max())
                                          : std::numeric_limits<qint64>::max();
        rows = database_->executeQuery(query_ + QStringLiteral(" WHERE _rowid_ >= ? ORDER BY _rowid_ LIMIT ?"),
                                       {first, r.length});
        if (!rows)
            byRowId_ = false;  // not a table with row ids after all: page by offset
    }
    if (database_ && !byRowId_)
        rows = database_->executeQuery(query_ + QStringLiteral(" LIMIT ?, ?"), {r.location, r.length});
    cursor_ = rows ? rows : std::make_shared<DBCursor>();
}

void DVDBTable::update()
{
    setPage(page_);
}

void DVDBTable::setPageWithRow(qint64 row)
{
    setPage(pageOfRow(row));
}

int DVDBTable::pageOfRow(qint64 row) const
{
    return int(row / rowCacheSize_);
}

int DVDBTable::numberOfPages() const
{
    const qint64 n = tableRowCount();
    return int((n + rowCacheSize_ - 1) / rowCacheSize_);
}

QString DVDBTable::dbValueForColumn(const QString& column, qint64 row)
{
    const QString name = table_ + QLatin1Char('.') + column;
    const Range r = range();
    if (row >= r.location && row < r.location + r.length && cursor_ && row - r.location < cursor_->rowCount())
        return cursor_->rowAtIndex(int(row - r.location)).stringForColumn(name);
    if (!database_ || row < 0)
        return QString();
    DBCursorRef one;
    if (byRowId_) {
        quint64 version = 0;
        const qint64 n = database_->rowCountForTable(table_, &version);
        const std::optional<qint64> id = rowIdAtPosition(row, version, n);
        if (!id)
            return QString();
        one = database_->executeQuery(query_ + QStringLiteral(" WHERE _rowid_ = ?"), {*id});
    } else {
        one = database_->executeQuery(query_ + QStringLiteral(" LIMIT ?, 1"), {row});
    }
    if (!one)
        return QString();
    return one->rowAtIndex(0).stringForColumn(name);
}
