/*
 * Passes the base request's progress and finished signals on to an optional delegate, together
 * with the context value. The delegate pointer is not owned and must outlive the download or its
 * silencing.
 */
#include "exchange/RNAsyncDownloader.h"

RNAsyncDownloader::RNAsyncDownloader(const QUrl& address, AsyncDownloadDelegate* delegate, const QVariant& context,
                                     QObject* parent)
    : KTTemplateRequest(address, parent)
    , delegate_(delegate)
    , context_(context)
{
    connect(this, &KTTemplateRequest::progress, this, [this](double fraction) {
        if (delegate_ && !silenced_)
            delegate_->downloadDidProgress(fraction, context_);
    });
    connect(this, &KTTemplateRequest::finished, this, [this] {
        if (!delegate_ || silenced_)
            return;
        if (succeeded())
            delegate_->downloadDidFinishWithSource(this->address(), dest_, context_);
        else
            delegate_->downloadDidFailWithSource(this->address(), dest_, context_);
    });
}

void RNAsyncDownloader::start()
{
    // A second start, or one after a cancel, does nothing.
    if (started_ || outcome() != Outcome::Running)
        return;
    started_ = true;
    if (dest_.isEmpty()) {
        cancel();
        return;
    }
    startGet(dest_);
}

void RNAsyncDownloader::epicFail()
{
    // Silenced before the cancel, whose finished() would otherwise reach the delegate as a
    // failure.
    silenced_ = true;
    cancel();
}
