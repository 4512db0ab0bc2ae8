#pragma once
// The SQL console: the person types SQL, runs it on the document database and sees the rows it
// returns. Two variants: the "SQL" tab (statement editor, Execute, result grid) and the "mini"
// command sheet (one field, OK and Cancel, nothing shown back). Both start with a warning that
// the console is an unsupported development feature, and the tab asks again before it runs a
// text that does not begin with SELECT or that holds a statement which changes the database.
//
// What is typed runs as typed, but inside DVSQLRunner's fence, on the runner's own connection
// and on a thread of its own: the window stays live, shows that the statement runs and offers
// Stop. The rows come back as plain values (at most DVSQLRunner::kMaxRows of them) and the grid
// shows them under the qualified names the database reports ("table.column"). A table the
// statements dropped leaves the document as a delete from the source list does. Closing the
// console stops what runs and waits for it only briefly.
#include "queries/DVSQLRunner.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabController.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QPointer>
#include <memory>

class DVIdentifiedView;
class KTDatabase;
class KTDocumentServices;
class QDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QThread;
class QTimer;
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
    QPushButton* stopButton() const { return stopButton_; }
    QProgressBar* progressBar() const { return progressBar_; }
    QLabel* statusLabel() const { return statusLabel_; }
    QMessageBox* currentAlert() const { return alert_ && alert_->isVisible() ? alert_.data() : nullptr; }
    QDialog* miniWindow() const { return miniWindow_; }
    QLineEdit* miniTextField() const { return miniTextField_; }
    // The result of the last run (empty before the first).
    const DVSQLRunner::Result& result() const { return result_; }
    // A statement is running (on the console's thread).
    bool isRunning() const { return running_; }

    // The Execute button: runs the statement, after a warning unless it begins with SELECT and
    // changes nothing.
    void execute();
    // The Stop button: ends the running statement.
    void stop();
    // The answer to that warning: "Completely Sure" runs the current statement.
    void alertDidEnd(const QString& answer);
    void miniOKButton();
    void miniCancelButton();

    // Whether the text counts as a query (begins with SELECT, in any case, nothing before it).
    static bool looksLikeSelect(const QString& text);

    // How long closing the console waits for a statement it stopped.
    static constexpr int kCloseWaitMs = 1500;
    // Rows the grid is told of at a time.
    static constexpr int kBatch = 256;

    // The result grid.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void awakeFromNib();
    void start(const QString& sql, bool confirmed);
    void runEnded(const DVSQLRunner::Result& result);
    void askBeforeRunning();
    void setRunning(bool running);
    void showProgress();
    void endMini();
    KTDocumentServices* documentServices() const;
    KTDatabase* database() const;
    void rebuildColumns();
    QMessageBox* showAlert(const QString& message, const QString& informative, const QStringList& buttons);
    void buildTab();
    void buildMini();

    KTDatabase* database_ = nullptr;  // without a document; else the document's database of the moment
    QPointer<QWidget> window_;
    QPointer<QObject> document_;
    bool isMini_ = false;
    // Shared with the thread of a run, which may outlive the console when closing it.
    std::shared_ptr<DVSQLRunner> runner_;
    DVSQLRunner::Result result_;
    QPointer<QThread> job_;
    bool running_ = false;
    bool stopping_ = false;
    QElapsedTimer runTime_;
    QTimer* tick_ = nullptr;
    int shownRows_ = 0;    // rows the grid has been told of
    QStringList columns_;  // the grid's columns: the result's names, or one empty column

    QPointer<DVIdentifiedView> view_;
    QPlainTextEdit* textView_ = nullptr;
    QTableView* tableView_ = nullptr;
    QPushButton* executeButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QPointer<QDialog> miniWindow_;
    QLineEdit* miniTextField_ = nullptr;
    QPushButton* miniOK_ = nullptr;
    QPushButton* miniCancel_ = nullptr;
    QPointer<QMessageBox> alert_;
};
