#include "exchange/DVCSVRecordReader.h"

#include "exchange/DVCSVParser.h"

#include <QFile>

namespace {
constexpr qint64 kChunk = 256 * 1024;
constexpr int kBatchRecords = 2048;  // whole batches of the job's statement of many rows
constexpr size_t kWaitingBatches = 4;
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
        totalBytes_ = file.size();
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
        bool going = true;
        while (going && !cancel_) {
            const QByteArray bytes = file.read(kChunk);
            if (bytes.isEmpty()) {
                if (file.error() != QFileDevice::NoError)
                    failure = QStringLiteral("The file cannot be read: %1").arg(file.errorString());
                else
                    parser.finish();
                break;
            }
            bytesRead_ += bytes.size();
            going = parser.feed(decoder.decode(bytes));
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
