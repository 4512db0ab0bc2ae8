#pragma once
// The fast-access sheet: a list of the document's objects of one kind on a see-through sheet
// over the document window; a click on a name opens that object at once and the sheet stays up
// until its Done button (or Escape) ends it.
//
// The kind is a row of the document's mode table: 1 tables (opened with their records, or their
// design while Alt is held), 2 queries, 3 forms (their data view), 4 reports, 5 scripts;
// 0 (the Overview) and every other number list nothing.

#include "core/data/KTDocumentServices.h"
#include <QObject>
#include <QPointer>
#include <QStringList>

class DVFastAccessWindow;
class KTDatabase;
class QLabel;
class QListView;
class QWidget;

class DVFastAccessController : public QObject {
    Q_OBJECT
public:
    // Builds the sheet's content into the window and begins it as a sheet on the document's
    // window. The controller belongs to its content: it lives until the sheet shows another.
    DVFastAccessController(DVFastAccessWindow* window, KTDocumentServices* document, int mode);

    DVFastAccessWindow* window() const;
    KTDocumentServices* document() const;
    KTDatabase* database() const { return database_; }
    int mode() const { return mode_; }
    QWidget* mainContentView() const { return mainContentView_; }
    QListView* tableView() const { return tableView_; }

    // Opens the object of the selected row; nothing without a selected row.
    void editRow(QObject* sender = nullptr);
    int numberOfRowsInTableView() const;
    QString tableViewObjectValue(int row) const;
    // The kind's title for the sheet's heading ("Tables" ...), empty for no kind.
    QString kindTitle() const;

private:
    // The names of the kind, read from the document each time.
    QStringList names() const;
    void reloadList();

    QPointer<DVFastAccessWindow> window_;
    KTDocumentServices::Pointer document_;
    KTDatabase* database_ = nullptr;
    int mode_ = 0;
    QWidget* mainContentView_ = nullptr;
    QListView* tableView_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
};
