#pragma once
// A tab that lists the document's objects of one kind (tables, saved queries, reports or
// scripts) with buttons to add, design, edit and remove them. The kind is the one last chosen in
// the source list when the tab opens, and never changes. Rows are read again from the database
// or the document on every redraw; the chooser keeps no copies.

#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabController.h"

#include <QObject>
#include <QPointer>
#include <QString>

class DVIdentifiedView;
class KTDatabase;
class MyDocument;
class QAbstractTableModel;
class QPushButton;
class QTableView;
class QWidget;

class DVChooserView : public QObject, public DVTabController, public DVTabCleanUp, public DVTabRefresh {
    Q_OBJECT
public:
    // The mode is the kind of the source-list row last clicked in the document window
    // ("Tables", "Queries", ...), or "Other" when none; a caller may fix it instead.
    DVChooserView(KTDatabase* database, QWidget* window, MyDocument* document, const QString& mode = QString(),
                  QObject* parent = nullptr);
    ~DVChooserView() override;
    // The document opens the chooser tab through the tab controller factory.
    static void registerWithTabs();
    // Whether a chooser of the mode lists anything ("Tables", "Queries", "Reports", "Scripts");
    // in any other mode its list stays empty and its buttons do nothing.
    static bool listsMode(const QString& mode);

    DVIdentifiedView* view() override { return mainView_; }
    void cleanUp() override {}
    void refresh() override { reloadData(); }

    QString myMode() const { return myMode_; }
    QTableView* tableView() const { return tableView_; }
    QPushButton* addButtonControl() const { return add_; }
    QPushButton* designButtonControl() const { return design_; }
    QPushButton* editButtonControl() const { return edit_; }
    QPushButton* removeButtonControl() const { return remove_; }

    // The buttons and the list's double click (Option: Design, otherwise Edit).
    void addButton(QObject* sender);
    void designButton(QObject* sender);
    void editButton(QObject* sender);
    // Asks, then removes the selected object with everything that belongs to it: a table's
    // design, SQL table and field rows together.
    void removeButton(QObject* sender);
    void doubleAction(QObject* sender);

    // The list's data: row count, the name and lock image of a row, and a new name typed in.
    int numberOfRowsInTableView() const;
    QString nameAtRow(int row) const;
    QString lockImageAtRow(int row) const;  // "Small Lock" or "nilimg"
    // Renames the object at that row. A table's new name must follow the name rule (letters,
    // digits, spaces, underscores, hyphens) and be free; the SQL table, its field rows and its
    // design are renamed together and the document is marked changed. Answers whether it was
    // renamed.
    bool setObjectValue(const QString& name, int row);
    void tableViewSelectionDidChange();

    // The name of the selected row; empty without a selection.
    QString selectedName() const;
    void reloadData();

private:
    static QString modeOf(QWidget* window);
    void updateButtons();

    KTDatabase* database_ = nullptr;  // the document's, lives as long as the document
    QPointer<QWidget> window_;
    QPointer<MyDocument> document_;
    QString myMode_;
    QPointer<DVIdentifiedView> mainView_;
    QTableView* tableView_ = nullptr;
    QAbstractTableModel* model_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* design_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* remove_ = nullptr;
    bool skip_ = false;
};
