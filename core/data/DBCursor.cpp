/*
 * Keeps a query result in one block: value texts run together in a byte buffer, their offsets and
 * lengths follow row after row, and an index maps column names to positions, so setColumns() must
 * come before the first endRow().
 */
#include "core/data/DBCursor.h"

DBCursor::DBCursor()
    : d_(std::make_shared<DBRow::Data>())
{
}

int DBCursor::rowCount() const
{
    return d_->rows;
}

DBRow DBCursor::rowAtIndex(int index) const
{
    if (index < 0 || index >= rowCount())
        return DBRow();
    return DBRow(d_, index);
}

QStringList DBCursor::valuesForColumn(const QString& name) const
{
    QStringList values;
    const auto it = d_->index.constFind(name);
    if (it == d_->index.constEnd())
        return values;
    values.reserve(rowCount());
    for (int r = 0; r < rowCount(); ++r)
        values.append(DBRow(d_, r).stringAt(it.value()));
    return values;
}

QStringList DBCursor::columnNames() const
{
    return d_->index.keys();
}

int DBCursor::columnCount() const
{
    return int(d_->index.size());
}

QStringList DBCursor::orderedColumnNames() const
{
    return d_->columns;
}

void DBCursor::setColumns(const QStringList& names)
{
    d_->columns = names;
    d_->index.clear();
    for (int i = 0; i < names.size(); ++i) {
        // A repeated name keeps its first position: for a, b, a the index holds only a at 0 and b
        // at 1, while each row still takes 3 values.
        if (!d_->index.contains(names[i]))
            d_->index.insert(names[i], i);
    }
}

void DBCursor::appendText(const char* utf8, int bytes)
{
    const qsizetype start = d_->bytes.size();
    if (bytes > 0)
        d_->bytes.append(utf8, bytes);
    d_->values.push_back({start, qMax(bytes, 0)});
}

void DBCursor::appendNull()
{
    d_->values.push_back({});
}

void DBCursor::endRow()
{
    // A row short of the columns is filled with no values; one past them is cut.
    const size_t end = size_t(d_->rows + 1) * size_t(d_->columns.size());
    // With 3 columns and one row ended, end is 6: two new values are padded from 5, four are cut
    // from 7.
    d_->values.resize(end);
    ++d_->rows;
}
