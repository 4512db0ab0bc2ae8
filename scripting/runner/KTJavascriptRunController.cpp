#include "scripting/runner/KTJavascriptRunController.h"

#include "core/data/KTDocumentRights.h"
#include "platform/KTWorkHold.h"

#include "core/data/FDControlAccessors.h"
#include "core/data/FDControlDefinition.h"
#include "core/data/KTDatabase.h"
#include "core/util/DVUUID.h"
#include "platform/KTDocumentBase.h"
#include "platform/KTDocumentControllerBase.h"
#include "platform/KTSettings.h"
#include "platform/KTEnvironment.h"
#include "platform/KTModalAlert.h"
#include "platform/KTWholeNumber.h"
#include "scripting/console/KTConsoleSession.h"
#include "scripting/console/KTGlobalScriptConsoleController.h"
#include "scripting/runner/KTScriptConsent.h"
#include "scripting/runner/KTScriptFormView.h"
#include "scripting/runner/KTScriptWire.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "shell/window/KTReportEvaluation.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNViewAnimation.h"

#include <QCoreApplication>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QLineEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMessageBox>
#include <QProgressDialog>
#include <QProcess>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <limits>
#include <sqlite3.h>
#include <algorithm>

namespace {
const QString kCodeString = QStringLiteral("Code String");
const QString kName = QStringLiteral("Name");

KTJavascriptRunController::ConsentQuestion& consentQuestion()
{
    static KTJavascriptRunController::ConsentQuestion q;
    return q;
}


bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool: return true;
    default: return false;
    }
}

bool isText(const QVariant& v) { return v.typeId() == QMetaType::QString; }
bool isList(const QVariant& v) { return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList; }
bool isNoValue(const QVariant& v) { return !v.isValid() || KTScriptIsNull(v); }

QVariant firstOf(const QVariant& list)
{
    const QVariantList items = list.toList();
    return items.isEmpty() ? QVariant() : items.first();
}

// The id text of a row argument: a number's whole part, a text unchanged. A number no row id
// holds (NaN, an infinity, 1e308) keeps its own text, which names no row.
QString idText(const QVariant& id, const QString& forNoValue, const QString& forOther)
{
    if (isNumber(id)) {
        const double d = id.toDouble();
        const std::optional<qint64> whole = KTWholeNumber::truncated(d);
        return whole ? QString::number(*whole) : KTDatabase::decimalText(d);
    }
    if (isText(id))
        return id.toString();
    if (isNoValue(id))
        return forNoValue;
    return forOther;
}

// A value written as a script literal, for the call line of the page.
QString literal(const QVariant& v)
{
    if (!v.isValid())
        return QStringLiteral("undefined");
    if (KTScriptIsNull(v))
        return QStringLiteral("null");
    if (v.canConvert<KTScriptControlArgument>() && v.typeId() == qMetaTypeId<KTScriptControlArgument>())
        return QStringLiteral("Form.ControlNamed(%1)").arg(literal(v.value<KTScriptControlArgument>().name));
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QDateTime: return QStringLiteral("new Date(%1)").arg(v.toDateTime().toMSecsSinceEpoch());
    case QMetaType::QString: {
        QString json = QString::fromUtf8(QJsonDocument(QJsonArray{v.toString()}).toJson(QJsonDocument::Compact));
        json = json.mid(1, json.size() - 2);
        json.replace(QChar(0x2028), QStringLiteral("\\u2028"));
        json.replace(QChar(0x2029), QStringLiteral("\\u2029"));
        return json;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QStringList parts;
        for (const QVariant& item : v.toList())
            parts.append(literal(item));
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case QMetaType::QVariantMap: {
        QStringList parts;
        const QVariantMap map = v.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            parts.append(literal(it.key()) + QStringLiteral(": ") + literal(it.value()));
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    default: break;
    }
    if (isNumber(v)) {
        const double d = v.toDouble();
        if (std::isnan(d))
            return QStringLiteral("NaN");
        if (std::isinf(d))
            return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        return QString::number(d, 'g', 17);
    }
    return QStringLiteral("undefined");
}
}  // namespace

QVariant KTScriptNull() { return QVariant::fromValue(nullptr); }
bool KTScriptIsNull(const QVariant& v) { return v.typeId() == QMetaType::Nullptr; }

// ---- Construction ------------------------------------------------------------------------------

KTJavascriptRunController::KTJavascriptRunController(const QString& script, KTScriptDocumentRef document, QObject* parent)
    : QObject(parent ? parent : qApp), script_(script), document_(std::move(document))
{
}

KTJavascriptRunController* KTJavascriptRunController::initWithScript(const QString& script, QWidget* window)
{
    return new KTJavascriptRunController(script, KTScriptDocuments::forWindow(window));
}

KTJavascriptRunController* KTJavascriptRunController::initWithScriptName(const QString& name, KTScriptDocumentRef document)
{
    QString code;
    if (document) {
        for (const KTDict& record : document->scripts().dicts()) {
            if (record.string(kName) == name) {
                code = record.string(kCodeString);
                break;
            }
        }
    }
    return initWithScript(code, name, std::move(document));
}

KTJavascriptRunController* KTJavascriptRunController::initWithScript(const QString& script, const QString& name,
                                                                     KTScriptDocumentRef document)
{
    auto* runner = new KTJavascriptRunController(script, std::move(document));
    runner->scriptItemName_ = name;
    return runner;
}

KTJavascriptRunController::~KTJavascriptRunController()
{
    // A controller outliving the application (at a test program's end) finds no windows left
    // to close: the progress window went with them.
    if (progress_ && QCoreApplication::instance() && !QCoreApplication::closingDown())
        progress_->close();
    if (question_ && QCoreApplication::instance() && !QCoreApplication::closingDown()) {
        question_->disconnect(this);
        question_->close();
    }
    // Ends a script that is still running, without waiting for it; what it wrote is kept.
    delete process_;
    process_ = nullptr;
    endWrites(true);
    if (runningIn_)
        runningIn_->endScriptRun();
}

void KTJavascriptRunController::setFormView(KTScriptFormView* formView)
{
    formView_ = formView;
    formName_ = formView ? formView->formName() : QString();
}

void KTJavascriptRunController::setConsentQuestion(ConsentQuestion question) { consentQuestion() = std::move(question); }

bool KTJavascriptRunController::mayRunAutomatically(KTScriptDocument* document)
{
    if (!document)
        return false;
    if (const std::optional<bool> kept = KTScriptConsent::answer(*document)) {
        if (!*kept)
            tellRefused(document);
        return *kept;
    }
    return askToAllow(document);
}

void KTJavascriptRunController::tellRefused(KTScriptDocument* document)
{
    // Said on the document's window, once at a time: a form whose every control calls a script
    // does not stack one alert per call.
    QWidget* window = document->window();
    const QString name = QStringLiteral("scriptsRefusedNotice");
    if (window)
        for (QMessageBox* shown : window->findChildren<QMessageBox*>(name, Qt::FindDirectChildrenOnly))
            if (shown->isVisible())
                return;
    auto* box = new QMessageBox(QMessageBox::Information,
                                QCoreApplication::translate("KTJavascriptRunController", "Scripts not allowed"),
                                QCoreApplication::translate("KTJavascriptRunController",
                                                            "This document’s scripts are not allowed to run."),
                                QMessageBox::Ok, window);
    box->setObjectName(name);
    box->setInformativeText(
        QCoreApplication::translate("KTJavascriptRunController",
                                    "You chose Don’t Allow when “%1” asked whether its scripts may run, so its "
                                    "forms run none. To allow them, open one of its scripts, click Run and "
                                    "choose Allow.")
            .arg(document->displayName()));
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (window)
        box->setWindowModality(Qt::WindowModal);
    box->open();
}

bool KTJavascriptRunController::askToAllow(KTScriptDocument* document)
{
    if (!document)
        return false;
    bool allowed = false;
    if (consentQuestion()) {
        allowed = consentQuestion()(document->window(), document->displayName());
    } else {
        // The question waits for the person while the window's events run: the document and
        // its window stay meanwhile. Not on the stack: a window gone all the same takes it along.
        const KTWorkHold hold(document->window());
        const QPointer<QMessageBox> box =
            new QMessageBox(QMessageBox::Question, QCoreApplication::translate("KTJavascriptRunController", "Allow scripts in this document to run?"),
                            QCoreApplication::translate("KTJavascriptRunController", "Allow scripts in this document to run?"),
                            QMessageBox::NoButton, document->window());
        box->setInformativeText(QCoreApplication::translate(
            "KTJavascriptRunController",
            "“%1” holds scripts that run by themselves when its forms open or change. Allow them only when you trust "
            "where the document came from. Kelto remembers your answer for this document until its scripts "
            "change.")
                                   .arg(document->displayName()));
        QPushButton* allow = box->addButton(QCoreApplication::translate("KTJavascriptRunController", "Allow"), QMessageBox::AcceptRole);
        box->addButton(QCoreApplication::translate("KTJavascriptRunController", "Don’t Allow"), QMessageBox::RejectRole);
        box->exec();
        allowed = box && box->clickedButton() == allow;
        delete box.data();
    }
    KTScriptConsent::keep(*document, allowed);
    return allowed;
}

// ---- The page ----------------------------------------------------------------------------------

QString KTJavascriptRunController::fallbackLibrary()
{
    return QStringLiteral("var Tools = function() {}\n"
                          "Tools.ShowAlert = function(message) { window.KeltoController.knAlert__('', message); }\n"
                          "Tools.Log = function(message) { window.KeltoController.knLog_(message); }\n");
}

QString KTJavascriptRunController::htmlHeader(const QString& bridgeLibrary)
{
    return QStringLiteral("<html><head><title></title></head><body><script type='text/javascript'>\n")
        + (bridgeLibrary.isEmpty() ? fallbackLibrary() : bridgeLibrary) + QStringLiteral("\n\n");
}

QString KTJavascriptRunController::htmlHeader() const
{
    QFile file(QStringLiteral(":/JavascriptBridge.js"));
    QString library;
    if (file.open(QIODevice::ReadOnly))
        library = QString::fromUtf8(file.read(4 * 1024 * 1024));
    return htmlHeader(library);
}

quint32 KTJavascriptRunController::lineCountPlusOne(const QString& text)
{
    quint32 lines = 1;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        while (pos < n) {
            const QChar c = text.at(pos++);
            if (c == QLatin1Char('\r')) {
                if (pos < n && text.at(pos) == QLatin1Char('\n'))
                    ++pos;
                break;
            }
            if (c == QLatin1Char('\n') || c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029))
                break;
        }
        ++lines;
    }
    return lines;
}

QString KTJavascriptRunController::pageText(const QString& header, const QString& script, const QString& function,
                                            const QVariantList& arguments)
{
    QString page = header + script;
    if (!function.isEmpty()) {
        QStringList parts;
        for (const QVariant& a : arguments)
            parts.append(literal(a));
        page += QStringLiteral("\n\n") + function + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QStringLiteral(");");
    }
    page += QStringLiteral("\n</script></body></html>");
    return page;
}

bool KTJavascriptRunController::isValidFunctionName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("\\A[A-Za-z_$][A-Za-z0-9_$]*\\z"));
    return re.match(name).hasMatch();
}

bool KTJavascriptRunController::scriptRespondsToFunction(const QString& script, const QString& function)
{
    if (!isValidFunctionName(function))
        return false;
    const QRegularExpression re(QStringLiteral("function ") + QRegularExpression::escape(function) + QStringLiteral("\\s*\\([^\\)]*\\)"));
    return re.match(script).hasMatch();
}

// ---- Running -----------------------------------------------------------------------------------

void KTJavascriptRunController::run() { runFunction(QString(), {}); }

bool KTJavascriptRunController::isRunning() const { return process_ != nullptr; }

void KTJavascriptRunController::runFunction(const QString& function, const QVariantList& arguments)
{
    if (process_ || ended_)
        return;  // a runner serves one run
    if (automatic_ && !mayRunAutomatically(document_.get())) {
        runEnded(false);
        return;
    }
    setUpSession();
    if (!function.isEmpty() && !isValidFunctionName(function)) {
        pageMessage(tr("“%1” is not a function name.").arg(function), qint64(numLines_));
        runEnded(false);
        return;
    }
    const QString header = htmlHeader();
    numLines_ = lineCountPlusOne(header);
    const QString page = pageText(header, script_, function, arguments);
    // The engine runs what lies between the opening line and the closing tag, numbered as
    // lines of the page.
    const qsizetype start = page.indexOf(QLatin1Char('\n')) + 1;
    const qsizetype end = page.lastIndexOf(QStringLiteral("</script>"));
    const QString program = page.mid(start, end - start);

    process_ = new KTScriptProcess([this](const QString& name, const QVariantList& a) { return bridgeCall(name, a); }, this);
    // Before each call and write of the script: writes it made that another path's failed
    // commit took back (a person's edit, a Save) are told before anything else is made.
    process_->setBeforeEachCall([this] { settleAndTellOfLoss(); });
    connect(process_, &KTScriptProcess::ended, this, &KTJavascriptRunController::processEnded);
    // While a write waits for the database, the progress window says what the run waits for.
    connect(process_, &KTScriptProcess::waitingForRoomChanged, this, [this] {
        if (progress_)
            progress_->setLabelText(progressText());
    });
    // Closing the document ends its runs (before a last save, when the user's answer to its
    // question comes first); so does reverting it, and nothing of the run reaches the reverted
    // document (writes still on their way included).
    if (KTDocumentBase* base = document_ ? document_->documentBase() : nullptr) {
        connect(base, &KTDocumentBase::willClose, this, &KTJavascriptRunController::stop);
        connect(base, &KTDocumentBase::documentClosed, this, &KTJavascriptRunController::stop);
        connect(base, &QObject::destroyed, this, &KTJavascriptRunController::stop);
        connect(base, &KTDocumentBase::willRevert, this, [this] {
            stop();
            detached_ = true;
        });
        base->beginScriptRun();
        runningIn_ = base;
    }
    // A stop that came before the run began (while the question whether the document's scripts
    // may run was open) ends it before its host starts.
    if (stopRequested_)
        process_->stop();
    process_->start(program, 2, bridgeOperations());
    // A run that takes long shows its progress with a way to stop it.
    QTimer::singleShot(1500, this, [this] {
        if (!process_ || progress_)
            return;
        QWidget* window = document_ ? document_->window() : nullptr;
        progress_ = new QProgressDialog(progressText(), tr("Stop"), 0, 0, window);
        progress_->setObjectName(QStringLiteral("scriptProgress"));
        progress_->setWindowTitle(tr("Script"));
        progress_->setWindowModality(Qt::NonModal);
        progress_->setMinimumDuration(0);
        // The dialog would show itself a few seconds after it was made, whatever stands in front
        // then (a question of the run, which it would cover): it shows only when the run says.
        progress_->reset();
        progress_->setAttribute(Qt::WA_DeleteOnClose);
        // It never takes the keyboard from the window the person works in: it is not activated
        // when it shows, takes no focus, and Return does not press Stop (a click does). Where
        // the window system activates it all the same, the window that had the keyboard gets
        // it back.
        progress_->setAttribute(Qt::WA_ShowWithoutActivating);
        progress_->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        if (auto* stopButton = progress_->findChild<QPushButton*>()) {
            stopButton->setAutoDefault(false);
            stopButton->setDefault(false);
            stopButton->setFocusPolicy(Qt::NoFocus);
        }
        QWidget* active = QApplication::activeWindow();
        auto working = std::make_shared<QPointer<QWidget>>(active && active != progress_ ? active : window);
        connect(qApp, &QGuiApplication::focusWindowChanged, progress_, [dialog = progress_, working](QWindow* focus) {
            if (!focus || !dialog)
                return;
            if (focus != dialog->windowHandle()) {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->windowHandle() == focus)
                        *working = w;
            } else if (*working && (*working)->isVisible()) {
                (*working)->activateWindow();
            }
        });
        connect(progress_, &QProgressDialog::canceled, this, &KTJavascriptRunController::stop);
        if (!question_)
            progress_->show();
    });
}

QString KTJavascriptRunController::progressText() const
{
    const QString name = runName();
    QString text = tr("Running %1…").arg(name);
    if (process_ && process_->isWaitingForRoom())
        text += QLatin1Char('\n') + tr("Its changes wait until another program, the SQL editor or an import has "
                                        "finished writing to the document’s database.");
    return text;
}

QVariant KTJavascriptRunController::bridgeCall(const QString& name, const QVariantList& a)
{
    // The writes of a run share one transaction, so that a script writing many values pays for
    // one commit, not one per value. It is committed when the run ends (also when it is stopped
    // or its host ends for its memory), before the script waits for a question to the user, before
    // any call other than the table operations (the window, the document, reports, other
    // scripts), and at least every half second or every 20,000 writes; any other write, anything
    // that begins a transaction, copies or closes the database commits it first (DBDatabase), so
    // that nothing of a person or another part of the program ever lands in it. It is never
    // rolled back, also when the script host crashes: what the run wrote until then is kept, as
    // after a stop.
    // The table operations are the table reads and the posted writes (KTScriptWire::isPosted).
    // What a valuesArray kept of a table answers only the table reads that follow it directly.
    static const QSet<QString> tableReads = {
        "knTableNames", "knFieldNamesForTable_", "knRowCountForTable_", "knTypeForTableField__",
        "knDatatypeForTable_field_", "knIndexOfID__", "knIDAtIndex__", "knDataValuesArray__", "knDataValue___",
        "knJSTableNamed_", "knDataValueAtIndex___", "knDataRowsAtIndex____"};
    if (!tableReads.contains(name))
        keptColumns_.reset();
    if (detached_)
        return QVariant();  // the document was reverted under the run: nothing reaches it
    const bool write = KTScriptWire::isPosted(name);
    if (write) {
        if (!holdWrites())
            return KTScriptProcess::notNow();  // another's transaction is open: the write waits for it
    } else if (!tableReads.contains(name)) {
        endWrites();
    }
    QPointer<KTJavascriptRunController> self(this);
    std::optional<DBDatabase::OwnWrites> own;
    // A write never waits for another connection's lock here, on the window's thread: it is
    // offered again a moment later, in its order, until it can be made.
    std::optional<DBDatabase::LockWait> noWait;
    if (write) {
        own.emplace(database());
        noWait.emplace(database(), 0);
        writeFailure_.reset();
    }
    readFailure_.reset();
    QVariant answer = dispatch(name, a);
    own.reset();
    noWait.reset();
    if (!self)
        return QVariant();  // the run ended and went while a report was evaluated
    if (readFailure_) {
        // The call throws the failure, at once. A failed read may have made SQLite take back the
        // run's transaction (an I/O error): the writes it held are told lost with it.
        QString reason = *std::exchange(readFailure_, std::nullopt);
        int lost = 0;
        QString why;
        settleWrites(&lost, &why);
        if (lost > 0) {
            const QString loss =
                tr("The last %n change(s) of %1 could not be written and were lost: %2", nullptr, lost).arg(runName(), why);
            reason += QLatin1Char(' ') + loss;
            if (process_)
                process_->noteLostWrites(loss);
        }
        printErrorToConsole(reason);
        return KTScriptProcess::callFailed(reason);
    }
    if (write && writeFailure_) {
        const WriteFailure failure = *writeFailure_;
        writeFailure_.reset();
        if (failure.busy) {
            // Nothing of it landed. A transaction of the run that holds no write yet ends: its
            // view of the table could not become a write once the other writer has committed.
            if (KTDatabase* db = database(); db && db->holdsTransaction() && !db->holdsWrites())
                endWrites();
            return KTScriptProcess::notNow();
        }
        // A failure that made SQLite take back the whole transaction (a full disk, an I/O error)
        // lost the writes made before it in it as well, answered as made: they are told with it.
        QString reason = failure.reason;
        int lost = 0;
        QString why;
        settleWrites(&lost, &why);
        if (lost > 0)
            reason += QLatin1Char(' ')
                + tr("The %n change(s) of %1 made before it were taken back with it and are lost too.", nullptr, lost).arg(runName());
        printErrorToConsole(reason);
        return KTScriptProcess::writeFailed(reason);
    }
    if (write && (heldWrites_ >= 20000 || (heldSince_.isValid() && heldSince_.elapsed() >= kHoldWritesMs)))
        endWrites();
    if (KTScriptProcess::isDeferredAnswer(answer))
        endWrites();  // the script waits for the user: its writes so far are kept
    // A table travels as its name; the bridge library makes the script's table object.
    if (answer.typeId() == qMetaTypeId<KTJSTable>())
        return QVariant(answer.value<KTJSTable>().xtableName);
    return answer;
}

KTReportEvaluation::Progress KTJavascriptRunController::evaluationProgress()
{
    // The window's events go on meanwhile: the run may be stopped, and may even end and be
    // deleted, before the evaluation returns.
    QPointer<KTJavascriptRunController> self(this);
    return [self](float) { return self && !self->stopRequested_ && !self->ended_; };
}

bool KTJavascriptRunController::holdWrites()
{
    KTDatabase* db = database();
    if (!db)
        return true;
    if (!db->holdsTransaction()) {
        heldWrites_ = 0;
        heldSince_.invalidate();
        if (!db->beginHeldTransaction())
            return !db->inTransaction();  // another's transaction is open: never joined, waited for
        heldSince_.start();
        // Also when the script goes on without writing or calling anything: the transaction
        // stays open half a second at most.
        QTimer::singleShot(kHoldWritesMs, this, [this, held = ++heldTransactions_] {
            if (held == heldTransactions_)
                endWrites();
        });
    }
    ++heldWrites_;
    return true;
}

void KTJavascriptRunController::endWrites(bool last)
{
    ++heldTransactions_;  // the timer of the transaction that ends here does nothing
    heldWrites_ = 0;
    heldSince_.invalidate();
    KTDatabase* db = database();
    if (!db) {
        unsettledWrites_.clear();  // the document was reverted or closed: nothing of it is left to mark
        return;
    }
    const bool committed = db->commitHeldTransaction();
    // Whichever path ended the run's transactions, the script and the person hear of writes lost.
    settleAndTellOfLoss();
    if (committed || !db->holdsTransaction())
        return;
    // The commit failed while the database was busy: the writes stay in the held transaction
    // (no one else's join it) and the commit is tried again shortly, while the run lasts; the
    // end of the run tells the person when it still fails.
    if (last) {
        // Written with the next change or at Save: the document has changed.
        if (!unsettledWrites_.empty() && document_)
            document_->setChanged(true);
        unsettledWrites_.clear();
        if (QCoreApplication::instance() && !QCoreApplication::closingDown())
            tellOfFailedCommit(db);
        return;
    }
    QTimer::singleShot(kRetryCommitMs, this, [this, held = heldTransactions_] {
        if (held == heldTransactions_)
            endWrites();
    });
}

void KTJavascriptRunController::tellOfFailedCommit(KTDatabase* db)
{
    // Only a commit that left the writes in their transaction comes here: a lost one is told as
    // lost writes (settleAndTellOfLoss).
    const QString message = tr("The last changes of %1 could not be written to the document’s database yet.").arg(runName());
    // The failure in a person's words (they end with a full stop, but for a plain answer of
    // the database).
    QString detail = db->lastFailureText();
    if (!detail.endsWith(QLatin1Char('.')))
        detail += QLatin1Char('.');
    detail += QLatin1Char(' ') + tr("The changes are kept: Kelto writes them with the next change, and Save writes them too.");
    printErrorToConsole(message + QLatin1Char(' ') + detail);
    openAlert(QStringLiteral("scriptCommitFailed"), message, detail);
}

void KTJavascriptRunController::noteWriteMade()
{
    KTDatabase* db = database();
    if (db && db->holdsTransaction()) {
        ++unsettledWrites_[db->heldTransactionNumber()];
        return;
    }
    if (document_)
        document_->setChanged(true);
}

void KTJavascriptRunController::settleWrites(int* lost, QString* why)
{
    KTDatabase* db = database();
    if (!db) {
        unsettledWrites_.clear();
        return;
    }
    bool committed = false;
    for (auto it = unsettledWrites_.begin(); it != unsettledWrites_.end();) {
        QString reason;
        switch (db->heldOutcome(it->first, &reason)) {
        case DBDatabase::HeldOutcome::Open: ++it; continue;
        case DBDatabase::HeldOutcome::Committed: committed = true; break;
        case DBDatabase::HeldOutcome::Lost:
            *lost += it->second;
            *why = reason;
            break;
        }
        it = unsettledWrites_.erase(it);
    }
    // Only what was stored marks the document: a run whose every write was lost leaves it as it was.
    if (committed && document_)
        document_->setChanged(true);
}

void KTJavascriptRunController::settleAndTellOfLoss()
{
    int lost = 0;
    QString why;
    settleWrites(&lost, &why);
    if (lost == 0)
        return;
    const QString text =
        tr("The last %n change(s) of %1 could not be written and were lost: %2", nullptr, lost).arg(runName(), why);
    printErrorToConsole(text);
    if (process_)
        process_->failWrites(text);
    else
        tellOfLostWrites({text});  // the run has ended: the person hears of it now
}

void KTJavascriptRunController::tellOfLostWrites(const QStringList& lost)
{
    if (lost.isEmpty() || detached_ || !QCoreApplication::instance() || QCoreApplication::closingDown())
        return;
    const QString message = tr("Some changes of %1 were not written to the document’s database.").arg(runName());
    printErrorToConsole(message);
    // A run its document's close stopped (the close said so) leaves its loss in the console: no
    // alert stands for a document that is gone.
    KTDocumentBase* base = document_ ? document_->documentBase() : nullptr;
    if (document_ && (!document_->database() || (base && base->isClosing())))
        return;
    // A long list is cut: the console keeps every line.
    QStringList shown = lost.mid(0, 5);
    if (lost.size() > shown.size())
        shown.append(tr("… and %n more (see the Script Console).", nullptr, int(lost.size() - shown.size())));
    openAlert(QStringLiteral("scriptWritesLost"), message, shown.join(QLatin1Char('\n')));
}

void KTJavascriptRunController::openAlert(const QString& objectName, const QString& message, const QString& detail)
{
    QWidget* parent = document_ ? document_->window() : nullptr;
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Script"), message, QMessageBox::Ok, parent);
    box->setObjectName(objectName);
    box->setInformativeText(detail);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    KTModalAlert::styleAlert(box);
    box->open();
}

QString KTJavascriptRunController::runName() const
{
    return scriptItemName_.isEmpty() ? tr("the script") : QStringLiteral("“%1”").arg(scriptItemName_);
}

void KTJavascriptRunController::stop()
{
    stopRequested_ = true;
    endWrites();
    if (process_)
        process_->stop();
}

void KTJavascriptRunController::processEnded(KTScriptProcess::Outcome outcome, const QString& message, qint64 line)
{
    keptColumns_.reset();
    endWrites(true);
    tellOfLostWrites(process_ ? process_->lostWrites() : QStringList());
    switch (outcome) {
    case KTScriptProcess::Outcome::Completed:
        if (!message.isEmpty() && line >= 0)
            pageMessage(message, line);
        break;
    case KTScriptProcess::Outcome::Stopped: break;
    case KTScriptProcess::Outcome::OutOfMemory:
        printErrorToConsole(tr("The script used more than %1 MB of memory and was ended.")
                                .arg(KTScriptProcess::memoryLimit() / (1024 * 1024)));
        break;
    case KTScriptProcess::Outcome::Failed: printErrorToConsole(message); break;
    }
    runEnded(outcome == KTScriptProcess::Outcome::Completed);
}

void KTJavascriptRunController::runEnded(bool completed)
{
    if (ended_)
        return;
    ended_ = true;
    if (progress_) {
        progress_->disconnect(this);
        progress_->close();
    }
    if (question_) {
        question_->disconnect(this);
        question_->close();
    }
    if (process_) {
        process_->deleteLater();
        process_ = nullptr;
    }
    if (runningIn_)
        runningIn_->endScriptRun();
    runningIn_.clear();
    // A stopped run says so where its output goes: the editor's console pane too, whose alert
    // after a run that failed silently is then not shown for it.
    if (stopRequested_ && (currentSession_ || logView_))
        printErrorToConsole(tr("The script was stopped."));
    if (currentSession_)
        currentSession_->setEndDate(KTConsoleNow());
    if (delegate_)
        delegate_->scriptFinished(completed);
    emit finished(completed);
    if (deletesWhenFinished_)
        deleteLater();
}

void KTJavascriptRunController::pageMessage(const QString& message, qint64 pageLine)
{
    // A line of the bridge library itself reads as line 0.
    const qint64 line = std::max<qint64>(0, scriptLine(pageLine, numLines_));
    if (delegate_) {
        delegate_->scriptError({{QStringLiteral("message"), message}, {QStringLiteral("lineNumber"), line}});
        return;
    }
    addErrorToConsole(message, QString::number(line));
}

// ---- Conversions -------------------------------------------------------------------------------

QString KTJavascriptRunController::checkString(const QVariant& value)
{
    if (isNoValue(value))
        return QString();
    if (isNumber(value)) {
        const double d = value.toDouble();
        if (const std::optional<qint64> whole = KTWholeNumber::exact(d))
            return QString::asprintf("%lld", *whole);
        return QString::asprintf("%f", double(float(d)));
    }
    if (isText(value))
        return value.toString();
    if (isList(value))
        return checkString(firstOf(value));
    return QString();
}

double KTJavascriptRunController::checkNumber(const QVariant& value)
{
    if (isNumber(value))
        return value.toDouble();
    if (isText(value))
        return KTDatabase::leadingDouble(value.toString());
    if (isList(value))
        return checkNumber(firstOf(value));
    return 0;
}

namespace {
// The date a script's number of milliseconds since 1970 names; no date (an invalid one, which a
// Date field refuses) for a number no script's Date holds (NaN, an infinity, 1e308).
QDateTime dateOfScriptTime(double msecs)
{
    const std::optional<qint64> whole = KTWholeNumber::truncated(msecs);
    if (!whole || !KTDatabase::holdsDate(double(*whole)))
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(*whole, Qt::UTC);
}
}  // namespace

QDateTime KTJavascriptRunController::checkDate(const QVariant& value)
{
    if (isNumber(value))
        return dateOfScriptTime(value.toDouble());
    if (isText(value))
        return dateOfScriptTime(KTDatabase::leadingDouble(value.toString()));
    if (isList(value) && !value.toList().isEmpty())
        return checkDate(firstOf(value));
    if (value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid())
        return value.toDateTime();
    return QDateTime::currentDateTimeUtc();
}

QStringList KTJavascriptRunController::checkStringArray(const QVariant& value)
{
    if (isNoValue(value))
        return {};
    if (isList(value)) {
        QStringList out;
        for (const QVariant& item : value.toList())
            out.append(checkString(item));
        return out;
    }
    return {checkString(value)};
}

// ---- Console output ----------------------------------------------------------------------------

void KTJavascriptRunController::setUpSession()
{
    if (!logView_)
        addSessionToConsole();
}

QString KTJavascriptRunController::addSessionToConsole()
{
    if (scriptItemName_.isEmpty())
        return QString();
    auto session = std::make_shared<KTConsoleSession>();
    session->setDocumentPath(document_ ? KTConsoleSession::documentKey(document_->filePath(), document_->displayName()) : QString());
    session->setScriptName(scriptItemName_);
    session->setUid(DVUUID::generateFast().trimmed());
    session->setLocation(formView_ ? QStringLiteral("Form") : QStringLiteral("Other"));
    currentSession_ = session;
    return KTGlobalScriptConsoleController::sharedController()->addSessionToConsole(session);
}

namespace {
void handOver(KTJavascriptRunController* runner, KTConsoleMessageType type, const QString& text, const QString& line = QString())
{
    if (!runner->currentSession())
        runner->addSessionToConsole();
    KTConsoleMessage m;
    m.setMessage(text);
    m.setMessageType(type);
    m.setLine(line);
    KTGlobalScriptConsoleController::sharedController()->addMessage(m, runner->currentSession());
}
}  // namespace

void KTJavascriptRunController::logToConsole(const QString& text) { handOver(this, KTConsoleMessageType::Normal, text); }
void KTJavascriptRunController::printToConsole(const QString& text) { handOver(this, KTConsoleMessageType::Addition, text); }
void KTJavascriptRunController::printErrorToConsole(const QString& text)
{
    if (logView_)
        logView_->printErrorToConsole(text);
    else
        handOver(this, KTConsoleMessageType::ScriptError, text);
}
void KTJavascriptRunController::addErrorToConsole(const QString& message, const QString& line)
{
    handOver(this, KTConsoleMessageType::ParseError, message, line);
}

// ---- The bridge --------------------------------------------------------------------------------

const QList<QPair<QString, int>>& KTJavascriptRunController::bridgeOperations()
{
    static const QList<QPair<QString, int>> ops = {
        {"knTableNames", 0}, {"knFieldNamesForTable_", 1}, {"knRowCountForTable_", 1}, {"knTypeForTableField__", 2},
        {"knDatatypeForTable_field_", 2}, {"knIndexOfID__", 2}, {"knIDAtIndex__", 2}, {"knDataValuesArray__", 2},
        {"knDataValue___", 3}, {"knSetDataValue____", 4}, {"knAddRowAtEnd_", 1}, {"knRemoveRowWithID__", 2},
        {"knJSTableNamed_", 1},
        // The form the run belongs to.
        {"knFormName", 0}, {"knFormContentTable", 0}, {"knFormCurrentRowid", 0}, {"knFormCurrentLastEditedField", 0},
        {"knFormCurrentValueForField_", 1}, {"knFormCurrentSetValueForField__", 2}, {"knFormSetGlobal__", 2},
        {"knFormGetGlobal_", 1}, {"knFormControlNames", 0}, {"knFormControlValue_", 1}, {"knFormSetControlValue__", 2},
        {"knFormGetControlAttribute__", 2}, {"knFormSetControlAttribute___", 3}, {"knFormControlFrame__", 2},
        {"knFormSetControlFrame__", 2}, {"knFormSetControlFrameAnimate__", 2}, {"knFormIsControlVisible_", 1},
        {"knFormSetControlVisibility__", 2}, {"knFormSetControlVisibilityAnimate__", 2}, {"knFormProperty_", 1},
        {"knFormSetProperty__", 2},
        // Questions, the application and its window, preferences.
        {"knAlert__", 2}, {"knChoiceAlert_____", 5}, {"knAlertShow_", 1}, {"knBeep_", 1}, {"knShakeWindow", 0},
        {"knQuit", 0}, {"knHide", 0}, {"knHideOthers", 0}, {"knBringToFront", 0}, {"knClose_", 1}, {"knSave", 0},
        {"knMinimize", 0}, {"knDeminimize", 0}, {"knZoom", 0}, {"knSetPreference__", 2}, {"knGetPreference_", 1},
        {"knKeltoVersion", 0}, {"knGenerateUUID", 0},
        // Reports and other scripts.
        {"knEvaluateFormula__", 2}, {"knPrintReport_", 1}, {"knRunScript_", 1}, {"knSendEmailMessage_", 1},
        // Logging, the run.
        {"knMarkAsNeedingChanges", 0}, {"knStopScriptExecution", 0}, {"knLog_", 1}, {"knPrint_", 1},
        {"knPrintError_", 1}, {"knClearLog", 0}, {"knClearAllLogs", 0}, {"knGetLogContents", 0}, {"knGetLogText", 0},
    };
    return ops;
}

QVariant KTJavascriptRunController::dispatch(const QString& name, const QVariantList& a)
{
    auto arg = [&a](int i) { return i < a.size() ? a.at(i) : QVariant(); };
    static const QHash<QString, std::function<QVariant(KTJavascriptRunController*, const std::function<QVariant(int)>&)>> table = {
        {"knTableNames", [](auto* r, auto&) { return r->knTableNames(); }},
        {"knFieldNamesForTable_", [](auto* r, auto& x) { return r->knFieldNamesForTable(x(0)); }},
        {"knRowCountForTable_", [](auto* r, auto& x) { return r->knRowCountForTable(x(0)); }},
        {"knTypeForTableField__", [](auto* r, auto& x) { return r->knTypeForTableField(x(0), x(1)); }},
        {"knDatatypeForTable_field_", [](auto* r, auto& x) { return r->knDatatypeForTable(x(0), x(1)); }},
        {"knIndexOfID__", [](auto* r, auto& x) { return r->knIndexOfID(x(0), x(1)); }},
        {"knIDAtIndex__", [](auto* r, auto& x) { return r->knIDAtIndex(x(0), x(1)); }},
        {"knDataValuesArray__", [](auto* r, auto& x) { return r->knDataValuesArray(x(0), x(1)); }},
        {"knDataValue___", [](auto* r, auto& x) { return r->knDataValue(x(0), x(1), x(2)); }},
        // Not an operation of scripts: the table object's valueAtIndex() in one call.
        {"knDataValueAtIndex___", [](auto* r, auto& x) { return r->knDataValueAtIndex(x(0), x(1), x(2)); }},
        // Nor this: the ids and values of a walk's next positions, read ahead by the script host.
        {"knDataRowsAtIndex____", [](auto* r, auto& x) { return r->knDataRowsAtIndex(x(0), x(1), x(2), x(3)); }},
        {"knSetDataValue____", [](auto* r, auto& x) { r->knSetDataValue(x(0), x(1), x(2), x(3)); return QVariant(); }},
        // Nor this: values the script wrote one after another into one row, posted together by the host.
        {"knSetDataValuesInRow___", [](auto* r, auto& x) { r->knSetDataValuesInRow(x(0), x(1), x(2)); return QVariant(); }},
        {"knAddRowAtEnd_", [](auto* r, auto& x) { r->knAddRowAtEnd(x(0)); return QVariant(); }},
        {"knRemoveRowWithID__", [](auto* r, auto& x) { r->knRemoveRowWithID(x(0), x(1)); return QVariant(); }},
        {"knJSTableNamed_", [](auto* r, auto& x) { return r->knJSTableNamed(x(0)); }},
        {"knFormName", [](auto* r, auto&) { return r->knFormName(); }},
        {"knFormContentTable", [](auto* r, auto&) { return r->knFormContentTable(); }},
        {"knFormCurrentRowid", [](auto* r, auto&) { return r->knFormCurrentRowid(); }},
        {"knFormCurrentLastEditedField", [](auto* r, auto&) { return r->knFormCurrentLastEditedField(); }},
        {"knFormCurrentValueForField_", [](auto* r, auto& x) { return r->knFormCurrentValueForField(x(0)); }},
        {"knFormCurrentSetValueForField__", [](auto* r, auto& x) { r->knFormCurrentSetValueForField(x(0), x(1)); return QVariant(); }},
        {"knFormProperty_", [](auto* r, auto& x) { return r->knFormProperty(x(0)); }},
        {"knFormSetProperty__", [](auto* r, auto& x) { r->knFormSetProperty(x(0), x(1)); return QVariant(); }},
        {"knFormSetGlobal__", [](auto* r, auto& x) { r->knFormSetGlobal(x(0), x(1)); return QVariant(); }},
        {"knFormGetGlobal_", [](auto* r, auto& x) { return r->knFormGetGlobal(x(0)); }},
        {"knFormControlNames", [](auto* r, auto&) { return r->knFormControlNames(); }},
        {"knFormControlValue_", [](auto* r, auto& x) { return r->knFormControlValue(x(0)); }},
        {"knFormSetControlValue__", [](auto* r, auto& x) { r->knFormSetControlValue(x(0), x(1)); return QVariant(); }},
        {"knFormGetControlAttribute__", [](auto* r, auto& x) { return r->knFormGetControlAttribute(x(0), x(1)); }},
        {"knFormSetControlAttribute___", [](auto* r, auto& x) { r->knFormSetControlAttribute(x(0), x(1), x(2)); return QVariant(); }},
        {"knFormControlFrame__", [](auto* r, auto& x) { return r->knFormControlFrame(x(0), x(1)); }},
        {"knFormSetControlFrame__", [](auto* r, auto& x) { r->knFormSetControlFrame(x(0), x(1)); return QVariant(); }},
        {"knFormSetControlFrameAnimate__", [](auto* r, auto& x) { r->knFormSetControlFrameAnimate(x(0), x(1)); return QVariant(); }},
        {"knFormIsControlVisible_", [](auto* r, auto& x) { return r->knFormIsControlVisible(x(0)); }},
        {"knFormSetControlVisibility__", [](auto* r, auto& x) { r->knFormSetControlVisibility(x(0), x(1)); return QVariant(); }},
        {"knFormSetControlVisibilityAnimate__", [](auto* r, auto& x) { r->knFormSetControlVisibilityAnimate(x(0), x(1)); return QVariant(); }},
        {"knAlert__", [](auto* r, auto& x) { return r->knAlert(x(0), x(1)); }},
        {"knChoiceAlert_____", [](auto* r, auto& x) { return r->knChoiceAlert(x(0), x(1), x(2), x(3), x(4)); }},
        {"knAlertShow_", [](auto* r, auto& x) { return r->knAlertShow(x(0)); }},
        {"knBeep_", [](auto* r, auto& x) { r->knBeep(x(0)); return QVariant(); }},
        {"knShakeWindow", [](auto* r, auto&) { r->knShakeWindow(); return QVariant(); }},
        {"knQuit", [](auto* r, auto&) { r->knQuit(); return QVariant(); }},
        {"knHide", [](auto* r, auto&) { r->knHide(); return QVariant(); }},
        {"knHideOthers", [](auto* r, auto&) { r->knHideOthers(); return QVariant(); }},
        {"knBringToFront", [](auto* r, auto&) { r->knBringToFront(); return QVariant(); }},
        {"knClose_", [](auto* r, auto& x) { r->knClose(x(0)); return QVariant(); }},
        {"knSave", [](auto* r, auto&) { r->knSave(); return QVariant(); }},
        {"knMinimize", [](auto* r, auto&) { r->knMinimize(); return QVariant(); }},
        {"knDeminimize", [](auto* r, auto&) { r->knDeminimize(); return QVariant(); }},
        {"knZoom", [](auto* r, auto&) { r->knZoom(); return QVariant(); }},
        {"knSetPreference__", [](auto* r, auto& x) { return r->knSetPreference(x(0), x(1)); }},
        {"knGetPreference_", [](auto* r, auto& x) { return r->knGetPreference(x(0)); }},
        {"knKeltoVersion", [](auto* r, auto&) { return r->knKeltoVersion(); }},
        {"knEvaluateFormula__", [](auto* r, auto& x) { return r->knEvaluateFormula(x(0), x(1)); }},
        {"knPrintReport_", [](auto* r, auto& x) { r->knPrintReport(x(0)); return QVariant(); }},
        {"knRunScript_", [](auto* r, auto& x) { r->knRunScript(x(0)); return QVariant(); }},
        {"knSendEmailMessage_", [](auto* r, auto& x) { return r->knSendEmailMessage(x(0)); }},
        {"knGenerateUUID", [](auto* r, auto&) { return r->knGenerateUUID(); }},
        {"knMarkAsNeedingChanges", [](auto* r, auto&) { r->knMarkAsNeedingChanges(); return QVariant(); }},
        {"knStopScriptExecution", [](auto* r, auto&) { r->knStopScriptExecution(); return QVariant(); }},
        {"knLog_", [](auto* r, auto& x) { r->knLog(x(0)); return QVariant(); }},
        {"knPrint_", [](auto* r, auto& x) { r->knPrint(x(0)); return QVariant(); }},
        {"knPrintError_", [](auto* r, auto& x) { r->knPrintError(x(0)); return QVariant(); }},
        {"knClearLog", [](auto* r, auto&) { r->knClearLog(); return QVariant(); }},
        {"knClearAllLogs", [](auto* r, auto&) { r->knClearAllLogs(); return QVariant(); }},
        {"knGetLogContents", [](auto* r, auto&) { return r->knGetLogContents(); }},
        {"knGetLogText", [](auto* r, auto&) { return r->knGetLogText(); }},
    };
    const auto it = table.find(name);
    if (it != table.end())
        return it.value()(this, arg);
    return QVariant();
}

KTDatabase* KTJavascriptRunController::database() const
{
    return document_ && !detached_ ? document_->database() : nullptr;
}

bool KTJavascriptRunController::isListedTable(const QString& table) const
{
    KTDatabase* db = database();
    return db && !table.isEmpty() && !db->tableDesign(table).isNull();
}

void KTJavascriptRunController::refreshFormIfApplicable()
{
    if (formView_)
        formView_->refresh();
}

QVariant KTJavascriptRunController::knTableNames()
{
    KTDatabase* db = database();
    return db ? QVariant(db->tablesList()) : QVariant(QStringList());
}

QVariant KTJavascriptRunController::knFieldNamesForTable(const QVariant& table)
{
    const QString t = checkString(table);
    if (!isListedTable(t))
        return KTScriptNull();
    return database()->allNamesForTable(t);
}

QVariant KTJavascriptRunController::knRowCountForTable(const QVariant& table)
{
    const QString t = checkString(table);
    if (!isListedTable(t))
        return KTScriptNull();
    const qint64 rows = database()->rowCountForTable(t);
    if (!database()->lastSucceeded()) {
        noteReadFailure(t);  // never 0: a script would take it for an empty table
        return KTScriptNull();
    }
    return QVariant(double(rows));
}

void KTJavascriptRunController::noteReadFailure(const QString& table, std::optional<std::pair<int, QString>> failure)
{
    if (readFailure_)
        return;  // the first failure of the call is the one told
    KTDatabase* db = database();
    const int code = failure ? failure->first : db ? db->lastErrorCode() : 0;
    const QString text = failure ? failure->second : db ? db->lastError() : QString();
    if (DBDatabase::failureOf(code, text) == DBDatabase::Failure::NotAllowed) {
        readFailure_ = tr("“%1” could not be read: you are not allowed to read it.").arg(table);
        return;
    }
    readFailure_ = tr("“%1” could not be read: %2").arg(table, DBDatabase::failureText(code, text));
}

QVariant KTJavascriptRunController::knTypeForTableField(const QVariant& table, const QVariant& field)
{
    const QString t = checkString(table);
    const QString f = checkString(field);
    if (t.isEmpty() || f.isEmpty() || !isListedTable(t))
        return KTScriptNull();
    const QString type = database()->typeForTable(t, f);
    return type.isEmpty() ? QVariant() : QVariant(type);
}

QVariant KTJavascriptRunController::knDatatypeForTable(const QVariant& table, const QVariant& field)
{
    // Only a table named by text is looked up.
    if (!isText(table))
        return KTScriptNull();
    const QString t = checkString(table);
    const QString f = checkString(field);
    if (t.isEmpty() || f.isEmpty() || !isListedTable(t))
        return KTScriptNull();
    const QString type = database()->typeForTable(t, f);
    return type.isEmpty() ? KTScriptNull() : QVariant(type);
}

QVariant KTJavascriptRunController::knIndexOfID(const QVariant& table, const QVariant& id)
{
    const QString t = checkString(table);
    if (!isListedTable(t))
        return KTScriptNull();
    const QString wanted = idText(id, QStringLiteral("0"), QString());
    if (wanted.isNull())
        return KTScriptNull();  // undefined marker, lists, dates, objects: no row has such an id
    KTDatabase* db = database();
    const DBCursorRef cursor = db->executeQuery(QStringLiteral("SELECT `id` FROM %1").arg(DBDatabase::quoteIdentifier(t)));
    if (!cursor) {
        noteReadFailure(t);
        return KTScriptNull();
    }
    const QStringList ids = cursor->valuesForColumn(t + QStringLiteral(".id"));
    const qsizetype at = ids.indexOf(wanted);
    return at < 0 ? KTScriptNull() : QVariant(double(at));
}

std::optional<qint64> KTJavascriptRunController::positionOf(const QVariant& index)
{
    const double d = isNumber(index) ? std::trunc(index.toDouble()) : 0.0;
    if (!std::isfinite(d) || d < 0)
        return std::nullopt;
    return KTWholeNumber::clamped(d);
}

std::optional<qint64> KTJavascriptRunController::rowAtPosition(const QString& table, qint64 position, const QString& column,
                                                               std::optional<QString>* text)
{
    KTDatabase* db = database();
    // Rows come in the order of their ids (an unsorted read of a table gives them so). A walk by
    // position steps on from where the last call stood, as long as no row was added or removed
    // since (the database's row-set version): each step costs the same whatever the table's
    // size, and a walk over every row is linear, not one scan from the first row per call.
    const quint64 rowSet = db->rowSetVersion();
    const QString from = DBDatabase::qualifiedName(table);
    const QString columns = column.isEmpty() ? QStringLiteral("`id`") : QStringLiteral("`id`, ") + DBDatabase::quoteIdentifier(column);
    QString sql;
    QVariantList bindings;
    const std::optional<IndexAnchor>& anchor = indexAnchor_;
    const bool anchored = anchor && anchor->table == table && anchor->rowSet == rowSet;
    if (anchored && position > anchor->position) {
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE `id` > ? ORDER BY `id` LIMIT 1 OFFSET ?").arg(columns, from);
        bindings = {anchor->id, position - anchor->position - 1};
    } else if (anchored && position == anchor->position) {
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE `id` = ?").arg(columns, from);
        bindings = {anchor->id};
    } else if (anchored && anchor->position - position < position) {
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE `id` < ? ORDER BY `id` DESC LIMIT 1 OFFSET ?").arg(columns, from);
        bindings = {anchor->id, anchor->position - position - 1};
    } else {
        sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY `id` LIMIT 1 OFFSET ?").arg(columns, from);
        bindings = {position};
    }
    const DBCursorRef cursor = db->executeQuery(sql, bindings);
    if (!cursor)
        noteReadFailure(table);
    if (!cursor || cursor->rowCount() == 0)
        return std::nullopt;
    const DBRow row = cursor->rowAtIndex(0);
    bool ok = false;
    const qint64 id = row.stringAt(0).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    indexAnchor_ = IndexAnchor{table, rowSet, position, id};
    if (text)
        *text = column.isEmpty() || row.isNullAt(1) ? std::nullopt : std::optional<QString>(row.stringAt(1));
    return id;
}

QVariant KTJavascriptRunController::knIDAtIndex(const QVariant& table, const QVariant& index)
{
    const QString t = checkString(table);
    if (!isListedTable(t))
        return KTScriptNull();
    const std::optional<qint64> position = positionOf(index);
    const std::optional<qint64> id = position ? rowAtPosition(t, *position) : std::nullopt;
    return id ? QVariant(QString::number(*id)) : KTScriptNull();
}

bool KTJavascriptRunController::tableField(const QVariant& table, const QVariant& field, QString* t, QString* f,
                                           QString* type)
{
    *t = checkString(table);
    *f = checkString(field);
    KTDatabase* db = database();
    if (t->isEmpty() || f->isEmpty() || !db)
        return false;
    // A field's type is found only for a listed table that has the field.
    *type = db->typeForTable(*t, *f);
    return !type->isEmpty();
}

QVariant KTJavascriptRunController::knDataValueAtIndex(const QVariant& table, const QVariant& field, const QVariant& index)
{
    // What knDataValue answers for the id knIDAtIndex answers, in one read.
    QString t, f, type;
    if (!tableField(table, field, &t, &f, &type))
        return KTScriptNull();
    const std::optional<qint64> position = positionOf(index);
    std::optional<QString> text;
    if (!position || !rowAtPosition(t, *position, f, &text))
        return KTScriptNull();
    return nativeAnswer(text, type);
}

QVariant KTJavascriptRunController::knDataRowsAtIndex(const QVariant& table, const QVariant& fields, const QVariant& index,
                                                     const QVariant& count)
{
    // The rows at the position and the ones after it, as many as asked (up to 256) and the
    // table has: a list of their ids, then for each field asked for the list of its values as
    // knDataValue answers them (null for a field the table does not have); null for a table
    // that is not listed.
    const QString t = checkString(table);
    if (!isListedTable(t))
        return KTScriptNull();
    const QStringList names = checkStringArray(fields);
    QStringList types;
    QString columns = QStringLiteral("`id`");
    for (const QString& f : names) {
        QString tableName, fieldName, type;
        types.append(tableField(t, f, &tableName, &fieldName, &type) ? type : QString());
        if (!types.last().isEmpty())
            columns += QStringLiteral(", ") + DBDatabase::quoteIdentifier(f);
    }
    QVariantList ids;
    QList<QVariantList> values(names.size());
    const std::optional<qint64> position = positionOf(index);
    const std::optional<qint64> first = position ? rowAtPosition(t, *position) : std::nullopt;
    const int n = int(qBound(1.0, checkNumber(count), 256.0));
    if (first) {
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE `id` >= ? ORDER BY `id` LIMIT ?").arg(columns, DBDatabase::qualifiedName(t));
        const DBCursorRef rows = database()->executeQuery(sql, {*first, n});
        if (!rows)
            noteReadFailure(t);
        for (int i = 0; rows && i < rows->rowCount(); ++i) {
            const DBRow row = rows->rowAtIndex(i);
            const qint64 id = row.stringAt(0).toLongLong();
            // A number holds an id exactly up to 2^53; a larger one goes as its text.
            ids.append(id >= -(qint64(1) << 53) && id <= (qint64(1) << 53) ? QVariant(double(id)) : QVariant(QString::number(id)));
            for (int f = 0, column = 1; f < names.size(); ++f) {
                if (types.at(f).isEmpty())
                    continue;
                values[f].append(nativeAnswer(row.isNullAt(column) ? std::nullopt : std::optional<QString>(row.stringAt(column)),
                                              types.at(f)));
                ++column;
            }
            // The walk stands at the last row read.
            indexAnchor_->position = *position + i;
            indexAnchor_->id = id;
        }
    }
    QVariantList answer;
    answer.append(QVariant(ids));
    for (int f = 0; f < names.size(); ++f)
        answer.append(types.at(f).isEmpty() ? KTScriptNull() : QVariant(values.at(f)));
    return answer;
}

QVariant KTJavascriptRunController::nativeAnswer(const std::optional<QString>& text, const QString& type) const
{
    const QVariant value = text ? database()->dbToNative(*text, type) : QVariant();
    if (type == QLatin1String("Date")) {
        // Milliseconds since 1970, the unit knSetDataValue takes: a value read and written
        // back keeps its date. An empty date is null.
        const QDateTime date = value.toDateTime();
        return date.isValid() ? QVariant(double(date.toMSecsSinceEpoch())) : KTScriptNull();
    }
    return value;
}

namespace {
// One column of a valuesArray answer, written straight into the answer's wire form as SQLite
// steps: the field's type is looked up once, not per value, and numbers and dates need no text.
class ColumnAnswer {
public:
    ColumnAnswer(KTDatabase* db, const QString& name, const QString& type)
        : db_(db), name_(name), type_(type), number_(type == QLatin1String("Number")), date_(type == QLatin1String("Date")),
          // Fields whose native value is the stored text itself.
          plainText_(type == QLatin1String("Text") || type == QLatin1String("Options") || type == QLatin1String("File Path")
                     || type == QLatin1String("Relationship") || type == QLatin1String("Primary Key"))
    {
    }
    const QString& name() const { return name_; }
    const QString& type() const { return type_; }
    qsizetype bytes() const { return values_.bytes(); }
    void reserve(qsizetype bytes) { values_.reserve(bytes); }

    void append(sqlite3_stmt* stmt, int column)
    {
        if (plainText_) {
            // No text is null, and so is an empty one.
            const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            const int bytes = chars ? sqlite3_column_bytes(stmt, column) : 0;
            if (bytes > 0)
                values_.appendText(chars, bytes);
            else
                values_.appendNull();
            return;
        }
        const int storage = sqlite3_column_type(stmt, column);
        if (storage == SQLITE_NULL) {
            values_.appendNull();  // an empty value is null in the list
        } else if ((number_ || date_) && (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)) {
            const double x = sqlite3_column_double(stmt, column);
            if (number_) {
                values_.appendNumber(x);
            } else if (const std::optional<qint64> since2001 = KTWholeNumber::rounded(x);
                       since2001 && KTDatabase::holdsDate(double(*since2001) * 1000.0 + KTDatabase::kReferenceSinceEpochMs)) {
                // Seconds since 2001-01-01 to the nearest second, as the stored form reads.
                values_.appendDate((*since2001 + 978307200) * 1000);
            } else {
                const QVariant v = db_->dbToNative(KTDatabase::decimalText(x), type_);
                values_.appendValue(v.isValid() ? v : KTScriptNull());
            }
        } else {
            const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            const int bytes = sqlite3_column_bytes(stmt, column);
            const QVariant v = db_->dbToNative(chars ? QString::fromUtf8(chars, bytes) : QString(), type_);
            values_.appendValue(v.isValid() ? v : KTScriptNull());
        }
    }
    // The answer: the list, or null for a table without rows.
    QVariant take() { return values_.count() == 0 ? KTScriptNull() : values_.take(); }

private:
    KTDatabase* db_;
    QString name_;
    QString type_;
    bool number_;
    bool date_;
    bool plainText_;
    KTScriptWire::ListEncoder values_;
};

// SQLite's last failure on the connection: its extended code and text.
std::pair<int, QString> failureOn(sqlite3* handle)
{
    return {sqlite3_extended_errcode(handle), QString::fromUtf8(sqlite3_errmsg(handle))};
}

// A statement for the given columns of a table in the order of its rows; none when it cannot be
// prepared (the gate refuses the table, a column is gone, the disk refused the schema's read).
sqlite3_stmt* columnsStatement(KTDatabase* db, const QStringList& columns, const QString& table)
{
    QStringList quoted;
    for (const QString& c : columns)
        quoted.append(DBDatabase::quoteIdentifier(c));
    const QByteArray sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY `id`")
                               .arg(quoted.join(QStringLiteral(", ")), DBDatabase::qualifiedName(table))
                               .toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db->handle(), sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}
}  // namespace

QVariant KTJavascriptRunController::knDataValuesArray(const QVariant& table, const QVariant& field)
{
    const QString t = checkString(table);
    const QString f = checkString(field);
    if (f.isEmpty() || !isListedTable(t))
        return KTScriptNull();
    KTDatabase* db = database();
    const QStringList names = db->allNamesForTable(t);
    if (!names.contains(f))
        return KTScriptNull();
    const QString type = db->typeForTable(t, f);
    // The asked column's own statement is prepared each time, also when its values are kept:
    // the gate decides on it as on any read, so a table refused meanwhile stays refused.
    sqlite3_stmt* stmt = columnsStatement(db, {f}, t);
    if (!stmt) {
        keptColumns_.reset();
        noteReadFailure(t, failureOn(db->handle()));
        return KTScriptNull();
    }
    const quint64 stamp = db->changeStampOfTable(t);
    if (keptColumns_ && keptColumns_->table == t && keptColumns_->stamp == stamp) {
        const auto kept = keptColumns_->columns.find(f);
        if (kept != keptColumns_->columns.end() && kept->type == type) {
            sqlite3_finalize(stmt);
            const QVariant answer = kept->answer;
            keptColumns_->columns.erase(kept);  // each column is most often read once
            return answer;
        }
    }
    keptColumns_.reset();
    // The table's other columns are read in the same scan and kept for the next calls (a script
    // reading several columns one after another), while what they hold stays under a bound.
    std::vector<ColumnAnswer> columns;
    columns.emplace_back(db, f, type);
    if (names.size() > 1) {
        // The row ids are left out (a script rarely reads them as a column, and each would be
        // made into text), and so are pictures, sound, film and attachments: large stored texts
        // that would fill the bound for a column seldom read whole.
        static const QSet<QString> notKept = {QStringLiteral("Primary Key"), QStringLiteral("Image"), QStringLiteral("Audio"),
                                              QStringLiteral("Video"), QStringLiteral("Attachment")};
        QStringList all{f};
        for (const QString& name : names)
            if (name != f && !notKept.contains(db->typeForTable(t, name)))
                all.append(name);
        if (sqlite3_stmt* wide = columnsStatement(db, all, t)) {
            sqlite3_finalize(stmt);
            stmt = wide;
            for (int i = 1; i < all.size(); ++i)
                columns.emplace_back(db, all.at(i), db->typeForTable(t, all.at(i)));
        }
    }
    auto keptBytes = [&columns] {
        qsizetype bytes = 0;
        for (size_t i = 1; i < columns.size(); ++i)
            bytes += columns[i].bytes();
        return bytes;
    };
    int rc;
    qint64 rowsRead = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (size_t i = 0; i < columns.size(); ++i)
            columns[i].append(stmt, int(i));
        ++rowsRead;
        if (columns.size() > 1 && keptBytes() > kKeptColumnsBytes)
            columns.erase(columns.begin() + 1, columns.end());  // past the bound: the rest of the scan reads the asked column only
        if (rowsRead == 1024) {
            // Room for the whole table at the size of its first rows, not grown by copies; the
            // other columns are left at once when they would pass the bound.
            const qint64 rows = std::max<qint64>(db->rowCountForTable(t), rowsRead);
            auto projected = [&](const ColumnAnswer& c) { return qint64(c.bytes()) * (rows / rowsRead + 1) * 9 / 8; };
            if (columns.size() > 1 && qint64(keptBytes()) * (rows / rowsRead + 1) > kKeptColumnsBytes)
                columns.erase(columns.begin() + 1, columns.end());
            for (ColumnAnswer& c : columns)
                c.reserve(qsizetype(std::min<qint64>(projected(c), kKeptColumnsBytes)));
        }
    }
    if (rc != SQLITE_DONE) {
        // Never the rows read so far: the script would take them for the whole column.
        noteReadFailure(t, failureOn(db->handle()));
        sqlite3_finalize(stmt);
        return KTScriptNull();
    }
    sqlite3_finalize(stmt);
    if (columns.size() > 1) {
        keptColumns_ = KeptColumns{t, stamp, {}};
        for (size_t i = 1; i < columns.size(); ++i)
            keptColumns_->columns.insert(columns[i].name(), KeptColumn{columns[i].type(), columns[i].take()});
    }
    return columns.front().take();
}

QVariant KTJavascriptRunController::knDataValue(const QVariant& table, const QVariant& field, const QVariant& id)
{
    const QString t = checkString(table);
    const QString f = checkString(field);
    if (t.isEmpty() || f.isEmpty() || !isListedTable(t))
        return KTScriptNull();
    KTDatabase* db = database();
    const QString type = db->typeForTable(t, f);
    if (type.isEmpty() || !db->allNamesForTable(t).contains(f))
        return KTScriptNull();
    if (!id.isValid())
        return knDataValue(table, field, QVariant(1.0));
    if (!isNumber(id) && !isText(id))
        return KTScriptNull();  // null, lists, dates and objects name no row
    const QString wanted = isNumber(id) ? KTDatabase::decimalText(id.toDouble()) : id.toString();
    const DBCursorRef cursor = db->executeQuery(
        QStringLiteral("SELECT %1 FROM %2 WHERE `id` = ?").arg(DBDatabase::quoteIdentifier(f), DBDatabase::quoteIdentifier(t)),
        {wanted});
    if (!cursor)
        noteReadFailure(t);
    if (!cursor || cursor->rowCount() == 0)
        return KTScriptNull();
    const DBRow row = cursor->rowAtIndex(0);
    return nativeAnswer(row.isNullAt(0) ? std::nullopt : std::optional<QString>(row.stringAt(0)), type);
}

void KTJavascriptRunController::knSetDataValue(const QVariant& table, const QVariant& field, const QVariant& id, const QVariant& value)
{
    knSetDataValuesInRow(table, id, QVariantList{field, value});
}

namespace {
QStringList quotedNames(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted.append(QStringLiteral("“%1”").arg(name));
    return quoted;
}

QString refusalText(const KTAlert& refusal)
{
    QString text = refusal->text();
    if (!refusal->informativeText().isEmpty())
        text += QLatin1Char(' ') + refusal->informativeText();
    return text;
}
}  // namespace

void KTJavascriptRunController::knSetDataValuesInRow(const QVariant& table, const QVariant& id, const QVariant& fieldsAndValues)
{
    // Each value is converted and checked as knSetDataValue's own (a refused one is reported and
    // left out); those that pass are written in one statement, a field given twice with its
    // later value. The refusals are told once the call is done with: a write that meets a busy
    // database is offered again, whole, a moment later, and tells nothing meanwhile.
    // A value that has nowhere to go (a table or field the document does not have, or no longer
    // has, a row that is not there) is a write that could not be made: the values before it are
    // written, it and those after it are not, and the script hears of it.
    const QString t = checkString(table);
    KTDatabase* db = database();
    if (!db)
        return;
    const QString row = idText(id, QStringLiteral("0"), QStringLiteral("0"));
    const QVariantList pairs = fieldsAndValues.toList();
    QStringList columns, stored, refusals;
    bool reached = false;
    QString nowhere;  // why the value at missingAt has nowhere to go
    qsizetype missingAt = -1;
    const bool listed = isListedTable(t);
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
        const QString f = checkString(pairs.at(i));
        const QVariant& value = pairs.at(i + 1);
        // A listed table's field (the design is looked up once a value).
        const KTDict design = listed && !f.isEmpty() ? db->fieldDesign(t, f) : KTDict();
        const QString type = design.value(QStringLiteral("Type")).toString();
        if (type.isEmpty()) {
            nowhere = !listed ? tr("The value of “%1” in row %2 of “%3” was not written: The document has no table “%3”.").arg(f, row, t)
                              : tr("The value of “%1” in row %2 of “%3” was not written: “%3” has no field “%1”.").arg(f, row, t);
            missingAt = i;
            break;
        }
        QVariant converted;
        if (type == QLatin1String("Text") || type == QLatin1String("Options") || type == QLatin1String("File Path"))
            converted = checkString(value);
        else if (type == QLatin1String("Number"))
            converted = checkNumber(value);
        else if (type == QLatin1String("Date"))
            converted = checkDate(value);
        else if (type == QLatin1String("Yes/No"))
            converted = checkNumber(value) != 0.0;
        else if (type == QLatin1String("List"))
            converted = checkStringArray(value);
        else {
            refusals.append(tr("The field “%1” of “%2” holds %3 values, which scripts cannot set.").arg(f, t, type));
            continue;
        }
        reached = true;
        QString text;
        if (KTAlert refusal = db->checkNativeValue(converted, t, f, row, design, &text)) {
            if (!db->lastSucceeded()) {
                // Not the value's fault: a look-up of its checks could not be read. Nothing of
                // the row is written (the values before it wait with it: offered again when the
                // database was busy), and the script hears of it.
                noteWriteFailure(tr("The values set in row %1 of “%2” were not written").arg(row, t));
                if (!writeFailure_->busy)
                    for (const QString& refused : std::as_const(refusals))
                        printErrorToConsole(refused);
                return;
            }
            refusals.append(tr("The value was not written to “%1” of “%2”: %3").arg(f, t, refusalText(refusal)));
            continue;
        }
        const qsizetype at = columns.indexOf(f);
        if (at >= 0) {
            stored[at] = text;
        } else {
            columns.append(f);
            stored.append(text);
        }
    }
    if (!columns.isEmpty()) {
        const QString what = tr("The values of %1 in row %2 of “%3” were not written")
                                 .arg(QLocale(QLocale::English).createSeparatedList(quotedNames(columns)), row, t);
        if (KTAlert refusal = db->writeStoredValues(t, row, columns, stored)) {
            // The database did not take it, or the row is not there: the script hears of it (or
            // it is offered again).
            if (db->lastSucceeded())
                noteWriteFailure(what, tr("“%1” has no row with the id %2.").arg(t, row));
            else
                noteWriteFailure(what);
            if (writeFailure_ && writeFailure_->busy)
                return;  // offered again: the refusals are told when it is made
            for (const QString& refused : std::as_const(refusals))
                printErrorToConsole(refused);
            return;
        }
        noteWriteMade();
    }
    for (const QString& refused : std::as_const(refusals))
        printErrorToConsole(refused);
    if (missingAt >= 0) {
        QStringList after;
        for (qsizetype i = missingAt + 2; i + 1 < pairs.size(); i += 2)
            after.append(checkString(pairs.at(i)));
        if (!after.isEmpty())
            nowhere += QLatin1Char(' ')
                + tr("The values of %1 set after it were not written either.").arg(QLocale(QLocale::English).createSeparatedList(quotedNames(after)));
        writeFailure_ = WriteFailure{false, nowhere};
        return;
    }
    if (reached)
        refreshFormIfApplicable();
}

void KTJavascriptRunController::knAddRowAtEnd(const QVariant& table)
{
    const QString t = checkString(table);
    if (!database())
        return;
    if (!isListedTable(t)) {
        noteWriteFailure(tr("No row was added to “%1”").arg(t), tr("The document has no table “%1”.").arg(t));
        return;
    }
    // The gate under the database holds the login's rights over the table, as for every write.
    database()->executeQuery(QStringLiteral("INSERT INTO %1 (`id`) VALUES (NULL)").arg(DBDatabase::qualifiedName(t)));
    if (!database()->lastSucceeded()) {
        noteWriteFailure(tr("No row was added to “%1”").arg(t));
        return;
    }
    noteWriteMade();
    refreshFormIfApplicable();
}

void KTJavascriptRunController::knRemoveRowWithID(const QVariant& table, const QVariant& id)
{
    const QString t = checkString(table);
    const QString row = checkString(id);
    if (!database())
        return;
    if (!isListedTable(t)) {
        noteWriteFailure(tr("Row %1 of “%2” was not removed").arg(row, t), tr("The document has no table “%1”.").arg(t));
        return;
    }
    // A row the login may not remove is a write that cannot be made: the person is told at
    // once, as for any refused right, and the script hears of it.
    if (!KTDocumentRights::mayWriteTable(database(), t, true)) {
        noteWriteFailure(tr("Row %1 of “%2” was not removed").arg(row, t),
                         DBDatabase::failureText(DBDatabase::kNotAllowedCode, QString()));
        return;
    }
    const bool deleted = database()->deleteFromTable(t, row);
    if (!database()->lastSucceeded()) {
        noteWriteFailure(tr("Row %1 of “%2” was not removed").arg(row, t));
        return;
    }
    if (!deleted || database()->changes() == 0) {
        // Nothing to remove: a write that could not be made, as any other.
        noteWriteFailure(tr("Row %1 of “%2” was not removed").arg(row, t), tr("“%1” has no row with the id %2.").arg(t, row));
        return;
    }
    noteWriteMade();
    refreshFormIfApplicable();
}

void KTJavascriptRunController::noteWriteFailure(const QString& what, const QString& why)
{
    KTDatabase* db = database();
    WriteFailure failure;
    failure.busy = why.isNull() && db && DBDatabase::mayTryAgain(db->lastFailure());
    failure.reason = what + QStringLiteral(": ") + (!why.isNull() ? why : db ? db->lastFailureText() : QString());
    writeFailure_ = failure;
}

QVariant KTJavascriptRunController::knJSTableNamed(const QVariant& table)
{
    const QString t = checkString(table);
    if (t.isEmpty())
        return KTScriptNull();
    return QVariant::fromValue(KTJSTable{t});
}

void KTJavascriptRunController::knLog(const QVariant& message)
{
    const QString text = checkString(message);
    if (text.isEmpty())
        return;
    if (logView_)
        logView_->logToConsole(text);
    else
        logToConsole(text);
}

void KTJavascriptRunController::knPrint(const QVariant& message)
{
    const QString text = checkString(message);
    if (text.isEmpty())
        return;
    if (logView_)
        logView_->printToConsole(text);
    else
        printToConsole(text);
}

void KTJavascriptRunController::knPrintError(const QVariant& message)
{
    const QString text = checkString(message);
    if (!text.isEmpty())
        printErrorToConsole(text);
}

void KTJavascriptRunController::knClearLog()
{
    if (logView_)
        logView_->clearCurrentConsole();
}

void KTJavascriptRunController::knClearAllLogs()
{
    if (logView_)
        logView_->clearAllConsole();
}

QVariant KTJavascriptRunController::knGetLogContents() { return logView_ ? logView_->getLogStatements() : QStringList(); }

QVariant KTJavascriptRunController::knGetLogText()
{
    return logView_ ? logView_->getLogStatements().join(QLatin1Char('\n')) : QString();
}

void KTJavascriptRunController::registerWithDocuments()
{
    DVTabControllerFactory::setScriptRunner(&KTJavascriptRunController::runScriptNamed);
}

bool KTJavascriptRunController::runScriptNamed(const QString& name, QWidget* window)
{
    KTScriptDocumentRef document = KTScriptDocuments::forWindow(window);
    if (!document)
        return false;
    initWithScriptName(name, std::move(document))->run();
    return true;
}

void KTJavascriptRunController::knMarkAsNeedingChanges()
{
    if (document_)
        document_->setChanged(true);
}

QVariant KTJavascriptRunController::knFormName()
{
    return formView_ ? QVariant(formName_) : KTScriptNull();
}

QVariant KTJavascriptRunController::knFormContentTable()
{
    return formView_ ? QVariant(formView_->contentTable()) : KTScriptNull();
}

// ---- The form ----------------------------------------------------------------------------------

namespace {
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");

// The control definitions, read once per run of the program (a failed read is tried again).
const FDControlDefinition::Table& controlDefinitions()
{
    static FDControlDefinition::Table table;
    if (table.isEmpty())
        table = FDControlDefinition::readTable();
    return table;
}

// The first property of the inner control's definition whose label (a pattern with * and ?)
// the attribute matches, letter case aside.
std::optional<FDControlProperty> propertyFor(const QObject* control, const QString& attribute)
{
    const FDControlDefinition definition = FDControlDefinition::definitionFor(control, controlDefinitions());
    for (const FDControlProperty& p : definition.properties) {
        QString pattern;
        for (const QChar c : p.label)
            pattern += c == QLatin1Char('*') ? QStringLiteral(".*")
                : c == QLatin1Char('?')      ? QStringLiteral(".")
                                             : QRegularExpression::escape(QString(c));
        const QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                                    QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        if (re.isValid() && re.match(attribute).hasMatch())
            return p;
    }
    return std::nullopt;
}

bool sameName(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// A script list given as an object: its "length" elements "0", "1", ... (elements that read as
// no value are left out); a list as it is, without its empty elements.
QVariantList listFromScript(const QVariant& value)
{
    QVariantList out;
    if (isList(value)) {
        for (const QVariant& item : value.toList())
            if (!isNoValue(item))
                out.append(item);
        return out;
    }
    const QVariantMap map = value.toMap();
    const double length = KTJavascriptRunController::checkNumber(map.value(QStringLiteral("length")));
    const qint64 n = std::isfinite(length) && length > 0 ? qint64(std::min(length, double(map.size()))) : 0;
    for (qint64 i = 0; i < n; ++i) {
        const QVariant item = map.value(QString::number(i));
        if (!isNoValue(item))
            out.append(item);
    }
    return out;
}
}  // namespace

KTDict KTJavascriptRunController::formRecord() const
{
    if (formName_.isEmpty() || !document_)
        return KTDict();
    for (const KTDict& record : document_->forms().dicts())
        if (record.string(kName) == formName_)
            return record;
    return KTDict();
}

KTFormScriptControl* KTJavascriptRunController::formControlNamed(const QString& name) const
{
    if (!formView_ || name.isEmpty())
        return nullptr;
    for (KTFormScriptControl* c : formView_->scriptControls())
        if (c && c->scriptBridgeName() == name)
            return c;
    return nullptr;
}

KTFormScriptControl* KTJavascriptRunController::lastControlNamed(const QString& name) const
{
    if (!formView_ || name.isEmpty())
        return nullptr;
    KTFormScriptControl* found = nullptr;
    for (KTFormScriptControl* c : formView_->scriptControls())
        if (c && c->scriptBridgeName() == name)
            found = c;
    return found;
}

QVariant KTJavascriptRunController::knFormCurrentRowid()
{
    if (!formView_)
        return KTScriptNull();
    const QString id = formView_->recordNumber();
    return id.isEmpty() ? QVariant() : QVariant(id);
}

QVariant KTJavascriptRunController::knFormCurrentLastEditedField()
{
    const QString field = formView_ ? formView_->lastEditedField() : QString();
    return field.isEmpty() ? KTScriptNull() : QVariant(field);
}

QVariant KTJavascriptRunController::knFormCurrentValueForField(const QVariant& field)
{
    if (!formView_ || formView_->recordNumber().isEmpty())
        return KTScriptNull();
    return knDataValue(formView_->contentTable(), field, formView_->recordNumber());
}

void KTJavascriptRunController::knFormCurrentSetValueForField(const QVariant& field, const QVariant& value)
{
    if (!formView_ || formView_->recordNumber().isEmpty())
        return;
    knSetDataValue(formView_->contentTable(), field, formView_->recordNumber(), value);
}

QVariant KTJavascriptRunController::knFormProperty(const QVariant& name)
{
    const QString n = checkString(name);
    if (!formView_ || (n != kWidth && n != kHeight))
        return KTScriptNull();
    const QSizeF size = formView_->formSize();
    return double(float(n == kWidth ? size.width() : size.height()));
}

void KTJavascriptRunController::knFormSetProperty(const QVariant& name, const QVariant& value)
{
    const QString n = checkString(name);
    const double v = checkNumber(value);
    if (!formView_ || (n != kWidth && n != kHeight) || !std::isfinite(v) || v <= 0)
        return;
    QSizeF size = formView_->formSize();
    if (n == kWidth)
        size.setWidth(v);
    else
        size.setHeight(v);
    formView_->setFormSize(size);
}

void KTJavascriptRunController::knFormSetGlobal(const QVariant& name, const QVariant& value)
{
    const QString n = checkString(name);
    if (n.isEmpty())
        return;
    KTDict record = formRecord();
    if (KTScriptIsNull(value)) {
        if (!record.isNull() && record.value(formGlobalKey(n)).isValid()) {
            record.remove(formGlobalKey(n));
            if (document_)
                document_->setChanged(true);
        }
        return;
    }
    const QString text = checkString(value);
    if (text.isEmpty() || !formView_ || record.isNull())
        return;
    if (record.string(formGlobalKey(n)) == text && record.value(formGlobalKey(n)).typeId() == QMetaType::QString)
        return;
    record.set(formGlobalKey(n), text);
    if (document_)
        document_->setChanged(true);
}

QVariant KTJavascriptRunController::knFormGetGlobal(const QVariant& name)
{
    const QString n = checkString(name);
    const KTDict record = formRecord();
    if (n.isEmpty() || record.isNull())
        return KTScriptNull();
    const QVariant v = record.value(formGlobalKey(n));
    return v.typeId() == QMetaType::QString ? v : KTScriptNull();
}

QVariant KTJavascriptRunController::knFormControlNames()
{
    QStringList names;
    if (formView_)
        for (KTFormScriptControl* c : formView_->scriptControls())
            if (c && !c->scriptBridgeName().isEmpty())
                names.append(c->scriptBridgeName());
    return names;
}

QVariant KTJavascriptRunController::knFormControlValue(const QVariant& name)
{
    KTFormScriptControl* c = formControlNamed(checkString(name));
    if (!c)
        return KTScriptNull();
    const QVariant v = c->scriptValue();
    return v.isValid() ? v : KTScriptNull();
}

void KTJavascriptRunController::knFormSetControlValue(const QVariant& name, const QVariant& value)
{
    const QString n = checkString(name);
    const QString text = checkString(value);
    if (!formView_ || n.isEmpty() || text.isEmpty())
        return;
    for (KTFormScriptControl* c : formView_->scriptControls())
        if (c && c->scriptBridgeName() == n)
            c->showScriptValue(text);
}

QVariant KTJavascriptRunController::knFormGetControlAttribute(const QVariant& name, const QVariant& attribute)
{
    const QString a = checkString(attribute);
    KTFormScriptControl* c = a.isEmpty() ? nullptr : lastControlNamed(checkString(name));
    QWidget* inner = c ? c->innerControl() : nullptr;
    if (!c)
        return KTScriptNull();
    if (inner && sameName(a, "Tooltip") && !inner->toolTip().isEmpty())
        return inner->toolTip();
    if (inner && sameName(a, "Enabled"))
        return !inner->testAttribute(Qt::WA_Disabled);
    if (inner && sameName(a, "Visible"))
        return !inner->isHidden();
    if (sameName(a, "Label")) {
        const QString label = c->scriptLabelText();
        return label.isEmpty() ? KTScriptNull() : QVariant(label);
    }
    const std::optional<FDControlProperty> p = inner ? propertyFor(inner, a) : std::nullopt;
    if (!p)
        return KTScriptNull();
    if (p->type == QLatin1String("NSString") || p->type == QLatin1String("NSArray") || p->type == QLatin1String("NSDate")) {
        const QVariant v = FDControlAccessors::valueForKey(p->key, inner);
        return v.isValid() && !v.isNull() ? v : KTScriptNull();
    }
    if (p->type == QLatin1String("BOOL"))
        return FDControlAccessors::valueForKey(p->key, inner).toBool();
    if (p->type == QLatin1String("float") || p->type == QLatin1String("double"))
        return double(float(FDControlAccessors::floatForKey(p->key, inner)));
    if (p->type == QLatin1String("int"))
        return double(FDControlAccessors::longForKey(p->key, inner));
    return KTScriptNull();
}

void KTJavascriptRunController::knFormSetControlAttribute(const QVariant& name, const QVariant& attribute, const QVariant& value)
{
    const QString a = checkString(attribute);
    KTFormScriptControl* c = a.isEmpty() ? nullptr : lastControlNamed(checkString(name));
    if (!c)
        return;
    QWidget* inner = c->innerControl();
    if (inner && sameName(a, "Tooltip")) {
        inner->setToolTip(checkString(value));
        return;
    }
    if (inner && sameName(a, "Enabled") && isNumber(value)) {
        inner->setEnabled(value.toDouble() != 0);
        return;
    }
    if (inner && sameName(a, "Visible") && isNumber(value)) {
        RNViewAnimation::setVisible(inner, value.toDouble() != 0);
        return;
    }
    if (sameName(a, "Label"))
        c->setScriptLabelText(checkString(value));
    const std::optional<FDControlProperty> p = inner ? propertyFor(inner, a) : std::nullopt;
    if (!p)
        return;
    const QString& type = p->type;
    if (type == QLatin1String("NSString") && isText(value))
        FDControlAccessors::setValue(value, p->key, inner);
    else if (type == QLatin1String("NSArray") && (isList(value) || value.typeId() == QMetaType::QVariantMap))
        FDControlAccessors::setValue(listFromScript(value), p->key, inner);
    else if (type == QLatin1String("NSDate") && value.typeId() == QMetaType::QDateTime)
        FDControlAccessors::setValue(value, p->key, inner);
    else if (type == QLatin1String("BOOL") && isNumber(value))
        FDControlAccessors::setValue(value.toDouble() != 0, p->key, inner);
    else if ((type == QLatin1String("float") || type == QLatin1String("double") || type == QLatin1String("int"))
             && isNumber(value) && FDControlAccessors::hasSetter(inner, p->key)) {
        const double d = value.toDouble();
        if (type == QLatin1String("float"))
            FDControlAccessors::setValue(float(d), p->key, inner);
        else if (type == QLatin1String("double"))
            FDControlAccessors::setValue(d, p->key, inner);
        else if (std::isfinite(d))
            FDControlAccessors::setValue(KTWholeNumber::clamped(d), p->key, inner);
    }
}

namespace {
constexpr double kLargestFrame = 1e6;
}

std::optional<QRectF> KTJavascriptRunController::rectFromScript(const QVariant& rect)
{
    const QVariantMap map = rect.toMap();
    auto part = [&map](const char* key) { return double(float(checkNumber(map.value(QLatin1String(key))))); };
    const QRectF r(part("x"), part("y"), part("width"), part("height"));
    if (r.x() == 0 && r.y() == 0 && r.width() == 0 && r.height() == 0)
        return std::nullopt;
    // A frame is laid out in whole pixels: one past a million points either way (or not a number)
    // is no frame a window shows, and taken as none.
    for (const double v : {r.x(), r.y(), r.width(), r.height()})
        if (!(std::fabs(v) <= kLargestFrame))
            return std::nullopt;
    return r;
}

QVariantMap KTJavascriptRunController::rectToScript(const QRectF& r)
{
    return {{QStringLiteral("x"), r.x()}, {QStringLiteral("y"), r.y()}, {QStringLiteral("width"), r.width()},
            {QStringLiteral("height"), r.height()}};
}

QVariant KTJavascriptRunController::knFormControlFrame(const QVariant& name, const QVariant&)
{
    const QString n = checkString(name);
    if (n.isEmpty())
        return KTScriptNull();
    KTFormScriptControl* c = formControlNamed(n);
    return rectToScript(c ? c->userExposedFrame() : QRectF());
}

void KTJavascriptRunController::knFormSetControlFrame(const QVariant& name, const QVariant& rect)
{
    KTFormScriptControl* c = formControlNamed(checkString(name));
    const std::optional<QRectF> r = rectFromScript(rect);
    if (c && r)
        c->setWrapperFrame(*r);
}

void KTJavascriptRunController::knFormSetControlFrameAnimate(const QVariant& name, const QVariant& rect)
{
    KTFormScriptControl* c = formControlNamed(checkString(name));
    const std::optional<QRectF> r = rectFromScript(rect);
    if (c && r)
        c->setUserExposedFrame(*r, true);
}

QVariant KTJavascriptRunController::knFormIsControlVisible(const QVariant& name)
{
    KTFormScriptControl* c = formControlNamed(checkString(name));
    if (!c)
        return KTScriptNull();
    return !c->wrapperWidget()->isHidden();
}

void KTJavascriptRunController::setControlVisibility(const QVariant& name, const QVariant& visible, bool animate)
{
    KTFormScriptControl* c = formControlNamed(checkString(name));
    if (!c)
        return;
    QWidget* wrapper = c->wrapperWidget();
    const bool show = checkNumber(visible) != 0;
    if (wrapper->isHidden() != show)
        return;  // already as asked
    if (!animate) {
        wrapper->setHidden(!show);
        return;
    }
    RNBlockAnimator::startBlock();
    RNViewAnimation::blockAnimator(wrapper)->setHidden(!show);
    RNBlockAnimator::endBlock();
}

void KTJavascriptRunController::knFormSetControlVisibility(const QVariant& name, const QVariant& visible)
{
    setControlVisibility(name, visible, false);
}

void KTJavascriptRunController::knFormSetControlVisibilityAnimate(const QVariant& name, const QVariant& visible)
{
    setControlVisibility(name, visible, true);
}

// ---- Questions, the application and its window, preferences ------------------------------------

namespace {
const QString kDefault = QStringLiteral("Default");
const QString kSecondary = QStringLiteral("Secondary");
const QString kThird = QStringLiteral("Third");
const QString kError = QStringLiteral("Error");

// Whether a text reads as true: after blanks, signs and zeros, Y, y, T, t or a digit 1 to 9.
bool readsTrue(const QString& text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('+')
            || c == QLatin1Char('-') || c == QLatin1Char('0'))
            continue;
        return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t')
            || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
    }
    return false;
}

QMessageBox* makeBox(QWidget* window, const QString& title, const QString& message)
{
    auto* box = new QMessageBox(window);
    box->setObjectName(QStringLiteral("scriptQuestion"));
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowTitle(title);
    // Plain text: a script's message is shown as written, markup and percent signs included.
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    if (!message.isEmpty())
        box->setInformativeText(message);
    return box;
}
}  // namespace

QWidget* KTJavascriptRunController::window() const { return document_ ? document_->window() : nullptr; }

QWidget* KTJavascriptRunController::pendingQuestion() const { return question_; }

QVariant KTJavascriptRunController::ask(QMessageBox* box, std::function<QVariant(QMessageBox*)> answerOf)
{
    if (question_) {
        question_->disconnect(this);
        question_->close();
    }
    question_ = box;
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (box->parentWidget())
        box->setWindowModality(Qt::WindowModal);
    // The run's progress window stands aside while the question is up, so it never covers it.
    if (progress_)
        progress_->hide();
    connect(box, &QMessageBox::finished, this, [this, box, answerOf = std::move(answerOf)] {
        const QVariant answer = answerOf(box);
        if (process_) {
            process_->answer(answer);
            if (progress_)
                progress_->show();
        }
    });
    box->open();
    return KTScriptProcess::deferredAnswer();
}

QVariant KTJavascriptRunController::knAlert(const QVariant& title, const QVariant& message)
{
    QMessageBox* box = makeBox(window(), checkString(title), checkString(message));
    box->setDefaultButton(box->addButton(tr("OK"), QMessageBox::AcceptRole));
    return ask(box, [](QMessageBox*) { return QVariant(); });
}

QVariant KTJavascriptRunController::knChoiceAlert(const QVariant& title, const QVariant& message, const QVariant& defaultButton,
                                                  const QVariant& otherButton, const QVariant& alternateButton)
{
    QMessageBox* box = makeBox(window(), checkString(title), checkString(message));
    const QString defaultTitle = checkString(defaultButton);
    QPushButton* main = box->addButton(defaultTitle.isEmpty() ? tr("OK") : defaultTitle, QMessageBox::AcceptRole);
    box->setDefaultButton(main);
    // An empty title shows no button.
    const QString alternateTitle = checkString(alternateButton);
    QPushButton* alternate = alternateTitle.isEmpty() ? nullptr : box->addButton(alternateTitle, QMessageBox::RejectRole);
    const QString otherTitle = checkString(otherButton);
    QPushButton* other = otherTitle.isEmpty() ? nullptr : box->addButton(otherTitle, QMessageBox::DestructiveRole);
    return ask(box, [main, alternate, other](QMessageBox* b) {
        QAbstractButton* clicked = b->clickedButton();
        if (clicked && clicked == main)
            return kDefault;
        if (clicked && clicked == alternate)
            return kThird;
        if (clicked && clicked == other)
            return kSecondary;
        return kError;
    });
}

QVariant KTJavascriptRunController::knAlertShow(const QVariant& description)
{
    const QVariantMap d = description.toMap();
    auto text = [&d](const char* key) { return checkString(d.value(QLatin1String(key))); };
    const QString title = text("title");
    QMessageBox* box = makeBox(window(), title.isEmpty() ? QStringLiteral("Alert") : title, text("message"));
    const QString mainTitle = text("mainButton");
    QList<QPushButton*> buttons;
    buttons.append(box->addButton(mainTitle.isEmpty() ? QStringLiteral("OK") : mainTitle, QMessageBox::AcceptRole));
    box->setDefaultButton(buttons.first());
    if (!text("secondaryButton").isEmpty())
        buttons.append(box->addButton(text("secondaryButton"), QMessageBox::RejectRole));
    if (!text("otherButton").isEmpty())
        buttons.append(box->addButton(text("otherButton"), QMessageBox::DestructiveRole));
    QLineEdit* field = nullptr;
    if (readsTrue(text("hasTextField"))) {
        // The text field sits above the buttons and grows with the box.
        field = new QLineEdit(box);
        field->setObjectName(QStringLiteral("scriptQuestionField"));
        field->setPlaceholderText(QStringLiteral("Name"));
        field->setMinimumSize(292, 22);
        if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
            auto* buttonBox = box->findChild<QDialogButtonBox*>();
            const int at = buttonBox ? grid->indexOf(buttonBox) : -1;
            int row = grid->rowCount(), column = 0, rowSpan = 1, columnSpan = grid->columnCount();
            if (at >= 0) {
                grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
                grid->removeWidget(buttonBox);
                grid->addWidget(buttonBox, row + 1, column, rowSpan, columnSpan);
            }
            grid->addWidget(field, row, column, 1, columnSpan);
        }
    }
    return ask(box, [buttons, field](QMessageBox* b) {
        QVariantMap answer;
        const qsizetype index = buttons.indexOf(qobject_cast<QPushButton*>(b->clickedButton()));
        answer.insert(QStringLiteral("selectedButton"), index == 0 ? kDefault : index == 1 ? kSecondary : index == 2 ? kThird : kError);
        if (field)
            answer.insert(QStringLiteral("textFieldValue"), field->text());
        return QVariant(answer);
    });
}

void KTJavascriptRunController::knBeep(const QVariant&) { KTEnvironment::beep(); }

void KTJavascriptRunController::knQuit()
{
    // From the event loop: quitting closes the documents, and with them this run.
    QTimer::singleShot(0, qApp, [] { KTDocumentControllerBase::quitApplication(); });
}

void KTJavascriptRunController::knHide()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
            w->showMinimized();
}

void KTJavascriptRunController::knBringToFront()
{
    if (QWidget* w = window()) {
        if (w->isMinimized())
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->show();
        w->raise();
        w->activateWindow();
    }
}

void KTJavascriptRunController::knSave()
{
    QPointer<KTDocumentBase> base = document_ ? document_->documentBase() : nullptr;
    QTimer::singleShot(0, qApp, [base] {
        if (base)
            base->saveDocument();
    });
}

void KTJavascriptRunController::knClose(const QVariant& save)
{
    bool first = false;
    if (isNumber(save))
        first = save.toDouble() != 0;
    else if (isText(save))
        first = readsTrue(save.toString());
    else
        first = save.toBool();
    // From the event loop: closing ends this run.
    QPointer<KTDocumentBase> base = document_ ? document_->documentBase() : nullptr;
    QTimer::singleShot(0, qApp, [base, first] {
        if (!base)
            return;
        if (!first) {
            base->performClose();
            return;
        }
        base->saveDocument([base](bool) {
            if (base)
                base->performClose();
        });
    });
}

void KTJavascriptRunController::knMinimize()
{
    if (QWidget* w = window())
        w->showMinimized();
}

void KTJavascriptRunController::knDeminimize()
{
    if (QWidget* w = window(); w && w->isMinimized())
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
}

void KTJavascriptRunController::knZoom()
{
    if (QWidget* w = window())
        w->setWindowState(w->windowState() ^ Qt::WindowMaximized);
}

void KTJavascriptRunController::knShakeWindow()
{
    // The shake runs on the animation clock; the call returns at once.
    if (QWidget* w = window())
        RNViewAnimation::dance(w);
}

QVariant KTJavascriptRunController::knSetPreference(const QVariant& name, const QVariant& value)
{
    const QString n = checkString(name);
    if (n.isEmpty())
        return KTScriptNull();
    if (KTScriptIsNull(value)) {
        KTSettings::standard().remove(preferenceKey(n));
        return true;
    }
    const QString text = checkString(value);
    if (text.isEmpty())
        return KTScriptNull();
    KTSettings::standard().setValue(preferenceKey(n), text);
    return true;
}

QVariant KTJavascriptRunController::knGetPreference(const QVariant& name)
{
    const QString n = checkString(name);
    if (n.isEmpty())
        return KTScriptNull();
    const QVariant v = KTSettings::standard().value(preferenceKey(n));
    return v.isValid() ? QVariant(v.toString()) : QVariant();
}

QVariant KTJavascriptRunController::knKeltoVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? KTScriptNull() : QVariant(version);
}

QVariant KTJavascriptRunController::knGenerateUUID() { return DVUUID::generateFast().trimmed(); }

// ---- Reports and other scripts -------------------------------------------------------------------

QVariant KTJavascriptRunController::knEvaluateFormula(const QVariant&, const QVariant& text)
{
    const QString t = checkString(text);
    if (t.isEmpty() || !database())
        return KTScriptNull();
    // Evaluated off the window's thread while the script waits; stopping the run cancels it.
    QPointer<KTJavascriptRunController> self(this);
    KTEvaluatedReport page;
    const std::unique_ptr<QTextDocument> output =
        KTReportEvaluation::evaluate(t, QVariant(), QString(), database(), &page, evaluationProgress());
    if (!self || !output)
        return KTScriptNull();
    if (!page.readFailure.isEmpty()) {
        readFailure_ = page.readFailure;  // the call's error: never a text made of what was not read
        return KTScriptNull();
    }
    return output->toPlainText();
}

void KTJavascriptRunController::knPrintReport(const QVariant& name)
{
    const QString n = checkString(name);
    if (n.isEmpty() || !document_ || !database())
        return;
    KTDict report;
    for (const KTDict& record : document_->reports().dicts()) {
        if (record.string(kName) == n) {
            report = record;
            break;
        }
    }
    if (report.isNull())
        return;
    // Evaluated off the window's thread while the script waits; stopping the run cancels it.
    QPointer<KTJavascriptRunController> self(this);
    KTEvaluatedReport page;
    auto output = std::make_shared<std::unique_ptr<QTextDocument>>(KTReportEvaluation::evaluate(
        report.value(QStringLiteral("Attributed String")), report.value(QStringLiteral("Print Info")),
        report.string(QStringLiteral("Content Table")), database(), &page, evaluationProgress()));
    if (!self || !*output || stopRequested_)
        return;
    if (!page.readFailure.isEmpty()) {
        readFailure_ = page.readFailure;  // the call's error: a report is not printed without its data
        return;
    }
    // The print dialog waits for the user: from the event loop, never inside the script's call.
    QPointer<QWidget> on = window();
    QTimer::singleShot(0, qApp, [report, output, on] { KTReportEvaluation::print(report, std::move(*output), on); });
}

namespace {
int& scriptStartedRuns()
{
    static int runs = 0;
    return runs;
}
}  // namespace

void KTJavascriptRunController::knRunScript(const QVariant& name)
{
    const QString n = checkString(name);
    if (n.isEmpty() || !document_)
        return;
    // Only the document's own scripts are found: a run never reaches another document's.
    bool found = false;
    for (const KTDict& record : document_->scripts().dicts())
        found = found || record.string(kName) == n;
    if (!found)
        return;
    const std::optional<bool> consent = KTScriptConsent::answer(*document_);
    if ((consent && !*consent) || (automatic_ && !consent)) {
        printErrorToConsole(tr("The script “%1” was not run: this document’s scripts are not allowed to run.").arg(n));
        return;
    }
    if (scriptStartedRuns() >= kMaxScriptStartedRuns) {
        printErrorToConsole(tr("The script “%1” was not run: %2 scripts started by scripts are still running.")
                                .arg(n)
                                .arg(kMaxScriptStartedRuns));
        return;
    }
    KTJavascriptRunController* runner = initWithScriptName(n, document_);
    ++scriptStartedRuns();
    connect(runner, &QObject::destroyed, qApp, [] { --scriptStartedRuns(); });
    runner->run();
}

// ---- Mail ----------------------------------------------------------------------------------------

namespace {
QString& mailToolOverride()
{
    static QString path;
    return path;
}

const char* const kMailHeaderFields[] = {"to", "from", "subject", "cc", "bcc", "replyto"};

QString mailField(const QVariantMap& message, const char* name)
{
    return KTJavascriptRunController::checkString(message.value(QLatin1String(name)));
}

// The most of the tool's messages read (it writes two short lines).
constexpr qint64 kMaxToolOutput = 64 * 1024;
}  // namespace

QString KTJavascriptRunController::mailToolProgram()
{
    if (!mailToolOverride().isEmpty())
        return mailToolOverride();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/KTMailDeliverer ");
}

void KTJavascriptRunController::setMailToolProgram(const QString& path) { mailToolOverride() = path; }

bool KTJavascriptRunController::hasMailService()
{
    return !qEnvironmentVariable("KELTO_SMTP_URL").trimmed().isEmpty()
        || !KTSettings::standard().value(QStringLiteral("Mail Delivery Server")).toString().trimmed().isEmpty();
}

QStringList KTJavascriptRunController::mailToolArguments(const QVariantMap& message)
{
    return {QStringLiteral("--body-on-stdin"), mailField(message, "to"), mailField(message, "from"),
            mailField(message, "subject"), QString(), mailField(message, "cc"), mailField(message, "bcc"),
            mailField(message, "replyto"), QString(), QString(), QString(), QString(), QStringLiteral("NO")};
}

QVariant KTJavascriptRunController::knSendEmailMessage(const QVariant& value)
{
    const QVariantMap message = value.toMap();
    for (const char* field : kMailHeaderFields) {
        const QString text = mailField(message, field);
        for (const QChar c : text) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85)) {
                printErrorToConsole(tr("The message was not sent: its “%1” holds a line break.").arg(QLatin1String(field)));
                return false;
            }
        }
    }
    if (!hasMailService())
        return false;
    // The tool outlives a run that is stopped meanwhile: a message being handed over is not cut.
    auto* tool = new QProcess(qApp);
    tool->setProgram(mailToolProgram());
    tool->setArguments(mailToolArguments(message));
    QPointer<KTJavascriptRunController> self(this);
    // A tool that fails at once answers at once; otherwise the script waits for its end.
    auto early = std::make_shared<std::optional<bool>>();
    auto waiting = std::make_shared<bool>(false);
    auto done = [self, tool, early, waiting](bool delivered) {
        tool->disconnect();
        tool->deleteLater();
        if (!*waiting)
            *early = delivered;
        else if (self && self->process_)
            self->process_->answer(delivered);
    };
    connect(tool, &QProcess::errorOccurred, tool, [done](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            done(false);
    });
    connect(tool, &QProcess::finished, tool, [tool, done] {
        const QByteArray said = tool->readAllStandardError().left(kMaxToolOutput);
        done(said.contains("result = 1"));
    });
    tool->start();
    if (early->has_value())
        return **early;
    *waiting = true;
    tool->write(mailField(message, "body").toUtf8());
    tool->closeWriteChannel();
    return KTScriptProcess::deferredAnswer();
}
