// Cancelling a long job's progress window in a test, whatever the machine's speed: the job's
// reports of progress wait (hook(), installed where the job reports) until the window has shown
// and its Cancel button has been clicked, bounded only by the tests' far guard (KTTestWait), so
// that a window that never shows fails the test instead of the job ending first.
#pragma once

#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

class KTTestProgressCancel {
public:
    // Watches for the visible progress window of that object name and clicks its Cancel.
    explicit KTTestProgressCancel(const QString& windowName);
    // Lets any report still waiting go on.
    ~KTTestProgressCancel();

    // What to call at each of the job's reports of progress (on its thread).
    std::function<void()> hook() const;
    // The window's text, once it was seen and cancelled (empty before).
    QString shownText() const { return shown_; }

private:
    std::shared_ptr<std::atomic_bool> clicked_;
    QString windowName_;
    QString shown_;
    QTimer clicker_;
};
