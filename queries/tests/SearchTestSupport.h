#pragma once
// A document with a database on a temporary file whose object lists the search tests fill, and
// which records the objects it is asked to open instead of opening views.

#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "platform/testing/KTTestWait.h"

#include <QApplication>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join("|").toStdString() << ']'; }

class OpeningRecorder : public MyDocument {
public:
    QStringList opened;
    bool alsoOpen = false;  // also run the document's own opening
    void switchToTableEditView(const QString& name) override
    {
        opened << "table:" + name;
        if (alsoOpen)
            MyDocument::switchToTableEditView(name);
    }
    void switchToQueryView(const QString& name) override
    {
        opened << "query:" + name;
        if (alsoOpen)
            MyDocument::switchToQueryView(name);
    }
    void switchToFormDataView(const QString& name) override { opened << "form:" + name; }
    void switchToReportView(const QString& name, QObject*) override { opened << "report:" + name; }
    void switchToScriptView(const QString& name) override { opened << "script:" + name; }
};

struct SearchDocument {
    SearchDocument()
    {
        db = std::make_unique<KTDatabase>(dir.filePath(QStringLiteral("MainDatabase")));
        db->setDocument(&doc);
        doc.setDatabase(db.get());
        db->open();
    }
    ~SearchDocument() { doc.setDatabase(nullptr); }

    // A table design with an id and the given fields ("Name:Type"; Text when no type), its
    // SQL table, and one row per list of values.
    void addTable(const QString& name, const QStringList& fields, const QList<QStringList>& rows = {})
    {
        KTList designFields = KTList::make();
        designFields.append(KTDict{{"Name", "id"}, {"Type", "Primary Key"}});
        QStringList columns, sqlColumns{"`id` INTEGER PRIMARY KEY AUTOINCREMENT"};
        for (const QString& f : fields) {
            const QString fieldName = f.section(':', 0, 0);
            const QString type = f.contains(':') ? f.section(':', 1) : QStringLiteral("Text");
            designFields.append(KTDict{{"Name", fieldName}, {"Type", type}});
            sqlColumns << KTDatabase::quoteIdentifier(fieldName) + " TEXT";
            columns << KTDatabase::quoteIdentifier(fieldName);
        }
        doc.tables().append(KTDict{{"Name", name}, {"Fields", designFields}});
        db->executeQuery(QString("CREATE TABLE %1 (%2)").arg(KTDatabase::quoteIdentifier(name), sqlColumns.join(", ")));
        for (const QStringList& row : rows) {
            QVariantList values;
            QStringList marks;
            for (const QString& v : row) {
                values << v;
                marks << "?";
            }
            db->executeQuery(QString("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(KTDatabase::quoteIdentifier(name), columns.mid(0, row.size()).join(", "), marks.join(", ")),
                             values);
        }
    }
    void add(KTList list, const KTDict& record) { list.append(record); }

    QTemporaryDir dir;
    OpeningRecorder doc;
    std::unique_ptr<KTDatabase> db;
};
