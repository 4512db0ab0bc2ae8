#include "exchange/KTTemplateDownloader.h"

#include "core/data/FDControlArchiver.h"
#include "core/data/KTDatabase.h"
#include "core/data/NSData_Base64.h"
#include "core/data/KTDocumentServices.h"
#include "exchange/TemplateDownloaderDelegate.h"
#include "platform/KTDocumentControllerBase.h"
#include "platform/KTEnvironment.h"
#include "platform/KTModalAlert.h"
#include "shell/sourcelist/KTNewSourceList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString& folderOverride()
{
    static QString folder;
    return folder;
}

QString templatePath(const QString& folder, const QString& uid)
{
    return folder + QLatin1Char('/') + uid + QStringLiteral(".kttemplate");
}

// The template's root dictionary; a null record when the file cannot be read or decoded.
KTDict readTemplate(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return KTDict();
    const std::optional<QByteArray> archive = NSData_Base64::unBase64Val(file.readAll().trimmed());
    if (!archive || archive->isEmpty())
        return KTDict();
    const QVariant root = KTDict::fromPlainValue(FDControlArchiver::unarchiveControl(*archive));
    return root.metaType().id() == qMetaTypeId<KTDict>() ? root.value<KTDict>() : KTDict();
}

// The first name of the template's list that the document already uses.
bool clashes(const KTList& incoming, const QStringList& present)
{
    for (const KTDict& record : incoming.dicts())
        if (present.contains(record.string(QStringLiteral("Name"))))
            return true;
    return false;
}

QStringList namesOf(const KTList& list)
{
    QStringList names;
    for (const KTDict& record : list.dicts())
        names << record.string(QStringLiteral("Name"));
    return names;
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
    return !uid.isEmpty() && !uid.contains(QLatin1Char('/')) && !uid.contains(QLatin1Char('\\'))
        && uid != QLatin1String(".") && uid != QLatin1String("..");
}

void KTTemplateDownloader::setDownloadedTemplatesFolderOverride(const QString& folder) { folderOverride() = folder; }

QString KTTemplateDownloader::downloadedTemplatesFolder()
{
    const QString folder = !folderOverride().isEmpty()
        ? folderOverride()
        : QDir::homePath() + QStringLiteral("/Library/Application Support/Quarnel/Kelto/Downloaded Templates");
    if (!QDir().mkpath(folder))
        return QString();
    return folder;
}

void KTTemplateDownloader::tellProgress(double progress, KTTemplateDownloader* downloader, const QString& uid)
{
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
        tellProgress(1.0, nullptr, uid);
        insertTemplateWithUID(uid);
        return;
    }
    // Without the template service nothing can be fetched: the request ends as a failed download.
    errorEnd();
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
        document_ = made;
        made->setIsLoadingTemplate(true);
        return made;
    }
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
    KTDocumentServices* target = targetDocument();
    if (!target || !target->database()) {
        errorEnd();
        return;
    }

    const KTList tables = archive.list(QStringLiteral("Tables"));
    const struct {
        KTList incoming, present;
    } kinds[] = {{archive.list(QStringLiteral("Queries")), target->queries()},
                 {archive.list(QStringLiteral("Forms")), target->forms()},
                 {archive.list(QStringLiteral("Reports")), target->reports()},
                 {archive.list(QStringLiteral("Scripts")), target->scripts()}};
    bool clash = clashes(tables, target->database()->tablesList());
    for (const auto& kind : kinds)
        clash = clash || clashes(kind.incoming, namesOf(kind.present));
    if (clash) {
        KTEnvironment::beep();
        KTModalAlert::runModal(QStringLiteral("Name collision"),
                               QStringLiteral("The names of one or more objects in the template are the same as the "
                                              "names of objects in the current document. Kelto could not add the "
                                              "template to the document."),
                               QString(), {QStringLiteral("OK")});
        errorEnd();
        return;
    }

    for (const KTDict& design : tables.dicts())
        if (target->database()->createTableFromDesign(design))
            target->tables().append(design);
    for (auto kind : kinds)  // the lists are shared handles: appending reaches the document's
        if (!kind.incoming.isNull())
            kind.present.append(kind.incoming);
    const KTDict relationships = archive.dict(QStringLiteral("Relationships"));
    if (!relationships.isNull() && !relationships.isEmpty()) {
        KTDict own = target->relationships();
        for (const QString key : {QStringLiteral("Boxes"), QStringLiteral("Lines")}) {
            if (!relationships.contains(key))
                continue;
            if (own.list(key).isNull())
                own.set(key, KTList::make());
            own.list(key).append(relationships.list(key));
        }
    }
    if (target->sourceList())
        target->sourceList()->reloadData();
    target->refreshAll();
    if (auto* d = dynamic_cast<TemplateDownloaderDelegate*>(delegate_.data()))
        d->downloadOrInsertDidEnd(this, uid);
    target->database()->auditRelationships();
    if (target->sourceList())
        target->sourceList()->expandAll();
}
