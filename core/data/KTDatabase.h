#pragma once
// The document database: the SQLite connection of one open document, with the lookups that
// tell every subsystem a user table's fields from the document's table designs, and the upkeep
// of table designs, relationship lines and saved queries when tables and fields are created,
// renamed or deleted.
//
// Table designs are not stored in SQL: they are the records of the document's tables list.

#include "core/data/DBDatabase.h"
#include "core/data/KTDocumentServices.h"
#include "platform/KTAttributedString.h"
#include "platform/KTDict.h"
#include "platform/KTFormatter.h"

#include <QDateTime>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

// A refusal of a write, for the caller to show: message, informative text, one "OK" button.
using KTAlert = std::unique_ptr<QMessageBox>;

class KTDatabase : public DBDatabase {
public:
    explicit KTDatabase(const QString& path);
    ~KTDatabase() override;

    // The document that owns this database (not owned), set once right after creation.
    KTDocumentServices* document() const;
    void setDocument(KTDocumentServices* document);
    // The document's window (none without a document or before its window is made).
    QWidget* window() const;

    // The full name of the account running the program (the first part of its GECOS field),
    // else its login name.
    static QString currentUserFullName();

    // ---- Table list and field lists -------------------------------------------------------
    // The document's list of table designs itself.
    KTList design() const;
    // The "Name" of every table design, in list order.
    QStringList tablesList() const;
    // The first table design with that exact name; a null record when there is none.
    KTDict tableDesign(const QString& table) const;
    // The first field design of that name in that table; a null record when there is none.
    KTDict fieldDesign(const QString& table, const QString& column) const;

    // One value per field, in field order; a field without the key is left out. The name and
    // type lists are empty, and the value lists null, for a table that does not exist.
    QStringList allNamesForTable(const QString& table) const;
    QStringList namesForTable(const QString& table) const;  // without relationship fields
    QStringList columnNamesForTable(const QString& table) const { return namesForTable(table); }
    QStringList relationshipNamesForTable(const QString& table) const;
    QStringList allTypesForTable(const QString& table) const;
    QStringList typesForTable(const QString& table) const;  // without relationship fields
    KTList uniquesForTable(const QString& table) const;
    KTList notNullsForTable(const QString& table) const;
    KTList defaultsForTable(const QString& table) const;
    KTList checksForTable(const QString& table) const;
    KTList regexesForTable(const QString& table) const;
    KTList formatsForTable(const QString& table) const;

    // Per-field lookups: one key of the field's design; no value when the table, the field or
    // the key is missing.
    QString typeForTable(const QString& table, const QString& column) const;
    QVariant uniqueForTable(const QString& table, const QString& column) const;
    QVariant notNullForTable(const QString& table, const QString& column) const;
    QVariant defaultForTable(const QString& table, const QString& column) const;
    QVariant checkForTable(const QString& table, const QString& column) const;
    QVariant regexForTable(const QString& table, const QString& column) const;
    QVariant formatForTable(const QString& table, const QString& column) const;
    QVariant objectForKey(const QString& key, const QString& table, const QString& column) const;
    QVariant valueForKey(const QString& key, const QString& table, const QString& column) const
    {
        return objectForKey(key, table, column);
    }

    // The name of the field that names a row for people.
    QString humanKeyForTable(const QString& table) const;

    // ---- Table designs ---------------------------------------------------------------------
    // Each asks the document's login first (KTDocumentRights), and a refusal is said on the
    // document's window: NO, and nothing changes.
    // Stamps the record (dates, creator) and appends it to the document's list (Create).
    bool createTableDesign(KTDict design);
    // Replaces the record named oldName with the new one whole (same position; Design), or
    // appends it as createTableDesign() does.
    bool updateTableDesign(const QString& oldName, KTDict design);
    // Removes the first record of that name (Delete); YES when there is none.
    bool deleteTableDesign(const QString& name);
    // Renames the table design and the relationship boxes and lines that name it.
    void renameTableDesign(const QString& oldName, const QString& newName);
    // Renames a field in the relationship lines and saved queries that name it.
    void renameField(const QString& oldName, const QString& newName, const QString& table);
    // Renames several fields of one table at once: every name is looked up in the mapping (old
    // name to new name) before any is changed, so names that trade places (A to B and B to A,
    // or through a passing name) end up on the fields that now hold their data.
    void renameFields(const QList<QPair<QString, QString>>& renames, const QString& table);
    // Repairs the relationship lines after a design change: removes at most one broken line,
    // reverses or ends lines whose field is gone.
    void auditRelationships();

    // ---- Field types and stored values -----------------------------------------------------
    // Every value of a user table is stored as text. In memory: text (QString), number
    // (double), calendar date (QDateTime), yes/no (bool), image (QImage), list (QStringList),
    // movie (QByteArray: the media bytes), file (RNFileWrapper).
    static const QStringList& fieldTypes();  // the thirteen type names
    // The SQL column type of a field type; a null text for an unknown type.
    static QString sqlTypeForFieldType(const QString& type);

    // A stored column retyped to "Number" keeps the values that are numbers as SQLite reads
    // them (a decimal number, blanks around it allowed); every other value that is not empty is
    // emptied rather than left as text that reads as 0.
    // How many values of the column would be emptied, counted by one aggregate query (no row
    // comes into memory); -1 when the query fails.
    qint64 valuesNotConvertingToNumber(const QString& table, const QString& column);
    // The expression that copies a column into a "Number" column that way (INSERT ... SELECT).
    static QString numberConversionSql(const QString& column);

    // A stored "Number" or "Date" column retyped to a type that holds typed text ("Text", "List",
    // "Options", "File Path") keeps what a person read rather than SQLite's text of a real
    // ("999.0"): a number becomes the text the grid showed for it (the field's own display text,
    // its format included), a date its stored date text (whole seconds, which a Date field reads
    // back). A value stored as text stays as it is, and so does an empty cell.
    static bool needsTextConversion(const QString& fromType, const QString& toType);
    // The expression that copies the column of that stored field into a text column that way
    // (INSERT ... SELECT), its values bound: they are appended to `bindings`, in order. Null
    // when the expression cannot be given (the column then copies as it is).
    QString textConversionSql(const QString& column, const KTDict& field, QVariantList* bindings);

    // Value to stored text; a null text when the type does not take the value. With the
    // escape flag every "'" is doubled (for callers that build SQL text).
    QString nativeToDb(const QVariant& value, const QString& datatype, bool shouldEscape = true) const;
    // The same, after an "Options" index became its option text (no value when the index lies
    // outside the option list).
    QString nativeToDb(const QVariant& value, const QString& table, const QString& column,
                       bool shouldEscape = true) const;
    // Stored text to value; no value for missing or empty text.
    QVariant dbToNative(const QString& text, const QString& datatype) const;
    QVariant dbToNative(const QString& text, const QString& table, const QString& column) const;

    // Display text of a value by the field's options (see the field types for each).
    KTAttributedString addFormattingToObject(const QVariant& value, const QString& table, const QString& column) const;
    // The text with the field's "Text Attributes".
    KTAttributedString textFormatString(const QString& text, const QString& table, const QString& column) const;
    // A number formatter for "Number" fields, a date formatter for "Date" fields, else none.
    std::unique_ptr<KTFormatter> formatterForTable(const QString& table, const QString& column) const;
    // Display text (a QString or KTAttributedString) back to a value, as pasted into the grid;
    // a Number or Date field reads it as typed text is read (KTFieldFormatting::
    // valueFromTypedText), no value when it cannot.
    QVariant removeFormattingFromString(const QVariant& display, const QString& table, const QString& column) const;
    // The raw bytes of a media value: TIFF data of an image, the keyed archive of a movie or
    // of a file value; null bytes otherwise.
    QByteArray dataForNativeObject(const QVariant& value, const QString& table, const QString& column) const;

    // Conversions.
    static QString stringFromDate(const QDateTime& date);
    // The date of a stored date text; an invalid date when the text holds a number of seconds
    // past the dates a Date field holds.
    static QDateTime dateFromString(const QString& text);
    // The dates a Date field holds: those a script's Date holds, 8.64e15 ms (100,000,000 days)
    // either side of 1970-01-01.
    static constexpr double kLatestDateMs = 8.64e15;
    static constexpr double kReferenceSinceEpochMs = 978307200000.0;  // 2001-01-01 in ms since 1970
    static bool holdsDate(double msecsSinceEpoch);
    static QString yesNoFromBool(bool value);
    // YES for "1", "YES" or "TRUE", NO for "0", "NO" or "FALSE" (any case); NO and the log
    // line "BOOL parse error" for any other text.
    static bool boolFromYesNo(const QString& text);
    static QString listFromArray(const QStringList& items);
    static QStringList arrayFromList(const QString& text);
    // The truth value of a value as stored for "Yes/No": a text is true when, after leading
    // white space, it begins with Y, y, T, t or a digit 1 to 9.
    static bool truthValue(const QVariant& value);
    // The same for a text.
    static bool truthText(QStringView text);
    // The leading decimal number of a text ("." as decimal point), 0 when there is none; a
    // number past the largest a double holds ("1e400") is an infinity.
    static double leadingDouble(const QString& text);
    // The number a Number field's stored text holds: its leading number, or the infinity SQLite
    // writes as "Inf" or "-Inf" (a double's text "inf", a report's "∞"), which holds no
    // digits. Every reader of a stored number reads it so.
    static double storedNumber(const QString& text);
    // The decimal text of a double: integral values without a fraction.
    static QString decimalText(double value);
    // The stored text of a number a script or an import brings: its decimal text; an infinity
    // as the text a REAL column keeps as SQLite's own infinity ("9e999", shown as "∞"); NaN as
    // no value (a null text, stored as NULL), as SQLite stores a NaN. Never the text "inf" or
    // "nan". Every writer of a number (an import, a script, a field's default) follows it.
    static QString storedNumberText(double value);
    // Whether a value is a number (not a text, not a yes/no).
    static bool isNumberValue(const QVariant& value);

    // ---- Validated writes and table SQL ----------------------------------------------------
    // Converts, checks and stores one value; no alert when the value was stored. A text given
    // for a Number or Date field is read as typed text (KTFieldFormatting::valueFromTypedText):
    // one it cannot read is refused with what the field takes ("“Quantity” takes a number.").
    KTAlert insertNativeValue(const QVariant& value, const QString& table, const QString& column,
                              const QString& row);
    // The same with the field's design as fieldDesign() answers it (looked up once by a caller
    // that writes many values).
    KTAlert insertNativeValue(const QVariant& value, const QString& table, const QString& column,
                              const QString& row, const KTDict& field);
    // The two halves of insertNativeValue, for a caller writing several values of one row:
    // the conversion and checks of a value (its stored text in *stored when it passes), and
    // the write of the stored texts of the values that passed, in one statement. A refusal of
    // the checks with a failure recorded (lastSucceeded() false) is no fault of the value: a
    // look-up the checks need (a Unique field's) could not be read.
    KTAlert checkNativeValue(const QVariant& value, const QString& table, const QString& column, const QString& row,
                             const KTDict& field, QString* stored);
    KTAlert writeStoredValues(const QString& table, const QString& row, const QStringList& columns, const QStringList& stored);
    // Told on the writing thread before writeStoredValues stores values of one record (so before
    // every validated write): an editor of the program holding text typed earlier for one of
    // those cells, not yet written (the Data window, whose keys may come while another window is
    // active), writes it first, and the later write is the one that stays. One for the program.
    using BeforeRecordWrite = void (*)(KTDatabase* database, const QString& table, qint64 row,
                                       const QStringList& columns);
    static void setBeforeRecordWrite(BeforeRecordWrite call);
    // The checks and the write of a value that is already stored text. The escaped flag says
    // whether the text has its quotes doubled. A null text stores no value.
    KTAlert insertDbValue(const QString& text, const QString& table, const QString& column,
                          const QString& row, bool escaped = true);
    // The stored text of a field's "Default", read as the field reads a value: a Number's a
    // number (its stored form, such as "12.5", or as a person types one), a Date's a date (its
    // stored seconds, or as a person types one), an Options field's one of its choices, a
    // Yes/No's truth value, the text itself for other types. An empty default is "0" for a
    // Number and a Yes/No, the empty text for the others; a missing one the empty text for
    // every type. None when the field cannot take the
    // default (text that is no number or date, a number no value holds, a text none of the
    // choices is); `refusal` then says what the field takes ("“Price” takes a number.").
    static std::optional<QString> storedDefault(const KTDict& field, QString* refusal = nullptr);
    // The "DEFAULT ..." clause of a column of that field (with a blank after it): its default
    // quoted, its quotes doubled; "DEFAULT NULL " for a default the field cannot take.
    static QString defaultClause(const KTDict& field);
    // Creates the SQL table of a design; NO when the design is refused or the CREATE fails.
    bool createTableFromDesign(const KTDict& design);
    // The column text the design's CREATE statement uses; a null text when refused.
    QString columnsSqlForDesign(const KTDict& design) const;
    // Deletes one row; nothing for a row id whose whole-number value is 0. Its id leaves every
    // relationship list that names it in the same transaction (DVRelationshipManager::forgetRow).
    bool deleteFromTable(const QString& table, const QString& row);
    // Drops a table, and in the same transaction empties the lists of the other tables that
    // name its rows (DVRelationshipManager::forgetTable): all of it lands or nothing does, the
    // failure recorded. Its design and lines are the caller's to forget afterwards.
    bool dropTable(const QString& table);

    // ---- Indexes of Unique fields ----------------------------------------------------------
    // Every "Unique" field of a table has an index, so the validated write looks a value up
    // instead of reading the table. The index is a plain one (no constraint): named
    // "KTUnique:<table>.<field>", made with CREATE INDEX IF NOT EXISTS.
    static QString uniqueIndexName(const QString& table, const QString& column);
    // Brings the table's indexes in line with its design: makes the missing ones and drops
    // those of fields that are gone, renamed or no longer Unique (and those named after an old
    // table name). Call it after creating, renaming or rebuilding a table, or after changing
    // its fields. NO when the table does not exist or an index could not be made.
    bool updateUniqueIndexes(const QString& table);
    // The same for every table of the document (on open: older documents have no indexes).
    void updateAllUniqueIndexes();

    // An alert with a message, informative text and one default "OK" button.
    static KTAlert makeAlert(const QString& message, const QString& informative);
    // The alert of a write that the database did not take (the last statement failed): the
    // message says what was not done ("The record was not added."), the informative text why,
    // in the person's words (lastFailureText()).
    KTAlert failureAlert(const QString& message) const;

    // The document's connection is used on the window's thread: a statement waits this long
    // for another connection's write lock, then fails as busy and the person is told.
    static constexpr int kWindowLockWaitMs = 250;

private:
    // Runs the work in one transaction (a savepoint of that name inside a transaction the caller
    // holds): it lands whole when the work answers true, else nothing of it does and the failure
    // is recorded (the work's own words, *why, when SQLite has none).
    bool atomically(const QString& savepoint, const std::function<bool(QString* why)>& work);
    // nativeToDb and insertDbValue with the field's design looked up already.
    QString nativeToDb(const QVariant& value, const KTDict& field, bool shouldEscape) const;
    KTAlert insertDbValue(const QString& text, const QString& table, const QString& column, const QString& row,
                          const KTDict& field, bool escaped);
    KTAlert checkDbValue(const QString& text, const QString& table, const QString& column, const QString& row,
                         const KTDict& field, bool escaped, QString* stored);
    // Image, movie and file values; false when the value or type is not one of them.
    bool mediaToDb(const QVariant& value, const QString& datatype, QString* text) const;
    QVariant mediaFromDb(const QString& text, const QString& datatype) const;
    // The pattern check of a "Text" field (core: the pattern without its one stripped anchor).
    // tooComplex (when given) tells that a limit of the search stopped the check.
    bool matchesFieldPattern(const QString& core, bool anchored, const QString& value, bool* tooComplex = nullptr) const;

    // updateUniqueIndexes() for a design change made without the caller asking: the last
    // error the caller may look at stays as it was.
    void refreshUniqueIndexesQuietly(const QString& table);

    QStringList fieldStrings(const QString& table, const QString& key, int relationships) const;
    KTList fieldValues(const QString& table, const QString& key) const;

    KTDocumentServices::Pointer document_;
};

// Names are kept as they are: these give an unchanged copy.
QString DVRemoveUnderlines(const QString& name);
QString DVAddUnderlines(const QString& name);
QString sanitise(const QString& name);
