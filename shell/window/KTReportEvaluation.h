#pragma once
// Evaluating a report's stored text outside the report editor (exports): the reports subsystem
// registers its evaluator at start; without one nothing is evaluated.

#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class KTDatabase;
class QTextDocument;

struct KTEvaluatedReport {
    // Paper size and margins in points: the report's own page setup, else the default one.
    QSizeF paperSize;
    QMarginsF margins;
};

namespace KTReportEvaluation {

// Evaluates a report record's "Attributed String" over its "Content Table" (the record itself
// is left unchanged) and fills the page setup from its "Print Info". Nothing when the record
// holds no text.
using Evaluator = std::function<std::unique_ptr<QTextDocument>(const QVariant& storedText, const QVariant& printInfo,
                                                               const QString& contentTable, KTDatabase* database,
                                                               KTEvaluatedReport* page)>;
void setEvaluator(Evaluator evaluator);  // an empty one unregisters
bool hasEvaluator();
std::unique_ptr<QTextDocument> evaluate(const QVariant& storedText, const QVariant& printInfo,
                                        const QString& contentTable, KTDatabase* database, KTEvaluatedReport* page);

}  // namespace KTReportEvaluation
