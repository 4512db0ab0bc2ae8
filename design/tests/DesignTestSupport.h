/*
 * Lets tests drive a real designer against a real database and then check three logs: SQL run,
 * calls to the host, and alerts raised. The fixture links document and database, traces
 * statements, and answers alerts from a queue instead of showing them. A test usually makes its
 * tables, opens a designer, acts on it, then compares the logs. Designers point back into the
 * fixture, so they must be destroyed before it.
 */
#pragma once
// A document with its database on a temporary file, a designer on it, and a log of the SQL
// statements the database runs.

#include "core/data/KTDatabase.h"
#include "design/DVTableDesignDocumentHost.h"
#include "document/MyDocument.h"
#include "design/DVTableDesignView.h"
#include "design/FieldDesign.h"
#include "platform/KTSettings.h"

#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <memory>
#include <ostream>
#include <sqlite3.h>

// GoogleTest finds these overloads by argument type when an assertion fails, and prints readable
// text with them.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join("|").toStdString() << ']'; }

// The document's side, recording what the designer asks of it.
class RecordingHost : public DVTableDesignDocumentHost {
public:
    RecordingHost(MyDocument* doc, QStringList* calls)
        : DVTableDesignDocumentHost(doc)
        , calls_(calls)
    {
    }
    // Logged and then passed on, so the document really changes; itemDidRename below is only
    // logged.
    void setChanged(bool changed) override
    {
        *calls_ << QStringLiteral("setChanged");
        DVTableDesignDocumentHost::setChanged(changed);
    }
    void itemDidRename(const QString& kind, const QString& oldName, const QString& newName, QObject*) override
    {
        *calls_ << QStringLiteral("itemDidRename(%1,%2,%3)").arg(kind, oldName, newName);
    }
    bool renameTable(const QString& oldName, const QString& newName, QObject* sender, QString* error) override
    {
        *calls_ << QStringLiteral("renameTable(%1,%2)").arg(oldName, newName);
        return DVTableDesignDocumentHost::renameTable(oldName, newName, sender, error);
    }
    void setTabLabel(QObject*, const QString& label) override { *calls_ << QStringLiteral("label(%1)").arg(label); }
    void closeTab(QObject*) override { *calls_ << QStringLiteral("closeTab"); }
    bool removeTableNamed(const QString& name) override
    {
        *calls_ << QStringLiteral("removeTableNamed(%1)").arg(name);
        // Nothing is deleted: the caller is told that the removal did not happen.
        return false;
    }
    void switchToTableEditView(const QString& name) override { *calls_ << QStringLiteral("tableEdit(%1)").arg(name); }
    void switchToFormDesignView(const QString& name) override { *calls_ << QStringLiteral("formDesign(%1)").arg(name); }

private:
    QStringList* calls_;
};

struct DesignFixture {
    DesignFixture()
    {
        KTSettings::standard().setValue("Animations", false);
        db = std::make_unique<KTDatabase>(dir.filePath(QStringLiteral("MainDatabase")));
        db->setDocument(&doc);
        doc.setDatabase(db.get());
        db->open();
        db->executeQuery("PRAGMA synchronous = OFF");
        sqlite3_trace_v2(db->handle(), SQLITE_TRACE_STMT, &DesignFixture::trace, this);
        DVTableDesignView::setResponder([this](const QString& title, const QString&, const QStringList& buttons) {
            alerts << title;
            // Each alert uses up one queued answer, so with answers {"Cancel"} the first alert
            // gets "Cancel" and the second its first button.
            return answers.isEmpty() ? buttons.value(0) : answers.takeFirst();
        });
    }
    // The responder is static and captures this fixture, so it must not outlive it.
    ~DesignFixture() { DVTableDesignView::setResponder({}); }

    static int trace(unsigned, void* context, void*, void* text)
    {
        // For SQLITE_TRACE_STMT the last argument is the SQL text before parameters are filled in,
        // so bound values appear as placeholders.
        static_cast<DesignFixture*>(context)->statements << QString::fromUtf8(static_cast<const char*>(text));
        return 0;
    }

    // The statements that make, change or copy tables (indexes left out).
    QStringList designStatements() const
    {
        QStringList out;
        for (const QString& s : statements)
            if (s.startsWith("CREATE TABLE") || s.startsWith("ALTER TABLE") || s.startsWith("DROP TABLE")
                || s.startsWith("INSERT INTO `"))
                out << s;
        return out;
    }

    // A designer of the named table (a new table for an empty name).
    std::unique_ptr<DVTableDesignView> open(const QString& name = {})
    {
        auto designer = std::make_unique<DVTableDesignView>(name, db.get(), nullptr,
                                                            std::make_unique<RecordingHost>(&doc, &calls));
        return designer;
    }

    // A stored table: its design (an "id" field and the given fields) and its SQL table.
    void makeTable(const QString& name, const QList<QPair<QString, QString>>& fields)
    {
        KTList list = KTList::make();
        list.append(FieldDesign::idField());
        for (const auto& f : fields) {
            KTDict field = FieldDesign::newField();
            field.set("Name", f.first);
            field.set("Type", f.second);
            list.append(field);
        }
        KTDict table{{"Name", name}, {"Fields", list}};
        // A failed ASSERT returns from this function only: the design is not added to the
        // document, but the calling test runs on.
        ASSERT_TRUE(db->createTableFromDesign(table)) << db->lastError().toStdString();
        doc.tables().append(table);
    }

    QStringList column(const QString& sql)
    {
        DBCursorRef c = db->executeQuery(sql);
        QStringList out;
        // A failed query gives an empty list, just like one without rows. An SQL NULL becomes the
        // text "NULL", which looks the same as that text stored.
        for (int i = 0; c && i < c->rowCount(); ++i)
            out << (c->rowAtIndex(i).isNullAt(0) ? QStringLiteral("NULL") : c->rowAtIndex(i).stringAt(0));
        return out;
    }

    // Members are destroyed in reverse order, so the database goes before the document and the
    // directory holding its file.
    QTemporaryDir dir;
    MyDocument doc;
    std::unique_ptr<KTDatabase> db;
    QStringList statements;
    QStringList calls;
    QStringList alerts;
    QStringList answers;  // buttons chosen, in order; the first button when none is left
};
