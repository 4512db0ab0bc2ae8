#pragma once
// Reads and cuts a delimited file on a worker thread and turns the records after the header into
// rows of stored values there (DVCSVImportJob::Converter), handing them to the window's thread
// in batches. At most a few batches wait at any time: the reader pauses while they do, so a file
// of any size is read in bounded memory.
//
// The records must all come from one whole file: its size and identity are taken when the
// reading begins, it is read up to that size, and the reading fails when the file ends sooner
// or, at the end, has another size or modification time or is no longer the file at its path.
// The last record is handed on only after that check.

#include "exchange/DVCSVImportJob.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class DVCSVRecordReader {
public:
    // maxFields: fields kept per record (those past the columns are dropped while reading).
    DVCSVRecordReader(const QString& path, QChar delimiter, int maxFields, qsizetype maxFieldLength,
                      std::unique_ptr<DVCSVImportJob::Converter> converter);
    // Stops the worker and waits for it.
    ~DVCSVRecordReader();
    DVCSVRecordReader(const DVCSVRecordReader&) = delete;
    DVCSVRecordReader& operator=(const DVCSVRecordReader&) = delete;

    // Called on the worker's thread whenever a batch came or the reading ended: a taker that
    // found nothing may wait for it instead of asking again and again.
    void setReadyHandler(std::function<void()> ready) { ready_ = std::move(ready); }
    void start();
    void cancel();
    // The next batch when one is ready; false when none is waiting now. A batch given back
    // keeps its buffers for a later one.
    bool take(DVCSVImportJob::Rows* batch);
    // The reading ended and every batch was taken.
    bool atEnd();
    // Why the reading failed (an unreadable file, a file cut short or changed while it was read,
    // a field past the limit, a quote that never closes); empty else.
    QString error();
    qint64 bytesRead() const { return bytesRead_.load(); }
    qint64 totalBytes() const { return totalBytes_.load(); }

private:
    void work();
    void push(DVCSVImportJob::Rows&& batch);

    QString path_;
    QChar delimiter_;
    int maxFields_;
    qsizetype maxFieldLength_;
    std::unique_ptr<DVCSVImportJob::Converter> converter_;
    std::function<void()> ready_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable room_;
    std::deque<DVCSVImportJob::Rows> batches_;
    std::deque<DVCSVImportJob::Rows> spare_;  // taken batches given back, for their buffers
    bool done_ = false;
    QString error_;
    std::atomic_bool cancel_{false};
    std::atomic<qint64> bytesRead_{0};
    std::atomic<qint64> totalBytes_{0};
};
