/*
 * Evaluates arithmetic by feeding text to the bc program and turning its output into an answer.
 * performMathOperations queues one task per expression on a private thread pool and waits on a
 * semaphore, while runOnce works on the calling thread. Both end in runCalculator, which enforces
 * the limits and hands the raw bytes to answerFromOutput. The time limit and program path are
 * shared by the whole process, the first as an atomic, the second behind a mutex.
 */
#include "reports/language/DVCalculator.h"

#include "platform/KTWorkHold.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRunnable>
#include <QSemaphore>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace {

std::atomic<int> gTimeLimit{5000};

QMutex& programMutex()
{
    static QMutex m;
    return m;
}

QString& programPath()
{
    static QString path;
    return path;
}

QThreadPool& calculatorPool()
{
    // Allocated and never deleted, so no pool destructor waits for running tasks at exit. The
    // thread count stays within 2 to 8: an ideal count of 1 gives 2, and 16 gives 8.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(qBound(2, QThread::idealThreadCount(), 8));
        return p;
    }();
    return *pool;
}

// One bc run; a null text for every failure. stop (when given) is asked while it runs.
QString runCalculator(const QString& expression, const QString& program, int limit, const std::function<bool()>& stop = {})
{
    if (expression.isEmpty())
        return QString();
    // The -l option starts bc with a scale of 20; this prefix brings it to 10, so 1/3 gives ten
    // digits.
    QString input = QStringLiteral("scale = 10; ") + expression;
    if (!input.endsWith(QLatin1Char('\n')))
        input += QLatin1Char('\n');

    QProcess process;
    DVCalculator::prepareProcess(process);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {QStringLiteral("-lq")}, QIODevice::ReadWrite);
    if (!process.waitForStarted(limit))
        return QString();
    process.write(input.toUtf8());
    // End of input makes bc exit once it has answered; with the channel left open, the loop below
    // would run into the time limit.
    process.closeWriteChannel();

    QByteArray output;
    auto giveUp = [&process] {
        process.kill();
        process.waitForFinished(1000);
        return QString();
    };
    QCoreApplication* app = QCoreApplication::instance();
    const bool windowThread = app && QThread::currentThread() == app->thread();
    // Events run while it waits on the window's thread: no document goes meanwhile.
    std::optional<KTWorkHold> hold;
    if (windowThread)
        hold.emplace(nullptr);
    while (process.state() != QProcess::NotRunning) {
        // The clock started before the process did, so start-up time counts against the limit.
        const qint64 left = limit - clock.elapsed();
        if (left <= 0 || (stop && stop()))
            return giveUp();
        process.waitForReadyRead(int(qMin<qint64>(left, windowThread ? 10 : 100)));
        output += process.readAll();
        // The window's thread keeps drawing (but takes no input) while it waits.
        if (windowThread)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        if (output.size() > DVCalculator::kOutputCap)
            return giveUp();
    }
    output += process.readAll();
    return DVCalculator::answerFromOutput(output);
}

}  // namespace

void DVCalculator::prepareProcess(QProcess& process)
{
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("BC_ENV_ARGS"));  // no options from the environment
    env.remove(QStringLiteral("POSIXLY_CORRECT"));  // names of more than one letter stay allowed
    env.insert(QStringLiteral("BC_LINE_LENGTH"), QStringLiteral("0"));  // long numbers on one line
    process.setProcessEnvironment(env);
}

QString DVCalculator::runOnce(const QString& expression, int limit, const std::function<bool()>& stop)
{
    return runCalculator(expression, program(), qMax(1, limit), stop);
}

int DVCalculator::timeLimit()
{
    return gTimeLimit.load();
}

void DVCalculator::setTimeLimit(int milliseconds)
{
    gTimeLimit.store(qMax(1, milliseconds));
}

QString DVCalculator::program()
{
    QMutexLocker lock(&programMutex());
    // Looked up on first use and then kept; setting an empty path makes the next call search
    // again.
    if (programPath().isEmpty()) {
        const QString found = QStandardPaths::findExecutable(QStringLiteral("bc"));
        programPath() = found.isEmpty() ? QStringLiteral("/usr/bin/bc") : found;
    }
    return programPath();
}

void DVCalculator::setProgram(const QString& path)
{
    QMutexLocker lock(&programMutex());
    programPath() = path;
}

QString DVCalculator::tidyOutput(const QString& output)
{
    // Whole numbers leave here early, or the zero stripping below would turn 100 into 1. Their
    // trailing newline stays on.
    if (!output.contains(QLatin1Char('.')))
        return output;
    QString text = output.trimmed();
    if (text.startsWith(QLatin1Char('.')))
        text.prepend(QLatin1Char('0'));
    // ".5000000000" has become "0.5000000000" by now and ends as "0.5"; "2.0000000000" shrinks to
    // "2." and then loses the point.
    while (text.size() > 1 && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString DVCalculator::answerFromOutput(const QByteArray& output)
{
    if (output.isEmpty() || output.size() > kOutputCap)
        return QString();
    // Stateless makes a sequence cut off at the end count as an error. The decoding happens during
    // the conversion to QString, so hasError has to be asked after it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(output);
    if (decoder.hasError())
        return QString();
    return tidyOutput(text);
}

QString DVCalculator::performMathOperation(const QString& expression)
{
    return performMathOperations({expression}).value(0);
}

QStringList DVCalculator::performMathOperations(const QStringList& expressions)
{
    struct Batch {
        std::vector<QString> answers;
        QSemaphore done;
    };
    auto batch = std::make_shared<Batch>();
    // Sized before the first task starts: the tasks write to their own slots without a lock, so
    // the vector must not grow afterwards.
    batch->answers.resize(expressions.size());
    const QString bc = program();
    // Read once for the whole batch. The limit applies to each calculation from its own start, not
    // to the batch: six endless expressions on two threads take about 15 seconds at 5000 ms.
    const int limit = timeLimit();
    for (int i = 0; i < expressions.size(); ++i) {
        const QString expression = expressions.at(i);
        calculatorPool().start(QRunnable::create([batch, i, expression, bc, limit] {
            batch->answers[i] = runCalculator(expression, bc, limit);
            batch->done.release();
        }));
    }
    // The window's thread keeps drawing (but takes no input) while the calculators run.
    QCoreApplication* app = QCoreApplication::instance();
    const bool windowThread = app && QThread::currentThread() == app->thread();
    const int n = int(expressions.size());
    std::optional<KTWorkHold> hold;
    if (windowThread)
        hold.emplace(nullptr);
    // Takes one release from each task, so the answers are complete once it succeeds; an empty
    // list needs none and passes at once.
    while (!batch->done.tryAcquire(n, windowThread ? 10 : 1000)) {
        if (windowThread)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    }
    return QStringList(batch->answers.begin(), batch->answers.end());
}
