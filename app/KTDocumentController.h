#pragma once
// The application's shared document controller: makes Kelto documents, keeps at most 17 recent
// documents and never enters the sample document among them.

#include "platform/KTDocumentControllerBase.h"

class MyDocument;

class KTDocumentController : public KTDocumentControllerBase {
    Q_OBJECT
public:
    // The shared document controller, made as a KTDocumentController on first use.
    static KTDocumentController* sharedDocumentController();

    QString defaultType() const override { return QStringLiteral("Kelto"); }
    QString fileExtension() const override { return QStringLiteral("kelto"); }
    QString fileTypeDescription() const override { return QStringLiteral("Kelto documents"); }

    int maximumRecentDocumentCount() const override { return 17; }
    void noteNewRecentDocumentPath(const QString& path) override;
    // The sample document in the application's resources.
    static QString samplePath();

    // CSV, TSV and Excel files open as a new document with the import sheet.
    QString typeForPath(const QString& path) const override;
    // Kelto documents and the files that open as new ones.
    QStringList openPanelNameFilters() const override;
    KTDocumentBase* openDocumentWithContentsOfPath(const QString& path, bool display, QString* error) override;

    KTDocumentBase* makeUntitledDocument(const QString& type, QString* error) override;
    KTDocumentBase* makeDocument(const QString& path, const QString& type, QString* error) override;

private:
    KTDocumentController();
};
