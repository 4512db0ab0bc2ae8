#include "exchange/DVCSVRecordReader.h"

#include "exchange/DVCSVParser.h"

#include <QFile>

#include <sys/stat.h>

namespace {
constexpr qint64 kChunk = 256 * 1024;
constexpr int kBatchRecords = 2048;  // whole batches of the job's statement of many rows
constexpr size_t kWaitingBatches = 4;

const QString& againLater()
{
    static const QString text = QStringLiteral("Import it again once nothing is writing to it.");
    return text;
}

QString cutShort(qint64 ended, qint64 size)
{
    return QStringLiteral("The file was cut short while it was read: it ended after %1 of its %2 bytes. %3")
        .arg(ended)
        .arg(size)
        .arg(againLater());
}

// What is remembered of a plain file when its reading begins; the same at the end means that
// the records read are those of one whole file.
struct FileStamp {
    bool plain = false;  // a regular file (a FIFO or a device has no size to hold to)
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    timespec modified{};
};

FileStamp stampOf(int fd)
{
    FileStamp stamp;
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        stamp.plain = true;
        stamp.device = st.st_dev;
        stamp.inode = st.st_ino;
        stamp.size = qint64(st.st_size);
        stamp.modified = st.st_mtim;
    }
    return stamp;
}

// Why the file read to its end is not the one whose reading began: written to (its size or
// modification time moved) or no longer the file at its path (replaced, moved or removed).
QString changedSince(const FileStamp& start, int fd, const QString& path)
{
    if (!start.plain)
        return {};
    const FileStamp now = stampOf(fd);
    if (now.size < start.size)
        return cutShort(now.size, start.size);
    if (now.size != start.size || now.modified.tv_sec != start.modified.tv_sec ||
        now.modified.tv_nsec != start.modified.tv_nsec)
        return QStringLiteral("The file changed while it was read. %1").arg(againLater());
    struct stat there;
    if (::stat(QFile::encodeName(path).constData(), &there) != 0 || there.st_dev != start.device ||
        there.st_ino != start.inode)
        return QStringLiteral("The file was replaced, moved or removed while it was read. %1").arg(againLater());
    return {};
}

}  // namespace

DVCSVRecordReader::DVCSVRecordReader(const QString& path, QChar delimiter, int maxFields, qsizetype maxFieldLength,
                                     std::unique_ptr<DVCSVImportJob::Converter> converter)
    : path_(path)
    , delimiter_(delimiter)
    , maxFields_(maxFields)
    , maxFieldLength_(maxFieldLength)
    , converter_(std::move(converter))
{
}

DVCSVRecordReader::~DVCSVRecordReader()
{
    cancel();
    if (thread_.joinable())
        thread_.join();
}

void DVCSVRecordReader::start()
{
    if (!thread_.joinable())
        thread_ = std::thread([this] { work(); });
}

void DVCSVRecordReader::cancel()
{
    cancel_ = true;
    std::lock_guard lock(mutex_);
    room_.notify_all();
}

bool DVCSVRecordReader::take(DVCSVImportJob::Rows* batch)
{
    std::lock_guard lock(mutex_);
    if (batches_.empty())
        return false;
    std::swap(*batch, batches_.front());
    batches_.front().clear();
    if (spare_.size() < kWaitingBatches)
        spare_.push_back(std::move(batches_.front()));
    batches_.pop_front();
    room_.notify_all();
    return true;
}

bool DVCSVRecordReader::atEnd()
{
    std::lock_guard lock(mutex_);
    return done_ && batches_.empty();
}

QString DVCSVRecordReader::error()
{
    std::lock_guard lock(mutex_);
    return error_;
}

void DVCSVRecordReader::push(DVCSVImportJob::Rows&& batch)
{
    {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return batches_.size() < kWaitingBatches || cancel_; });
        if (cancel_)
            return;
        batches_.push_back(std::move(batch));
        batch = DVCSVImportJob::Rows();
        if (!spare_.empty()) {
            batch = std::move(spare_.front());
            spare_.pop_front();
        }
    }
    if (ready_)
        ready_();
}

void DVCSVRecordReader::work()
{
    QString failure;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        failure = QStringLiteral("The file cannot be read: %1").arg(file.errorString());
    } else if (!converter_) {
        failure = QStringLiteral("The file cannot be read: no columns were given.");
    } else {
        // The file's size and identity now; a plain file is read up to that size and no further,
        // and must still be the same at the end.
        const FileStamp start = stampOf(file.handle());
        totalBytes_ = start.plain ? start.size : file.size();
        DVCSVParser::Limits limits;
        limits.maxFields = qMax(maxFields_, 1);
        limits.maxFieldLength = maxFieldLength_;
        DVCSVParser parser(delimiter_, limits);
        DVCSVImportJob::Rows batch;
        parser.setHandler([&](const QStringList& record) {
            if (parser.recordCount() == 1)
                return true;  // the header named the columns
            if (converter_->add(record, parser.recordCount() - 1, &batch) && batch.count() >= kBatchRecords)
                push(std::move(batch));
            return !cancel_.load();
        });
        DVCSVParser::Decoder decoder;
        qint64 read = 0;
        bool going = true;
        bool ended = false;
        while (going && !cancel_) {
            if (start.plain && read >= start.size) {
                ended = true;
                break;
            }
            const QByteArray bytes = file.read(start.plain ? qMin(kChunk, start.size - read) : kChunk);
            if (bytes.isEmpty()) {
                if (file.error() != QFileDevice::NoError)
                    failure = QStringLiteral("The file cannot be read: %1").arg(file.errorString());
                else if (start.plain)
                    failure = cutShort(read, start.size);  // it ends before the size it had
                else
                    ended = true;
                break;
            }
            read += bytes.size();
            bytesRead_ = read;
            going = parser.feed(decoder.decode(bytes));
        }
        if (ended && !cancel_) {
            // The last record is handed on only once the file is known to be whole.
            failure = changedSince(start, file.handle(), path_);
            if (failure.isEmpty())
                parser.finish();
        }
        if (failure.isEmpty() && parser.failed())
            failure = parser.error();
        if (batch.count() > 0 && failure.isEmpty())
            push(std::move(batch));
    }
    {
        std::lock_guard lock(mutex_);
        error_ = failure;
        done_ = true;
    }
    if (ready_)
        ready_();
}
