#pragma once
// The document: the object lists of one open Kelto document and its database.

#include "platform/KTDict.h"

#include <QObject>

class KTDatabase;

class MyDocument : public QObject {
    Q_OBJECT
public:
    explicit MyDocument(QObject* parent = nullptr);
    ~MyDocument() override;

    // Object lists, shared by reference with every subsystem that asks for them.
    KTList tables() const { return tables_; }
    KTList queries() const { return queries_; }
    KTList forms() const { return forms_; }
    KTList reports() const { return reports_; }
    KTList scripts() const { return scripts_; }
    // Created empty on first use when the document has none.
    KTDict relationships();
    void setRelationships(const KTDict& relationships) { relationships_ = relationships; }
    KTList users() const { return users_; }
    KTList groups() const { return groups_; }
    KTList backups() const { return backups_; }
    void setUsers(const KTList& users) { users_ = users; }
    void setGroups(const KTList& groups) { groups_ = groups; }
    void setBackups(const KTList& backups) { backups_ = backups; }

    KTDatabase* database() const { return database_; }
    void setDatabase(KTDatabase* database) { database_ = database; }

    // YES marks the document edited, NO marks it clean.
    void setChanged(bool changed);
    bool isDocumentEdited() const { return edited_; }

signals:
    void editedChanged(bool edited);

protected:
    KTList tables_ = KTList::make();
    KTList queries_ = KTList::make();
    KTList forms_ = KTList::make();
    KTList reports_ = KTList::make();
    KTList scripts_ = KTList::make();
    KTDict relationships_;
    KTList users_ = KTList::make();
    KTList groups_;
    KTList backups_ = KTList::make();
    KTDatabase* database_ = nullptr;
    bool edited_ = false;
};
