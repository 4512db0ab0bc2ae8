#pragma once
// One import of delimited text into a new table: the table is created and every record after
// the header is inserted inside one transaction, so that a failure, a malformed file or a
// cancel leaves the database as it was. It is the connection's long transaction: nothing but
// the import's own work ever goes into it, so its rollback takes back nothing else. Values are bound to one prepared INSERT; names are
// quoted by the database layer. An empty field of a Number, Date or Yes/No column is stored
// as no value (NULL), as the grid stores a cleared cell; a Text column keeps the empty text.
//
// run() does all of it from a device read a piece at a time. The import sheet drives the same
// steps itself (begin, store, finish) on the document's own connection, a slice at a time on
// the window's thread, while a DVCSVRecordReader reads and cuts the file on a worker thread and
// turns its records into Rows there: the window's thread only binds and steps.

#include "platform/KTDict.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DBDatabase;
class KTFormatter;
class QIODevice;
struct sqlite3_stmt;

class DVCSVImportJob {
public:
    // How the numbers of a Number column are read: each value as Kelto writes numbers ("1234.5"),
    // else as the person's locale writes them (Either: where both read a value they give the
    // same number, or the way was not chosen); or every value the one way, the locale's (as a
    // Number cell reads typed text: "1.234,5" and "1.500" in German) or Kelto's.
    enum class NumberForm { Either, Locale, Own };

    struct Request {
        QChar delimiter = QLatin1Char(',');
        QString table;
        // The table's column definitions (as the table designer makes them).
        QString columnsSql;
        // One entry per field position of the file.
        QStringList columnNames;
        QStringList columnTypes;
        QList<bool> columnEnabled;
        // One entry per field position (missing ones: Either); only Number columns heed it.
        QList<NumberForm> numberForms;
        // A longer field (an unclosed quote in a large file) stops the import.
        qsizetype maxFieldLength = 64 * 1024 * 1024;
    };
    struct Result {
        bool ok = false;
        bool cancelled = false;
        QString error;  // what went wrong, for the user
        qint64 rows = 0;
        // Dates of a Date column and numbers of a Number column that could not be read: left
        // empty, and told with their rows in the note ("2 dates could not be read and were left
        // empty: “Start” in rows 3 and 7. …", a line of its own for the numbers).
        qint64 unreadDates = 0;
        qint64 unreadNumbers = 0;
        // Records with fewer fields than the file has columns, filled with empty values, and
        // records whose fields past the last column held text, left out: told in the note too.
        qint64 paddedRecords = 0;
        qint64 cutRecords = 0;
        QString unreadNote;
    };
    enum class Kind { Text, Number, Date, YesNo };

    // Records in the stored forms of the columns the table keeps, in UTF-8, ready to be bound.
    struct Rows {
        QByteArray bytes;              // every value, one after another
        std::vector<qint32> lengths;   // per row and kept column; -1: no value (NULL)
        std::vector<qint64> records;   // per row: its record's number in the file (the header is 0)
        // Each date or number that could not be read (stored as no value): its record and kept
        // column.
        std::vector<std::pair<qint64, int>> unread;
        // The records filled to the file's columns, and those cut to them.
        std::vector<qint64> padded;
        std::vector<qint64> cut;
        int count() const { return int(records.size()); }
        void clear();
    };

    // How the two readings of numbers fare over the values of a Number column.
    struct NumberReadings {
        qint64 values = 0;     // values neither empty nor a number no value holds ("NaN", "inf")
        qint64 locale = 0;     // those the locale's reading reads
        qint64 own = 0;        // those Kelto's reading reads
        qint64 differing = 0;  // those both read, as different numbers
        qint64 localeOnly = 0; // those the locale's reading reads and Kelto's does not
        QString example;       // the first of these, as written
        double localeValue = 0;
        double ownValue = 0;
    };
    // The way a column is read from how the readings fare: Either where no value reads as two
    // numbers; else the way that reads more of its values; none when both read as many (the
    // person chooses).
    static std::optional<NumberForm> formFor(const NumberReadings& readings);

    // Turns records of the file into Rows: made from a request on the window's thread (it
    // makes the formatters there), then used by one thread at a time.
    class Converter {
    public:
        explicit Converter(const Request& request);
        // Adds the record in the stored forms of the kept columns; a record without any value
        // (a blank or delimiters-only line) is left out (false). A record of fewer fields than
        // the file's columns is told as filled; lostFields tells that fields past them, dropped,
        // held text.
        bool add(const QStringList& record, qint64 number, Rows* rows, bool lostFields = false) const;
        int columns() const { return int(used_.size()); }
        // Counts how both readings of numbers read the record's values of the kept Number
        // columns (readings: one per kept column).
        void survey(const QStringList& record, std::vector<NumberReadings>* readings) const;
        // Whether a value of a kept Number column can read as two different numbers: only where
        // the locale (or the column's formatter) groups digits by the point Kelto parts decimals
        // by. Elsewhere every column is read Either way without looking at its values.
        bool mayReadTwoWays() const;

    private:
        QList<int> used_;
        qsizetype positions_ = 0;
        bool plainReadsAlike_ = false;  // the locale reads "1234.5" as Kelto does
        QChar groupSeparator_;
        QChar decimalPoint_;
        // A survey's: per kept column, the number shapes whose texts the locale reads as they
        // read with grouping taken out (1), reads not at all (0), or otherwise (-1).
        mutable std::vector<QHash<quint64, qint8>> shapes_;
        std::optional<double> surveyedLocaleNumber(const QString& trimmed, size_t column) const;
        std::vector<Kind> kinds_;
        std::vector<NumberForm> forms_;
        std::vector<std::shared_ptr<KTFormatter>> shown_;
    };

    // Progress: bytes read so far and the device's size (0 when unknown).
    using Progress = std::function<void(qint64 done, qint64 total)>;

    DVCSVImportJob(DBDatabase& db, const Request& request);
    // A job begun and never finished is rolled back.
    ~DVCSVImportJob();
    DVCSVImportJob(const DVCSVImportJob&) = delete;
    DVCSVImportJob& operator=(const DVCSVImportJob&) = delete;

    // Opens the transaction, creates the table and prepares the insert; false (see error())
    // when any of it failed, with nothing left behind.
    bool begin();
    // Stores one record of the file after its header; records with no value are skipped.
    // Records wait and are stored a batch at a time: false (see error(), which names the
    // record) when storing a batch failed, here or in finish(). lostFields: as for Converter::add.
    bool insert(const QStringList& record, bool lostFields = false);
    // Stores rows the request's Converter made (in its records' order, after any insert()ed).
    bool store(const Rows& rows);
    // Commits, or rolls back when a failure or a cancel is given (or the commit fails).
    Result finish(const QString& failure = QString(), bool cancelled = false);
    QString error() const { return error_; }
    // Rows stored so far (a batch counts once it is stored).
    qint64 rows() const { return rows_; }

    static Result run(DBDatabase& db, QIODevice& source, const Request& request, const Progress& progress = {},
                      const std::atomic_bool* cancel = nullptr);

    // The first record of a text (the column names), reading at most maxBytes of the device;
    // an empty text gives one empty name.
    static QStringList readFirstRecord(QIODevice& source, QChar delimiter, qint64 maxBytes = 16 * 1024 * 1024);
    // The first records of a text (at most count), reading at most maxBytes. error (when given)
    // tells why the text could not be read so far: a quote still open at the text's end.
    static QList<QStringList> readRecords(QIODevice& source, QChar delimiter, int count,
                                          qint64 maxBytes = 16 * 1024 * 1024, QString* error = nullptr);

    // A field text in the stored form of the column's type: a plain number in a Date column is
    // its stored form already (seconds since 2001, as the program exports it); dates in any form
    // a Date cell reads typed text in (ISO dates, the person's own forms, day.month.year, the form
    // the shown formatter writes) become seconds since 2001. A number of a Number column is read
    // the way form says: as the program writes numbers ("1234.5", stored as written), or as a
    // Number cell reads typed text, in the person's locale and as the shown formatter writes
    // numbers ("1,234.5"), into its plain form; Either tries the program's way first. Numbers a
    // double cannot hold are stored as KTDatabase::storedNumberText() stores them (NaN as no
    // value) whichever the way. A date or number none of them
    // reads is a null text (the value is left empty, and told); blanks alone are the empty text
    // (no value). Yes/No values are "1" or "0"; a Text column's text stays as read. The shown
    // formatter is the one the imported column shows its values with (formatterForColumn); none
    // leaves that reading out.
    static QString storedForm(const QString& text, const QString& type, const KTFormatter* shown = nullptr);
    // The same for a column type read once (kindOfType).
    static Kind kindOfType(const QString& type);
    static QString storedForm(const QString& text, Kind kind, const KTFormatter* shown = nullptr,
                              NumberForm form = NumberForm::Either);
    // The formatter with which the imported table shows a column of that type (none for types
    // without one).
    static std::unique_ptr<KTFormatter> formatterForColumn(const QString& type);

private:
    static constexpr int kBatchRows = 64;
    void undo();
    // Binds `count` rows of `rows` from `first` on to a statement of as many rows.
    void bind(sqlite3_stmt* statement, const Rows& rows, int first, int count, const std::vector<qsizetype>& starts) const;

    DBDatabase& db_;
    Request request_;
    QList<int> used_;
    std::unique_ptr<Converter> converter_;  // for insert()
    Rows pending_;                          // rows insert()ed, waiting for a batch
    sqlite3_stmt* insert_ = nullptr;       // one row
    sqlite3_stmt* batchInsert_ = nullptr;  // batchRows_ rows
    int batchRows_ = 1;
    bool begun_ = false;
    bool nested_ = false;
    qint64 records_ = 0;
    qint64 rows_ = 0;
    QString error_;
    // The dates and numbers no reading took, column by column in the order they came (each
    // with its first rows and how many), and the records filled or cut (the first ones and how
    // many).
    static constexpr qint64 kToldRows = 40;
    struct Told {
        qint64 count = 0;
        QStringList rows;
        void add(qint64 record);
    };
    struct UnreadColumn {
        Kind kind;
        QString column;
        Told told;
    };
    QList<UnreadColumn> unread_;
    std::vector<int> unreadSlot_;  // per kept column: its entry in unread_, -1 for none yet
    struct {
        qint64 dates = 0;
        qint64 numbers = 0;
    } unreadCounts_;
    Told padded_;
    Told cut_;
    QString unreadNote() const;
};
