#pragma once
// The calculator of one report's evaluation: its calculations run one after another in a single
// bc process instead of one process each (a report of thousands of calculations would spend its
// time starting processes).
//
// Every calculation answers as if it ran alone (DVCalculator::performMathOperation): before it,
// "ibase", "obase", "scale" and "last" get their starting values again and every variable the
// expression names is set back to 0, so that nothing one calculation assigns reaches another.
// An expression that could change what bc keeps beyond that, or make bc read on into what
// follows it (functions, arrays, blocks, conditions and loops, strings, comments, "read",
// "quit", "halt", any character besides plain arithmetic), runs in a process of its own as
// before.
//
// A calculation that runs past its time limit or prints without end ends the shared process; the
// next calculation starts a new one. Use a session on one thread only.

#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <memory>

class QProcess;

class DVCalculatorSession {
public:
    DVCalculatorSession();
    ~DVCalculatorSession();
    DVCalculatorSession(const DVCalculatorSession&) = delete;
    DVCalculatorSession& operator=(const DVCalculatorSession&) = delete;

    // The answer DVCalculator::performMathOperation gives. The calculation ends with nothing
    // after DVCalculator::timeLimit(), at deadline, or as soon as stop (when given) answers
    // true.
    QString calculate(const QString& expression, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever),
                      const std::function<bool()>& stop = {});

    // Whether an expression can run in the shared process (see above).
    static bool canShare(const QString& expression);
    // The calculator processes this session has started, its own and those of single runs.
    int processesStarted() const { return started_; }

private:
    bool ensureProcess();
    void endProcess();

    std::unique_ptr<QProcess> process_;
    QByteArray marker_;  // this session's end-of-answer text, made unguessable per session
    quint64 count_ = 0;
    int started_ = 0;
};
