#pragma once
// Merges an object template into a document: its table designs become new, empty tables of the
// document's database; its queries, forms, reports, scripts and relationship entries are
// appended to the document's lists. One downloader serves one request.
//
// A template is a file "<uid>.kttemplate" in the folder of downloaded templates: Base64 text of
// a keyed archive whose root object is a dictionary with "Tables", "Queries", "Forms", "Reports",
// "Scripts" and "Relationships" (any may be missing).
//
// This version of Kelto has no connection to the template service: only templates whose file is
// already on disk can be merged. A request for any other template ends as a failed download
// (the delegate hears the end with no uid) and fetches nothing.

#include "core/data/KTDocumentServices.h"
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
    // Merges the template file on disk into the document (a new untitled one when none is set).
    void insertTemplateWithUID(const QString& uid);

    // ~/Library/Application Support/Quarnel/Kelto/Downloaded Templates, made when missing;
    // empty when it cannot be made.
    static QString downloadedTemplatesFolder();
    static void setDownloadedTemplatesFolderOverride(const QString& folder);  // tests
    // A uid may name a file: not empty, no path separator, not "." or "..".
    static bool isUsableUid(const QString& uid);

private:
    void errorEnd();
    void tellProgress(double progress, KTTemplateDownloader* downloader, const QString& uid);
    // The document that receives the template: a new untitled one (marked as loading a
    // template, which shows its progress sheet) when none is set.
    KTDocumentServices* targetDocument();

    QPointer<QObject> delegate_;
    KTDocumentServices::Pointer document_;
};
