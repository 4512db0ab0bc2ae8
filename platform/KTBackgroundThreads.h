#pragma once
// Threads the program waits for before it ends. A worker left running while the application
// object and the program's statics go away would read freed memory; a followed thread is
// waited for when the application object ends (and by waitForAll), after the ending hooks
// have asked long work (a network request, say) to stop early.

class QThread;

class KTBackgroundThreads {
public:
    // Follows the thread until it ends; call on the window's thread.
    static void track(QThread* thread);
    // Runs once at the end, before the wait: the hook cuts long work short.
    static void addEndingHook(void (*hook)());
    // Runs the ending hooks and waits for every followed thread still running.
    static void waitForAll();
    // Followed threads not yet ended.
    static int running();
};
