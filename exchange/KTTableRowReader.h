#pragma once
// Reads the rows of one user table one at a time, straight from SQLite, for the writers that
// export a table: nothing but the current row is held, whatever the table's size.
//
// Values are read as SQLite stores them: NULL, text (as its UTF-8 bytes, numbers included) or
// binary bytes. Numbers stored as REAL read as their shortest text that gives the same double
// back. The bytes of a value stay valid until the next step.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class KTDatabase;
struct sqlite3_stmt;

class KTTableRowReader {
public:
    // The columns in the given order; a column the table's SQL lacks reads as NULL, and one named
    // in `expressions` (by its name in lower case) as that SQL expression. Rows come in the order
    // the database gives them.
    KTTableRowReader(KTDatabase* database, const QString& table, const QStringList& columns,
                     const QHash<QString, QString>& expressions = {});
    ~KTTableRowReader();
    KTTableRowReader(const KTTableRowReader&) = delete;
    KTTableRowReader& operator=(const KTTableRowReader&) = delete;

    // False when the table could not be read (error() tells why).
    bool isValid() const { return stmt_ != nullptr; }
    QString error() const { return error_; }
    // The table's row count when reading began.
    qint64 rowCount() const { return rowCount_; }

    // Steps to the next row; false at the end, or on a read error (error() is then set).
    bool next();

    bool isNull(int column) const { return type(column) == kNull; }
    bool isBinary(int column) const { return type(column) == kBlob; }
    // The value as stored text (a REAL in its shortest exact form); empty for NULL.
    QByteArrayView utf8(int column) const;
    QString text(int column) const { return QString::fromUtf8(utf8(column)); }
    // The raw bytes of a binary value.
    QByteArrayView bytes(int column) const;

    // Stored text that reads as no value: empty, "<null>" or "(null)".
    static bool isNoValue(QByteArrayView text);

    // A value stored as a number (INTEGER or REAL), as a double; false for other values.
    bool number(int column, double* value) const;
    // Appends the shortest text of a double that reads back as the same double.
    static void appendDecimal(QByteArray& out, double value);

private:
    // SQLite's storage classes (SQLITE_INTEGER .. SQLITE_NULL), read once per row and column.
    enum : unsigned char { kInteger = 1, kFloat = 2, kText = 3, kBlob = 4, kNull = 5 };
    int type(int column) const
    {
        return column >= 0 && size_t(column) < types_.size() ? types_[size_t(column)] : int(kNull);
    }

    sqlite3_stmt* stmt_ = nullptr;
    std::vector<unsigned char> types_;  // the storage class of each value of the current row
    mutable std::vector<QByteArray> numbers_;  // the text of each REAL read in this row
    QString error_;
    qint64 rowCount_ = 0;
};
