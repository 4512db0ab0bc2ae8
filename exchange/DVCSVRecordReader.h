#pragma once
// Reads and cuts a delimited file on a worker thread, handing the records after the header to
// the window's thread in batches. At most a few batches wait at any time: the reader pauses
// while they do, so a file of any size is read in bounded memory.

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class DVCSVRecordReader {
public:
    // maxFields: fields kept per record (those past the columns are dropped while reading).
    DVCSVRecordReader(const QString& path, QChar delimiter, int maxFields, qsizetype maxFieldLength);
    // Stops the worker and waits for it.
    ~DVCSVRecordReader();
    DVCSVRecordReader(const DVCSVRecordReader&) = delete;
    DVCSVRecordReader& operator=(const DVCSVRecordReader&) = delete;

    void start();
    void cancel();
    // The next batch when one is ready; false when none is waiting now.
    bool take(QList<QStringList>* batch);
    // The reading ended and every batch was taken.
    bool atEnd();
    // Why the reading stopped early (an unreadable file, a field past the limit); empty else.
    QString error();
    qint64 bytesRead() const { return bytesRead_.load(); }
    qint64 totalBytes() const { return totalBytes_.load(); }

private:
    void work();
    void push(QList<QStringList>&& batch);

    QString path_;
    QChar delimiter_;
    int maxFields_;
    qsizetype maxFieldLength_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable room_;
    std::deque<QList<QStringList>> batches_;
    bool done_ = false;
    QString error_;
    std::atomic_bool cancel_{false};
    std::atomic<qint64> bytesRead_{0};
    std::atomic<qint64> totalBytes_{0};
};
