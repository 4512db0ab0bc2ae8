#pragma once
// The crash finder's record of its steps and its watch over the window's thread.
//
// Every step is written (and flushed) before it is taken. When the walk ends badly the record
// is printed with the seed and the command that repeats the walk: at a sanitizer's report or a
// crash (the sanitizer's death callback), and at a stall: a turn of the window's thread that
// waits longer than its limit by the clock for something other than a processor or the disk (a
// lock, a process, a save lock: a busy machine makes no stall), or takes more than its limit of
// the thread's processor time, or more than a far larger limit by the clock whatever the reason.
// At a stall the window's thread prints its own stack, and the program ends.

#include <QString>

namespace KTCrashWatchdog {

// The exit status of a walk that stopped at a stall.
constexpr int kStalledExit = 3;
// The exit status of a walk that found a write that did not land where it was aimed.
constexpr int kMisplacedWriteExit = 4;
// The exit status of a walk that did not go where it was asked to (a kind of view not entered,
// an actor not called in).
constexpr int kUnmetExit = 5;

struct Limits {
    // What one turn of the window's thread may wait by the clock for other than a processor or the
    // disk.
    int heldMs = 2000;
    // The processor time of one turn: the sanitizer build runs several times slower than the
    // program people use (its two seconds are a small part of one there).
    int cpuMs = 5000;
    int wallMs = 30000;   // time by the clock of one turn whatever the reason: the hard stop
};

// Starts the record and the watch (the thread that calls it is the window's thread), with the
// words that repeat the walk ("--seed 7").
void start(quint64 seed, const Limits& limits, const QString& replayArguments);
// The window's thread turned: called from a short timer on that thread, in every event loop.
void beat();
// Notes the step (numbered from 1) before it is taken, with where it acts and its kind: printed
// as "step N [place; kind]: text".
void noteStep(int number, const QString& text, const QString& place, const QString& kind);
// The last step noted.
int lastStep();
// Prints the summary of a walk that ended well.
void reportClean(int steps, double seconds);
// Prints the steps and the replay line of a walk that ended at a finding of its own (printed
// just above).
void reportFinding(const QString& what);
// Prints the steps and the replay line now (the fault was reported just above).
void reportFault(const char* what);
// Prints the calling thread's stack (with a sanitizer; a line saying so without).
void printStack();

}  // namespace KTCrashWatchdog
