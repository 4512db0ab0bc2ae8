#include "shell/window/KTReportEvaluation.h"

#include <QTextDocument>

namespace {
KTReportEvaluation::Evaluator& evaluator()
{
    static KTReportEvaluation::Evaluator e;
    return e;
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
                                                            KTEvaluatedReport* page)
{
    if (!evaluator())
        return nullptr;
    return evaluator()(storedText, printInfo, contentTable, database, page);
}
