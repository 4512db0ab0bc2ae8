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
    const auto& value = d_->rows[size_t(row_)][size_t(column)];
    if (!value)
        return QStringLiteral("<null>");
    return value->isNull() ? QStringLiteral("") : *value;
}

bool DBRow::isNullAt(int column) const
{
    if (!d_ || column < 0 || column >= d_->columns.size())
        return true;
    return !d_->rows[size_t(row_)][size_t(column)].has_value();
}

int DBRow::columnCount() const
{
    return d_ ? int(d_->columns.size()) : 0;
}
