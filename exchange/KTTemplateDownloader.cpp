/*
 * Brings a template file into a document, fetching the file first when it is not on disk, and
 * tells a delegate how it went. A request's end runs through downloadEnded(), the completion of
 * the catalogue record and recordDownload(), and then, if asked for, the merge in
 * insertTemplateWithUID(). The file's path is worked out again from the uid at each stage, so
 * download and merge share only the uid and the target document. A failed download or merge
 * reports an empty uid to the delegate, a finished merge the real one.
 */
#include "exchange/KTTemplateDownloader.h"

#include "core/data/FDControlArchiver.h"
#include "core/data/KTDatabase.h"
#include "core/data/NSData_Base64.h"
#include "core/data/KTDocumentServices.h"
#include "exchange/KTTemplateInfo.h"
#include "exchange/KTTemplateMerge.h"
#include "exchange/KTTemplateService.h"
#include "exchange/TemplateDownloaderDelegate.h"
#include "platform/KTDocumentControllerBase.h"
#include "platform/KTSettings.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// One override serves every downloader in the process; an empty text means none is set.
QString& folderOverride()
{
    static QString folder;
    return folder;
}

QString templatePath(const QString& folder, const QString& uid)
{
    // The uid goes into the path unchanged, so callers check isUsableUid() first. Folder "/t" and
    // uid "A1" give "/t/A1.kttemplate".
    return folder + QLatin1Char('/') + uid + QStringLiteral(".kttemplate");
}

// The template's root dictionary; a null record when the file cannot be read or decoded.
KTDict readTemplate(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > KTTemplateDownloader::kMaxTemplateBytes)
        return KTDict();
    // The read carries the same limit as the size test above, so a file that grows between the two
    // is still read only up to the bound. Trimming drops white space around the Base64 text, such
    // as a final line break.
    const std::optional<QByteArray> archive =
        NSData_Base64::unBase64Val(file.read(KTTemplateDownloader::kMaxTemplateBytes).trimmed());
    if (!archive || archive->isEmpty())
        return KTDict();
    const QVariant root = KTDict::fromPlainValue(FDControlArchiver::unarchiveControl(*archive));
    // An archive's root may be of another kind; anything but a dictionary becomes a null record,
    // which the caller takes as a failure.
    return root.metaType().id() == qMetaTypeId<KTDict>() ? root.value<KTDict>() : KTDict();
}

}  // namespace

KTTemplateDownloader::KTTemplateDownloader(QObject* parent)
    : QObject(parent)
{
}

KTDocumentServices* KTTemplateDownloader::document() const { return document_; }
void KTTemplateDownloader::setDocument(KTDocumentServices* document) { document_ = document; }

bool KTTemplateDownloader::isUsableUid(const QString& uid)
{
    // Both separators are refused on every platform, so "a/b" and "a\b" fail alike; dots within a
    // longer name, as in "a..b", are accepted.
    return !uid.isEmpty() && !uid.contains(QLatin1Char('/')) && !uid.contains(QLatin1Char('\\'))
        && uid != QLatin1String(".") && uid != QLatin1String("..");
}

void KTTemplateDownloader::setDownloadedTemplatesFolderOverride(const QString& folder) { folderOverride() = folder; }

QString KTTemplateDownloader::downloadedTemplatesFolder()
{
    QString folder = folderOverride();
    if (folder.isEmpty()) {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (data.isEmpty())
            return QString();
        folder = data + QStringLiteral("/Downloaded Templates");
    }
    // mkpath() also succeeds when the folder already exists, so this can run on every call.
    if (!QDir().mkpath(folder))
        return QString();
    return folder;
}

void KTTemplateDownloader::tellProgress(double progress, KTTemplateDownloader* downloader, const QString& uid)
{
    // The delegate is held as a plain QObject, so the cast finds out whether it takes these calls;
    // one that is unset, destroyed or of another kind is passed over.
    if (auto* d = dynamic_cast<TemplateDownloaderDelegate*>(delegate_.data()))
        d->downloadOrInsertDidProgress(progress, downloader, uid);
}

void KTTemplateDownloader::errorEnd()
{
    if (auto* d = dynamic_cast<TemplateDownloaderDelegate*>(delegate_.data()))
        d->downloadOrInsertDidEnd(this, QString());
}

void KTTemplateDownloader::downloadAndInsertTemplateWithUID(const QString& uid)
{
    const QString folder = downloadedTemplatesFolder();
    if (!isUsableUid(uid) || folder.isEmpty()) {
        errorEnd();
        return;
    }
    if (QFileInfo::exists(templatePath(folder, uid))) {
        // No download runs here, so the progress is reported as complete and without a downloader.
        tellProgress(1.0, nullptr, uid);
        insertTemplateWithUID(uid);
        return;
    }
    downloadTemplateWithUID(uid, true);
}

void KTTemplateDownloader::downloadTemplateWithUID(const QString& uid, bool isDownloadInsert)
{
    const QString folder = downloadedTemplatesFolder();
    if (folder.isEmpty())
        return;
    if (!isUsableUid(uid)) {
        if (isDownloadInsert)
            errorEnd();
        return;
    }
    const QString destination = templatePath(folder, uid);
    if (QFileInfo::exists(destination))
        return;
    KTTemplateRequest* request = KTTemplateService::download(uid, destination, this);
    download_ = request;
    connect(request, &KTTemplateRequest::progress, this, [this, request, uid](double fraction) {
        // Once a later download has started, the progress of an earlier one is no longer passed
        // on.
        if (request == download_)
            tellProgress(fraction, this, uid);
    });
    connect(request, &KTTemplateRequest::finished, this,
            [this, request, uid, isDownloadInsert] { downloadEnded(request, uid, isDownloadInsert); });
    // The loading sheet's Cancel stops the download whichever document shows it (a given one
    // that shows its sheet as well as a new one); a caller without a sheet offers its own.
    if (KTDocumentServices* target = targetDocument()) {
        // Without UniqueConnection, a second download with the same button would make one click
        // run sheetCancelButton() twice.
        if (QAbstractButton* cancel = target->downloaderRequestsCancelButton())
            connect(cancel, &QAbstractButton::clicked, this, &KTTemplateDownloader::sheetCancelButton,
                    Qt::UniqueConnection);
    }
}

void KTTemplateDownloader::sheetCancelButton()
{
    // Either branch leads to one end: calling errorEnd() after cancel() as well would report it
    // twice.
    if (download_)
        download_->cancel();  // its end is the error end
    else
        errorEnd();
}

void KTTemplateDownloader::downloadEnded(KTTemplateRequest* request, const QString& uid, bool isDownloadInsert)
{
    // This runs inside the request's own signal, so the request is deleted later, from the event
    // loop, and not here.
    request->deleteLater();
    // The end of an earlier request must not clear the pointer to a later one.
    if (request == download_)
        download_ = nullptr;
    if (!request->succeeded()) {
        errorEnd();
        return;
    }
    // The record is completed from the service first when it lacks its keywords.
    KTTemplateInfo::sharedManager()->completeInfoForUid(uid, this, [this, uid, isDownloadInsert](const KTDict& info) {
        // This may run at once or after a reply from the service. The download is recorded before
        // the merge, so it stays in the list even when the merge fails.
        recordDownload(uid, info);
        if (isDownloadInsert)
            insertTemplateWithUID(uid);
    });
}

void KTTemplateDownloader::recordDownload(const QString& uid, const KTDict& info)
{
    const KTDict record = info.isNull() ? KTDict::make() : info.deepCopy();
    const QString key = QStringLiteral("Downloaded Templates");
    const QVariant stored = KTDict::fromPlainValue(KTSettings::standard().value(key));
    // A missing setting, or one that holds no list, starts a new list; the copy keeps the edits
    // below away from the stored value.
    KTList list = stored.metaType().id() == qMetaTypeId<KTList>() ? stored.value<KTList>().deepCopy() : KTList::make();
    bool replaced = false;
    // A template downloaded again takes over its old entry: with uids A, B, C stored and B
    // arriving, index 1 is replaced and the list keeps three entries.
    for (int i = 0; i < list.count() && !replaced; ++i)
        if (list.dictAt(i).string(QStringLiteral("Uid")) == uid) {
            list.replace(i, QVariant::fromValue(record));
            replaced = true;
        }
    if (!replaced)
        list.append(record);
    KTSettings::standard().setValue(key, list.toVariantList());
    // The delegate is told after the setting is written, so a refresh that reads it finds the new
    // record.
    if (auto* d = dynamic_cast<TemplateDownloaderDelegate*>(delegate_.data()))
        d->refreshDownloadedList();
}

KTDocumentServices* KTTemplateDownloader::targetDocument()
{
    if (document_)
        return document_;
    KTDocumentControllerBase* controller = KTDocumentControllerBase::sharedDocumentController();
    if (!controller)
        return nullptr;
    QString error;
    if (auto* made = KTDocumentServices::of(controller->openUntitledDocument(true, &error))) {
        // The new document is remembered, so one opened for the sheet when the download starts
        // also receives the merge later, and no second one is opened.
        document_ = made;
        made->setIsLoadingTemplate(true);
        return made;
    }
    // When no untitled document could be made, the template goes to the current document, if there
    // is one.
    return KTDocumentServices::of(controller->currentDocument());
}

void KTTemplateDownloader::insertTemplateWithUID(const QString& uid)
{
    const QString folder = downloadedTemplatesFolder();
    if (!isUsableUid(uid) || folder.isEmpty()) {
        errorEnd();
        return;
    }
    const KTDict archive = readTemplate(templatePath(folder, uid));
    if (archive.isNull()) {
        errorEnd();
        return;
    }
    // A refused template opens no new document.
    if (!KTTemplateMerge::isAcceptable(archive)) {
        errorEnd();
        return;
    }
    KTDocumentServices* target = targetDocument();
    // The tests run in this order so that merge() is reached only with a document whose database
    // is present.
    if (!target || !target->database() || !KTTemplateMerge::merge(archive, target)) {
        errorEnd();
        return;
    }
    // The delegate hears the end before the merge is finished off; the local target keeps pointing
    // to the merged document even if the delegate sets another one.
    if (auto* d = dynamic_cast<TemplateDownloaderDelegate*>(delegate_.data()))
        d->downloadOrInsertDidEnd(this, uid);
    KTTemplateMerge::finishMerge(target);
}
