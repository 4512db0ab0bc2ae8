#include "exchange/KTTemplateMerge.h"
#include "core/data/KTTableName.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentRights.h"
#include "core/data/KTDocumentServices.h"
#include "platform/KTEnvironment.h"
#include "platform/KTModalAlert.h"
#include "shell/sourcelist/KTNewSourceList.h"

namespace {
// Whether a name of the template's list is one the document already uses.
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

QStringList namesOf(const KTList& list)
{
    QStringList names;
    for (const KTDict& record : list.dicts())
        names << record.string(QStringLiteral("Name"));
    return names;
}
}  // namespace

// Records that are not dictionaries and table or field names outside the name rule refuse the
// whole template. A field without a name is not refused here: the database leaves that one
// table out.
QString KTTemplateMerge::templateFault(const KTDict& archive)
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
        if (!KTTableName::isSuitable(name) || isInternalName(name))
            return QStringLiteral("The table name \"%1\" is not allowed.").arg(name.left(64));
        for (const KTDict& field : table.list(QStringLiteral("Fields")).dicts()) {
            const QString fieldName = field.string(QStringLiteral("Name"));
            if (!fieldName.isEmpty() && (!DBDatabase::followsNameRule(fieldName) || isInternalName(fieldName)))
                return QStringLiteral("The field name \"%1\" is not allowed.").arg(fieldName.left(64));
        }
    }
    return QString();
}

bool KTTemplateMerge::isAcceptable(const KTDict& archive)
{
    const QString fault = templateFault(archive);
    if (fault.isEmpty())
        return true;
    KTModalAlert::runModal(QStringLiteral("Template not added"),
                           QStringLiteral("Kelto could not add the template to the document. ") + fault, QString(),
                           {QStringLiteral("OK")});
    return false;
}

bool KTTemplateMerge::merge(const KTDict& archive, KTDocumentServices* target)
{
    if (!target || !target->database() || !isAcceptable(archive))
        return false;
    // The open tabs' unsaved work reaches the lists first (a new script takes its name there),
    // so that the names are checked against it and the refresh at the end keeps it.
    target->cleanUpAll();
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
        return false;
    }

    // The login must be allowed to create every kind of object the template brings: all or
    // nothing, and the document says what was refused.
    const struct {
        const char* singular;
        KTList incoming;
    } brought[] = {{"Table", tables}, {"Query", kinds[0].incoming}, {"Form", kinds[1].incoming},
                   {"Report", kinds[2].incoming}, {"Script", kinds[3].incoming}};
    for (const auto& kind : brought)
        if (!kind.incoming.isNull() && kind.incoming.count() > 0
            && !KTDocumentRights::check(target, KTDocumentRights::Right::Create, QString::fromLatin1(kind.singular)))
            return false;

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
        const QString why = database->lastFailureText();
        if (nested) {
            database->executeQuery(QStringLiteral("ROLLBACK TO ") + savepoint);
            database->executeQuery(QStringLiteral("RELEASE ") + savepoint);
        } else {
            database->rollback();
        }
        KTModalAlert::runModal(QStringLiteral("Template not added"),
                               QStringLiteral("Kelto could not add the template to the document: the database "
                                              "could not make its tables. The document is unchanged."),
                               why, {QStringLiteral("OK")});
        return false;
    }

    // Every object joins the document through the document, which checked the rights above.
    for (const KTDict& design : made.dicts())
        target->addObject(QStringLiteral("Tables"), design);
    for (const auto& kind : brought)
        if (QLatin1String(kind.singular) != QLatin1String("Table") && !kind.incoming.isNull())
            for (const KTDict& record : kind.incoming.dicts())
                target->addObject(QString::fromLatin1(kind.singular), record);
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
    return true;
}

void KTTemplateMerge::finishMerge(KTDocumentServices* target)
{
    if (!target)
        return;
    if (target->database())
        target->database()->auditRelationships();
    if (target->sourceList())
        target->sourceList()->expandAll();
}
