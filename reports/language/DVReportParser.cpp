/*
 * Evaluates a report text by replacing its marked pieces in place: variables, table data, saved
 * queries and calculations, in that order, after the merge fields when the text asks for a page
 * per row. The passes scan string_, a plain copy of the page whose indexes are also positions in
 * the page, so an edit has to change both alike. The page is a DVReportPlainPage or a
 * QTextDocument, and while it is made it can turn from the first into the second but not back.
 * shouldStop() is asked between formulas, and a formula not reached stays as written.
 */
#include "reports/language/DVReportParser.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTSavedQuery.h"
#include "platform/KTDateFormatter.h"
#include "platform/KTSealedTextDocument.h"
#include "reports/language/DVCalculator.h"
#include "reports/language/DVCalculatorSession.h"
#include "reports/language/DVReportPlainPage.h"
#include "reports/language/KTGrid.h"
#include "reports/language/KTTextTable.h"
#include "reports/language/KTValue.h"

#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <atomic>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace {

// The name may hold anything but '>', line breaks included, so "<<a>b>>" is no field and stays in
// the text.
const QRegularExpression& mergeFieldPattern()
{
    static const QRegularExpression re(QStringLiteral("<<(?<name>[^>]+)>>"));
    return re;
}

// Names are capital letters only, and parentheses must hold at least one character: "$DATE$" and
// "$DATE(yyyy)$" match, while "$Date$" and "$DATE()$" are ordinary text.
const QRegularExpression& variablePattern()
{
    static const QRegularExpression re(QStringLiteral(R"(\$(?<name>[A-Z]+)(?<options>(\([^\)]+\))?)\$)"));
    return re;
}

const QRegularExpression& dataPattern()
{
    static const QRegularExpression re(QStringLiteral("@@([^@]+)@@"));
    return re;
}

const QRegularExpression& queryPattern()
{
    static const QRegularExpression re(QStringLiteral(R"(@\?([^@]+)\?@)"));
    return re;
}

// An expression ends at the first '!' and may not cross a line break, so two unrelated "!!" on
// different lines do not enclose a calculation.
const QRegularExpression& calculationPattern()
{
    static const QRegularExpression re(QStringLiteral("!!([^!\\n]+)!!"));
    return re;
}

// The rows of a mail merge, read a batch at a time in the table's order (the order of its ids,
// in which an unsorted read gives them): only one batch is held whatever the table's size, and
// no statement of the merge stays open while the formulas of a page run (a query formula drops
// its temporary table, which SQLite refuses while a statement is part-way through).
class MergeRows {
public:
    // fields is empty or begins with a comma, as it directly follows `id` in the statement. Each
    // batch starts after the last id read rather than at a row offset, so a late batch costs no
    // more than an early one.
    MergeRows(DBDatabase* database, const QString& fields, const QString& from)
        : database_(database)
        , db_(database ? database->handle() : nullptr)
        , sql_(QStringLiteral("SELECT `id`%1 FROM %2 WHERE `id` > ? ORDER BY `id` LIMIT %3")
                   .arg(fields, from)
                   .arg(kBatch)
                   .toUtf8())
    {
    }

    // The next row's merged values (a cell without a value is empty text); false at the end.
    bool next(QStringList* values)
    {
        if (at_ >= batch_.size()) {
            if (done_ || !fill())
                return false;
        }
        *values = std::move(batch_[at_++]);
        return true;
    }

private:
    static constexpr int kBatch = 512;

    // Reads the next batch and closes its statement before returning. A short batch is the last
    // one: 1000 rows come as 512 and 488, and the 488 sets done_. With exactly 512 rows a second,
    // empty batch is needed to find the end.
    bool fill()
    {
        batch_.clear();
        at_ = 0;
        sqlite3_stmt* stmt = nullptr;
        if (!db_ || sqlite3_prepare_v2(db_, sql_.constData(), int(sql_.size()), &stmt, nullptr) != SQLITE_OK) {
            // The error is noted before anything else is called on the connection, since SQLite
            // keeps only the state of the latest call. Finalizing a null statement afterwards does
            // nothing.
            failed();
            sqlite3_finalize(stmt);
            done_ = true;
            return false;
        }
        sqlite3_bind_int64(stmt, 1, last_);
        const int columns = sqlite3_column_count(stmt);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            // Column 0 is the id, which moves the starting point of the next batch; the merged
            // values begin at column 1.
            last_ = sqlite3_column_int64(stmt, 0);
            QStringList values;
            values.reserve(columns - 1);
            for (int i = 1; i < columns; ++i) {
                // The text is asked for before its byte count, because the count belongs to the
                // UTF-8 form that this call produces. A NULL cell gives a null pointer and becomes
                // empty text.
                const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                values.append(chars ? QString::fromUtf8(chars, sqlite3_column_bytes(stmt, i)) : QString(QLatin1String("")));
            }
            batch_.push_back(std::move(values));
        }
        if (rc != SQLITE_DONE) {
            // The rows after it are not read: the report says so (never a merge cut short in
            // silence).
            failed();
            sqlite3_finalize(stmt);
            done_ = true;
            // The rows read before the failure are still handed out; done_ then keeps next() from
            // trying again.
            return !batch_.empty();
        }
        sqlite3_finalize(stmt);
        done_ = qsizetype(batch_.size()) < kBatch;
        return !batch_.empty();
    }

    void failed()
    {
        if (database_ && db_)
            database_->noteReadFailure(sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)));
    }

    DBDatabase* database_;
    sqlite3* db_;
    QByteArray sql_;
    std::vector<QStringList> batch_;
    size_t at_ = 0;
    // Starting from the lowest 64-bit number lets zero and negative ids into the first batch too.
    qint64 last_ = std::numeric_limits<qint64>::min();
    bool done_ = false;
};

int countMatches(const QRegularExpression& re, const QString& text)
{
    int n = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Takes off spaces and tabs only. Line breaks stay, unlike with QString::trimmed(), so a name that
// holds one does not pass for the same name without it.
QString trimBlanks(const QString& text)
{
    int from = 0;
    int to = int(text.size());
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

// The characters of a document, one per position: block and frame boundaries (and line
// separators) read as line breaks.
QString documentString(const QTextDocument* document)
{
    // characterCount() includes the end of the last block, which is not part of the text, hence
    // the minus one. The blocks "ab" and "cd" start at positions 0 and 3 and give "ab\ncd", five
    // characters, so an index found in this string can be used as a cursor position.
    QString text;
    const int total = document->characterCount() - 1;
    text.reserve(total);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        while (text.size() < block.position())
            text += QLatin1Char('\n');
        text += block.text();
    }
    while (text.size() < total)
        text += QLatin1Char('\n');
    text.truncate(total);
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

// The text as a document stores it: line breaks and carriage returns become block ends.
QString mirrorOf(const QString& text)
{
    // Each replacement is one character for one character. The result must be as long as the text
    // inserted in the page, or the indexes of string_ would drift from the page's positions.
    QString mirror = text;
    mirror.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    mirror.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    mirror.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return mirror;
}

// A carriage return and line feed is one line break in the page, so it is one character in the
// text the scans read too.
QString withOneLineBreaks(QString text)
{
    // "a\r\nb" becomes three characters here. Without this mirrorOf() would make two line breaks
    // of the pair, and later positions would be off by one.
    if (text.contains(QLatin1Char('\r')))
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

// One card for the whole process, null until setAddressCard() is called; valueForAddressBookKey()
// then falls back to the user's name.
KTDict& addressCard()
{
    static KTDict card;
    return card;
}

// In milliseconds and shared by all parsers; atomic because evaluations may read it on worker
// threads.
std::atomic<int> gTimeLimit{60000};

}  // namespace

DVReportParser::DVReportParser(const QTextDocument& text, const QString& contentTable, KTDatabase* database)
    : contentTable_(contentTable), outText_(KTSealedTextDocument::copyOf(text)), data_(database)
{
    outText_->setParent(nullptr);
    // No edit is ever taken back, and an undo stack would keep each replaced piece in memory.
    outText_->setUndoRedoEnabled(false);
}

DVReportParser::~DVReportParser() = default;

int DVReportParser::timeLimit() { return gTimeLimit.load(); }

void DVReportParser::setTimeLimit(int milliseconds) { gTimeLimit.store(qMax(1, milliseconds)); }

// The parser has no text left after this, and curText_ may point into the one handed over, so it
// is cleared first. parse() needs outText_ and therefore has to run before.
std::unique_ptr<QTextDocument> DVReportParser::takeOutput()
{
    curText_ = nullptr;
    return std::move(outText_);
}

// The first reason found is kept: once interruption_ is set, neither the cancel check nor the
// clock is asked again, so every later call stops too and the message names one cause. A cancel is
// looked at before the time limit.
bool DVReportParser::shouldStop()
{
    if (interruption_ == Interruption::None) {
        if (cancelled_ && cancelled_())
            interruption_ = Interruption::Cancelled;
        else if (deadline_.hasExpired())
            interruption_ = Interruption::TimeLimit;
    }
    return interruption_ != Interruption::None;
}

QString DVReportParser::interruptionMessage() const
{
    switch (interruption_) {
    case Interruption::None:
        return QString();
    case Interruption::Cancelled:
        return QStringLiteral("The evaluation was cancelled.");
    case Interruption::TimeLimit:
        break;
    }
    // Rounded up, so a limit below one second is not reported as zero: 1500 ms gives 2 seconds and
    // 1 ms gives 1.
    const int seconds = (timeLimit() + 999) / 1000;
    QString message = QStringLiteral("Stopped after %1 %2: the formulas not evaluated by then are left as written.")
                          .arg(seconds)
                          .arg(seconds == 1 ? QStringLiteral("second") : QStringLiteral("seconds"));
    // Pages are named only for a merge that fell short: stopped after 3 of 10 pages it adds "Pages
    // made: 3 of 10."
    if (pagesMade_ >= 0 && pagesMade_ < pages_)
        message += QStringLiteral(" Pages made: %1 of %2.").arg(pagesMade_).arg(pages_);
    return message;
}

QString DVReportParser::message() const
{
    // The interruption goes in front of the notes, in a copy, so asking for the message twice does
    // not add it twice.
    QStringList parts = notes_;
    const QString interrupted = interruptionMessage();
    if (!interrupted.isEmpty())
        parts.prepend(interrupted);
    return parts.join(QLatin1Char(' '));
}

void DVReportParser::reportProgress()
{
    if (progress_)
        progress_(numberOfMatches_ > 0 ? qMin(1.0f, float(running_) / float(numberOfMatches_)) : 0.0f);
}

QString DVReportParser::currentString() const
{
    return string_;
}

// Reads the whole page again, which costs its full length; replacePlain() avoids that by editing
// string_ directly.
void DVReportParser::refreshString()
{
    string_ = plainPage_ ? plainPage_->readableText() : documentString(curText_);
}

// Turns the page into a document when a replacement is more than a plain page can hold. string_ is
// not read again, as callers go on using the positions they already have. pageDocument_ owns the
// result and curText_ only points to it.
void DVReportParser::becomeDocument()
{
    if (!plainPage_)
        return;
    pageDocument_ = plainPage_->toDocument(*outText_);
    plainPage_.reset();
    curText_ = pageDocument_.get();
}

// Returns the length inserted, from which callers work out where to go on: a formula at 4 replaced
// by "500" returns 3, and the scan continues at 7, so the value itself is not scanned again in
// that pass. If the plain page refuses the text, the same replacement is made in the document
// instead.
int DVReportParser::replacePlain(int start, int length, const QString& given)
{
    const QString text = withOneLineBreaks(given);
    if (plainPage_) {
        if (plainPage_->replace(start, length, text)) {
            string_.replace(start, length, mirrorOf(text));
            return int(text.size());
        }
        becomeDocument();
    }
    QTextCursor cursor(curText_);
    // A cursor reports the format of the character before it, so one step past start gives the
    // format of the first character replaced, which the new text takes on.
    cursor.setPosition(start + 1);
    const QTextCharFormat format = cursor.charFormat();
    // Inside an edit block the cursor does not lay its (possibly very long) paragraph out.
    cursor.beginEditBlock();
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    cursor.insertText(text, format);
    cursor.endEditBlock();
    string_.replace(start, length, mirrorOf(text));
    return int(text.size());
}

// Returns the position just after the table. The inserted length is measured, because a table adds
// cell and block boundaries beyond its visible text: 25 more characters at position 10 give 35.
// The pass under way continues from there, but a later pass starts at 0 and reads the cells as
// well.
int DVReportParser::replaceWithTable(int start, int length, const QTextDocument& table)
{
    becomeDocument();
    QTextCursor cursor(curText_);
    cursor.beginEditBlock();
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // Counted after the removal, so that the difference is the fragment alone and not the fragment
    // less the formula.
    const int before = curText_->characterCount();
    cursor.insertFragment(QTextDocumentFragment(&table));
    cursor.endEditBlock();
    const int inserted = curText_->characterCount() - before;
    refreshString();
    return start + inserted;
}

int DVReportParser::parse()
{
    // Data a formula could not read (a failing disk) is said once the evaluation is done: the
    // formulas that met it show no results, which the report must not pass off as the data.
    KTDatabase* database = data_.database();
    // The database object may hold failures from before this run, so only a change of the count is
    // reported.
    const quint64 failedBefore = database ? database->readFailureCount() : 0;
    const auto sayFailedReads = qScopeGuard([this, database, failedBefore] {
        if (database && database->readFailureCount() != failedBefore) {
            readFailure_ = QStringLiteral("Some of the report\u2019s data could not be read, so what it shows may be "
                                          "incomplete: %1")
                               .arg(database->lastReadFailureText());
            notes_.prepend(readFailure_);
        }
    });
    deadline_ = QDeadlineTimer(timeLimit());
    // The merge check and the counting below read string_, so the page has to be set and read
    // before them.
    curText_ = outText_.get();
    refreshString();
    // A single merge field or $CUR$ is enough to switch to a page per row, so a text with $CUR$
    // and no fields still gives one page for each row.
    static const QRegularExpression mergeMode(QStringLiteral(R"((<<[^>]+>>|\$(CUR|CURRENT)\$))"));
    const QRegularExpressionMatch merge = mergeMode.match(string_);
    static const QRegularExpression countedCalculation(QStringLiteral("!!([^!]+)!!"));
    // Counted before anything is replaced, as the total that running_ is measured against.
    // Variables are left out, and parseVariableGetters() does not advance running_ either.
    numberOfMatches_ = countMatches(dataPattern(), string_) + countMatches(queryPattern(), string_)
        + countMatches(countedCalculation, string_) + countMatches(mergeFieldPattern(), string_);
    running_ = 0;

    if (!merge.hasMatch() || merge.capturedLength() == 0) {
        // The order lets later passes use earlier results. A calculation written around a data
        // formula whose value is 12, with *2 after it, reaches the calculator as 12*2 and becomes
        // 24.
        parseVariableGetters();
        parseDataFormulas();
        parseQueryFormulas();
        parseCalculationFormulas();
        return 0;
    }

    // Mail merge: one page per row of the content table, all rows read in one query.
    std::unique_ptr<QTextDocument> result = std::make_unique<KTSealedTextDocument>();
    result->setUndoRedoEnabled(false);
    const QTextDocument& templateText = *outText_;
    QStringList fields;
    // Without such a table no page is made and the output is the empty result document.
    if (data_.isTable(contentTable_)) {
        auto it = mergeFieldPattern().globalMatch(string_);
        while (it.hasNext()) {
            // A repeated name is read once, and a name the table does not have is left out of the
            // query; its place on the page is later filled with empty text. The order of fields is
            // the order of the columns read, which the loop below relies on.
            const QString name = trimBlanks(it.next().captured(QStringLiteral("name")));
            if (!name.isEmpty() && !fields.contains(name) && data_.isField(contentTable_, name))
                fields << name;
        }
        QString select;
        for (const QString& field : fields)
            select += QLatin1Char(',') + DBDatabase::quoteIdentifier(field);
        const QString from = data_.sqlName(contentTable_);
        const std::vector<qint64> counted = data_.database()->integersForQuery(QStringLiteral("SELECT COUNT(*) FROM ") + from);
        // Used for progress and for the message about pages made. The loop ends when the rows do,
        // or at a stop, and not at this number.
        const int pages = counted.empty() ? 0 : int(qMin<qint64>(counted.front(), std::numeric_limits<int>::max()));
        MergeRows rows(data_.database(), select, from);
        numberOfMatches_ *= qMax(1, pages);
        pages_ = pages;
        pagesMade_ = 0;
        // A text of formatted paragraphs makes its pages without a document each; a page that
        // needs one (a text table, a value with line breaks) becomes one on the way.
        const std::optional<DVReportPlainPage> plainTemplate = DVReportPlainPage::fromDocument(templateText);
        const QString templateString = string_;
        // Found once, as each page starts from the same text. The positions hold only while
        // string_ equals the template, which is why the fields are filled before any other pass
        // touches the page.
        const std::vector<MergeField> templateFields = mergeFieldsOf(templateString);
        DVReportPlainPage::Writer out(result.get());
        // One edit block: the pages share one paragraph, which is laid out once, not per page.
        out.cursor().beginEditBlock();
        QStringList types;
        // Parallel to fields: types.at(f) belongs to fields.at(f), and storedForm() needs it to
        // turn a whole number read as "500.0" back into "500".
        for (const QString& field : fields)
            types << data_.typeForTable(contentTable_, field);
        QStringList texts;
        // The stop is checked before a row is taken, so a page once begun is also appended. If the
        // stop comes in the middle of a page, its remaining formulas stay as written and the page
        // still counts as made.
        for (int i = 0; !shouldStop() && rows.next(&texts); ++i) {
            QHash<QString, QString> values;
            for (int f = 0; f < fields.size() && f < texts.size(); ++f)
                values.insert(fields.at(f), DVReportData::storedForm(texts.at(f), types.at(f)));
            // The index seen by $CUR$ counts from 1 and follows the order of the ids; it is not
            // the row's id. variableValue() gives it out only while merging_ is set.
            currentIndex_ = QString::number(i + 1);
            merging_ = true;
            std::unique_ptr<QTextDocument> page;
            if (plainTemplate) {
                plainPage_ = std::make_unique<DVReportPlainPage>(*plainTemplate);
                curText_ = nullptr;
                string_ = templateString;
                mergeFieldsInto(values, templateFields);
            } else {
                page = KTSealedTextDocument::copyOf(templateText);
                curText_ = page.get();
                refreshString();
                mergeFieldsInto(values, templateFields);
            }
            reportProgress();
            parseVariableGetters();
            parseDataFormulas();
            parseQueryFormulas();
            parseCalculationFormulas();
            // The form feed stands between pages, not after the last: three pages get two.
            if (i > 0)
                out.appendText(QStringLiteral("\f"), QTextCharFormat());
            if (plainPage_)
                out.append(*plainPage_);
            else
                out.appendDocument(*curText_);
            // The page's holders are emptied before the next row. curText_ may point to page,
            // which ends with this turn of the loop, or to pageDocument_, so it must not outlive
            // them.
            plainPage_.reset();
            pageDocument_.reset();
            curText_ = nullptr;
            pagesMade_ = i + 1;
        }
        out.flush();
        out.cursor().endEditBlock();
    }
    currentIndex_.clear();
    merging_ = false;
    // templateText refers to the old outText_, so the exchange has to wait until all pages are
    // made.
    outText_ = std::move(result);
    curText_ = outText_.get();
    return 0;
}

void DVReportParser::mergeFields(QTextDocument* page, const QHash<QString, QString>& values)
{
    curText_ = page;
    refreshString();
    mergeFieldsInto(values);
}

// In "Dear <<Name>>," the field starts at 5 and is 8 long. Fields with a blank name are listed
// too, so that they count towards progress, but they are never filled.
std::vector<DVReportParser::MergeField> DVReportParser::mergeFieldsOf(const QString& text)
{
    std::vector<MergeField> found;
    int position = 0;
    while (true) {
        const QRegularExpressionMatch m = mergeFieldPattern().match(text, position);
        if (!m.hasMatch())
            break;
        found.push_back(MergeField{int(m.capturedStart()), int(m.capturedLength()), trimBlanks(m.captured(QStringLiteral("name")))});
        position = int(m.capturedEnd());
    }
    return found;
}

void DVReportParser::mergeFieldsInto(const QHash<QString, QString>& values, const std::vector<MergeField>& fields)
{
    // A page's fields are the text's own (no value brings a field of its own), all filled in one
    // pass.
    std::vector<DVReportPlainPage::Replacement> replacements;
    replacements.reserve(fields.size());
    for (const MergeField& field : fields) {
        // Advanced before the blank name is skipped, since the total was counted from the pattern
        // alone.
        ++running_;
        if (field.name.isEmpty())
            continue;
        replacements.push_back({field.start, field.length, values.value(field.name, QString(QLatin1String("")))});
    }
    replaceAllPlain(std::move(replacements));
}

// The variant for a page whose fields were not listed beforehand. Each value is put in at once and
// the scan goes on behind it, so a value that contains "<<x>>" is not merged again.
void DVReportParser::mergeFieldsInto(const QHash<QString, QString>& values)
{
    int position = 0;
    while (true) {
        const QRegularExpressionMatch m = mergeFieldPattern().match(string_, position);
        if (!m.hasMatch())
            break;
        ++running_;
        const QString name = trimBlanks(m.captured(QStringLiteral("name")));
        if (name.isEmpty()) {
            // Moves past the nameless field; otherwise the same match would be found without end.
            position = int(m.capturedEnd());
            continue;
        }
        const QString value = values.value(name, QString(QLatin1String("")));
        position = int(m.capturedStart()) + replacePlain(int(m.capturedStart()), int(m.capturedLength()), value);
    }
}

// Makes the page of a single row and leaves outText_, the template, unchanged. A row that does not
// exist gives no texts, and its fields then become empty. The other passes work on curText_, which
// is pointed at the new page meanwhile and put back afterwards.
std::unique_ptr<QTextDocument> DVReportParser::mailMergeTextStorageForPage(const QString& rowid)
{
    QHash<QString, QString> values;
    if (data_.isTable(contentTable_)) {
        QStringList fields;
        auto it = mergeFieldPattern().globalMatch(documentString(outText_.get()));
        while (it.hasNext()) {
            const QString name = trimBlanks(it.next().captured(QStringLiteral("name")));
            if (!name.isEmpty() && !fields.contains(name) && data_.isField(contentTable_, name))
                fields << name;
        }
        // The result is keyed by the id as the database writes it, so a row asked for as "007" has
        // to be looked up as "7".
        const QStringList texts = data_.rows(contentTable_, fields, {rowid}).value(DVReportData::canonicalId(rowid));
        for (int f = 0; f < texts.size(); ++f)
            values.insert(fields.at(f), texts.at(f));
    }
    QTextDocument* previous = curText_;
    std::unique_ptr<QTextDocument> page = KTSealedTextDocument::copyOf(*outText_);
    mergeFields(page.get(), values);
    reportProgress();
    parseVariableGetters();
    parseDataFormulas();
    parseQueryFormulas();
    parseCalculationFormulas();
    curText_ = previous;
    // string_ still describes the new page here and has to match the restored one again.
    if (curText_)
        refreshString();
    return page;
}

// ---- Variables -------------------------------------------------------------------------------

QString DVReportParser::applyFormatType(int style, const QDateTime& date, bool isTime)
{
    KTDateFormatter formatter;
    // Values outside 0 to 4 are drawn to the nearest end, so a caller's number cannot give an
    // undefined style.
    const auto s = KTDateFormatter::Style(qBound(0, style, 4));
    formatter.setDateStyle(isTime ? KTDateFormatter::NoStyle : s);
    formatter.setTimeStyle(isTime ? s : KTDateFormatter::NoStyle);
    return formatter.stringFromDate(date);
}

QString DVReportParser::applyFormatString(const QString& pattern, const QDateTime& date)
{
    KTDateFormatter formatter;
    formatter.setDateFormat(pattern);
    return formatter.stringFromDate(date);
}

void DVReportParser::setAddressCard(const KTDict& card)
{
    addressCard() = card;
}

// The key is compared with the patterns in order, whole and without regard to case, and the first
// match decides: "zipcode" fits "ZIP*" and "Website" fits "*Site*". A key that fits none gives
// empty text.
QString DVReportParser::valueForAddressBookKey(const QString& key)
{
    KTDict card = addressCard();
    if (card.isNull()) {
        // The name goes into a new dictionary and not into the shared card, so a card set later is
        // still used in full.
        card = KTDict::make();
        const QString full = KTDatabase::currentUserFullName().trimmed();
        // Split at the last space: "One Two Three" gives the first name "One Two" and the last
        // name "Three"; a single word is all first name.
        const int space = int(full.lastIndexOf(QLatin1Char(' ')));
        card.set(QStringLiteral("First Name"), space < 0 ? full : full.left(space));
        card.set(QStringLiteral("Last Name"), space < 0 ? QString() : full.mid(space + 1));
    }
    struct Row {
        QStringList patterns;
        std::function<QString(const KTDict&)> value;
    };
    // The returned function keeps only the pointer. That suits the static table below because the
    // names passed in are string literals, which last as long as the program.
    auto field = [](const char* name) {
        return [name](const KTDict& c) { return c.string(QLatin1String(name)); };
    };
    static const QList<Row> rows{
        {{QStringLiteral("Name")},
         [](const KTDict& c) {
             return c.string(QStringLiteral("First Name")) + QLatin1Char(' ') + c.string(QStringLiteral("Last Name"));
         }},
        {{QStringLiteral("First Name")}, field("First Name")},
        {{QStringLiteral("Surname"), QStringLiteral("Last Name")}, field("Last Name")},
        {{QStringLiteral("Street"), QStringLiteral("Road")}, field("Street")},
        {{QStringLiteral("Town"), QStringLiteral("City")}, field("City")},
        {{QStringLiteral("State"), QStringLiteral("County")}, field("State")},
        {{QStringLiteral("Country")}, field("Country")},
        {{QStringLiteral("Post*"), QStringLiteral("ZIP*")}, field("ZIP")},
        {{QStringLiteral("Address")}, field("Address")},
        {{QStringLiteral("Email*")}, field("Email")},
        {{QStringLiteral("*Site*")}, field("URL")},
        {{QStringLiteral("Company"), QStringLiteral("Company Name"), QStringLiteral("Organi?ation")},
         field("Organization")},
        {{QStringLiteral("Job"), QStringLiteral("Job*")}, field("Job Title")}};
    for (const Row& row : rows) {
        for (const QString& pattern : row.patterns) {
            const QRegularExpression re(
                QRegularExpression::anchoredPattern(QRegularExpression::wildcardToRegularExpression(
                    pattern, QRegularExpression::UnanchoredWildcardConversion)),
                QRegularExpression::CaseInsensitiveOption);
            if (re.match(key).hasMatch())
                return row.value(card);
        }
    }
    return QString(QLatin1String(""));
}

QString DVReportParser::variableValue(const QString& name, const QString& argument) const
{
    // The clock is read only for a date or time: reading it consults the time zone.
    if (name == QLatin1String("DATE")) {
        const QDateTime now = QDateTime::currentDateTime();
        return argument.isEmpty() ? applyFormatType(3, now, false) : applyFormatString(argument, now);
    }
    if (name == QLatin1String("TIME")) {
        const QDateTime now = QDateTime::currentDateTime();
        return argument.isEmpty() ? applyFormatType(1, now, true) : applyFormatString(argument, now);
    }
    if (name == QLatin1String("HELLO") && argument.isEmpty())
        return QStringLiteral("Hi there!");
    if (name == QLatin1String("MY") && !argument.isEmpty())
        return valueForAddressBookKey(argument);
    if ((name == QLatin1String("CUR") || name == QLatin1String("CURRENT")) && merging_)
        return currentIndex_;
    // Unknown names end here, as do $MY$ without a key and $CUR$ outside a merge. The result is
    // empty text, so the variable disappears from the report instead of staying as written.
    return QString(QLatin1String(""));
}

namespace {

// The variable's name and the text in its parentheses.
std::pair<QString, QString> variableOf(const QRegularExpressionMatch& m)
{
    QString argument = m.captured(QStringLiteral("options"));
    // The captured text includes the parentheses: "(yyyy)" has 6 characters, and the 4 from index
    // 1 are "yyyy".
    if (!argument.isEmpty())
        argument = argument.mid(1, argument.size() - 2);
    return {m.captured(QStringLiteral("name")), argument};
}

}  // namespace

// Two bounds work together. The depth limits values within values, and the budget, shared through
// the pointer by all levels, limits the total: with two variables in each value, 16 levels alone
// could mean tens of thousands of replacements. Text beyond either bound is copied unchanged.
QString DVReportParser::withVariablesReplaced(const QString& value, int* budget, int depth) const
{
    // Values within values end here: a value that holds its own variable would never end.
    constexpr int kDeepest = 16;
    if (*budget <= 0 || depth > kDeepest || !value.contains(QLatin1Char('$')))
        return value;
    QString out;
    qsizetype copied = 0;
    auto it = variablePattern().globalMatch(value);
    while (it.hasNext() && *budget > 0) {
        const QRegularExpressionMatch m = it.next();
        --*budget;
        const auto [name, argument] = variableOf(m);
        // Copies the stretch between the previous variable and this one; the rest after the last
        // match follows behind the loop.
        out += QStringView(value).mid(copied, m.capturedStart() - copied);
        out += withVariablesReplaced(variableValue(name, argument), budget, depth + 1);
        copied = m.capturedEnd();
    }
    out += QStringView(value).mid(copied);
    return out;
}

void DVReportParser::parseVariableGetters()
{
    // One pass from the start to the end: each variable is replaced by its value, and the
    // variables a value holds are replaced within it (a value that holds its own variable, or
    // values within values without end, stop at a bound and stay as they are). The text is
    // changed once, after the pass, so the work follows the length of the text, not the number
    // of variables times it.
    if (!string_.contains(QLatin1Char('$')))
        return;
    // The text is read as it is, without checking it again for each match: a lone surrogate, which
    // the expression engine must not meet unchecked, is read as a replacement character in a
    // copy of the same length.
    QString scanned = string_;
    if (!scanned.isValidUtf16())
        for (QChar& c : scanned)
            if (c.isSurrogate())
                c = QChar::ReplacementCharacter;
    std::vector<DVReportPlainPage::Replacement> replacements;
    // The budget carries over from variable to variable. With the 3 added for each, a text of 200
    // variables may make at most 1600 replacements inside values.
    int budget = 1000;
    auto it = variablePattern().globalMatch(scanned, 0, QRegularExpression::NormalMatch,
                                            QRegularExpression::DontCheckSubjectStringMatchOption);
    while (it.hasNext() && !shouldStop()) {
        const QRegularExpressionMatch m = it.next();
        const auto [name, argument] = variableOf(m);
        // Each variable of the text brings a few replacements for the values it holds.
        budget += 3;
        QString value = withVariablesReplaced(variableValue(name, argument), &budget, 1);
        replacements.push_back({int(m.capturedStart()), int(m.capturedLength()), std::move(value)});
    }
    // After a stop the variables found so far are still put in, and the rest stay as written.
    replaceAllPlain(std::move(replacements));
}

// The replacements must be in ascending order without overlap, and their positions must refer to
// string_ as it is before the call. Both kinds of page and string_ are then changed from the same
// list, so they stay in step.
void DVReportParser::replaceAllPlain(std::vector<DVReportPlainPage::Replacement> replacements)
{
    if (replacements.empty())
        return;
    // Done before the page is touched, so that the page and string_ receive text of the same
    // length.
    for (DVReportPlainPage::Replacement& r : replacements)
        r.text = withOneLineBreaks(std::move(r.text));
    // A page that refuses the list becomes a document, and the block below then makes all the
    // replacements there.
    if (plainPage_ && !plainPage_->replaceAll(replacements))
        becomeDocument();
    if (!plainPage_) {
        // From the end backwards, so that the places of those before stay as they are; in one
        // edit block, which lays the text out once.
        QTextCursor cursor(curText_);
        cursor.beginEditBlock();
        for (auto r = replacements.crbegin(); r != replacements.crend(); ++r) {
            cursor.setPosition(r->start + 1);
            const QTextCharFormat format = cursor.charFormat();
            cursor.setPosition(r->start);
            cursor.setPosition(r->start + r->length, QTextCursor::KeepAnchor);
            cursor.insertText(r->text, format);
        }
        cursor.endEditBlock();
    }
    QString text;
    text.reserve(string_.size());
    // Builds the new string from the gaps and the values: in "Hi $A$!" with the value "Bo" it
    // takes "Hi ", then "Bo", then the rest from index 6, which gives "Hi Bo!".
    qsizetype copied = 0;
    for (const DVReportPlainPage::Replacement& r : replacements) {
        text += QStringView(string_).mid(copied, r.start - copied);
        text += mirrorOf(r.text);
        copied = r.start + r.length;
    }
    text += QStringView(string_).mid(copied);
    string_ = std::move(text);
}

// ---- Data and query formulas -----------------------------------------------------------------

std::optional<QString> DVReportParser::replacementText(const KTFormulaRef& object)
{
    // No value means that the formula stays as written, while empty text replaces it with nothing.
    // An object that is neither a value nor a text, such as a path that stops too early, gives no
    // value.
    if (!object)
        return std::nullopt;
    if (auto* value = dynamic_cast<KTValue*>(object.get()))
        return value->stringValue();
    if (auto* text = dynamic_cast<KTFormulaText*>(object.get()))
        return text->text();
    return std::nullopt;
}

// The first part names the table or saved query and each further part is given to the object
// reached so far; a null object ends the walk. Splitting always gives at least one part, even for
// a blank path, so first() has something to return.
KTFormulaRef DVReportParser::evaluatePath(const QString& path, bool query)
{
    QStringList parts = trimBlanks(path).split(QLatin1Char('.'));
    for (QString& part : parts)
        part = trimBlanks(part);
    if (query)
        return evaluateQueryFormula(parts);
    KTFormulaRef object = KTGrid::initStartGrid(&data_, parts.first());
    for (int i = 1; i < parts.size() && object; ++i)
        object = object->parseFormulaComponent(parts.at(i));
    return object;
}

void DVReportParser::parseDataFormulas()
{
    parseFormulas(false);
}

void DVReportParser::parseQueryFormulas()
{
    parseFormulas(true);
}

// One pass for either kind of formula. After a replacement the scan continues behind it, so a
// result that looks like a formula of the same kind is not evaluated in this pass.
void DVReportParser::parseFormulas(bool query)
{
    const QRegularExpression& pattern = query ? queryPattern() : dataPattern();
    int position = 0;
    const QLatin1StringView opening = query ? QLatin1StringView("@?") : QLatin1StringView("@@");
    while (!shouldStop()) {
        reportProgress();
        // A plain search for the opening mark comes first, so the expression is not run over the
        // rest of a long text that holds no more formulas.
        if (string_.indexOf(opening, position) < 0)
            break;
        const QRegularExpressionMatch m = pattern.match(string_, position);
        if (!m.hasMatch())
            break;
        const int start = int(m.capturedStart());
        const int length = int(m.capturedLength());
        const KTFormulaRef object = evaluatePath(m.captured(1), query);
        ++running_;
        if (auto* table = dynamic_cast<KTTextTable*>(object.get())) {
            // Keeps a share in the document while it is copied into the page, even if the table
            // object holds none.
            const std::shared_ptr<QTextDocument> rendered = table->attributedString();
            position = replaceWithTable(start, length, *rendered);
        } else if (auto* done = dynamic_cast<KTRenderedTable*>(object.get())) {
            position = replaceWithTable(start, length, *done->document());
        } else if (const std::optional<QString> text = replacementText(object)) {
            position = start + replacePlain(start, length, *text);
        } else {
            // Nothing was inserted, so the scan steps over the formula; from the old position it
            // would be found again and again.
            position = start + length;
        }
    }
}

// Copies the rows that the saved query selects into a temporary table and walks the remaining
// parts over that table as a data formula would over a real one. parts.first() is the query's
// name, and the first saved query with that name is taken. A null result leaves the formula as
// written.
KTFormulaRef DVReportParser::evaluateQueryFormula(const QStringList& parts)
{
    KTDatabase* db = data_.database();
    if (!db)
        return nullptr;
    KTDict query;
    for (const KTDict& candidate : data_.queries().dicts()) {
        if (candidate.contains(QStringLiteral("Name")) && candidate.string(QStringLiteral("Name")) == parts.first()) {
            query = candidate;
            break;
        }
    }
    const QString table = query.string(QStringLiteral("Table Name"));
    // Asks the database's own list and not data_.tablesList(), which also holds temporary tables,
    // so a query always reads a table of the document.
    if (query.isNull() || table.isEmpty() || !db->tablesList().contains(table))
        return nullptr;
    // A query of more conditions than a query may hold is not cut here (the filter bar that
    // shows it says so and keeps the first ones): its formulas stay as written, and the report
    // says why.
    const int conditions = query.list(KTSavedQuery::Parameters).count();
    if (conditions > KTSavedQuery::maxConditions) {
        const QString note = QStringLiteral("The query \u201c%1\u201d holds %L2 conditions, more than the %3 a query may "
                                            "hold: its formulas are left as written.")
                                 .arg(query.string(QStringLiteral("Name")))
                                 .arg(conditions)
                                 .arg(KTSavedQuery::maxConditions);
        // A few notes say enough: a report that names many such queries is not told of each.
        constexpr int kMaxNotes = 10;
        if (notes_.size() < kMaxNotes && !notes_.contains(note))
            notes_.append(note);
        return nullptr;
    }
    const KTList fields = db->tableDesign(table).list(QStringLiteral("Fields"));
    if (fields.isEmpty())
        return nullptr;

    QStringList definitions;
    QStringList columns;
    for (const KTDict& field : fields.dicts()) {
        const QString name = field.string(QStringLiteral("Name"));
        const QString type = field.string(QStringLiteral("Type"));
        // REAL makes numbers and dates sort by size, where as text "10" would come before "9". The
        // primary key column is filled from the source by the INSERT below, so the copied rows
        // keep their ids.
        QString sqlType = QStringLiteral("TEXT");
        if (type == QLatin1String("Primary Key"))
            sqlType = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        else if (type == QLatin1String("Number") || type == QLatin1String("Date"))
            sqlType = QStringLiteral("REAL");
        definitions << DBDatabase::quoteIdentifier(name) + QLatin1Char(' ') + sqlType;
        columns << DBDatabase::quoteIdentifier(name);
    }
    // The leading "?" keeps the temporary table of a query "Open" apart from a document table
    // called "Open".
    const QString temporary = QStringLiteral("?") + query.string(QStringLiteral("Name"));
    // The schema is named because SQLite would otherwise look for the table in the main database
    // when the temporary one does not exist, and the DROP could then reach a table of the
    // document.
    const QString quoted = QStringLiteral("temp.") + DBDatabase::quoteIdentifier(temporary);

    // The temporary table lives only while this formula is evaluated, whatever happens.
    struct Cleanup {
        DVReportData& data;
        KTDatabase* db;
        QString temporary;
        QString quoted;
        ~Cleanup()
        {
            // The name is forgotten first, so data_ no longer lists a table that is being dropped.
            data.removeTemporary(temporary);
            db->executeQuery(QStringLiteral("DROP TABLE IF EXISTS ") + quoted);
        }
    };
    // A table left under this name would make the CREATE fail.
    db->executeQuery(QStringLiteral("DROP TABLE IF EXISTS ") + quoted);
    // Set up before the table is created, so that each return from here on removes both the table
    // and its entry in data_.
    Cleanup cleanup{data_, db, temporary, quoted};
    db->executeQuery(QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(DBDatabase::quoteIdentifier(temporary), definitions.join(QLatin1Char(','))));
    if (!db->lastSucceeded())
        return nullptr;
    // From here on data_ answers questions about the temporary name with the design of the source
    // table, which the grid below depends on.
    data_.addTemporary(temporary, table);
    const DVWhereClause where = data_.whereSQL(query);
    // The same column list stands on both sides, so each value lands in the column of its own name
    // whatever the order in the source table.
    QString insert = QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                         .arg(quoted, columns.join(QLatin1Char(',')), DBDatabase::quoteIdentifier(table));
    if (!where.text.trimmed().isEmpty())
        insert += QStringLiteral(" WHERE ") + where.text;
    db->executeQuery(insert, where.bindings);

    KTFormulaRef object = KTGrid::initStartGrid(&data_, temporary);
    for (int i = 1; i < parts.size() && object; ++i) {
        try {
            object = object->parseFormulaComponent(parts.at(i));
        } catch (const std::exception&) {
            // a failing part is skipped: the next one goes to the object reached before it
        }
    }
    // The final object must not need the temporary table after it is gone: a value keeps its
    // text, a text table is rendered now.
    if (auto* value = dynamic_cast<KTValue*>(object.get()))
        return KTFormulaText::make(value->stringValue());
    if (auto* textTable = dynamic_cast<KTTextTable*>(object.get())) {
        // Rendering reads the rows, so it has to happen while cleanup has not yet run; the
        // finished document no longer needs them.
        auto rendered = textTable->attributedString();
        return std::make_shared<KTRenderedTable>(rendered);
    }
    // Other objects pass through unchanged. parseFormulas() leaves the formula as written unless
    // it knows them as text or as a finished table.
    return object;
}

// ---- Calculations ----------------------------------------------------------------------------

void DVReportParser::parseCalculationFormulas()
{
    // One calculator process serves every calculation of the evaluation, one after another.
    if (!calculator_)
        calculator_ = std::make_unique<DVCalculatorSession>();
    // Handed to the calculator together with the deadline, so that a calculation can also be given
    // up while it is running and not only between two of them.
    const auto stop = [this] { return shouldStop(); };
    int position = 0;
    while (!shouldStop()) {
        reportProgress();
        if (position > string_.size() || string_.indexOf(QLatin1StringView("!!"), position) < 0)
            break;
        const QRegularExpressionMatch m = calculationPattern().match(string_, position);
        if (!m.hasMatch())
            break;
        ++running_;
        const int start = int(m.capturedStart());
        const int length = int(m.capturedLength());
        const QString expression = m.captured(1);
        if (expression.trimmed().isEmpty()) {
            // A blank expression such as "!!  !!" is not sent to the calculator and stays in the
            // text.
            position = start + length;
            continue;
        }
        // A null output means there is no result. The prefix "(standard_in)" is itself 13
        // characters long, so the size test asks for a message behind it.
        const QString output = calculator_->calculate(expression, deadline_, stop);
        // bc's error messages leave the calculation as written.
        if (output.isNull() || (output.size() > 13 && output.startsWith(QLatin1String("(standard_in)")))
            || output.startsWith(QLatin1String("Runtime error"))) {
            position = start + length;
            continue;
        }
        // Takes off the line break that ends the calculator's output; left in, it would start a
        // new paragraph in the page after each result.
        const QString text = output.trimmed();
        position = start + replacePlain(start, length, text);
    }
}
