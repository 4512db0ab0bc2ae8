#pragma once
// What a template downloader tells its delegate. Every message is optional: a delegate overrides
// the ones it wants, and the downloader finds the interface with dynamic_cast before each call.

#include <QString>

class KTTemplateDownloader;

class TemplateDownloaderDelegate {
public:
    virtual ~TemplateDownloaderDelegate() = default;
    // The fraction done (0 to 1); downloader is nothing when the file was already on disk.
    virtual void downloadOrInsertDidProgress(double progress, KTTemplateDownloader* downloader, const QString& uid) {}
    // Once per insert request: the uid after a merge, the empty text after any failure.
    virtual void downloadOrInsertDidEnd(KTTemplateDownloader* downloader, const QString& uid) {}
    virtual void refreshDownloadedList() {}
};
