#pragma once
// A document whose database holds one table written straight through SQLite, so that names and
// values may hold what the table designer never lets through (quotes, backquotes, NUL, bytes).

#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

struct ExportFixture {
    struct Field {
        QString name;
        QString type;
        KTDict extra = KTDict();
    };

    ExportFixture()
    {
        db = std::make_unique<KTDatabase>(dir.filePath(QStringLiteral("MainDatabase")));
        db->setDocument(&doc);
        doc.setDatabase(db.get());
        db->open();
        // Test tables need no durability: writes without waiting for the disk.
        sqlite3_exec(db->handle(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    }

    // The table's SQL (each field's usual column type) and its design, "id" first.
    void addTable(const QString& name, const QList<Field>& fields)
    {
        table = name;
        KTList list = KTList::make();
        QStringList columns;
        for (const Field& f : QList<Field>{{QStringLiteral("id"), QStringLiteral("Primary Key")}} + fields) {
            KTDict design{{QStringLiteral("Name"), f.name}, {QStringLiteral("Type"), f.type},
                          {QStringLiteral("Yes Value"), QStringLiteral("Yes")},
                          {QStringLiteral("No Value"), QStringLiteral("No")}};
            for (auto it = f.extra.begin(); it != f.extra.end(); ++it)
                design.set(it.key(), it.value());
            list.append(design);
            columns << DBDatabase::quoteIdentifier(f.name) + ' ' + KTDatabase::sqlTypeForFieldType(f.type);
        }
        doc.tables().append(KTDict{{QStringLiteral("Name"), name}, {QStringLiteral("Fields"), list}});
        exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(DBDatabase::quoteIdentifier(name), columns.join(", ")));
    }

    void exec(const QString& sql)
    {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(db->handle(), sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
    }

    // One row: an invalid QVariant is NULL, a QByteArray binary, a QString text (NUL and all),
    // numbers as numbers.
    void insert(const QVariantList& values)
    {
        QStringList marks;
        for (int i = 0; i < values.size(); ++i)
            marks << QStringLiteral("?");
        const QByteArray sql = QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                   .arg(DBDatabase::quoteIdentifier(table), marks.join(", "))
                                   .toUtf8();
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db->handle(), sql.constData(), -1, &stmt, nullptr), SQLITE_OK);
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values[i];
            if (!v.isValid()) {
                sqlite3_bind_null(stmt, i + 1);
            } else if (v.typeId() == QMetaType::QByteArray) {
                const QByteArray b = v.toByteArray();
                sqlite3_bind_blob(stmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            } else if (v.typeId() == QMetaType::QString) {
                const QByteArray t = v.toString().toUtf8();
                sqlite3_bind_text(stmt, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            } else if (v.typeId() == QMetaType::Double) {
                sqlite3_bind_double(stmt, i + 1, v.toDouble());
            } else {
                sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
            }
        }
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
    }

    QTemporaryDir dir;
    MyDocument doc;
    std::unique_ptr<KTDatabase> db;
    QString table;
};
