#pragma once
// Merges an object template into a document: its table designs become new, empty tables of the
// document's database; its queries, forms, reports, scripts and relationship entries are
// appended to the document's lists. One downloader serves one request.
//
// A template is a file "<uid>.kttemplate" in the folder of downloaded templates: Base64 text of
// a keyed archive whose root object is a dictionary with "Tables", "Queries", "Forms", "Reports",
// "Scripts" and "Relationships" (any may be missing).
//
// A template not yet on disk is downloaded from the template service first (asynchronously, with
// progress, a time-out and the loading sheet's Cancel); a finished download is recorded in the
// "Downloaded Templates" setting. The file is outside input: it is read within a size bound and
// merged through KTTemplateMerge, which refuses damaged records and forbidden names and adds
// all of the template or nothing.

#include "core/data/KTDocumentServices.h"
#include "exchange/KTTemplateRequest.h"
#include <QObject>
#include <QPointer>
#include <QString>


class KTTemplateDownloader : public QObject {
    Q_OBJECT
public:
    explicit KTTemplateDownloader(QObject* parent = nullptr);

    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }
    KTDocumentServices* document() const;
    void setDocument(KTDocumentServices* document);

    // Merges the template, which would first be downloaded when its file is not on disk.
    void downloadAndInsertTemplateWithUID(const QString& uid);
    // Downloads the template file only (nothing when it is on disk already).
    void downloadTemplateWithUID(const QString& uid) { downloadTemplateWithUID(uid, false); }
    // Starts the download; with isDownloadInsert the merge follows it.
    void downloadTemplateWithUID(const QString& uid, bool isDownloadInsert);
    // Merges the template file on disk into the document (a new untitled one when none is set).
    void insertTemplateWithUID(const QString& uid);
    // The loading sheet's Cancel: ends the current download; the delegate hears the end.
    void sheetCancelButton();
    // The download started last; nothing before one starts or after it ended.
    KTTemplateRequest* currentDownload() const { return download_; }

    // "Downloaded Templates" in the application's data folder, made when missing; empty when it
    // cannot be made.
    static QString downloadedTemplatesFolder();
    static void setDownloadedTemplatesFolderOverride(const QString& folder);  // tests
    // A uid may name a file: not empty, no path separator, not "." or "..".
    static bool isUsableUid(const QString& uid);
    // The largest template file read.
    static constexpr qint64 kMaxTemplateBytes = 64 * 1024 * 1024;

private:
    void errorEnd();
    void tellProgress(double progress, KTTemplateDownloader* downloader, const QString& uid);
    // The document that receives the template: a new untitled one (marked as loading a
    // template, which shows its progress sheet) when none is set.
    KTDocumentServices* targetDocument();
    void downloadEnded(KTTemplateRequest* request, const QString& uid, bool isDownloadInsert);
    void recordDownload(const QString& uid, const KTDict& info);

    QPointer<QObject> delegate_;
    KTDocumentServices::Pointer document_;
    QPointer<KTTemplateRequest> download_;
};
