#pragma once
// Calculations of report text, done by the system's arbitrary-precision calculator "bc".
//
// The operations here run one bc process per calculation, started with an argument list (never
// through a shell), on a worker thread, with a time limit and a cap on its output: an
// expression that never ends or prints without end gives nothing, and the calling window keeps
// drawing while it waits. A report's evaluation runs its calculations through one
// DVCalculatorSession instead (one process for the whole report).

#include <QString>
#include <QStringList>
#include <functional>

class QProcess;

class DVCalculator {
public:
    // bc's answer to one expression (with "scale = 10" in front), tidied: a number with a
    // point loses trailing zeros and a trailing point and gains a leading "0" before a bare
    // point; output without a point comes back unchanged. A null text for an empty expression,
    // empty output, undecodable output, a calculator that cannot start, runs past the time
    // limit or prints more than the cap.
    static QString performMathOperation(const QString& expression);
    // The same for several expressions, run side by side; the answers in the same order.
    static QStringList performMathOperations(const QStringList& expressions);

    // One calculation in a process of its own, on the calling thread, within limit
    // milliseconds; stop (when given) is asked while it runs and ends it with nothing.
    static QString runOnce(const QString& expression, int limit, const std::function<bool()>& stop = {});
    // Sets up a calculator process: output and errors in one channel, no options or
    // behaviour taken from the environment, long numbers on one line.
    static void prepareProcess(QProcess& process);

    // The tidying step alone.
    static QString tidyOutput(const QString& output);
    // bc's answer from its raw output: nothing when it is empty, too long or not UTF-8.
    static QString answerFromOutput(const QByteArray& output);

    // Time limit of one calculation in milliseconds (5000 by default).
    static int timeLimit();
    static void setTimeLimit(int milliseconds);
    // Most bytes of output read from one calculation.
    static constexpr qsizetype kOutputCap = 256 * 1024;
    // The calculator program (found on the PATH, else "/usr/bin/bc"); settable for tests.
    static QString program();
    static void setProgram(const QString& path);
};
