#pragma once
// The output of a table writer: text gathered into a buffer and handed to the device in large
// pieces, so that a writer can append small pieces cheaply. The first failed write is kept and
// every later append is dropped.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

class KTExportSink {
public:
    explicit KTExportSink(QIODevice* device);
    ~KTExportSink();  // flushes what is left

    void append(QByteArrayView bytes)
    {
        buffer_.append(bytes);
        if (buffer_.size() >= kChunk)
            flush();
    }
    void append(char c)
    {
        buffer_.append(c);
    }
    void append(const QByteArray& bytes) { append(QByteArrayView(bytes)); }
    void appendText(const QString& text) { append(QByteArrayView(text.toUtf8())); }

    // Writes the buffer out; false once any write failed.
    bool flush();
    bool failed() const { return failed_; }
    QString error() const { return error_; }

private:
    static constexpr qsizetype kChunk = 256 * 1024;
    QIODevice* device_;
    QByteArray buffer_;
    bool failed_ = false;
    QString error_;
};
