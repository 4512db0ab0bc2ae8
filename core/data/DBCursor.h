#pragma once
// The rows of one query result, all read at once. Columns are named as the result names them:
// a column taken straight from a table as "table.column", any other by its expression text
// ("COUNT(*)") or its alias.

#include "core/data/DBRow.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class DBCursor {
public:
    DBCursor();

    int rowCount() const;
    // The row at an index; a null row past the end.
    DBRow rowAtIndex(int index) const;
    // The values of one column in row order (NULL as "<null>"); empty for an unknown name.
    QStringList valuesForColumn(const QString& name) const;
    // The result's distinct column names, in no fixed order, and their number.
    QStringList columnNames() const;
    int columnCount() const;
    // The result's columns in select order, each as the result names it (may repeat).
    QStringList orderedColumnNames() const;

    // Building (the database layer fills a cursor while it steps a statement): the columns,
    // then the values of each row in column order, each a UTF-8 text or no value (SQL NULL),
    // each row ended by endRow().
    void setColumns(const QStringList& names);
    void appendText(const char* utf8, int bytes);
    void appendNull();
    void endRow();

private:
    std::shared_ptr<DBRow::Data> d_;
};
