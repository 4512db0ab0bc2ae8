#pragma once
// The export sheet: writes one table of the open document as CSV, TSV, SQL or HTML, or one
// report as a Word, RTF, plain-text, OpenDocument or HTML document. A toolbar switches between the
// table and the report pane; the SQL and HTML formats show their options. "Next" asks for the
// file, then the writer streams the rows into it with progress and Cancel.
//
// Each pane offers only what the login may open: the tables it may read, the reports it may
// open over a table it may read (or none). The file is written through a QSaveFile: it appears,
// or replaces an older file, only when the whole export succeeded; a cancelled, failed or
// refused export leaves nothing behind (a refusal the document has told the user; the sheet
// notes it without a second alert). The writers
// read through the document's own connection, so they run on the window's thread; the sheet
// takes the events waiting every few milliseconds while they run, so the window stays live
// and Cancel is heard.
//
// The controller deletes itself when its sheet closes.

#include "core/data/KTDocumentServices.h"
#include "exchange/KTExportOptions.h"
#include "platform/KTDict.h"
#include "platform/KTFileStamp.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class KTDatabase;
class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QIODevice;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolBar;

class DVExportController : public QObject {
    Q_OBJECT
public:
    enum Pane { Tables, Reports };

    // Whether reports can be exported (their evaluator is registered); else the report pane is
    // not offered.
    static bool offersReports();

    // The format names in pop-up order, and the file extension of a pane's format ("" when none).
    static QStringList tableFormats();
    static QStringList reportFormats();
    static QString extensionFor(Pane pane, int format);
    // The choices of the SQL and HTML options.
    static QStringList sqlTargets();
    static QStringList htmlDoctypes();

    // Builds the sheet on the document's window; show() opens it.
    DVExportController(KTDocumentServices* document, QWidget* window);
    ~DVExportController() override;
    void show();

    QDialog* exportWindow() const { return exportWindow_; }
    Pane pane() const { return pane_; }
    void switchToTables();
    void switchToReports();
    // The objects the pane offers and the one chosen.
    QStringList objectNames() const;
    QString selectedObject() const;
    void selectObject(const QString& name);
    int formatIndex() const;
    void setFormatIndex(int index);
    QString selectedFileExtension() const { return extensionFor(pane_, formatIndex()); }
    // The options record the writers read; the option controls edit it.
    KTDict options() const { return options_; }
    // The options view shown now: "SQL", "HTML", "Delimited" (CSV and TSV) or "" for none.
    QString shownOptions() const;
    bool nextEnabled() const;

    // "Next": asks for the file in a save panel, then exports to it.
    void next();
    // Writes the chosen object to a file (what the save panel's OK does); exportFinished tells
    // the end. The file exists only when the export succeeded. What stands at path is replaced
    // only as agreed (as the panel's question showed it; null: as it is when the export begins):
    // written by someone else meanwhile, it is asked about again.
    void exportToPath(const QString& path, const KTFileStamp& agreed = KTFileStamp());
    // Writes the chosen object to a device opened for writing; the outcome is also told by
    // exportFinished and shown on the sheet when it failed.
    KTExportResult exportToDevice(QIODevice* device);
    // Cancels a running export, else closes the sheet.
    void cancel();
    bool isExporting() const { return exporting_; }

signals:
    void exportFinished(bool ok, const QString& error);

private:
    void preselectShownObject();
    void buildSheet();
    void fillObjects(const QStringList& names);
    void formatDidChange();
    void updateButtons();
    void showError(const QString& text);
    bool reportProgress(qint64 rows, qint64 total);
    void closeSheet();

    KTDocumentServices::Pointer document_;
    QPointer<QWidget> mainWindow_;
    QPointer<QDialog> exportWindow_;
    QToolBar* toolbar_ = nullptr;
    QAction* tableItem_ = nullptr;
    QAction* reportItem_ = nullptr;
    QLabel* itemTypeLabel_ = nullptr;
    QLabel* headerImage_ = nullptr;
    QComboBox* objects_ = nullptr;
    QComboBox* formats_ = nullptr;
    QStackedWidget* optionsArea_ = nullptr;
    QComboBox* sqlTarget_ = nullptr;
    QComboBox* htmlDoctype_ = nullptr;
    QCheckBox* htmlStylesheet_ = nullptr;
    QCheckBox* delimitedFieldNames_ = nullptr;
    QCheckBox* delimitedFormatData_ = nullptr;
    QCheckBox* htmlFormatData_ = nullptr;
    QLabel* message_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;

    Pane pane_ = Tables;
    KTDict options_;
    bool exporting_ = false;
    bool cancel_ = false;
    qint64 lastPump_ = 0;
};
