#pragma once
// The longest turn of the window's thread while a step runs, in the thread's own processor time
// (so that a busy machine, which only makes a turn wait longer, gives the same measure): a short
// timer on the thread marks every turn of an event loop, its own or a nested one. A turn longer
// than the hard limit ends the program at once, saying what ran (the step never returns).

#include <QString>
#include <QTimer>

class KTTurnMeter {
public:
    explicit KTTurnMeter(int hardLimitMs);
    ~KTTurnMeter();

    // Measures from now; `what` is printed should a turn pass the hard limit.
    void begin(const QString& what);
    // The longest turn since begin(), in milliseconds of the thread's processor time.
    double end();

private:
    QTimer beat_;
};
