#pragma once
// A document with its database on a temporary file, for the data tests.

#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"

#include <QTemporaryDir>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join("|").toStdString() << ']'; }

struct KTDatabaseFixture {
    KTDatabaseFixture()
    {
        db = std::make_unique<KTDatabase>(dir.filePath(QStringLiteral("MainDatabase")));
        db->setDocument(&doc);
        doc.setDatabase(db.get());
        db->open();
    }

    // A field design with every key a writer gives a field.
    static KTDict field(const QString& name, const QString& type, const KTDict& extra = KTDict())
    {
        KTDict f{{QStringLiteral("Name"), name},        {QStringLiteral("Type"), type},
                 {QStringLiteral("Unique"), false},     {QStringLiteral("Not Null"), false},
                 {QStringLiteral("Default"), QString()}, {QStringLiteral("Check"), QString()},
                 {QStringLiteral("Regex"), QString()},  {QStringLiteral("Format"), QString()},
                 {QStringLiteral("Yes Value"), QStringLiteral("Yes")},
                 {QStringLiteral("No Value"), QStringLiteral("No")}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            f.set(it.key(), it.value());
        return f;
    }

    // Appends a table design with an "id" field followed by the given fields.
    KTDict addTable(const QString& name, const QList<KTDict>& fields)
    {
        KTList list = KTList::make();
        list.append(field(QStringLiteral("id"), QStringLiteral("Primary Key")));
        for (const KTDict& f : fields)
            list.append(f);
        KTDict table{{QStringLiteral("Name"), name}, {QStringLiteral("Fields"), list}};
        doc.tables().append(table);
        return table;
    }

    QTemporaryDir dir;
    MyDocument doc;
    std::unique_ptr<KTDatabase> db;
};
