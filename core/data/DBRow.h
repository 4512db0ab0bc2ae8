#pragma once
// One row of a DBCursor. A row keeps its cursor's data alive, so it may outlive the cursor.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class DBRow {
public:
    // The values are kept as SQLite gave them, in UTF-8, one after another in one buffer, and
    // made texts only when asked for: reading a page costs little more than stepping it.
    struct Data {
        struct Value {
            qsizetype start = 0;
            qint32 length = -1;  // -1: SQL NULL
        };
        QStringList columns;        // in select order, as named by the result
        QHash<QString, int> index;  // first column of each name
        QByteArray bytes;           // the values' texts
        std::vector<Value> values;  // row after row, columns.size() each
        int rows = 0;
    };

    DBRow() = default;  // null row
    DBRow(std::shared_ptr<const Data> data, int row);

    bool isNull() const { return !d_; }
    explicit operator bool() const { return bool(d_); }

    // The value of a column as text; NULL reads as "<null>"; a name not in the result gives a
    // null QString.
    QString stringForColumn(const QString& name) const;
    // By position in the select list; a null QString when out of range.
    QString stringAt(int column) const;
    // Whether the value is SQL NULL (a missing column counts as NULL).
    bool isNullAt(int column) const;
    int columnCount() const;

private:
    std::shared_ptr<const Data> d_;
    int row_ = -1;
};
