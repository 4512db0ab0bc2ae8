#pragma once
// One asynchronous download of an address to a file: made with its address, a delegate and a
// context value, given its destination, then started. The delegate hears the fraction done for
// every chunk (0.5 when the reply declares no length) and once the finish or the failure, each
// with the context handed back unchanged; epicFail() ends the download and nothing more is
// heard. The reply goes to a file beside the destination and replaces a file standing there
// only when it arrived whole, within the request's bounds (time-out, size).
//
// The template downloader's downloads are of this kind; it listens to the request's own
// signals and leaves the delegate unset.

#include "exchange/KTTemplateRequest.h"

#include <QString>
#include <QUrl>
#include <QVariant>

class AsyncDownloadDelegate {
public:
    virtual ~AsyncDownloadDelegate() = default;
    virtual void downloadDidProgress(double fraction, const QVariant& context) {}
    virtual void downloadDidFinishWithSource(const QUrl& source, const QString& destination, const QVariant& context) {}
    virtual void downloadDidFailWithSource(const QUrl& source, const QString& destination, const QVariant& context) {}
};

class RNAsyncDownloader : public KTTemplateRequest {
    Q_OBJECT
public:
    RNAsyncDownloader(const QUrl& address, AsyncDownloadDelegate* delegate, const QVariant& context,
                      QObject* parent = nullptr);

    void setDest(const QString& destination) { dest_ = destination; }
    QString dest() const { return dest_; }
    QVariant contextObject() const { return context_; }

    // Starts the download once; a download without a destination fails.
    void start();
    // Ends the download; the delegate hears nothing more.
    void epicFail();

private:
    AsyncDownloadDelegate* delegate_ = nullptr;
    QVariant context_;
    QString dest_;
    bool started_ = false;
    bool silenced_ = false;
};
