/*
 * Notes through inotify whether a file was opened and, for a named pipe, runs a thread that frees
 * a blocked reader once the guard time is over. The constructor sets the watch before it starts
 * that thread; opened() drains the queued events on the caller's thread. The destructor sets
 * ending_ under mutex_, wakes and joins the thread, and only then closes the inotify descriptor.
 */
#include "platform/testing/KTTestFileWatch.h"

#include "platform/testing/KTTestWait.h"

#include <QFile>

#include <chrono>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

KTTestFileWatch::KTTestFileWatch(const QString& path, Make make) : path_(path)
{
    const QByteArray native = QFile::encodeName(path);
    if (make == Make::Pipe && ::mkfifo(native.constData(), 0600) != 0)
        return;
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0)
        return;
    watch_ = ::inotify_add_watch(inotify_, native.constData(), IN_OPEN);
    struct stat st;
    if (watch_ < 0 || ::stat(native.constData(), &st) != 0 || !S_ISFIFO(st.st_mode))
        return;
    releaser_ = std::thread([this, native] {
        std::unique_lock lock(mutex_);
        if (ended_.wait_for(lock, std::chrono::milliseconds(KTTestWait::guardMs()), [this] { return ending_; }))
            return;
        // Past the guard: whatever waits on the pipe is let go, until the watch ends.
        while (!ending_) {
            // With no reader at the other end this open fails at once instead of blocking, so the
            // thread stays able to see ending_ and tries again 10 ms later.
            const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            ended_.wait_for(lock, std::chrono::milliseconds(10), [this] { return ending_; });
        }
    });
}

KTTestFileWatch::~KTTestFileWatch()
{
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    ended_.notify_all();
    if (releaser_.joinable())
        releaser_.join();
    if (inotify_ >= 0)
        ::close(inotify_);
}

bool KTTestFileWatch::opened()
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        // The descriptor is non-blocking, so an empty queue gives -1 and ends the loop.
        const ssize_t got = inotify_ >= 0 ? ::read(inotify_, buffer, sizeof buffer) : -1;
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_OPEN)
                opened_ = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return opened_;
}
