#pragma once
// The import sheet: turns a CSV or TSV file into a new table of the open document. The user
// picks the file (or opened it as a document), the file's first record names the columns, and
// the sheet lets the user rename, retype and leave out columns, name the table and see the
// first records; Import then creates the table and its rows, with progress and Cancel, and
// opens the new table. A worker thread reads and cuts the file and turns its records into the
// stored forms of the columns; the rows are stored through the document's own connection a
// slice at a time, so the window never waits long (and a grid that is still reading a table on
// that connection does not lock the import out). A file that is cut short, written to or
// replaced while it is read, or whose quoting never closes, fails the import and adds nothing; a
// quote left open that the sheet's first reading already meets is told at once, with nothing
// offered to import. Nothing opens or reads the file on the window's thread, and only a regular
// file is read (a named pipe, a device or a folder is refused with a message): the sheet's
// first reading and the import each read it on a thread of their own, and Cancel never waits for
// either.
//
// The document counts a running import (its close and revert questions name it), and cancels it
// when it closes or reverts.
//
// The controller deletes itself when its sheet closes.

#include "core/data/KTDocumentServices.h"
#include "exchange/DVCSVImportJob.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <memory>

#include <QDialog>
class KTDocumentBase;
class QLabel;
class QLineEdit;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;
class DVCSVRecordReader;

class DVImportController : public QObject {
    Q_OBJECT
public:
    // From the document's import command: an open panel first, then the sheet.
    DVImportController(KTDocumentServices* document, QWidget* window);
    // For a file opened as a new document: the sheet at once, reading the file.
    DVImportController(KTDocumentServices* document, QWidget* window, const QString& path, bool asSheet);
    ~DVImportController() override;

    // The extensions the panels offer and the sheet reads ("csv", "tsv").
    static QStringList types();
    // The column types a user can choose, in pop-up order.
    static const QStringList& columnTypeNames();
    // A name passes when it is not empty, no name of the list equals it in any letter case,
    // and it holds only ASCII letters, digits, spaces, underscores and hyphens.
    static bool stringIsOK(const QString& name, const QStringList& others);
    // Why a name cannot be the new table's (empty when it can): none typed, a table of that
    // name exists (as SQLite compares names: ASCII letters in any case), or a character that a
    // name cannot hold. The sheet shows it under the name, and as the red mark's tip.
    static QString tableNameProblem(const QString& name, const QStringList& tables);
    // A new table's name: the naming rule of tables, and no table SQLite would take for it.
    static bool tableNameIsOK(const QString& name, const QStringList& tables);

    // Reads a file into the sheet: column names from its first record, the proposed table name.
    // The file is opened and read on a thread of its own (a file whose reading waits never
    // holds the window); the sheet fills when the reading ends (fileRead). Only a regular file is
    // read: a named pipe, a device or a folder is refused with a message, unopened.
    void setFile(const QString& path);
    QString filePath() const { return filePath_; }
    // The sheet's first reading of the file has not ended yet.
    bool isReadingFile() const { return reading_ != 0; }

    QStringList columnNames() const { return columnNames_; }
    QStringList columnTypes() const { return columnTypes_; }
    QList<bool> columnEnabled() const { return columnEnabled_; }
    // Edits of the column table; a refused name beeps and keeps the old one (answers false).
    bool setColumnName(int row, const QString& name);
    void setColumnType(int row, const QString& type);
    void setColumnEnabled(int row, bool enabled);

    QString tableName() const;
    void setTableName(const QString& name);
    bool tableNameIsGood() const { return tableNameIsGood_; }

    QDialog* importWindow() const { return importWindow_; }
    // The records the sheet shows under the columns (the first few after the header).
    QList<QStringList> previewRecords() const { return preview_; }

    // Starts the import; importFinished tells the end.
    void import();
    // Cancels a running import, else closes the sheet.
    void cancel();
    // From Import to the end of the import: the rows being stored, or a question on how to read
    // the numbers of a column.
    bool isImporting() const { return job_ != nullptr || question_ != nullptr; }

signals:
    // After each batch of rows is stored (in the import's transaction, not yet committed): the
    // rows stored so far.
    void rowsStored(qint64 rows);
    void importFinished(bool ok, const QString& error);
    // The first reading of the file set ended, and the sheet shows what it found.
    void fileRead();

private:
    struct FirstReading;
    void buildSheet();
    void showSheet();
    void fileWasRead(const FirstReading& reading);
    void startSheet();
    void nameDidChange();
    void reloadColumns();
    void reloadPreview();
    void updateButtons();
    void pump();
    // Once every row is stored: where a Number column's values read as different numbers the
    // two ways, the rows are taken back, each such column is read the way that reads its values
    // or as the person answers, and the rows are stored again (true); else false.
    bool readAgainForNumbers();
    void askNextNumberForm();
    // Creates the table and stores the rows as request_ says.
    void storeRows();
    // A question on how to read numbers, under way, ends.
    void stopBeforeStoring();
    void finishImport(const DVCSVImportJob::Result& result, const KTDict& design);
    // The document closes or reverts: a running import is taken back at once, while its database
    // is still there.
    void abandon();
    void countImport(bool running);
    void closeSheet();
    QChar delimiter() const;

    KTDocumentServices::Pointer document_;
    // The document that counts this import among its running ones (its close and revert
    // questions name it).
    QPointer<KTDocumentBase> countedIn_;
    QPointer<QWidget> mainWindow_;
    QPointer<QDialog> importWindow_;
    QLabel* fileIcon_ = nullptr;
    QLabel* fileName_ = nullptr;
    QPushButton* chooseFile_ = nullptr;
    QLineEdit* tableName_ = nullptr;
    QLabel* tableNameStatus_ = nullptr;
    QLabel* tableNameProblem_ = nullptr;
    QTableWidget* tableView_ = nullptr;
    QTableWidget* previewView_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QProgressBar* progress_ = nullptr;

    QString filePath_;
    QString fileType_;
    QStringList columnNames_;
    QStringList columnTypes_;
    QList<bool> columnEnabled_;
    QList<QStringList> preview_;
    bool tableNameIsGood_ = false;
    // The number of the first reading under way (each setFile starts another); 0 when none is.
    quint64 reading_ = 0;
    quint64 readings_ = 0;
    bool asSheet_ = false;
    bool reloading_ = false;

    DVCSVImportJob::Request request_;
    bool formsChosen_ = false;  // the rows are stored a second time, each Number column one way
    struct Asked {
        int position;
        DVCSVImportJob::NumberReadings readings;
    };
    QList<Asked> asked_;  // the Number columns two ways read alike, the first asked now
    QPointer<QMessageBox> question_;
    std::unique_ptr<DVCSVImportJob> job_;
    std::unique_ptr<DVCSVRecordReader> reader_;
    DVCSVImportJob::Rows batch_;
    QTimer* pump_ = nullptr;
    // The pump found no batch waiting: the reader's next batch (or its end) starts it again.
    std::atomic_bool waiting_{false};
    KTDict design_;
    bool cancel_ = false;
};
