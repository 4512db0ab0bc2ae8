#pragma once
// The SQL console: the person types SQL, runs it on the document database and sees the rows it
// returns. Two variants: the "SQL" tab (statement editor, Execute, result grid) and the "mini"
// command sheet (one field, OK and Cancel, nothing shown back). Both start with a warning that
// the console is an unsupported development feature, and the tab asks again before it runs a
// text that does not begin with SELECT.
//
// What is typed runs as typed, but inside DVSQLRunner's fence (no ATTACH/DETACH, no extension
// loading, no writes to the internal tables, defensive mode). The grid shows the rows of the last
// statement when it has result columns, under the qualified names the database reports
// ("table.column"), read lazily as the grid scrolls.

#include "queries/DVSQLRunner.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabController.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>

class DVIdentifiedView;
class KTDatabase;
class QDialog;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class QTableView;

class DVSQLView : public QAbstractTableModel, public DVTabController, public DVTabCleanUp {
    Q_OBJECT
public:
    DVSQLView(KTDatabase* database, QWidget* window, bool mini, QObject* document = nullptr);
    ~DVSQLView() override;

    static void registerWithTabs();
    // The command sheet on a document window; it deletes itself when it ends.
    static DVSQLView* openCommandSheet(KTDatabase* database, QWidget* window, QObject* document = nullptr);

    DVIdentifiedView* view() override { return view_; }
    void cleanUp() override;
    bool isMini() const { return isMini_; }

    // The tab's statement, grid and the alert sheet shown now (none when no alert is up).
    QPlainTextEdit* textView() const { return textView_; }
    QTableView* tableView() const { return tableView_; }
    QPushButton* executeButton() const { return executeButton_; }
    QMessageBox* currentAlert() const { return alert_ && alert_->isVisible() ? alert_.data() : nullptr; }
    QDialog* miniWindow() const { return miniWindow_; }
    QLineEdit* miniTextField() const { return miniTextField_; }
    const DVSQLRunner& result() const { return runner_; }

    // The Execute button: runs the statement, after a warning unless it begins with SELECT.
    void execute();
    // The answer to that warning: "Completely Sure" runs the current statement.
    void alertDidEnd(const QString& answer);
    void miniOKButton();
    void miniCancelButton();

    // Whether the text counts as a query (begins with SELECT, in any case, nothing before it).
    static bool looksLikeSelect(const QString& text);

    // The result grid.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void awakeFromNib();
    void run(const QString& sql);
    void rebuildColumns();
    QMessageBox* showAlert(const QString& message, const QString& informative, const QStringList& buttons);
    void buildTab();
    void buildMini();

    KTDatabase* database_ = nullptr;
    QPointer<QWidget> window_;
    QPointer<QObject> document_;
    bool isMini_ = false;
    DVSQLRunner runner_;
    int shownRows_ = 0;    // rows the grid has been told of
    QStringList columns_;  // the grid's columns: the result's names, or one empty column

    QPointer<DVIdentifiedView> view_;
    QPlainTextEdit* textView_ = nullptr;
    QTableView* tableView_ = nullptr;
    QPushButton* executeButton_ = nullptr;
    QPointer<QDialog> miniWindow_;
    QLineEdit* miniTextField_ = nullptr;
    QPointer<QMessageBox> alert_;
};
