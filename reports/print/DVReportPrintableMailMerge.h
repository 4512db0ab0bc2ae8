#pragma once
// Prints an evaluated report without opening its editor (the info popover, scripts): lays the
// text out in a fresh page view with the report record's page setup ("Print Info", or the
// application-wide default) and prints every page. A long report is laid out off the window's
// thread and printed a few pages at a time, the window's events running meanwhile.

#include "platform/KTDict.h"
#include "shell/window/KTReportEvaluation.h"

#include <QString>
#include <memory>

class KTDatabase;
class QTextDocument;
class QWidget;
class DVReportTextView;

class DVReportPrintableMailMerge {
public:
    DVReportPrintableMailMerge(const KTDict& record, const QTextDocument& evaluated);
    // The same, taking the text over: a long one is laid out off the window's thread as it is.
    DVReportPrintableMailMerge(const KTDict& record, std::unique_ptr<QTextDocument> evaluated);
    ~DVReportPrintableMailMerge();

    DVReportTextView* reportView() const { return reportTv_; }
    // Each waits for a long text's layout first, the window's events running meanwhile.
    int numberOfPages();

    // The print dialog on parent's window, then printing. The document of that window stays
    // until the print is done; a layout cancelled (the document closing all the same) prints
    // nothing.
    void printReport(QWidget* parent = nullptr);
    bool printToPdf(const QString& path, QString* error = nullptr);

    // Printing a report record from outside its editor: evaluate its text over its content table
    // (nothing when nothing came out), then print that text with the record's page setup.
    static std::unique_ptr<QTextDocument> evaluateForPrinting(const QVariant& text, const QString& contentTable,
                                                              QWidget* window);
    static void printEvaluated(const KTDict& record, std::unique_ptr<QTextDocument> evaluated, QWidget* window);
    // Evaluating a report record for an export (registered as the application's report
    // evaluator): the evaluated text, and the record's page setup (or the default) into page.
    // Nothing when the record holds no text. With a progress callback the evaluation runs off
    // the window's thread (DVReportEvaluationJob) while the window's events go on, and the
    // callback's false cancels it (nothing is answered then).
    static std::unique_ptr<QTextDocument> evaluateForExport(const QVariant& text, const QVariant& printInfo,
                                                            const QString& contentTable, KTDatabase* database,
                                                            KTEvaluatedReport* page,
                                                            const KTReportEvaluation::Progress& progress = {});

private:
    KTDict dict_;
    DVReportTextView* reportTv_ = nullptr;
};
