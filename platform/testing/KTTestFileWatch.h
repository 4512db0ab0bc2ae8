#pragma once
// A file that a test wants left alone: whether anything opened it since the watch began
// (inotify), and, for a named pipe that nobody writes to, a guard against a reader blocked on it
// for ever. Opening such a pipe for reading waits for a writer, and reading it waits
// for data; a program that does so on its window's thread hangs the test. After KTTestWait's guard
// the watch opens and closes the pipe's writing end again and again, so that the reader meets the
// end of the pipe and the test goes on to fail with its own message.
#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

class KTTestFileWatch {
public:
    enum class Make { Nothing, Pipe };
    // Watches the file at the path; with Make::Pipe, makes it first as a named pipe.
    explicit KTTestFileWatch(const QString& path, Make make = Make::Nothing);
    ~KTTestFileWatch();
    KTTestFileWatch(const KTTestFileWatch&) = delete;
    KTTestFileWatch& operator=(const KTTestFileWatch&) = delete;

    QString path() const { return path_; }
    // Whether the watch is set (the pipe made, the file watched).
    bool isValid() const { return watch_ >= 0; }
    // Whether anything opened the file since the watch began.
    bool opened();

private:
    QString path_;
    int inotify_ = -1;
    int watch_ = -1;
    bool opened_ = false;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool ending_ = false;
    std::thread releaser_;
};
