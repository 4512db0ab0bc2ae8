#pragma once
// The Find tab: lists the document's objects whose names contain a search text (tables, saved
// queries, forms, reports, scripts, in that order), narrowed to one kind by a filter bar of
// kind titles. A double click opens the object in its usual view. Names only: the rows of the
// tables are searched by the quick search of the toolbar.
//
// The list is rebuilt on a new search text or a choice in the filter bar, not otherwise.

#include "core/data/KTDocumentServices.h"
#include "platform/KTList.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabController.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class DVSearchFieldNoSelect;
class KTDatabase;
class LRFilterBar;
class QAbstractTableModel;
class QTableView;

class DVFind : public QObject, public DVTabController {
    Q_OBJECT
public:
    DVFind(const QString& query, KTDatabase* database, QWidget* window, KTDocumentServices* document);
    ~DVFind() override;

    DVIdentifiedView* view() override { return view_; }
    LRFilterBar* filterBar() const { return filterBar_; }
    QTableView* tableView() const { return tableView_; }
    DVSearchFieldNoSelect* searchField() const { return searchField_; }

    // The search text: a null text until one is set, which matches every name.
    QString query() const { return query_; }
    void setQuery(const QString& query);
    // Rebuilds both result lists from the document for the search text and the chosen kind.
    void update();
    // Opens the selected row's object; nothing without a selection.
    void rowDoubleClicked();

    // Per result row: the name of its kind's 16-point image, and its name.
    QStringList mainArrayTypes() const { return mainArrayTypes_; }
    QStringList mainArrayNames() const { return mainArrayNames_; }

    int numberOfRowsInTableView() const { return int(mainArrayNames_.size()); }
    // "Type" the row's kind image name, "Name" its name, any other column the empty text.
    QString tableViewObjectValue(const QString& column, int row) const;

    // Appends each name of the source (a record's "Name", or the element itself when it is a
    // text) that contains the search text, "*" and "?" acting as wildcards and case ignored;
    // the image name goes to the second list with each.
    static void filterArray(const KTList& source, QStringList& into, const QString& searchingFor,
                            QStringList& secondaryDest, const QString& secondaryTypeString);

    static void registerWithTabs();

public slots:
    void filterButtonPressed();

private:
    void buildView();

    QString query_;
    KTDatabase* database_ = nullptr;  // not owned
    QPointer<QWidget> window_;
    KTDocumentServices::Pointer document_;
    QPointer<DVIdentifiedView> view_;
    LRFilterBar* filterBar_ = nullptr;
    QTableView* tableView_ = nullptr;
    QAbstractTableModel* model_ = nullptr;
    DVSearchFieldNoSelect* searchField_ = nullptr;
    QStringList mainArrayTypes_;
    QStringList mainArrayNames_;
};
