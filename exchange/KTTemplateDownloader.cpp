#include "exchange/KTTemplateDownloader.h"

#include "core/data/FDControlArchiver.h"
#include "core/data/KTDatabase.h"
#include "core/data/NSData_Base64.h"
#include "core/data/KTDocumentServices.h"
#include "exchange/KTTemplateInfo.h"
#include "exchange/KTTemplateService.h"
#include "exchange/TemplateDownloaderDelegate.h"
#include "platform/KTDocumentControllerBase.h"
#include "platform/KTEnvironment.h"
#include "platform/KTModalAlert.h"
#include "platform/KTSettings.h"
#include "shell/sourcelist/KTNewSourceList.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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
    if (!file.open(QIODevice::ReadOnly) || file.size() > KTTemplateDownloader::kMaxTemplateBytes)
        return KTDict();
    const std::optional<QByteArray> archive =
        NSData_Base64::unBase64Val(file.read(KTTemplateDownloader::kMaxTemplateBytes).trimmed());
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

bool isRecordList(const QVariant& value)
{
    if (!value.isValid())
        return true;  // missing: nothing of that kind
    if (value.metaType().id() != qMetaTypeId<KTList>())
        return false;
    const KTList list = value.value<KTList>();
    for (int i = 0; i < list.count(); ++i)
        if (list.dictAt(i).isNull())
            return false;
    return true;
}

// A name that could pass for one of the database's own tables.
bool isInternalName(const QString& name)
{
    for (const char* prefix : {"DV_", "DBL_", "sqlite_"})
        if (name.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    return false;
}

// Why a template cannot be merged at all; empty when it can. Records that are not dictionaries
// and table or field names outside the name rule refuse the whole template. A field without a
// name is not refused here: the database leaves that one table out.
QString templateFault(const KTDict& archive)
{
    for (const char* key : {"Tables", "Queries", "Forms", "Reports", "Scripts"})
        if (!isRecordList(archive.value(QLatin1String(key))))
            return QStringLiteral("Its list of %1 is damaged.").arg(QString::fromLatin1(key).toLower());
    const QVariant relationships = archive.value(QStringLiteral("Relationships"));
    if (relationships.isValid()) {
        if (relationships.metaType().id() != qMetaTypeId<KTDict>())
            return QStringLiteral("Its relationships are damaged.");
        const KTDict diagram = relationships.value<KTDict>();
        for (const char* key : {"Boxes", "Lines"})
            if (!isRecordList(diagram.value(QLatin1String(key))))
                return QStringLiteral("Its relationships are damaged.");
    }
    for (const KTDict& table : archive.list(QStringLiteral("Tables")).dicts()) {
        const QString name = table.string(QStringLiteral("Name"));
        if (!DBDatabase::isValidIdentifier(name) || isInternalName(name))
            return QStringLiteral("The table name \"%1\" is not allowed.").arg(name.left(64));
        for (const KTDict& field : table.list(QStringLiteral("Fields")).dicts()) {
            const QString fieldName = field.string(QStringLiteral("Name"));
            if (!fieldName.isEmpty() && (!DBDatabase::isValidIdentifier(fieldName) || isInternalName(fieldName)))
                return QStringLiteral("The field name \"%1\" is not allowed.").arg(fieldName.left(64));
        }
    }
    return QString();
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
    QString folder = folderOverride();
    if (folder.isEmpty()) {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (data.isEmpty())
            return QString();
        folder = data + QStringLiteral("/Downloaded Templates");
    }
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
        if (request == download_)
            tellProgress(fraction, this, uid);
    });
    connect(request, &KTTemplateRequest::finished, this,
            [this, request, uid, isDownloadInsert] { downloadEnded(request, uid, isDownloadInsert); });
    if (document_)
        return;
    if (KTDocumentServices* made = targetDocument()) {
        if (QAbstractButton* cancel = made->downloaderRequestsCancelButton())
            connect(cancel, &QAbstractButton::clicked, this, &KTTemplateDownloader::sheetCancelButton,
                    Qt::UniqueConnection);
    }
}

void KTTemplateDownloader::sheetCancelButton()
{
    if (download_)
        download_->cancel();  // its end is the error end
    else
        errorEnd();
}

void KTTemplateDownloader::downloadEnded(KTTemplateRequest* request, const QString& uid, bool isDownloadInsert)
{
    request->deleteLater();
    if (request == download_)
        download_ = nullptr;
    if (!request->succeeded()) {
        errorEnd();
        return;
    }
    // The record is completed from the service first when it lacks its keywords.
    KTTemplateInfo::sharedManager()->completeInfoForUid(uid, this, [this, uid, isDownloadInsert](const KTDict& info) {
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
    KTList list = stored.metaType().id() == qMetaTypeId<KTList>() ? stored.value<KTList>().deepCopy() : KTList::make();
    bool replaced = false;
    for (int i = 0; i < list.count() && !replaced; ++i)
        if (list.dictAt(i).string(QStringLiteral("Uid")) == uid) {
            list.replace(i, QVariant::fromValue(record));
            replaced = true;
        }
    if (!replaced)
        list.append(record);
    KTSettings::standard().setValue(key, list.toVariantList());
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
    const QString fault = templateFault(archive);
    if (!fault.isEmpty()) {
        KTModalAlert::runModal(QStringLiteral("Template not added"),
                               QStringLiteral("Kelto could not add the template to the document. ") + fault, QString(),
                               {QStringLiteral("OK")});
        errorEnd();
        return;
    }
    KTDocumentServices* target = targetDocument();
    if (!target || !target->database()) {
        errorEnd();
        return;
    }
    KTDatabase* database = target->database();

    const KTList tables = archive.list(QStringLiteral("Tables"));
    const struct {
        KTList incoming, present;
    } kinds[] = {{archive.list(QStringLiteral("Queries")), target->queries()},
                 {archive.list(QStringLiteral("Forms")), target->forms()},
                 {archive.list(QStringLiteral("Reports")), target->reports()},
                 {archive.list(QStringLiteral("Scripts")), target->scripts()}};
    bool clash = clashes(tables, database->tablesList());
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

    // The tables, all or none: a design the database refuses before any SQL is left out; a
    // CREATE that fails takes back every table of the template.
    const bool nested = database->inTransaction();
    const QString savepoint = DBDatabase::quoteIdentifier(QStringLiteral("KTTemplateMerge"));
    if (nested)
        database->executeQuery(QStringLiteral("SAVEPOINT ") + savepoint);
    else
        database->beginTransaction();
    bool failed = !database->lastSucceeded();
    KTList made = KTList::make();
    QStringList madeNames;
    for (const KTDict& design : tables.dicts()) {
        if (failed)
            break;
        const QString name = design.string(QStringLiteral("Name"));
        if (madeNames.contains(name) || database->columnsSqlForDesign(design).isNull())
            continue;
        if (!database->createTableFromDesign(design)) {
            failed = true;
            break;
        }
        made.append(design);
        madeNames.append(name);
    }
    if (!failed) {
        if (nested)
            database->executeQuery(QStringLiteral("RELEASE ") + savepoint);
        else
            database->commit();
        failed = !database->lastSucceeded();
    }
    if (failed) {
        if (nested) {
            database->executeQuery(QStringLiteral("ROLLBACK TO ") + savepoint);
            database->executeQuery(QStringLiteral("RELEASE ") + savepoint);
        } else {
            database->rollback();
        }
        KTModalAlert::runModal(QStringLiteral("Template not added"),
                               QStringLiteral("Kelto could not add the template to the document: the database "
                                              "could not make its tables. The document is unchanged."),
                               QString(), {QStringLiteral("OK")});
        errorEnd();
        return;
    }

    target->tables().append(made);
    for (auto kind : kinds)  // the lists are shared handles: appending reaches the document's
        if (!kind.incoming.isNull())
            kind.present.append(kind.incoming);
    const KTDict relationships = archive.dict(QStringLiteral("Relationships"));
    if (!relationships.isNull() && !relationships.isEmpty()) {
        KTDict own = target->relationships();
        for (const QString& key : {QStringLiteral("Boxes"), QStringLiteral("Lines")}) {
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
