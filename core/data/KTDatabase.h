#pragma once
// The document database: the SQLite connection of one open document, with the lookups that
// tell every subsystem a user table's fields from the document's table designs, and the upkeep
// of table designs, relationship lines and saved queries when tables and fields are created,
// renamed or deleted.
//
// Table designs are not stored in SQL: they are the records of the document's tables list.

#include "core/data/DBDatabase.h"
#include "platform/KTDict.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class MyDocument;

class KTDatabase : public DBDatabase {
public:
    explicit KTDatabase(const QString& path);
    ~KTDatabase() override;

    // The document that owns this database (not owned), set once right after creation.
    MyDocument* document() const;
    void setDocument(MyDocument* document);

    // The full name of the account running the program (the first part of its GECOS field),
    // else its login name.
    static QString currentUserFullName();

    // ---- Table list and field lists -------------------------------------------------------
    // The document's list of table designs itself.
    KTList design() const;
    // The "Name" of every table design, in list order.
    QStringList tablesList() const;
    // The first table design with that exact name; a null record when there is none.
    KTDict tableDesign(const QString& table) const;
    // The first field design of that name in that table; a null record when there is none.
    KTDict fieldDesign(const QString& table, const QString& column) const;

    // One value per field, in field order; a field without the key is left out. The name and
    // type lists are empty, and the value lists null, for a table that does not exist.
    QStringList allNamesForTable(const QString& table) const;
    QStringList namesForTable(const QString& table) const;  // without relationship fields
    QStringList columnNamesForTable(const QString& table) const { return namesForTable(table); }
    QStringList relationshipNamesForTable(const QString& table) const;
    QStringList allTypesForTable(const QString& table) const;
    QStringList typesForTable(const QString& table) const;  // without relationship fields
    KTList uniquesForTable(const QString& table) const;
    KTList notNullsForTable(const QString& table) const;
    KTList defaultsForTable(const QString& table) const;
    KTList checksForTable(const QString& table) const;
    KTList regexesForTable(const QString& table) const;
    KTList formatsForTable(const QString& table) const;

    // Per-field lookups: one key of the field's design; no value when the table, the field or
    // the key is missing.
    QString typeForTable(const QString& table, const QString& column) const;
    QVariant uniqueForTable(const QString& table, const QString& column) const;
    QVariant notNullForTable(const QString& table, const QString& column) const;
    QVariant defaultForTable(const QString& table, const QString& column) const;
    QVariant checkForTable(const QString& table, const QString& column) const;
    QVariant regexForTable(const QString& table, const QString& column) const;
    QVariant formatForTable(const QString& table, const QString& column) const;
    QVariant objectForKey(const QString& key, const QString& table, const QString& column) const;
    QVariant valueForKey(const QString& key, const QString& table, const QString& column) const
    {
        return objectForKey(key, table, column);
    }

    // The name of the field that names a row for people.
    QString humanKeyForTable(const QString& table) const;

    // ---- Table designs ---------------------------------------------------------------------
    // Stamps the record (dates, creator) and appends it to the document's list.
    void createTableDesign(KTDict design);
    // Replaces the record named oldName with the new one whole (same position), or appends it.
    void updateTableDesign(const QString& oldName, KTDict design);
    // Removes the first record of that name; nothing when there is none.
    void deleteTableDesign(const QString& name);
    // Renames the table design and the relationship boxes and lines that name it.
    void renameTableDesign(const QString& oldName, const QString& newName);
    // Renames a field in the relationship lines and saved queries that name it.
    void renameField(const QString& oldName, const QString& newName, const QString& table);
    // Repairs the relationship lines after a design change: removes at most one broken line,
    // reverses or ends lines whose field is gone.
    void auditRelationships();

private:
    QStringList fieldStrings(const QString& table, const QString& key, int relationships) const;
    KTList fieldValues(const QString& table, const QString& key) const;

    QPointer<MyDocument> document_;
};

// Names are kept as they are: these give an unchanged copy.
QString DVRemoveUnderlines(const QString& name);
QString DVAddUnderlines(const QString& name);
QString sanitise(const QString& name);
