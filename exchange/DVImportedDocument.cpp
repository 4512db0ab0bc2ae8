/*
 * Maps a file's extension to an import type, and turns a path with such a type into a new untitled
 * document that has the import sheet on its window. The answers of typeForPath come from
 * typeNames, so they pass the check readFromPath makes first; its empty answer for another
 * extension does not.
 */
#include "exchange/DVImportedDocument.h"

#include "core/data/KTDocumentServices.h"
#include "exchange/DVImportController.h"
#include "platform/KTDocumentBase.h"
#include "platform/KTDocumentControllerBase.h"

#include <QFileInfo>

const QStringList& DVImportedDocument::typeNames()
{
    // The order counts: typeForPath takes the first three by position. The last three are accepted
    // by readFromPath, though typeForPath never answers with them.
    static const QStringList names{QStringLiteral("Comma Separated"), QStringLiteral("Tab Separated"),
                                   QStringLiteral("Microsoft Excel"), QStringLiteral("com.quarnel.csv"),
                                   QStringLiteral("com.quarnel.tsv"), QStringLiteral("com.quarnel.excel")};
    return names;
}

QString DVImportedDocument::typeForPath(const QString& path)
{
    // Only what follows the last dot counts: "sales.2.CSV" gives "csv".
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("csv"))
        return typeNames().at(0);
    if (ext == QLatin1String("tsv"))
        return typeNames().at(1);
    if (ext == QLatin1String("xls"))
        return typeNames().at(2);
    return QString();
}

KTDocumentBase* DVImportedDocument::readFromPath(const QString& path, const QString& type, QString* error)
{
    if (!typeNames().contains(type)) {
        if (error)
            *error = QStringLiteral("“%1” is not a file that can be imported.").arg(QFileInfo(path).fileName());
        return nullptr;
    }
    KTDocumentControllerBase* controller = KTDocumentControllerBase::sharedDocumentController();
    KTDocumentBase* document = controller ? controller->openUntitledDocument(true, error) : nullptr;
    KTDocumentServices* services = KTDocumentServices::of(document);
    if (!services) {
        // A message left by openUntitledDocument is kept; the general one fills in only when there
        // is none.
        if (error && error->isEmpty())
            *error = QStringLiteral("A new document could not be created.");
        return nullptr;
    }
    new DVImportController(services, services->mainWindow(), path, true);
    return document;
}
