#pragma once
// The crash finder's check of where the person's writes land. An edit the walk makes (a text
// typed into a cell of the grid, a field of a form, the Data panel or its list editor, then
// Return, Tab, Escape, a click elsewhere, Save, a tab closed ...) is checked against the
// database as another connection reads it (through SQLite, beside the program): the record
// that showed where the person typed holds the value the field reads from the text, or the
// program said in words why not (an alert, a sheet, the line beside the cell), or the edit was
// cancelled; and no other record changed, save what another program, a script or the other
// actors of the walk changed meanwhile (they tell the ledger).
//
// Each edit the walk saw accepted is kept: once the document is saved, the saved package holds
// it (unless something else changed the record since); when the package is opened again after
// the program ended, it holds it still. A difference is a finding: the walk stops there with
// the seed and the steps, as at a sanitizer's report.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class MyDocument;

class KTCrashLedger : public QObject {
    Q_OBJECT
public:
    // A table as another connection reads it: its columns (named as the document names them)
    // and its rows by id.
    struct Table {
        QStringList columns;
        QHash<qint64, QVariantList> rows;
        QString error;  // the read failed
        bool ok() const { return error.isEmpty(); }
        QVariant value(qint64 id, const QString& column) const;
    };
    // Reads a table of a database file through SQLite, as another program does; columns named
    // in `renamed` (name in the file → name in the document) are named as the document names them.
    static Table read(const QString& databasePath, const QString& table, bool immutable = false,
                      const QHash<QString, QString>& renamed = {});
    // Whether a stored value is the value the field's type stores for `expected` (its stored
    // text as the program writes it): numbers and dates by their number, other values by text;
    // no value and the empty text are one.
    static bool sameStored(const QVariant& stored, const QString& expected, const QString& type);

    struct Edit {
        QPointer<MyDocument> doc;
        QString table;
        qint64 id = -1;
        QString field;
        QString typed;
        QString surface;  // "grid cell", "form field", "Data panel", "list editor"
        QString commit;   // how the edit ends: "Return", "Tab", "Escape", "click", "save", "close tab"...
        // Whether that gesture ends the edit: another tab chosen may leave the text in its field,
        // to be stored when the person comes back to it (then only where it lands is checked).
        bool mustEnd = true;
        // Cells of the table whose editing was under way as the edit began (an editor left
        // open, the Data window's text): the first click commits them where they belong.
        QSet<QPair<qint64, QString>> underWay;
        // Text typed before into the Data window for a cell and not written yet: leaving the
        // window writes it, whatever this edit's own gesture does with the cell.
        QHash<QPair<qint64, QString>, QString> heldText;
        // Whether the text typed is still in its editor, open on the record (the gesture that
        // was to end it did not reach it: a question came first, the click fell on the cell
        // itself): not written yet, and not lost.
        std::function<bool(qint64 id, const QString& typed)> stillTyped;
    };

    explicit KTCrashLedger(QObject* parent = nullptr);
    ~KTCrashLedger() override;

    // The documents the walk meets: their saves, reverts and closes are followed.
    void watchDocuments();

    // An edit begins (before its first click): the table is read as it stands.
    void beginEdit(const Edit& edit, int step);
    bool editing() const { return edit_.has_value(); }
    // An edit whose last gesture was made, waiting for its check to be decided.
    bool deciding() const { return edit_.has_value() && turnsSinceCommit_ >= 0; }
    const Edit* edit() const { return edit_ ? &*edit_ : nullptr; }
    // The keys did not reach the editor of the cell or field (another window took them, the
    // cell takes no typing): nothing is checked.
    void abandonEdit(const QString& why);
    // The record the person's clicks reached, once they landed (the table as read at the edit's
    // beginning tells its value before).
    void retarget(qint64 id);
    // What the editor showed as the edit ended: the text the person typed (the expected value
    // follows from it).
    void setTyped(const QString& typed);
    // The gesture that ends the edit was made.
    void committed();
    // The editor ended before the gesture that ends it reached it (its window lost the keys): the
    // record must hold a start of what was typed, and nothing else changed.
    void interrupt(const QString& why);
    // The form's field an edit of `step` was left in with Escape lost the keys, the text still in
    // it: the field stores it then, as leaving it does.
    void leftAfterEscape(int step);
    // Words on the state of the program as the edit went, for a finding's record.
    void note(const QString& words);
    // Each turn: answers a finding ("" while there is none); an edit committed is decided once
    // its value or the program's words are there, or after a number of turns.
    QString poll();

    // What the actors of the walk changed while an edit was checked: left out of its check.
    void noteOutsideChange(const QString& table, const QSet<qint64>& deleted, const QSet<qint64>& inserted,
                           const QSet<QPair<qint64, QString>>& updated);
    // Another program renamed a column (and back: nameInFile == documentName).
    void noteRenamedColumn(const QString& table, const QString& documentName, const QString& nameInFile);
    // Reads fail for a while: the ledger's own reads do not (they are not the program's).
    void setReadsFail(bool failing) { readsFail_ = failing; }

    // The package of a document that went (after Save and Quit) is opened again: what was saved
    // of the walk's edits must be in it. Answers a finding, or "".
    QString checkPackageBeforeOpening(const QString& packagePath);
    // The packages that hold saved edits of the walk, newest last.
    QStringList packagesWithEdits() const;

    int editsChecked() const { return checked_; }
    int editsAccepted() const { return accepted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QString table;
        qint64 id = -1;
        QString field;
        QString type;
        QString stored;  // the stored text of the value
        bool saved = false;
        int step = 0;
        int seq = 0;  // the order in which the walk saw the values accepted
    };
    QString decide();
    QString checkPackage(const QString& packagePath, const QList<Entry>& entries, const QString& when);
    void saved(MyDocument* doc, const QString& path);
    QString describe(const Edit& edit) const;
    QString workingCopyOf(MyDocument* doc) const;
    static QString storedFor(MyDocument* doc, const QString& table, const QString& field, qint64 id, const QVariant& value);
    // Each statement the program's connection to a document's database runs: a record the
    // program adds to the edit's table while the edit goes is told with the stack that added it
    // (once an edit), so that a record added where none was asked for says where it came from.
    static int traceStatement(unsigned type, void* context, void* statement, void* text);
    static KTCrashLedger* current_;

    std::optional<Edit> edit_;
    int acceptSeq_ = 0;
    // The last value accepted as a save wrote its package (-1: no save under way): what was
    // accepted after is not in that package (the person typed while the save waited).
    int writtenSeq_ = -1;
    int editStep_ = 0;
    int turnsSinceCommit_ = -1;
    Table before_;
    QString fieldType_;
    bool takesText_ = false;     // the field reads the typed text (a Number field reads a number ...)
    QString expectedStored_;     // ... as this stored text
    QVariant oldValue_;
    QStringList words_;
    QStringList notes_;
    bool interrupted_ = false;   // the editor ended before the gesture that ends the edit
    QString typedAtFirst_;
    bool scriptRan_ = false;
    bool savedDuringEdit_ = false;
    bool takenByDocument_ = false;  // the document brought in the edit under way (a save, a close)
    bool addTold_ = false;          // a record the program added during the edit was told
    bool leftAfterEscape_ = false;  // the field kept its text after Escape, then lost the keys
    QString savedPathDuringEdit_;
    QSet<qint64> outsideDeleted_;
    QSet<qint64> outsideInserted_;
    QSet<QPair<qint64, QString>> outsideUpdated_;
    QHash<QString, QHash<QString, QString>> renamed_;  // table → a name in a file → the document's name
    bool readsFail_ = false;

    QHash<MyDocument*, QList<Entry>> entries_;
    QHash<QString, QList<Entry>> closedPackages_;  // path → the saved entries of a document that went
    QStringList packageOrder_;
    QList<QPointer<MyDocument>> watched_;
    QHash<MyDocument*, QString> pathOf_;
    QStringList findings_;
    int checked_ = 0;
    int accepted_ = 0;
};
