#pragma once
// Work the program waits for before it ends. A worker left running while the application
// object and the program's statics go away would read freed memory. When the application
// object ends (and in waitForAll), the ending hooks run first: a hook asks long work (a network
// request, say) to stop early, or waits for work of its own that runs outside a QThread; then
// every followed thread still running is waited for.

class QThread;

class KTBackgroundThreads {
public:
    // Follows the thread until it ends; call on the window's thread.
    static void track(QThread* thread);
    // Runs at the end, before the wait for the followed threads (once, however often added).
    static void addEndingHook(void (*hook)());
    // Runs the ending hooks and waits for every followed thread still running.
    static void waitForAll();
    // Followed threads not yet ended.
    static int running();
};
