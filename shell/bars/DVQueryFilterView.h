#pragma once
// The filter bar over a table or form data view: it shows one saved query and, while open,
// restricts its owner's rows by the query's WHERE text (KTSavedQuery). It sits in the shell so
// that the record views and the form views, side by side above it, can both hold one.

#include "core/data/KTSavedQuery.h"
#include "platform/KTDict.h"
#include "shell/tabs/DVTabController.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QWidget>

class KTDatabase;
class QLabel;

// What a filter bar needs of the view that owns it.
class DVQueryFilterOwner {
public:
    virtual ~DVQueryFilterOwner() = default;
    virtual QString tableName() const = 0;
    virtual QString pureName() const = 0;
    virtual bool isForm() const { return false; }
    virtual void queryFilterDidChange(QObject* bar) {}
};

class DVQueryFilterView : public QWidget, public DVSavedQueryOpening {
    Q_OBJECT
public:
    explicit DVQueryFilterView(QWidget* parent = nullptr);
    ~DVQueryFilterView() override;

    // The text form of a stored query's conditions, in list order. Needs no view; with a
    // database, names are also checked against its table designs.
    static QString whereSQLForQueryDictionary(const KTDict& savedQuery, const KTDatabase* database = nullptr);
    // The bound form of the same.
    static DVWhereClause whereForQueryDictionary(const KTDict& savedQuery, const KTDatabase* database = nullptr);

    DVQueryFilterOwner* delegate() const { return delegate_; }
    void setDelegate(DVQueryFilterOwner* owner) { delegate_ = owner; }
    void setDatabase(KTDatabase* database) { database_ = database; }

    // The saved query the bar shows (shared with the document's list when it is a named one).
    KTDict dictionary() const { return dictionary_; }
    void setDictionary(const KTDict& savedQuery, QWidget* window = nullptr, bool resizeAux = false);

    // Open bars restrict their owner's rows; a closed bar restricts nothing.
    bool isOpen() const { return open_; }
    void toggleQueryView(QObject* sender = nullptr);
    void setOpen(bool open);

    // The live WHERE text of the bar (conditions on the owner's table). A condition on a
    // Number or Primary Key field whose operand is still empty is not yet a condition: it
    // restricts nothing instead of hiding every row.
    QString whereQuery() const;
    DVWhereClause whereClause() const;

    void refresh();
    void itemDidRename(const QString& kind, const QString& oldName, const QString& newName);
    void programaticallyOpenQuery(const KTDict& savedQuery, QWidget* window) override;

    QSize sizeHint() const override;

private:
    KTDict liveQuery() const;
    void showSummary();

    KTDict dictionary_;
    DVQueryFilterOwner* delegate_ = nullptr;
    KTDatabase* database_ = nullptr;
    QLabel* summary_ = nullptr;
    bool open_ = false;
};
