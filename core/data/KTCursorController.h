#pragma once
// What a table data view keeps about its rows: the database, the table name, its query text,
// the current cursor and the view itself as delegate (not owned).

#include "core/data/DBDatabase.h"

#include <QObject>
#include <QPointer>
#include <QString>

class KTDatabase;

class KTCursorController {
public:
    KTCursorController();

    QString tableName() const { return tableName_; }
    void setTableName(const QString& name) { tableName_ = name; }
    KTDatabase* db() const { return db_; }
    void setDb(KTDatabase* db) { db_ = db; }
    QString queryString() const { return queryString_; }
    void setQueryString(const QString& query) { queryString_ = query; }
    DBCursorRef cursor() const { return cursor_; }
    void setCursor(const DBCursorRef& cursor) { cursor_ = cursor; }
    QObject* delegate() const { return delegate_.data(); }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

private:
    QString tableName_ = QStringLiteral("");
    KTDatabase* db_ = nullptr;
    DBCursorRef cursor_;
    QString queryString_ = QStringLiteral("");
    QPointer<QObject> delegate_;
};
