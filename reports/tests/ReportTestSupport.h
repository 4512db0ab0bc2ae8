#pragma once
// A document with a small library (books, authors, a relationship between them and saved
// queries) for the report language tests, and helpers that evaluate report text.

#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "reports/language/DVCalculator.h"
#include "reports/language/DVReportData.h"
#include "reports/language/DVReportParser.h"

#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

struct ReportFixture {
    ReportFixture()
    {
        db = std::make_unique<KTDatabase>(dir.filePath(QStringLiteral("MainDatabase")));
        db->setDocument(&doc);
        doc.setDatabase(db.get());
        db->open();
        db->executeQuery(QStringLiteral("PRAGMA synchronous = OFF"));  // a test file needs no flushing
        // Saved queries of the tests carry their WHERE text ready made.
        DVReportData::setWhereBuilder([](const KTDict& query) { return DVWhereClause{query.string(QStringLiteral("Test Where")), {}}; });

        addTable("Books", {{"Title", "Text"}, {"Price", "Number"}, {"Published", "Date"}, {"InStock", "Yes/No"},
                           {"Author", "Relationship"}, {"Cover", "Image"}});
        addTable("Authors", {{"Name", "Text"}, {"Books", "Relationship"}});
        run("INSERT INTO `Books` (`id`,`Title`,`Price`,`Published`,`InStock`,`Author`) VALUES "
            "(1,'Dune',9.5,0,1,'1'),(2,'Emma',4,86400,0,'2'),(3,'it''s',12,NULL,1,'1,2'),(4,'apple',NULL,NULL,0,'')");
        run("INSERT INTO `Authors` (`id`,`Name`,`Books`) VALUES (1,'Herbert','1,3'),(2,'Austen','2,3')");
        KTDict line{{"Start Table", "Books"}, {"Start Field", "Author"}, {"End Table", "Authors"}, {"End Field", "Books"}};
        KTList lines = KTList::make();
        lines.append(line);
        KTDict relationships = KTDict::make();
        relationships.set(QStringLiteral("Lines"), lines);
        doc.setRelationships(relationships);
    }

    ~ReportFixture()
    {
        DVReportData::setWhereBuilder(nullptr);
    }

    void run(const QString& sql)
    {
        db->executeQuery(sql);
        ASSERT_TRUE(db->lastSucceeded()) << sql.toStdString() << ": " << db->lastError().toStdString();
    }

    // A table with an "id" field followed by the given fields (name, type), in SQL and in the
    // designs.
    void addTable(const QString& name, const QList<QPair<QString, QString>>& fields)
    {
        KTList list = KTList::make();
        list.append(field(QStringLiteral("id"), QStringLiteral("Primary Key")));
        for (const auto& [fieldName, type] : fields)
            list.append(field(fieldName, type));
        KTDict design{{QStringLiteral("Name"), name}, {QStringLiteral("Fields"), list}};
        ASSERT_TRUE(db->createTableFromDesign(design));
        doc.tables().append(design);
    }

    static KTDict field(const QString& name, const QString& type)
    {
        return KTDict{{QStringLiteral("Name"), name},
                      {QStringLiteral("Type"), type},
                      {QStringLiteral("Format"), QString()},
                      {QStringLiteral("Date Format"), QStringLiteral("Short")},
                      {QStringLiteral("Time Format"), QStringLiteral("None")},
                      {QStringLiteral("Yes Value"), QStringLiteral("Yes")},
                      {QStringLiteral("No Value"), QStringLiteral("No")}};
    }

    // A table "N" (or "N" and a number) of one Number field "V" holding the values (a text
    // each, as stored); its name.
    QString numbers(const QStringList& values, int number = 0)
    {
        const QString name = number ? QStringLiteral("N%1").arg(number) : QStringLiteral("N");
        addTable(name, {{QStringLiteral("V"), QStringLiteral("Number")}});
        for (const QString& v : values)
            db->executeQuery(QStringLiteral("INSERT INTO %1 (`V`) VALUES (?)").arg(DBDatabase::quoteIdentifier(name)), {v});
        return name;
    }

    void addQuery(const QString& name, const QString& table, const QString& where)
    {
        KTDict query{{QStringLiteral("Name"), name}, {QStringLiteral("Table Name"), table},
                     {QStringLiteral("Test Where"), where}};
        doc.queries().append(query);
    }

    // The evaluated text of a plain text.
    QString evaluate(const QString& text, const QString& contentTable = QString())
    {
        QTextDocument input;
        input.setPlainText(text);
        DVReportParser parser(input, contentTable, db.get());
        parser.parse();
        return parser.output()->toPlainText();
    }

    QTemporaryDir dir;
    MyDocument doc;
    std::unique_ptr<KTDatabase> db;
};
