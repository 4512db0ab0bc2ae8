#pragma once
// Evaluating and printing a report's stored text outside the report editor (exports, scripts):
// the reports subsystem registers its evaluator and its printer at start; without them nothing
// is evaluated or printed.

#include "platform/KTDict.h"

#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class KTDatabase;
class QTextDocument;
class QWidget;

struct KTEvaluatedReport {
    // Paper size and margins in points: the report's own page setup, else the default one.
    QSizeF paperSize;
    QMarginsF margins;
    // Why the evaluated text falls short of the report, for the user: a statement the login's
    // rights refused, the time limit, data that could not be read. Empty when it is whole.
    QString failure;
    // Whether the failure is the login's rights (the document has told the user then).
    bool refused = false;
    // Data the evaluation could not read (a failing disk): its formulas show no results, which
    // must not pass for the data. Empty when every read succeeded.
    QString readFailure;
};

namespace KTReportEvaluation {

// Told how far an evaluation has come (0 to 1), now and then; answers false to cancel it.
using Progress = std::function<bool(float done)>;

// Evaluates a report record's "Attributed String" over its "Content Table" (the record itself
// is left unchanged) and fills the page setup from its "Print Info". Nothing when the record
// holds no text, or when the evaluation was cancelled. With a progress callback the formulas
// run off the window's thread, which keeps handling its events meanwhile.
using Evaluator = std::function<std::unique_ptr<QTextDocument>(const QVariant& storedText, const QVariant& printInfo,
                                                               const QString& contentTable, KTDatabase* database,
                                                               KTEvaluatedReport* page, const Progress& progress)>;
void setEvaluator(Evaluator evaluator);  // an empty one unregisters
bool hasEvaluator();
std::unique_ptr<QTextDocument> evaluate(const QVariant& storedText, const QVariant& printInfo,
                                        const QString& contentTable, KTDatabase* database, KTEvaluatedReport* page,
                                        const Progress& progress = {});

// Prints evaluated text with the report record's page setup ("Print Info"), asking on the
// window's print dialog first. The printer takes the text over (a long one is laid out off the
// window's thread, not copied on it).
using Printer = std::function<void(const KTDict& report, std::unique_ptr<QTextDocument> evaluated, QWidget* window)>;
void setPrinter(Printer printer);  // an empty one unregisters
bool hasPrinter();
void print(const KTDict& report, std::unique_ptr<QTextDocument> evaluated, QWidget* window);

}  // namespace KTReportEvaluation
