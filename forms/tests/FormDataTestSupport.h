/*
 * Ties a document to a database in a temporary directory, so that a test can make tables, rows and
 * forms and then check with SQL what a view did. Construction joins the two, opens the database
 * and puts in recorders for beeps and sheets; destruction takes them out again. Recorders and
 * settings are set process-wide, so two of these cannot record side by side. A test sets the
 * answer before the action that opens a sheet, and clears the changed mark before the step it
 * measures.
 */
#pragma once
// A document with its database on a temporary file, tables made from "Name:Type" lists and
// forms over them, for the form data view tests. Beeps and the answers of sheets are recorded.

#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "forms/data/DVFormDataController.h"
#include "platform/KTEnvironment.h"
#include "platform/KTList.h"
#include "platform/KTSettings.h"

#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <ostream>

// GoogleTest finds these by argument-dependent lookup, so that a failure prints readable text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join("|").toStdString() << ']'; }

struct FormDataDocument {
    FormDataDocument()
    {
        db = std::make_unique<KTDatabase>(dir.filePath(QStringLiteral("MainDatabase")));
        db->setDocument(&doc);
        doc.setDatabase(db.get());
        db->open();
        KTEnvironment::setBeepOverride([this] { ++beeps; });
        KTSettings::standard().setValue(QStringLiteral("Animations"), false);
        DVFormDataController::setSheetResponder([this](const QString& message, const QStringList& buttons) {
            sheets << message;
            // The first button gives 1, the second 0 and a third, or an answer not offered, -1.
            const int index = int(buttons.indexOf(answer));
            return index == 0 ? 1 : index == 1 ? 0 : -1;
        });
    }
    ~FormDataDocument()
    {
        DVFormDataController::setSheetResponder({});
        DVFormDataController::setPickResponder({});
        KTEnvironment::setBeepOverride({});
        KTSettings::standard().setValue(QStringLiteral("Animations"), true);
        KTSettings::standard().setValue(QStringLiteral("DVPromptWhenDelete"), QVariant());
        // The members go in reverse order, db before doc, so the document must let go of the
        // database first.
        doc.setDatabase(nullptr);
    }

    // A table design with its SQL table ("id" first, then "Name:Type" fields) and a form over it
    // named like the table.
    KTDict addTable(const QString& name, const QStringList& fields, bool withForm = true)
    {
        KTList list = KTList::make();
        list.append(KTDict{{"Name", "id"}, {"Type", "Primary Key"}});
        for (const QString& f : fields)
            list.append(KTDict{{"Name", f.section(':', 0, 0)}, {"Type", f.section(':', 1)}});
        const KTDict design{{"Name", name}, {"Fields", list}};
        db->createTableFromDesign(design);
        doc.tables().append(design);
        if (withForm)
            doc.forms().append(KTDict{{"Name", name}, {"Content Table", name}, {"Controls", KTList::make()}});
        return design;
    }

    void addRows(const QString& table, const QString& column, const QStringList& values)
    {
        // An empty value is bound as NULL, which is how a test makes a record without a label.
        for (const QString& v : values)
            db->executeQuery(QString("INSERT INTO %1 (%2) VALUES (?)")
                                 .arg(KTDatabase::quoteIdentifier(table), KTDatabase::quoteIdentifier(column)),
                             {v.isEmpty() ? QVariant() : QVariant(v)});
    }

    QStringList column(const QString& sql)
    {
        QStringList values;
        // A failed query gives an empty list, as does one without rows.
        if (auto rows = db->executeQuery(sql))
            for (int i = 0; i < rows->rowCount(); ++i)
                values << rows->rowAtIndex(i).stringAt(0);
        return values;
    }

    bool changed() const { return doc.isDocumentEdited(); }
    void markClean() { doc.setChanged(false); }

    QTemporaryDir dir;
    MyDocument doc;
    std::unique_ptr<KTDatabase> db;
    QWidget window;
    int beeps = 0;
    QStringList sheets;
    QString answer;  // the button the next sheets answer with
};
