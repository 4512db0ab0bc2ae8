#include "queries/DVSearchMenuWorker.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentRights.h"
#include "core/data/KTDocumentServices.h"
#include "core/util/DVListFunctions.h"
#include "platform/KTAttributedString.h"

#include <QHash>
#include <algorithm>

namespace {

// The record's "Name" when it is a text; no text otherwise.
QString nameOf(const QVariant& element, bool* isName)
{
    const QVariant name = element.metaType().id() == qMetaTypeId<KTDict>()
                              ? element.value<KTDict>().value(QStringLiteral("Name"))
                              : QVariant();
    *isName = name.metaType().id() == QMetaType::QString;
    return *isName ? name.toString() : QString();
}

QString containsPattern(const QString& text)
{
    return QLatin1Char('*') + text + QLatin1Char('*');
}

}  // namespace

const QStringList& DVSearchMenuWorker::kinds()
{
    static const QStringList list{QStringLiteral("Tables"), QStringLiteral("Queries"), QStringLiteral("Forms"),
                                  QStringLiteral("Reports"), QStringLiteral("Scripts")};
    return list;
}

KTDict DVSearchMenuWorker::makeResults()
{
    KTDict results = KTDict::make();
    for (const QString& kind : kinds())
        results.set(kind, QVariant(KTList::make()));
    return results;
}

void DVSearchMenuWorker::append(KTDict& results, const QString& kind, const QString& name)
{
    KTList list = results.value(kind).value<KTList>();
    if (list.isNull()) {
        list = KTList::make();
        results.set(kind, QVariant(list));
    }
    list.append(name);
}

namespace {
QString singularOf(const QString& kind)
{
    static const QHash<QString, QString> singular = {{QStringLiteral("Tables"), QStringLiteral("Table")},
                                                     {QStringLiteral("Queries"), QStringLiteral("Query")},
                                                     {QStringLiteral("Forms"), QStringLiteral("Form")},
                                                     {QStringLiteral("Reports"), QStringLiteral("Report")},
                                                     {QStringLiteral("Scripts"), QStringLiteral("Script")}};
    return singular.value(kind, kind);
}
}  // namespace

KTList DVSearchMenuWorker::listForKind(KTDocumentServices* document, const QString& kind)
{
    if (!document)
        return KTList();
    if (kind == QLatin1String("Tables"))
        return document->tables();
    if (kind == QLatin1String("Queries"))
        return document->queries();
    if (kind == QLatin1String("Forms"))
        return document->forms();
    if (kind == QLatin1String("Reports"))
        return document->reports();
    if (kind == QLatin1String("Scripts"))
        return document->scripts();
    return KTList();
}

void DVSearchMenuWorker::searchString(const QString& text, KTDocumentServices* document, KTDict results,
                                      DVDataSearchThread::Outcome* unsearched)
{
    if (text.isEmpty())
        return;
    findNameString(text, document, results);
    if (text.size() < 2)
        return;
    initWithDataString(text, document, results, unsearched);
    initWithReportString(text, document, results);
    initWithDeepString(text, document, results);
}

void DVSearchMenuWorker::searchStringWithDataHits(const QString& text, KTDocumentServices* document, KTDict results,
                                                  const QStringList& dataHits)
{
    if (text.isEmpty())
        return;
    findNameString(text, document, results);
    if (text.size() < 2)
        return;
    for (const QString& table : dataHits)
        append(results, QStringLiteral("Tables"), table);
    initWithReportString(text, document, results);
    initWithDeepString(text, document, results);
}

bool DVSearchMenuWorker::holdsTypedText(const QString& type)
{
    // Media values are stored as encoded bytes, dates as seconds, yes/no as 0 or 1, the id and
    // relationship links as row numbers: none of them is text a person typed, and a LIKE over
    // encoded pictures hits nearly every table that holds one.
    static const QStringList typed{QStringLiteral("Text"), QStringLiteral("Number"), QStringLiteral("List"),
                                   QStringLiteral("Options"), QStringLiteral("File Path")};
    return typed.contains(type);
}

QList<DVDataSearchThread::Table> DVSearchMenuWorker::dataSearchTables(KTDatabase* database)
{
    QList<DVDataSearchThread::Table> tables;
    if (!database)
        return tables;
    // One walk of the designs: the first design of a name is the one its table uses.
    QHash<QString, KTDict> designs;
    for (const KTDict& design : database->design().dicts())
        if (design.contains(QStringLiteral("Name")) && !designs.contains(design.string(QStringLiteral("Name"))))
            designs.insert(design.string(QStringLiteral("Name")), design);
    for (const QString& name : database->tablesList()) {
        // A table the login may not read is not searched: its values would show through the
        // tables that hold the text (the gate under the database refuses the reading too).
        if (!KTDocumentRights::may(database->document(), KTDocumentRights::Right::Open, QStringLiteral("Table"), name))
            continue;
        DVDataSearchThread::Table table{name, {}};
        for (const KTDict& field : designs.value(name).list(QStringLiteral("Fields")).dicts())
            if (holdsTypedText(field.string(QStringLiteral("Type"))) && field.contains(QStringLiteral("Name")))
                table.columns << field.string(QStringLiteral("Name"));
        tables << table;
    }
    return tables;
}

void DVSearchMenuWorker::findNameString(const QString& text, KTDocumentServices* document, KTDict results)
{
    for (const QString& kind : kinds())
        if (results.value(kind).value<KTList>().isNull())
            results.set(kind, QVariant(KTList::make()));
    // First pass: the whole name like the text; second pass: the name containing it.
    for (const QString& pattern : {text, containsPattern(text)}) {
        for (const QString& kind : kinds()) {
            for (const QVariant& record : listForKind(document, kind)) {
                bool isName = false;
                const QString name = nameOf(record, &isName);
                if (isName && DVIsCaseInsensitiveLike(name, pattern))
                    append(results, kind, name);
            }
        }
    }
}

void DVSearchMenuWorker::initWithDataString(const QString& text, KTDocumentServices* document, KTDict results,
                                            DVDataSearchThread::Outcome* unsearched)
{
    KTDatabase* database = document ? document->database() : nullptr;
    if (!database || !database->isOpen())
        return;
    // The text is bound, never written into the statement; "%" and "_" keep their meaning as
    // LIKE wildcards, as they always had in this search.
    const std::optional<DVDataSearchThread::Outcome> found = DVDataSearchThread::tablesHoldingText(
        database->handle(), text, dataSearchTables(database), [] { return false; });
    if (!found)
        return;
    for (const QString& table : found->tables)
        append(results, QStringLiteral("Tables"), table);
    if (unsearched && !found->failed.isEmpty()) {
        if (unsearched->failed.isEmpty()) {
            unsearched->error = found->error;
            unsearched->code = found->code;
        }
        unsearched->failed << found->failed;
    }
}

QString DVSearchMenuWorker::reportPlainText(const QVariant& attributedString)
{
    if (attributedString.metaType().id() == QMetaType::QString)
        return attributedString.toString();
    if (attributedString.metaType().id() == qMetaTypeId<KTAttributedString>())
        return attributedString.value<KTAttributedString>().string();
    return QString();
}

void DVSearchMenuWorker::initWithReportString(const QString& text, KTDocumentServices* document, KTDict results)
{
    const QString pattern = containsPattern(text);
    for (const QVariant& element : listForKind(document, QStringLiteral("Reports"))) {
        bool isName = false;
        const QString name = nameOf(element, &isName);
        if (!isName || !KTDocumentRights::may(document, KTDocumentRights::Right::Open, QStringLiteral("Report"), name))
            continue;
        const QVariant value = element.value<KTDict>().value(QStringLiteral("Attributed String"));
        if (!value.isValid())
            continue;
        if (DVIsCaseInsensitiveLike(reportPlainText(value), pattern))
            append(results, QStringLiteral("Reports"), name);
    }
}

void DVSearchMenuWorker::initWithDeepString(const QString& text, KTDocumentServices* document, KTDict results)
{
    const QString pattern = containsPattern(text);
    for (const QString& kind : kinds()) {
        for (const QVariant& record : listForKind(document, kind)) {
            bool isName = false;
            const QString name = nameOf(record, &isName);
            // What an object holds is searched only where the login may open it.
            if (isName && KTDocumentRights::may(document, KTDocumentRights::Right::Open, singularOf(kind), name)
                && DVRecursiveContainsLike(record, pattern))
                append(results, kind, name);
        }
    }
}

QStringList DVSearchMenuWorker::rankedList(const KTDict& results, const QString& kind)
{
    const KTList hits = results.isNull() ? KTList() : results.value(kind).value<KTList>();
    if (hits.isNull())
        return {};
    // Names in the order of their first hit with their hit counts, counted once; then a stable
    // sort by count, most first: the order a stable sort of every hit followed by dropping
    // repeats gives.
    QHash<QString, int> counts;
    QStringList ranked;
    counts.reserve(hits.count());
    for (const QVariant& v : hits) {
        const QString name = v.toString();
        int& count = counts[name];
        if (count++ == 0)
            ranked << name;
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [&](const QString& a, const QString& b) { return counts.value(a) > counts.value(b); });
    return ranked;
}
