#pragma once
// Reads and cuts a delimited file on a worker thread and turns the records after the header into
// rows of stored values there (DVCSVImportJob::Converter), handing them to the window's thread
// in batches. At most a few batches wait at any time: the reader pauses while they do, so a file
// of any size is read in bounded memory.
//
// The records must all come from one whole file: its size and identity are taken when the
// reading begins, it is read up to that size, and the reading fails when the file ends sooner
// or, at the end, has another size or modification time or is no longer the file at its path.
// The last record is handed on only after that check. Only a regular file is read: a named
// pipe, a device or a socket (which would hold the reading until something writes to it) fails
// the reading unopened (openPlainFile()).
//
// Nothing of the reading is ever waited for while the program runs: the worker keeps what it
// works with (the file, the converter, the batches) to itself, and a reader that goes away while
// the worker still reads only tells it to stop and lets it go. The ready handler is not called
// once the reader is gone. When the program ends, every reading still under way is told to stop
// and its thread is waited for (KTBackgroundThreads).

#include "exchange/DVCSVImportJob.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QFile;

class DVCSVRecordReader {
public:
    // maxFields: fields kept per record (those past the columns are dropped while reading).
    DVCSVRecordReader(const QString& path, QChar delimiter, int maxFields, qsizetype maxFieldLength,
                      std::unique_ptr<DVCSVImportJob::Converter> converter);
    // Stops the worker without waiting for it.
    ~DVCSVRecordReader();
    DVCSVRecordReader(const DVCSVRecordReader&) = delete;
    DVCSVRecordReader& operator=(const DVCSVRecordReader&) = delete;

    // Opens the file at the path for reading when it is a regular file, without waiting (a
    // named pipe, a device, a socket or a folder is not opened at all); otherwise false, and
    // why in error ("The file cannot be read: ...").
    static bool openPlainFile(QFile& file, const QString& path, QString* error);

    // Called on the worker's thread whenever a batch came or the reading ended: a taker that
    // found nothing may wait for it instead of asking again and again. Set it before start().
    void setReadyHandler(std::function<void()> ready);
    void start();
    void cancel();
    // The next batch when one is ready; false when none is waiting now. A batch given back
    // keeps its buffers for a later one.
    bool take(DVCSVImportJob::Rows* batch);
    // The reading ended and every batch was taken.
    bool atEnd();
    // Why the reading failed (an unreadable file or one that is no regular file, a file cut
    // short or changed while it was read, a field past the limit, a quote that never closes);
    // empty else.
    QString error();
    qint64 bytesRead() const;
    qint64 totalBytes() const;
    // How the two readings of numbers fared over the kept columns' values, one per kept column
    // of the converter, where a value can read as two numbers (Converter::mayReadTwoWays());
    // empty until the reading ended whole, and empty where none can.
    std::vector<DVCSVImportJob::NumberReadings> numberReadings();

    struct Work;  // what the worker holds

private:
    std::shared_ptr<Work> work_;
    bool started_ = false;
};
