/*
 * Routes each path either to the importer or to the base class's ordinary document handling.
 * DVImportedDocument::typeForPath is the switch: when it answers with an empty type, the base
 * class decides, both for the type and for the opening. The two make methods supply MyDocument
 * objects, and the sample document is held out of the recent list.
 */
#include "app/KTDocumentController.h"

#include "app/DVMenu.h"
#include "document/MyDocument.h"
#include "exchange/DVImportedDocument.h"

#include <QDebug>
#include <QFileInfo>

KTDocumentController::KTDocumentController()
    : KTDocumentControllerBase(nullptr, true)
{
}

KTDocumentController* KTDocumentController::sharedDocumentController()
{
    if (auto* shared = qobject_cast<KTDocumentController*>(KTDocumentControllerBase::sharedDocumentController()))
        return shared;
    // A controller of another class is not joined by a second one; callers get null and must check
    // for it, as main does.
    if (KTDocumentControllerBase::sharedDocumentController())
        return nullptr;  // another kind of controller came first
    return new KTDocumentController;
}

QString KTDocumentController::samplePath() { return DVMenu::resourcePath() + QStringLiteral("/Sample.kelto"); }

void KTDocumentController::noteNewRecentDocumentPath(const QString& path)
{
    if (path == samplePath() || QFileInfo(path).absoluteFilePath() == QFileInfo(samplePath()).absoluteFilePath())
        return;
    KTDocumentControllerBase::noteNewRecentDocumentPath(path);
}

QString KTDocumentController::typeForPath(const QString& path) const
{
    const QString imported = DVImportedDocument::typeForPath(path);
    return imported.isEmpty() ? KTDocumentControllerBase::typeForPath(path) : imported;
}

QStringList KTDocumentController::openPanelNameFilters() const
{
    return {QStringLiteral("Kelto documents and tables (*.kelto *.csv *.tsv *.xls)"),
            QStringLiteral("Kelto documents (*.kelto)")};
}

KTDocumentBase* KTDocumentController::openDocumentWithContentsOfPath(const QString& path, bool display, QString* error)
{
    const QString imported = DVImportedDocument::typeForPath(path);
    // An import needs a regular file. A folder or a missing path goes to the base class even when
    // an import type was found.
    if (imported.isEmpty() || !QFileInfo(path).isFile())
        return KTDocumentControllerBase::openDocumentWithContentsOfPath(path, display, error);
    return DVImportedDocument::readFromPath(path, imported, error);
}

KTDocumentBase* KTDocumentController::makeUntitledDocument(const QString& type, QString* error)
{
    auto* document = MyDocument::initWithType(type, error);
    return document;
}

KTDocumentBase* KTDocumentController::makeDocument(const QString& path, const QString& type, QString* error)
{
    auto* document = new MyDocument;
    // After a failed read the document is freed here, so the caller gets null and owns nothing.
    if (!document->readFromPath(path, type, error)) {
        delete document;
        return nullptr;
    }
    document->setFilePath(path);
    document->setFileType(type);
    return document;
}
