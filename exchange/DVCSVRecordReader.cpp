#include "exchange/DVCSVRecordReader.h"

#include "exchange/DVCSVParser.h"
#include "platform/KTBackgroundThreads.h"
#include "platform/KTFileSystem.h"

#include <QFile>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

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

// What is remembered of the file when its reading begins; the same at the end means that the
// records read are those of one whole file.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    timespec modified{};
};

std::optional<FileStamp> stampOf(int fd)
{
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, qint64(st.st_size), st.st_mtim};
}

QString notPlain()
{
    return QStringLiteral("The file cannot be read: only a plain file can be imported, not a named pipe, a device or "
                          "a folder.");
}

// Why the file read to its end is not the one whose reading began: written to (its size or
// modification time moved) or no longer the file at its path (replaced, moved or removed).
QString changedSince(const FileStamp& start, int fd, const QString& path)
{
    const std::optional<FileStamp> now = stampOf(fd);
    if (!now)
        return QStringLiteral("The file changed while it was read. %1").arg(againLater());
    if (now->size < start.size)
        return cutShort(now->size, start.size);
    if (now->size != start.size || now->modified.tv_sec != start.modified.tv_sec ||
        now->modified.tv_nsec != start.modified.tv_nsec)
        return QStringLiteral("The file changed while it was read. %1").arg(againLater());
    struct stat there;
    if (::stat(QFile::encodeName(path).constData(), &there) != 0 || there.st_dev != start.device ||
        there.st_ino != start.inode)
        return QStringLiteral("The file was replaced, moved or removed while it was read. %1").arg(againLater());
    return {};
}

}  // namespace

struct DVCSVRecordReader::Work {
    QString path;
    QChar delimiter;
    int maxFields = 0;
    qsizetype maxFieldLength = 0;
    std::unique_ptr<DVCSVImportJob::Converter> converter;
    std::vector<DVCSVImportJob::NumberReadings> readings;  // under the mutex, once done

    std::mutex readyMutex;
    std::function<void()> ready;  // cleared when the reader goes

    std::mutex mutex;
    std::condition_variable room;
    std::deque<DVCSVImportJob::Rows> batches;
    std::deque<DVCSVImportJob::Rows> spare;  // taken batches given back, for their buffers
    bool done = false;
    QString error;
    std::atomic_bool cancel{false};
    std::atomic<qint64> bytesRead{0};
    std::atomic<qint64> totalBytes{0};

    void run();
    void push(DVCSVImportJob::Rows&& batch);
    void stop()
    {
        cancel = true;
        std::lock_guard lock(mutex);
        room.notify_all();
    }
    void tellReady()
    {
        std::lock_guard lock(readyMutex);
        if (ready)
            ready();
    }
};

DVCSVRecordReader::DVCSVRecordReader(const QString& path, QChar delimiter, int maxFields, qsizetype maxFieldLength,
                                     std::unique_ptr<DVCSVImportJob::Converter> converter)
    : work_(std::make_shared<Work>())
{
    work_->path = path;
    work_->delimiter = delimiter;
    work_->maxFields = maxFields;
    work_->maxFieldLength = maxFieldLength;
    work_->converter = std::move(converter);
}

DVCSVRecordReader::~DVCSVRecordReader()
{
    cancel();
    {
        // Once this returns the worker calls nobody.
        std::lock_guard lock(work_->readyMutex);
        work_->ready = nullptr;
    }
    // A worker still reading (a read that waits on a slow disk) ends by itself; what it holds
    // is its own, and the program waits for it before it ends.
}

namespace {
// Opens the file when it is a regular file, without waiting (DVCSVRecordReader::openPlainFile);
// stamp (when given) is the file as it was opened.
bool openFile(QFile& file, const QString& path, QString* error, FileStamp* stamp)
{
    const KTFileSystem::PlainFile plain = KTFileSystem::openPlainFile(path, KTFileSystem::Links::Follow);
    if (plain.fd < 0) {
        *error = plain.error == 0 ? notPlain() : QStringLiteral("The file cannot be read: %1").arg(qt_error_string(plain.error));
        return false;
    }
    if (!file.open(plain.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(plain.fd);
        *error = QStringLiteral("The file cannot be read: %1").arg(file.errorString());
        return false;
    }
    if (stamp)
        *stamp = FileStamp{plain.status.st_dev, plain.status.st_ino, qint64(plain.status.st_size), plain.status.st_mtim};
    return true;
}
}  // namespace

bool DVCSVRecordReader::openPlainFile(QFile& file, const QString& path, QString* error)
{
    return openFile(file, path, error, nullptr);
}

void DVCSVRecordReader::setReadyHandler(std::function<void()> ready)
{
    std::lock_guard lock(work_->readyMutex);
    work_->ready = std::move(ready);
}

namespace {
// The readings under way, told to stop when the program ends so that its wait for their threads
// is short.
std::mutex runningMutex;
std::vector<std::weak_ptr<DVCSVRecordReader::Work>>& runningWork()
{
    static std::vector<std::weak_ptr<DVCSVRecordReader::Work>> works;
    return works;
}

void stopAllReadings()
{
    std::vector<std::shared_ptr<DVCSVRecordReader::Work>> works;
    {
        std::lock_guard lock(runningMutex);
        for (const auto& weak : runningWork())
            if (auto work = weak.lock())
                works.push_back(std::move(work));
        runningWork().clear();
    }
    for (const auto& work : works)
        work->stop();
}
}  // namespace

void DVCSVRecordReader::start()
{
    if (started_)
        return;
    started_ = true;
    {
        std::lock_guard lock(runningMutex);
        std::erase_if(runningWork(), [](const std::weak_ptr<Work>& w) { return w.expired(); });
        runningWork().push_back(work_);
    }
    KTBackgroundThreads::addEndingHook(&stopAllReadings);
    QThread* thread = QThread::create([work = work_] { work->run(); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    KTBackgroundThreads::track(thread);
    thread->start();
}

void DVCSVRecordReader::cancel() { work_->stop(); }

bool DVCSVRecordReader::take(DVCSVImportJob::Rows* batch)
{
    Work& w = *work_;
    std::lock_guard lock(w.mutex);
    if (w.batches.empty())
        return false;
    std::swap(*batch, w.batches.front());
    w.batches.front().clear();
    if (w.spare.size() < kWaitingBatches)
        w.spare.push_back(std::move(w.batches.front()));
    w.batches.pop_front();
    w.room.notify_all();
    return true;
}

bool DVCSVRecordReader::atEnd()
{
    std::lock_guard lock(work_->mutex);
    return work_->done && work_->batches.empty();
}

QString DVCSVRecordReader::error()
{
    std::lock_guard lock(work_->mutex);
    return work_->error;
}

qint64 DVCSVRecordReader::bytesRead() const { return work_->bytesRead.load(); }

qint64 DVCSVRecordReader::totalBytes() const { return work_->totalBytes.load(); }

std::vector<DVCSVImportJob::NumberReadings> DVCSVRecordReader::numberReadings()
{
    std::lock_guard lock(work_->mutex);
    return work_->readings;
}

void DVCSVRecordReader::Work::push(DVCSVImportJob::Rows&& batch)
{
    {
        std::unique_lock lock(mutex);
        room.wait(lock, [this] { return batches.size() < kWaitingBatches || cancel; });
        if (cancel)
            return;
        batches.push_back(std::move(batch));
        batch = DVCSVImportJob::Rows();
        if (!spare.empty()) {
            batch = std::move(spare.front());
            spare.pop_front();
        }
    }
    tellReady();
}

void DVCSVRecordReader::Work::run()
{
    QString failure;
    QFile file;
    // The file's size and identity as it is opened; it is read up to that size and no further,
    // and must still be the same at the end.
    FileStamp start;
    if (!openFile(file, path, &failure, &start)) {
        // (failure says why)
    } else if (!converter) {
        failure = QStringLiteral("The file cannot be read: no columns were given.");
    } else {
        totalBytes = start.size;
        DVCSVParser::Limits limits;
        limits.maxFields = qMax(maxFields, 1);
        limits.maxFieldLength = maxFieldLength;
        DVCSVParser parser(delimiter, limits);
        DVCSVImportJob::Rows batch;
        // How the readings of numbers fare is counted as the rows are made, where it can matter.
        const bool survey = converter->mayReadTwoWays();
        std::vector<DVCSVImportJob::NumberReadings> counted;
        parser.setHandler([&](const QStringList& record) {
            if (parser.recordCount() == 1)
                return true;  // the header named the columns
            if (survey)
                converter->survey(record, &counted);
            if (converter->add(record, parser.recordCount() - 1, &batch, parser.recordLostFields())
                && batch.count() >= kBatchRecords)
                push(std::move(batch));
            return !cancel.load();
        });
        DVCSVParser::Decoder decoder;
        qint64 read = 0;
        bool going = true;
        bool ended = false;
        while (going && !cancel) {
            if (read >= start.size) {
                ended = true;
                break;
            }
            const QByteArray bytes = file.read(qMin(kChunk, start.size - read));
            if (bytes.isEmpty()) {
                if (file.error() != QFileDevice::NoError)
                    failure = QStringLiteral("The file cannot be read: %1").arg(file.errorString());
                else
                    failure = cutShort(read, start.size);  // it ends before the size it had
                break;
            }
            read += bytes.size();
            bytesRead = read;
            going = parser.feed(decoder.decode(bytes));
        }
        if (ended && !cancel) {
            // The last record is handed on only once the file is known to be whole.
            failure = changedSince(start, file.handle(), path);
            if (failure.isEmpty())
                parser.finish();
        }
        if (failure.isEmpty() && parser.failed())
            failure = parser.error();
        if (batch.count() > 0 && failure.isEmpty())
            push(std::move(batch));
        if (survey && failure.isEmpty() && !cancel) {
            std::lock_guard lock(mutex);
            readings = std::move(counted);
        }
    }
    {
        std::lock_guard lock(mutex);
        error = failure;
        done = true;
    }
    tellReady();
}
