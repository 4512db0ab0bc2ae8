#pragma once
// The floating data panel: one tool window for the whole application that shows and edits the
// value of one cell in a larger editor than a grid cell or a form control: a text editor for
// "Text", a date field with a calendar and a Today button for "Date", media wells for "Image",
// "Audio" / "Video" (one pane), "Attachment" and "File Path", a list editor for "List", and a
// not-applicable pane for every other type.
//
// It edits one of two kinds of target: a grid cell (a data source, column, row: read and written
// through the data source, which validates, stores and refreshes; what is written goes to the
// record the row showed when the panel was pointed at it, however the rows were read again
// since), or a stored cell (table, column, row id: read with a bound SELECT and written through
// the database's validated write, with a refusal shown on the document window).
//
// Pointed at a cell while hidden, the panel keeps what it showed, and shows the cell asked for
// last when it is shown again (by whatever shows it: Space, the toolbar, a menu item, a double
// click), found by its record wherever its row is then, and only while the view that asked is
// in front; else it shows no cell, and nothing is written.
//
// Writes reach the database only while the panel is the active window, or when a well reports
// a drop (forceAction). Leaving the panel commits what was typed, and so does pointing it at
// another cell: a value typed in is written even when its keys came before the panel was made
// the active window, and, typed while another window was active, before a later write of its
// cell by another editor of the program (a form's field, the grid), which then stays. A Date cell without a value shows "No Date" and writes nothing until a date
// is picked. A text longer than the text editor
// holds (KTShownText::fitsEditor) shows by its start, read-only, and nothing is written from it.

#include "shell/datapanel/DVDataPanelSource.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class KTDatabase;
class QCalendarWidget;
class QDateTimeEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QWidget;
class RNArrayTableViewScrollView;
class RNAttachmentWell;
class RNFilePathWell;
class RNImageWell;
class RNMovieViewWell;

class DVDataPanel;

// The panel's window, named "DVDataPanel". Views that find it among the top-level windows may send
// it the panel's messages by target and action; it hands them to the panel.
class DVDataPanelWindow : public QWidget {
    Q_OBJECT
public:
    explicit DVDataPanelWindow(DVDataPanel* owner);
    DVDataPanel* dataPanel() const { return owner_; }
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void complete();
    Q_INVOKABLE void reloadData();
    Q_INVOKABLE void documentDidBecomeInvalid();

private:
    DVDataPanel* owner_;
};

class DVDataPanel : public QObject, public DVDataPanelEditing {
    Q_OBJECT
public:
    // The panel, made on first use.
    static DVDataPanel* sharedManager();
    // The panel when it exists, without making it.
    static DVDataPanel* lazySharedManager();

    Q_INVOKABLE void toggle();
    QWidget* panel() const { return panel_; }
    void makeKeyAndOrderFront() override;

    // Pointing the panel: at a grid cell (row -1: at nothing), at a stored cell. Only a view
    // that shows points it (not one of a tab in the back).
    void startEditingForDatasource(QObject* dataSource, const QString& column, int row) override;
    // The database of the cell the panel shows (none while it shows no cell).
    KTDatabase* database() const { return database_; }
    void startEditingForTable(const QString& table, const QString& column, const QString& rowid, KTDatabase* database,
                              QObject* delegate = nullptr);
    // Shows a value in the pane of its type.
    void startEditingForObjectValue(const QVariant& value, const QString& datatype);

    // Commits the current editor (only while writes are enabled; completepass even when not).
    Q_INVOKABLE void complete() override;
    void completepass();
    // Writes what was typed or picked and waits (isEditing), writes suspended or not.
    void bringInTyped();
    // A control reporting a finished drop or edit: committed even while writes are suspended.
    Q_INVOKABLE void forceAction(QObject* control);
    // The write of the current editor's value into the target.
    Q_INVOKABLE void action(QObject* sender);

    // Re-reads a stored-cell target; forgets the target (no commit).
    Q_INVOKABLE void reloadData();
    Q_INVOKABLE void documentDidBecomeInvalid();
    // The current editor's value (none for the not-applicable pane or an empty Date).
    QVariant value() const;

    // Date pane actions.
    void mainDateControl();
    void calDateControl();
    void todayButton();

    // The panel window's key state (the window's activation calls these).
    void windowDidBecomeKey();
    void windowDidResignKey();
    void windowDidMiniaturize();

    // State, for the views that drive the panel and for tests.
    bool writesSuspended() const { return tempDisabled_; }
    QString datatype() const { return datatype_; }
    QString table() const { return table_; }
    QString column() const { return column_; }
    int row() const { return row_; }
    // Grid-cell target: the record of the cell (-1 when the data source tells none).
    qint64 recordId() const { return recordId_; }
    QString rowid() const { return rowid_; }
    QObject* datasource() const { return datasource_; }
    // "Text", "Date", "Image", "Video", "List", "Attachment", "File Path" or "NA".
    QString currentPaneName() const;
    QWidget* currentPane() const { return curPan_; }
    QWidget* currentControl() const { return curCtrl_; }
    bool dateIsEmpty() const;
    // Whether a value typed or picked here waits to be written (an edit under way of the cell's
    // document).
    bool isEditing() const;

    QPlainTextEdit* textCtrl() const { return textCtrl_; }
    QDateTimeEdit* mainDateCtrl() const { return numCtrl1_; }
    QCalendarWidget* calDateCtrl() const { return numCtrl2_; }
    QPushButton* todayCtrl() const { return today_; }
    RNImageWell* imageCtrl() const { return imageCtrl_; }
    RNMovieViewWell* videoCtrl() const { return videoCtrl_; }
    RNArrayTableViewScrollView* listCtrl() const { return listCtrl_; }
    RNAttachmentWell* attachmentCtrl() const { return attachmentCtrl_; }
    RNFilePathWell* filepathCtrl() const { return filepathCtrl_; }

    // Closes and forgets the shared panel (tests start each case with a fresh one).
    static void resetSharedManagerForTesting();

private:
    static bool shows(const QObject* view);
    // Another write of the program about to store values of a record: text that waits here for
    // one of those cells, typed while another window was active, is older than that write and
    // is written first (KTDatabase::setBeforeRecordWrite).
    static void beforeRecordWrite(KTDatabase* database, const QString& table, qint64 row, const QStringList& columns);
    void writeAheadOf(KTDatabase* database, const QString& table, qint64 row, const QStringList& columns);
    // The editor shows the stored value of its cell again, unless something typed waits in it.
    void showStoredAgain();
    DVDataPanel();
    ~DVDataPanel() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void buildPanel();
    // Moves the panel (about to show) wholly onto the screen of the window in front.
    void placeOnScreen();
    QWidget* viewForDatatype(const QString& type) const;
    QWidget* controlForDatatype(const QString& type) const;
    void showPane(QWidget* pane);
    // The pane of no value, saying why: a value that could not be read is shown as none, never
    // as an empty value to edit.
    void showNotApplicable(const QString& why);
    bool paneIsNA() const;
    void setEmptyDate(bool empty);
    // Shown: the cell asked for while hidden, else the one shown before (read again), when the
    // view that asked is in front (`front`, the active window before the panel showed); else
    // no cell.
    void showChosenCell(QWidget* front);
    void forgetTarget();

    QWidget* panel_ = nullptr;
    bool placed_ = false;  // shown once: later shows keep where the person moved it
    QStackedLayout* host_ = nullptr;
    QPointer<QObject> datasource_;
    KTDatabase* database_ = nullptr;
    QString datatype_;
    QString table_;
    QString column_;
    int row_ = 0;
    qint64 recordId_ = -1;  // grid-cell target: the record the row showed when the panel was pointed
    QString rowid_;
    QPointer<QObject> delegate_;
    bool tempDisabled_ = false;
    bool forceAction_ = false;
    bool selfCalling_ = false;
    bool writingAhead_ = false;
    QWidget* curPan_ = nullptr;
    QWidget* curCtrl_ = nullptr;
    QVariant shownValue_;  // the editor's value as shown; an unchanged value is not written again
    // The cell asked for while the panel was hidden (a grid cell by its record, or a stored cell);
    // `asked` with no column: no cell.
    struct Chosen {
        bool asked = false;
        QPointer<QObject> source;
        QString column;
        int row = -1;
        qint64 record = -1;
        QString table;
        QString rowid;
        KTDatabase* database = nullptr;
        QPointer<QObject> delegate;  // a stored cell: the form view that asked (it holds the database)
    };
    Chosen chosen_;

    QWidget* textPan_ = nullptr;
    QWidget* numPan_ = nullptr;
    QWidget* imagePan_ = nullptr;
    QWidget* videoPan_ = nullptr;
    QWidget* listPan_ = nullptr;
    QWidget* attachmentPan_ = nullptr;
    QWidget* filepathPan_ = nullptr;
    QWidget* naPan_ = nullptr;
    QLabel* naLabel_ = nullptr;  // "Not Applicable", or why the value could not be read
    QPlainTextEdit* textCtrl_ = nullptr;
    QDateTimeEdit* numCtrl1_ = nullptr;
    QCalendarWidget* numCtrl2_ = nullptr;
    QPushButton* today_ = nullptr;
    RNImageWell* imageCtrl_ = nullptr;
    RNMovieViewWell* videoCtrl_ = nullptr;
    RNArrayTableViewScrollView* listCtrl_ = nullptr;
    RNAttachmentWell* attachmentCtrl_ = nullptr;
    RNFilePathWell* filepathCtrl_ = nullptr;
};
