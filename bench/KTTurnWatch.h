#pragma once
// Watches the window's thread while it lives: the longest it went without a turn of an event
// loop (its own or a nested one), in milliseconds — what a keystroke could have waited while a
// call that runs its own loop (opening a document) was under way.

#include <QElapsedTimer>
#include <QTimer>

class KTTurnWatch {
public:
    KTTurnWatch();
    double longestMs() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    double longest_ = 0;
};
