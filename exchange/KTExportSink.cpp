#include "exchange/KTExportSink.h"

#include <QIODevice>

KTExportSink::KTExportSink(QIODevice* device)
    : device_(device)
    , buffer_(kChunk, Qt::Uninitialized)
{
    data_ = buffer_.data();
    if (!device_ || !device_->isWritable()) {
        failed_ = true;
        error_ = QStringLiteral("The file is not open for writing.");
    }
}

KTExportSink::~KTExportSink()
{
    flush();
}

void KTExportSink::appendLarge(QByteArrayView bytes)
{
    flush();
    if (bytes.size() <= kChunk) {
        std::memcpy(data_, bytes.data(), size_t(bytes.size()));
        used_ = bytes.size();
        return;
    }
    // A piece larger than the buffer goes straight to the device.
    if (!failed_)
        write(bytes.data(), bytes.size());
}

bool KTExportSink::write(const char* bytes, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        const qint64 n = device_->write(bytes + done, size - done);
        if (n <= 0) {
            failed_ = true;
            error_ = QStringLiteral("The file could not be written: %1").arg(device_->errorString());
            return false;
        }
        done += n;
    }
    return true;
}

bool KTExportSink::flush()
{
    // The buffer is only emptied, never given back: the next chunk fills the same pages.
    const qsizetype size = used_;
    used_ = 0;
    if (failed_)
        return false;
    if (size > 0)
        write(data_, size);
    return !failed_;
}
