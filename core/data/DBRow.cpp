/*
 * Reads single cells from a result buffer shared between rows, making text only on request. Values
 * lie row after row, so a cell is found at row times column count plus column: with 3 columns,
 * column 1 of row 2 is value 7.
 */
#include "core/data/DBRow.h"

DBRow::DBRow(std::shared_ptr<const Data> data, int row)
    : d_(std::move(data))
    , row_(row)
{
}

QString DBRow::stringForColumn(const QString& name) const
{
    if (!d_)
        return QString();
    const auto it = d_->index.constFind(name);
    if (it == d_->index.constEnd())
        return QString();
    return stringAt(it.value());
}

QString DBRow::stringAt(int column) const
{
    if (!d_ || column < 0 || column >= d_->columns.size())
        return QString();
    const Data::Value& value = d_->values[size_t(row_) * size_t(d_->columns.size()) + size_t(column)];
    if (value.length < 0)
        return QStringLiteral("<null>");
    // Non-null, so an empty value stays distinct from a missing column's null text.
    if (value.length == 0)
        return QStringLiteral("");
    return QString::fromUtf8(d_->bytes.constData() + value.start, value.length);
}

bool DBRow::isNullAt(int column) const
{
    if (!d_ || column < 0 || column >= d_->columns.size())
        return true;
    return d_->values[size_t(row_) * size_t(d_->columns.size()) + size_t(column)].length < 0;
}

int DBRow::columnCount() const
{
    return d_ ? int(d_->columns.size()) : 0;
}
