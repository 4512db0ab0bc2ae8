#include "reports/language/DVCalculatorSession.h"

#include "reports/language/DVCalculator.h"
#include "platform/KTWorkHold.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <optional>

namespace {

// bc's own words: never set back as variables.
const QSet<QString>& keywords()
{
    static const QSet<QString> words{
        QStringLiteral("if"),     QStringLiteral("else"),   QStringLiteral("while"), QStringLiteral("for"),
        QStringLiteral("break"),  QStringLiteral("continue"), QStringLiteral("return"), QStringLiteral("define"),
        QStringLiteral("auto"),   QStringLiteral("print"),  QStringLiteral("quit"),  QStringLiteral("halt"),
        QStringLiteral("read"),   QStringLiteral("limits"), QStringLiteral("warranty"), QStringLiteral("length"),
        QStringLiteral("sqrt"),   QStringLiteral("scale"),  QStringLiteral("ibase"), QStringLiteral("obase"),
        QStringLiteral("last")};
    return words;
}

const QRegularExpression& namePattern()
{
    static const QRegularExpression re(QStringLiteral("[a-z][a-z0-9_]*"));
    return re;
}

}  // namespace

DVCalculatorSession::DVCalculatorSession()
{
    marker_ = "#KT" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ":";
}

DVCalculatorSession::~DVCalculatorSession() { endProcess(); }

bool DVCalculatorSession::canShare(const QString& expression)
{
    for (const QChar c : expression) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')
            || QStringView(u" \t_+-*/%^()=<>&|,;.").contains(c);
        if (!plain)
            return false;
    }
    if (expression.contains(QLatin1String("/*")))
        return false;  // a comment would swallow what follows
    // Definitions stay in the process, "read" would read what follows, "quit" and "halt" end
    // the process, and a condition or loop may take the next line as its body.
    static const QSet<QString> ownProcess{QStringLiteral("define"), QStringLiteral("read"), QStringLiteral("quit"),
                                          QStringLiteral("halt"),   QStringLiteral("if"),   QStringLiteral("else"),
                                          QStringLiteral("while"),  QStringLiteral("for")};
    for (auto it = namePattern().globalMatch(expression); it.hasNext();)
        if (ownProcess.contains(it.next().captured()))
            return false;
    return true;
}

bool DVCalculatorSession::ensureProcess()
{
    if (process_ && process_->state() == QProcess::Running)
        return true;
    endProcess();
    process_ = std::make_unique<QProcess>();
    DVCalculator::prepareProcess(*process_);
    process_->start(DVCalculator::program(), {QStringLiteral("-lq")}, QIODevice::ReadWrite);
    ++started_;
    if (!process_->waitForStarted(DVCalculator::timeLimit())) {
        endProcess();
        return false;
    }
    return true;
}

void DVCalculatorSession::endProcess()
{
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(1000);
    }
    process_.reset();
}

QString DVCalculatorSession::calculate(const QString& expression, QDeadlineTimer deadline, const std::function<bool()>& stop)
{
    if (expression.isEmpty())
        return QString();
    const qint64 limit = qMin<qint64>(DVCalculator::timeLimit(), deadline.remainingTime() < 0
                                                                      ? DVCalculator::timeLimit()
                                                                      : deadline.remainingTime());
    if (limit <= 0)
        return QString();
    if (!canShare(expression)) {
        ++started_;
        return DVCalculator::runOnce(expression, int(limit), stop);
    }
    if (!ensureProcess())
        return QString();
    const QDeadlineTimer until(limit);

    // Everything the expression could have changed in the calculator, set back first.
    QByteArray input = "ibase=A;obase=A;last=0";
    QSet<QString> names;
    for (auto it = namePattern().globalMatch(expression); it.hasNext();) {
        const QString name = it.next().captured();
        if (!keywords().contains(name) && !names.contains(name)) {
            names.insert(name);
            input += ';' + name.toLatin1() + "=0";
        }
    }
    // The expression as a calculation of its own sends it, then a text that ends its answer.
    // After a syntax error bc skips the next line too: a harmless assignment stands there.
    const QByteArray end = '\n' + marker_ + QByteArray::number(++count_) + "#\n";
    input += "\nscale = 10; " + expression.toLatin1() + '\n';
    input += "last=0\n";
    input += "print \"\\n" + end.mid(1, end.size() - 2) + "\\n\"\n";
    process_->write(input);

    QCoreApplication* app = QCoreApplication::instance();
    const bool windowThread = app && QThread::currentThread() == app->thread();
    // Events run while it waits on the window's thread: no document goes meanwhile.
    std::optional<KTWorkHold> hold;
    if (windowThread)
        hold.emplace(nullptr);
    QByteArray output;
    while (!output.contains(end)) {
        if (until.hasExpired() || (stop && stop()) || process_->state() != QProcess::Running
            || output.size() > DVCalculator::kOutputCap + end.size()) {
            endProcess();  // a runaway or a quit: the next calculation starts afresh
            return QString();
        }
        process_->waitForReadyRead(int(qBound(qint64(1), until.remainingTime(), qint64(windowThread ? 10 : 50))));
        output += process_->readAll();
        // A caller on the window's thread (export, printing, scripts) keeps it drawing, though
        // it takes no input meanwhile.
        if (windowThread)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    }
    output.truncate(output.indexOf(end));
    return DVCalculator::answerFromOutput(output);
}
