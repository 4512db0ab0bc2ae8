#include "exchange/KTExportSink.h"

#include <QIODevice>

KTExportSink::KTExportSink(QIODevice* device)
    : device_(device)
{
    buffer_.reserve(kChunk + 4096);
    if (!device_ || !device_->isWritable()) {
        failed_ = true;
        error_ = QStringLiteral("The file is not open for writing.");
    }
}

KTExportSink::~KTExportSink()
{
    flush();
}

bool KTExportSink::flush()
{
    if (failed_) {
        buffer_.clear();
        return false;
    }
    qsizetype done = 0;
    while (done < buffer_.size()) {
        const qint64 n = device_->write(buffer_.constData() + done, buffer_.size() - done);
        if (n <= 0) {
            failed_ = true;
            error_ = QStringLiteral("The file could not be written: %1").arg(device_->errorString());
            break;
        }
        done += n;
    }
    buffer_.clear();
    return !failed_;
}
