#pragma once
// Cuts delimited text (CSV, TSV) into records, a piece at a time, so that a file of any size is
// read in bounded memory: feed() the text as it is decoded, then finish().
//
// The rules:
// - A field in double quotes may hold the delimiter, CR and LF; "" inside quotes is one quote.
// - A quote in the middle of an unquoted value is the character itself (5'10" reads as 5'10"),
//   except that two adjacent quotes there are one literal quote, as older versions wrote them
//   (say ""hi"" reads as say "hi").
// - Outside quotes CR, LF and CR LF end a record; blank lines give no record.
// - A record is handed on as soon as it ends; nothing of earlier records is kept.
// - A quote still open when the text ends is an error naming the line where it opened (lines are
//   counted as an editor counts them: CR, LF and CR LF each end one, inside quotes too); the
//   record it tore is not handed on.
// Limits keep hostile input bounded: a field longer than maxFieldLength stops the parse with an
// error; fields past maxFields in one record are dropped.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QStringView>
#include <functional>

class DVCSVParser {
public:
    struct Limits {
        qsizetype maxFieldLength = 64 * 1024 * 1024;  // characters of one field
        int maxFields = 4096;                          // fields kept per record
    };
    // Called with each record; answer false to stop parsing.
    using RecordHandler = std::function<bool(const QStringList& record)>;

    explicit DVCSVParser(QChar delimiter = QLatin1Char(','));
    DVCSVParser(QChar delimiter, Limits limits);

    void setHandler(RecordHandler handler) { handler_ = std::move(handler); }
    // Parses more text; false once the parse stopped (handler refused, or an error).
    bool feed(QStringView text);
    // Ends the text: a last record without a line break is handed on; false (with the error)
    // when a quote is still open.
    bool finish();

    bool failed() const { return !error_.isEmpty(); }
    QString error() const { return error_; }
    // Records handed on so far.
    qint64 recordCount() const { return records_; }
    // While a record is handed on: whether fields of it past maxFields, dropped, held text.
    bool recordLostFields() const { return lostFields_; }

    // Turns the bytes of a file into text piece by piece: UTF-8 (a byte-order mark dropped),
    // or Latin-1 when the first piece is not UTF-8 (older files); later bytes that are not
    // UTF-8 become U+FFFD.
    class Decoder {
    public:
        QString decode(const QByteArray& bytes);

    private:
        bool chosen_ = false;
        QStringDecoder decoder_{QStringConverter::Utf8};
    };
    // Whether the bytes are UTF-8; a sequence cut off at the end counts as good.
    static bool isUtf8(const QByteArray& bytes);

    // Every record of a whole text (for small texts).
    static QList<QStringList> parseAll(QStringView text, QChar delimiter = QLatin1Char(','));

private:
    bool endField();
    bool endRecord();
    bool append(QChar c);
    bool fieldTooLong();
    void countLines(QStringView run);

    QChar delimiter_;
    Limits limits_;
    RecordHandler handler_;
    QString field_;
    QStringList record_;  // the fields of the current record, past fields_ those of an earlier one
    int fields_ = 0;
    bool lostFields_ = false;
    bool quoting_ = false;
    bool afterClosingQuote_ = false;  // the last character closed a quoted section
    bool pendingQuote_ = false;       // an unquoted quote mid-value, waiting for its neighbour
    bool fieldStarted_ = false;       // any character of the current field was read
    bool recordStarted_ = false;      // any character of the current record was read
    bool stopped_ = false;
    bool afterCR_ = false;  // the last character read was a CR: an LF right after it ends no other line
    qint64 line_ = 1;       // the line of the text being read
    qint64 quoteLine_ = 0;  // the line where the open quoted section began
    qint64 records_ = 0;
    QString error_;
};
