#include "core/data/DVDBTable.h"

#include "core/data/KTDatabase.h"

#include <algorithm>

DVDBTable::DVDBTable(KTDatabase* database, const QString& table, const QString& query)
    : database_(database)
    , table_(table)
    , query_(query)
    , cursor_(std::make_shared<DBCursor>())
{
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

void DVDBTable::setPage(int page)
{
    page_ = page;
    pageRowCount_ = tableRowCount();
    const Range r = range();
    DBCursorRef rows;
    if (database_)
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
    DBCursorRef one = database_->executeQuery(query_ + QStringLiteral(" LIMIT ?, 1"), {row});
    if (!one)
        return QString();
    return one->rowAtIndex(0).stringForColumn(name);
}
