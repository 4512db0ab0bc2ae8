#pragma once
// The output of a table writer: text gathered into a buffer of fixed size and handed to the
// device in large pieces, so that a writer can append small pieces cheaply (a copy into memory
// the buffer already holds; the buffer is made once and never grows, shrinks or moves). The
// first failed write is kept and every later append is dropped.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstring>

class QIODevice;

class KTExportSink {
public:
    explicit KTExportSink(QIODevice* device);
    ~KTExportSink();  // flushes what is left
    KTExportSink(const KTExportSink&) = delete;
    KTExportSink& operator=(const KTExportSink&) = delete;

    void append(QByteArrayView bytes)
    {
        const qsizetype n = bytes.size();
        if (n <= kChunk - used_) {
            if (n)
                std::memcpy(data_ + used_, bytes.data(), size_t(n));
            used_ += n;
            return;
        }
        appendLarge(bytes);
    }
    void append(char c)
    {
        if (used_ == kChunk)
            flush();
        data_[used_++] = c;
    }
    void append(const QByteArray& bytes) { append(QByteArrayView(bytes)); }
    void appendText(const QString& text) { append(QByteArrayView(text.toUtf8())); }

    // Writes the buffer out; false once any write failed.
    bool flush();
    bool failed() const { return failed_; }
    QString error() const { return error_; }

private:
    void appendLarge(QByteArrayView bytes);
    bool write(const char* bytes, qsizetype size);

    static constexpr qsizetype kChunk = 256 * 1024;
    QIODevice* device_;
    QByteArray buffer_;
    char* data_ = nullptr;
    qsizetype used_ = 0;
    bool failed_ = false;
    QString error_;
};
