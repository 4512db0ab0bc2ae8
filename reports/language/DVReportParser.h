#pragma once
// Turns report text into finished text: mail merge over a content table (one page per row,
// pages joined by form feeds), variables, data formulas, query formulas and calculations,
// evaluated in that order, so that each pass sees the results of the ones before it.
//
// The evaluator works on its own copy: the caller's text is never changed. Create one per
// evaluation, call parse() once and read output().
//
// An evaluation has a time limit as a whole (timeLimit()) and may be cancelled; either stops it
// before the next formula, and the rest of the text stays as written (a mail merge makes no
// further pages). Its calculations share one calculator process (DVCalculatorSession).

#include "platform/KTDict.h"
#include "reports/language/DVReportData.h"
#include "reports/language/DVReportPlainPage.h"
#include "reports/language/KTFormulaObject.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class DVCalculatorSession;
class KTDatabase;
class QTextDocument;

class DVReportParser {
public:
    DVReportParser(const QTextDocument& text, const QString& contentTable, KTDatabase* database);
    ~DVReportParser();

    // Progress from 0 to 1 while the evaluation runs (the report editor's preview bar).
    void setProgressHandler(std::function<void(float)> handler) { progress_ = std::move(handler); }

    // Asked before every formula and while a calculation runs: true cancels the evaluation.
    void setCancelCheck(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }

    // Evaluates the text; 0 in every case.
    int parse();
    // The evaluated text (after parse()).
    QTextDocument* output() const { return outText_.get(); }
    // The evaluated text, handed over: output() answers nothing afterwards.
    std::unique_ptr<QTextDocument> takeOutput();

    // Why an evaluation stopped before its end, if it did.
    enum class Interruption { None, TimeLimit, Cancelled };
    Interruption interruption() const { return interruption_; }
    // What the user is told about an evaluation that stopped early; empty when it did not.
    QString interruptionMessage() const;
    // What the evaluation met that it could not use as stored (a saved query beyond what a query
    // may hold), each said once, in the order met.
    QStringList notes() const { return notes_; }
    // Data a formula could not read (a failing disk: its formulas show no results), in a
    // person's words; empty when every read succeeded. It is among the notes too.
    QString readFailure() const { return readFailure_; }
    // Everything the user is told after an evaluation: why it stopped early, then its notes;
    // empty when it ran through.
    QString message() const;
    // The time limit of one whole evaluation in milliseconds (60000 by default).
    static int timeLimit();
    static void setTimeLimit(int milliseconds);

    // One mail-merge page for a content-table row: a copy of the text with its fields filled
    // from the row's stored texts, then evaluated.
    std::unique_ptr<QTextDocument> mailMergeTextStorageForPage(const QString& rowid);

    // The four passes over the text under evaluation.
    void parseVariableGetters();
    void parseDataFormulas();
    void parseQueryFormulas();
    void parseCalculationFormulas();

    // The value of a "MY" key from the user's own card (empty text when there is none).
    static QString valueForAddressBookKey(const QString& key);
    // The user's own card: "First Name", "Last Name", "Street", "City", "State", "Country",
    // "ZIP", "Address", "Email", "URL", "Organization", "Job Title". By default the full name
    // of the account running the program; the application or a test may set another.
    static void setAddressCard(const KTDict& card);
    static QString applyFormatType(int style, const QDateTime& date, bool isTime);
    static QString applyFormatString(const QString& pattern, const QDateTime& date);

    // Evaluates one data-formula path ("Books.Price.:total") to its final object.
    KTFormulaRef evaluatePath(const QString& path, bool query);
    // The text a final object puts into the report; no value when the formula stays.
    static std::optional<QString> replacementText(const KTFormulaRef& object);

private:
    // True once the evaluation must stop (cancelled, or past its time limit).
    bool shouldStop();
    void reportProgress();
    // Replaces characters with plain text that takes the style of the first replaced one.
    // Answers the length put in, which is the text's own but for a carriage return and line feed,
    // which become one line break.
    int replacePlain(int start, int length, const QString& text);
    // Makes many plain replacements (in order of their starts, none overlapping another) in one
    // pass, each as replacePlain() would make it.
    void replaceAllPlain(std::vector<DVReportPlainPage::Replacement> replacements);
    // The value of a variable (name and the text in its parentheses, if any).
    QString variableValue(const QString& name, const QString& argument) const;
    // The value with the variables it holds replaced, each using one of budget's replacements
    // (none left: the rest stays as it is); depth counts values within values.
    QString withVariablesReplaced(const QString& value, int* budget, int depth) const;
    // Replaces characters with a rendered text table; the position after it.
    int replaceWithTable(int start, int length, const QTextDocument& table);
    QString currentString() const;
    void refreshString();
    KTFormulaRef evaluateQueryFormula(const QStringList& parts);
    // Runs the formula pass of one pattern (data or query).
    void parseFormulas(bool query);
    // Fills the fields of one page from a row's texts.
    void mergeFields(QTextDocument* page, const QHash<QString, QString>& values);
    // Fills the fields of the text under evaluation.
    void mergeFieldsInto(const QHash<QString, QString>& values);
    // A mail-merge field of the text: where it stands and its name trimmed (empty: it stays).
    struct MergeField {
        int start = 0;
        int length = 0;
        QString name;
    };
    static std::vector<MergeField> mergeFieldsOf(const QString& text);
    // Fills a page of the text whose fields are given.
    void mergeFieldsInto(const QHash<QString, QString>& values, const std::vector<MergeField>& fields);
    // The mail-merge page under evaluation goes on as a document.
    void becomeDocument();

    QString contentTable_;
    std::unique_ptr<QTextDocument> outText_;
    DVReportData data_;
    std::function<void(float)> progress_;
    QTextDocument* curText_ = nullptr;
    QString string_;  // the characters of curText_, block ends as line breaks
    int numberOfMatches_ = 0;
    int running_ = 0;
    QString currentIndex_;
    bool merging_ = false;
    std::function<bool()> cancelled_;
    QDeadlineTimer deadline_{QDeadlineTimer::Forever};
    Interruption interruption_ = Interruption::None;
    int pagesMade_ = -1;  // of a mail merge; -1 for none
    int pages_ = 0;
    std::unique_ptr<DVCalculatorSession> calculator_;
    // A mail-merge page kept as runs rather than as a document (then curText_ is nothing), or
    // the document it became.
    std::unique_ptr<DVReportPlainPage> plainPage_;
    std::unique_ptr<QTextDocument> pageDocument_;
    QStringList notes_;
    QString readFailure_;
};
