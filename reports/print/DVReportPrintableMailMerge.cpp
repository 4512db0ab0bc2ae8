#include "reports/print/DVReportPrintableMailMerge.h"

#include <QPointer>

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentServices.h"
#include "core/data/KTTableGate.h"
#include "platform/KTSealedTextDocument.h"
#include "platform/KTAttributedString.h"
#include "platform/KTTextReadJob.h"
#include "platform/KTWorkHold.h"
#include "reports/editor/DVReportView.h"
#include "reports/language/DVReportEvaluationJob.h"
#include "reports/language/DVReportParser.h"
#include "reports/print/DVReportPageSetup.h"
#include "reports/print/DVReportTextView.h"
#include "shell/window/KTReportEvaluation.h"

#include <QEventLoop>
#include <QTextDocument>
#include <QTimer>

DVReportPrintableMailMerge::DVReportPrintableMailMerge(const KTDict& record, const QTextDocument& evaluated)
    : DVReportPrintableMailMerge(record, DVReportTextView::laysOutAtOnce(evaluated) ? nullptr : KTSealedTextDocument::copyOf(evaluated))
{
    if (DVReportTextView::laysOutAtOnce(evaluated))
        reportTv_->setTextStorage(&evaluated);
}

DVReportPrintableMailMerge::DVReportPrintableMailMerge(const KTDict& record, std::unique_ptr<QTextDocument> evaluated)
    : dict_(record), reportTv_(new DVReportTextView)
{
    reportTv_->resize(20, 20);
    bool own = false;
    const DVReportPageSetup setup = DVReportPageSetup::fromVariant(record.value(QStringLiteral("Print Info")), &own);
    reportTv_->setPrintInfo(own ? std::optional<DVReportPageSetup>(setup) : std::nullopt);
    if (!evaluated)
        return;
    if (DVReportTextView::laysOutAtOnce(*evaluated)) {
        reportTv_->setTextStorage(evaluated.get());
        return;
    }
    // A long report is laid out off the window's thread; printing waits for it, the window's
    // events running meanwhile.
    reportTv_->showFinishedText(std::move(evaluated));
}

DVReportPrintableMailMerge::~DVReportPrintableMailMerge()
{
    delete reportTv_;
}

int DVReportPrintableMailMerge::numberOfPages()
{
    reportTv_->waitForLayout();
    return reportTv_->numberOfPages();
}

void DVReportPrintableMailMerge::printReport(QWidget* parent)
{
    // The view stays out of every window: the dialog is shown on parent's, which (with its
    // document) is held while the layout and the print let its events run.
    if (reportTv_->isLayingOut() && !reportTv_->waitForLayout(parent))
        return;
    reportTv_->superPrint(parent);
}

bool DVReportPrintableMailMerge::printToPdf(const QString& path, QString* error)
{
    if (reportTv_->isLayingOut() && !reportTv_->waitForLayout()) {
        if (error)
            *error = QStringLiteral("The report was not laid out.");
        return false;
    }
    return reportTv_->printToPdf(path, error);
}

std::unique_ptr<QTextDocument> DVReportPrintableMailMerge::evaluateForPrinting(const QVariant& text,
                                                                               const QString& contentTable, QWidget* window)
{
    KTDocumentServices* doc = KTDocumentServices::forWindow(window);
    if (!doc || !doc->database())
        return nullptr;
    // The report's own rich text, so the printed pages keep its styling, evaluated off the
    // window's thread as an export is (the window answers meanwhile; closing it cancels).
    const QPointer<QWidget> shown(window);
    std::unique_ptr<QTextDocument> output =
        evaluateForExport(text, QVariant(), contentTable, doc->database(), nullptr, [shown](float) { return !shown.isNull(); });
    if (!output || output->isEmpty())
        return nullptr;
    return output;
}

void DVReportPrintableMailMerge::printEvaluated(const KTDict& record, std::unique_ptr<QTextDocument> evaluated,
                                                QWidget* window)
{
    DVReportPrintableMailMerge printer(record, std::move(evaluated));
    printer.printReport(window);
}

std::unique_ptr<QTextDocument> DVReportPrintableMailMerge::evaluateForExport(const QVariant& text,
                                                                             const QVariant& printInfo,
                                                                             const QString& contentTable,
                                                                             KTDatabase* database,
                                                                             KTEvaluatedReport* page,
                                                                             const KTReportEvaluation::Progress& progress)
{
    if (!database || !text.isValid() || text.isNull())
        return nullptr;
    // The stored text is tried by a reader process first and read here only when it was cheap to
    // read and lay out (Qt's reader, style sheets and layout may take it minutes); any other is
    // evaluated as its plain characters.
    KTSealedTextDocument plain;
    std::unique_ptr<KTSealedTextDocument> read;
    if (progress) {
        bool own = false;
        const DVReportPageSetup setup = DVReportPageSetup::fromVariant(printInfo, &own);
        KTTextReadJob reading(DVReportView::textToTry(text),
                              DVReportTextView::readerGeometry(own ? setup : DVReportPageSetup::applicationDefault(), plain.defaultFont()),
                              [text](QTextDocument* into) { return DVReportView::readRecordText(text, into); });
        QEventLoop loop;
        QObject::connect(&reading, &KTTextReadJob::finished, &loop, &QEventLoop::quit);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, &progress] {
            if (!progress(0))
                loop.quit();
        });
        poll.start(100);
        // The document stays while its window answers during the read; a close that comes all
        // the same gives the read up.
        KTDocumentServices* owner = database->document();
        const KTWorkHold hold(owner ? owner->documentBase() : nullptr, [&loop] { loop.quit(); });
        reading.start();
        if (!reading.isFinished())
            loop.exec(QEventLoop::AllEvents);
        if (!reading.isFinished())
            return nullptr;  // cancelled, or the program quitting: the read is given up
        if (reading.outcome() == KTTextReadJob::Outcome::Editable)
            read = reading.takeDocument();
        if (!read) {
            const QString characters = text.userType() == qMetaTypeId<KTAttributedString>() ? text.value<KTAttributedString>().string()
                                                                                             : text.toString();
            KTSealedTextDocument::setBoundedPlainText(&plain, characters);
        }
    } else {
        DVReportView::readRecordText(text, &plain);
    }
    const QTextDocument& source = read ? *read : plain;
    std::unique_ptr<QTextDocument> output;
    std::optional<KTTableGate::Refusal> refusal;
    QString failure;
    QString readFailure;
    if (progress) {
        // Off the window's thread: the window draws and answers (its Cancel among the rest)
        // while the formulas run; the callback hears of the progress and may cancel.
        DVReportEvaluationJob job(source, contentTable, database);
        QEventLoop loop;
        QObject::connect(&job, &DVReportEvaluationJob::finished, &loop, &QEventLoop::quit);
        QObject::connect(&job, &DVReportEvaluationJob::progressChanged, &loop, [&job, &progress](float done) {
            if (!progress(done))
                job.cancel();
        });
        // Asked again now and then, for a cancel between two reports of progress.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&job, &progress] {
            if (!progress(job.progress()))
                job.cancel();
        });
        poll.start(100);
        // The document stays while the formulas run and its window answers; a close that comes
        // all the same cancels them.
        KTDocumentServices* owner = database->document();
        const KTWorkHold hold(owner ? owner->documentBase() : nullptr, [&job] { job.cancel(); });
        job.start();
        if (!job.isFinished())
            loop.exec(QEventLoop::AllEvents);
        // A loop ended from outside (the program quitting) leaves the job running: it is
        // cancelled, and its destructor waits for it before anything of it is read.
        if (!job.isFinished()) {
            job.cancel();
            return nullptr;
        }
        if (job.interruption() == DVReportParser::Interruption::Cancelled)
            return nullptr;
        output = job.takeOutput();
        refusal = job.refusal();
        failure = job.message();
        readFailure = job.readFailure();
    } else {
        DVReportParser parser(source, contentTable, database);
        KTTableGate::clearLastRefusal();
        parser.parse();
        refusal = KTTableGate::lastRefusal();
        output = parser.takeOutput();
        failure = parser.message();
        readFailure = parser.readFailure();
    }
    if (!output)
        return nullptr;
    if (page) {
        if (refusal)
            failure = refusal->table.isEmpty()
                          ? QStringLiteral("Only an administrator of the document may run what the report asks.")
                          : QStringLiteral("The report reads the table \u201c%1\u201d, which your login may not %2.")
                                .arg(refusal->table, KTTableGate::verb(refusal->right));
        page->failure = failure;
        page->refused = refusal.has_value();
        page->readFailure = readFailure;
        const DVReportPageSetup setup = DVReportPageSetup::fromVariant(printInfo);
        page->paperSize = setup.paperSize;
        page->margins = setup.margins;
    }
    return output;
}
