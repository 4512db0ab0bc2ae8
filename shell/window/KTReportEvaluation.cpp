/*
 * Holds one evaluator and one printer as replaceable callbacks and forwards calls to them. While a
 * callback is empty, the matching call does nothing: evaluate() returns null and print() drops the
 * text it was given.
 */
#include "shell/window/KTReportEvaluation.h"

#include <QTextDocument>

namespace {
KTReportEvaluation::Evaluator& evaluator()
{
    // Built on first use, so a registration made during static initialisation finds it ready.
    static KTReportEvaluation::Evaluator e;
    return e;
}
KTReportEvaluation::Printer& printer()
{
    static KTReportEvaluation::Printer p;
    return p;
}
}  // namespace

void KTReportEvaluation::setEvaluator(Evaluator e)
{
    evaluator() = std::move(e);
}

bool KTReportEvaluation::hasEvaluator()
{
    return bool(evaluator());
}

std::unique_ptr<QTextDocument> KTReportEvaluation::evaluate(const QVariant& storedText, const QVariant& printInfo,
                                                            const QString& contentTable, KTDatabase* database,
                                                            KTEvaluatedReport* page, const Progress& progress)
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (!evaluator())
        return nullptr;
    return evaluator()(storedText, printInfo, contentTable, database, page, progress);
}

void KTReportEvaluation::setPrinter(Printer p) { printer() = std::move(p); }

bool KTReportEvaluation::hasPrinter() { return bool(printer()); }

void KTReportEvaluation::print(const KTDict& report, std::unique_ptr<QTextDocument> evaluated, QWidget* window)
{
    if (printer() && evaluated)
        printer()(report, std::move(evaluated), window);
}
