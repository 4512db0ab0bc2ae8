#pragma once
// A document with its database on a temporary file and a table of every field type, for the
// table data view tests.

#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "platform/KTList.h"
#include "platform/testing/KTTestWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join("|").toStdString() << ']'; }

// Lets the event loop run for ms milliseconds: for the checks that something does not happen
// meanwhile. What a test waits for, it waits for with KTTestWait::until.
inline void waitFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct RecordsDocument {
    RecordsDocument()
    {
        db = std::make_unique<KTDatabase>(dir.filePath(QStringLiteral("MainDatabase")));
        db->setDocument(&doc);
        doc.setDatabase(db.get());
        db->open();
    }
    ~RecordsDocument() { doc.setDatabase(nullptr); }

    // A table design with its SQL table: "id" first, then the fields given as "Name:Type".
    KTDict addTable(const QString& name, const QStringList& fields, const QList<KTDict>& extras = {})
    {
        KTList list = KTList::make();
        list.append(KTDict{{"Name", "id"}, {"Type", "Primary Key"}});
        for (int i = 0; i < fields.size(); ++i) {
            KTDict f{{"Name", fields[i].section(':', 0, 0)}, {"Type", fields[i].section(':', 1)},
                     {"Yes Value", "Yes"}, {"No Value", "No"}};
            if (i < extras.size())
                f.addEntries(extras[i]);
            list.append(f);
        }
        const KTDict design{{"Name", name}, {"Fields", list}};
        db->createTableFromDesign(design);
        doc.tables().append(design);
        return design;
    }

    // Inserts rows of stored texts in one transaction ("" leaves a value NULL).
    void addRows(const QString& table, const QStringList& columns, const QList<QStringList>& rows)
    {
        QStringList quoted, marks;
        for (const QString& c : columns) {
            quoted << KTDatabase::quoteIdentifier(c);
            marks << "?";
        }
        const QString sql = QString("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(KTDatabase::quoteIdentifier(table), quoted.join(", "), marks.join(", "));
        db->beginTransaction();
        for (const QStringList& row : rows) {
            QVariantList values;
            for (const QString& v : row)
                values << (v.isEmpty() ? QVariant() : QVariant(v));
            db->executeQuery(sql, values);
        }
        db->commit();
    }

    // n rows of "Title" texts "Row 1" .. "Row n" in a table of that one Text field.
    void addNumberedTable(const QString& name, int n)
    {
        addTable(name, {"Title:Text", "Price:Number"});
        db->beginTransaction();
        db->executeQuery(QString("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                                 "INSERT INTO %2 (Title, Price) SELECT 'Row ' || x, x FROM c")
                             .arg(n)
                             .arg(KTDatabase::quoteIdentifier(name)));
        db->commit();
    }

    QTemporaryDir dir;
    MyDocument doc;
    std::unique_ptr<KTDatabase> db;
};
