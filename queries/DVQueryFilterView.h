#pragma once
// The filter bar over a table or form data view, and the WHERE text of a saved query.
//
// The WHERE text is the condition text without the keyword WHERE: each complete condition as
// `Table`.`Field` followed by its comparison, joined by " AND " (or " OR " when the record's
// "Parameter Boolean" is exactly "any"). Two forms are built with the same rules:
//  - the text form, with every operand written as a quoted string literal (quotes doubled),
//    for readers that need the text itself (the report evaluator);
//  - the bound form, where each operand is a "?" parameter with its value in the binding list,
//    which is what the data views run.
// Table and field names go into SQL only through DBDatabase::quoteIdentifier, after the name
// was accepted by DBDatabase::isValidIdentifier and, when a database is given, found among the
// table designs; a condition whose names fail the check is left out like an incomplete one.

#include "platform/KTDict.h"
#include "shell/tabs/DVTabController.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QWidget>

class KTDatabase;
class QLabel;

struct DVWhereClause {
    QString text;           // no keyword WHERE; empty when no condition is complete
    QVariantList bindings;  // one value per "?" of the text, in order
    bool isEmpty() const { return text.isEmpty(); }
};

// The text with every "'" doubled; a null text stays null.
QString sqlEscape(const QString& operand);
// The comparison of one condition as text, e.g. "LIKE'%O''Neil%'" for "contains" O'Neil on a
// Text field; "=''" (or, for Date, the empty text) for a label that does not fit the datatype.
QString sqlLast(const QString& compareOp, const QVariant& operand, const QString& datatype);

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
