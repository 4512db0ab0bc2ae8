/*
 * Holds one shared list of template records with hashes over it for lookups by name and by uid.
 * Lookups first call index(), which rebuilds the hashes only when they are out of date; a merge
 * keeps them up to date as it goes, and changes made inside a record call forgetIndex(). The
 * hashes refer to the same records as the list, so a record found through them can be changed in
 * place. Searches are answered by an installed source at once or by the service later, and both
 * answers pass through mergeSearchReply().
 */
#include "exchange/KTTemplateInfo.h"

#include "exchange/KTTemplateRequest.h"
#include "exchange/KTTemplateService.h"
#include "platform/KTSettings.h"

#include <mutex>

namespace {
const QString kDownloadedTemplates = QStringLiteral("Downloaded Templates");

KTTemplateInfo::SearchSource& searchSource()
{
    // An empty function means that no source is installed, and searches go to the service.
    static KTTemplateInfo::SearchSource source;
    return source;
}

KTList settingRecords()
{
    const QVariant stored = KTDict::fromPlainValue(KTSettings::standard().value(kDownloadedTemplates));
    // A missing setting or one of another type gives an empty list, so callers can walk the result
    // without a test.
    return stored.metaType().id() == qMetaTypeId<KTList>() ? stored.value<KTList>() : KTList::make();
}
}  // namespace

KTTemplateInfo* KTTemplateInfo::sharedManager()
{
    static std::mutex lock;
    static KTTemplateInfo* shared = nullptr;
    // The lock covers the creation alone; the catalogue's own methods take none.
    std::lock_guard<std::mutex> guard(lock);
    if (!shared)
        shared = new KTTemplateInfo;
    return shared;
}

KTTemplateInfo::KTTemplateInfo() { reload(); }

void KTTemplateInfo::reload()
{
    infos_ = KTList::make();
    // Deep copies let merges change the catalogue's records without touching those read from the
    // setting.
    for (const KTDict& record : settingRecords().dicts())
        infos_.append(record.deepCopy());
    forgetIndex();
}

void KTTemplateInfo::setInfos(const KTList& infos)
{
    infos_ = infos;
    forgetIndex();
}

void KTTemplateInfo::index() const
{
    // infos() hands out the list, so growth from outside is noticed by its count. A change that
    // leaves the count as it was goes unnoticed here and needs forgetIndex().
    if (indexed_ && indexedCount_ == infos_.count())
        return;
    byName_.clear();
    byUid_.clear();
    firstNameless_ = KTDict();
    firstEmptyNamed_ = KTDict();
    for (const KTDict& record : infos_.dicts()) {
        ++recordsLookedAt_;
        const QString name = record.string(QStringLiteral("Name"));
        // The first record wins. With "A" under uid 1 and again under uid 2, the name finds uid 1,
        // while uid 2 still finds the second record.
        if (!name.isEmpty() && !byName_.contains(name))
            byName_.insert(name, record);
        else if (name.isEmpty() && firstNameless_.isNull())
            firstNameless_ = record;
        // A record with no "Name" at all counts as nameless for merging, but a lookup of the empty
        // name must find only one that holds the key.
        if (name.isEmpty() && firstEmptyNamed_.isNull() && record.contains(QStringLiteral("Name")))
            firstEmptyNamed_ = record;
        const QString uid = record.string(QStringLiteral("Uid"));
        if (!uid.isEmpty() && !byUid_.contains(uid))
            byUid_.insert(uid, record);
    }
    indexed_ = true;
    indexedCount_ = infos_.count();
}

KTList KTTemplateInfo::downloadedTemplates() const
{
    KTList result = KTList::make();
    // This reads the setting anew and not infos_, so a download recorded since the catalogue was
    // made shows up here without reload().
    for (const KTDict& record : settingRecords().dicts()) {
        ++recordsLookedAt_;
        if (record.contains(QStringLiteral("Name")) && record.contains(QStringLiteral("Uid")))
            result.append(record);
    }
    return result;
}

QString KTTemplateInfo::uidForName(const QString& name) const
{
    index();
    ++recordsLookedAt_;
    const KTDict record = name.isEmpty() ? firstEmptyNamed_ : byName_.value(name);
    return record.string(QStringLiteral("Uid"));
}

KTDict KTTemplateInfo::infoForUid(const QString& uid) const
{
    if (uid.isEmpty())
        return KTDict();
    index();
    ++recordsLookedAt_;
    return byUid_.value(uid);
}

bool KTTemplateInfo::serviceAvailable() { return bool(searchSource()) || !KTTemplateService::baseAddress().isEmpty(); }
void KTTemplateInfo::setSearchSource(SearchSource source) { searchSource() = std::move(source); }

KTTemplateInfo::Found KTTemplateInfo::searchField(const QString& text)
{
    if (text.isEmpty() || !searchSource())
        return {};
    return mergeSearchReply(searchSource()(text));
}

KTTemplateRequest* KTTemplateInfo::search(const QString& text, QObject* context, std::function<void(const Found&)> done)
{
    // The lambda's parameter count picks the overload: this form calls the one with `reached`,
    // which calls the one with `failure`, where the work is done.
    return search(text, context, [done](const Found& found, bool) { done(found); });
}

KTTemplateRequest* KTTemplateInfo::search(const QString& text, QObject* context,
                                          std::function<void(const Found&, bool reached)> done)
{
    return search(text, context, [done](const Found& found, bool reached, const QString&) { done(found, reached); });
}

KTTemplateRequest* KTTemplateInfo::search(const QString& text, QObject* context,
                                          std::function<void(const Found&, bool reached, const QString& failure)> done)
{
    if (text.isEmpty() || searchSource()) {
        // Here done runs before search() returns, so a caller must be ready for the answer before
        // it has the return value.
        done(searchField(text), true, QString());
        return nullptr;
    }
    KTTemplateRequest* request = KTTemplateService::search(text, context);
    // The request is also the receiver, so the connection, and done with it, goes away when the
    // request is destroyed.
    QObject::connect(request, &KTTemplateRequest::finished, request, [this, request, done] {
        request->deleteLater();
        // The answer was read off the window's thread; only the merge is done here.
        const QVariant read = request->succeeded() ? request->readReply() : QVariant();
        const bool reached = read.metaType().id() == qMetaTypeId<KTList>();
        // A request that succeeded with something other than a list is not reached either, yet its
        // failure text stays empty, as that text belongs to the Failed outcome.
        const QString failure = request->outcome() == KTTemplateRequest::Outcome::Failed ? request->errorText() : QString();
        done(reached ? mergeSearchReply(read.value<KTList>()) : Found(), reached, failure);
    });
    return request;
}

KTTemplateInfo::Found KTTemplateInfo::mergeSearchReply(const KTList& reply)
{
    Found result;
    index();
    bool uidsMoved = false;
    for (const KTDict& found : reply.dicts()) {
        ++recordsLookedAt_;
        const QString name = found.string(QStringLiteral("Name"));
        const QString uid = found.string(QStringLiteral("Uid"));
        // The map holds one name per uid: when a reply repeats a uid, the later name stays.
        result.insert(uid, name);
        const KTDict copy = found.deepCopy();
        // Records are matched by name and not by uid. If the list holds "Shop" with uid 1 and the
        // reply has "Shop" with uid 7, that record now carries uid 7, the list does not grow, and
        // the uid hash must be rebuilt.
        KTDict known = name.isEmpty() ? firstNameless_ : byName_.value(name);
        if (known.isNull()) {
            infos_.append(copy);
            // New records enter the hashes at once, so a second record of the same name in this
            // reply updates the first and is not appended.
            if (!name.isEmpty())
                byName_.insert(name, copy);
            else
                firstNameless_ = copy;
            if (name.isEmpty() && firstEmptyNamed_.isNull() && copy.contains(QStringLiteral("Name")))
                firstEmptyNamed_ = copy;
            if (!uid.isEmpty() && !byUid_.contains(uid))
                byUid_.insert(uid, copy);
        } else {
            const QString oldUid = known.string(QStringLiteral("Uid"));
            const bool heldName = known.contains(QStringLiteral("Name"));
            known.clear();
            known.addEntries(copy);
            // The record keeps its place and its name; a new uid (or an empty name now held or
            // no longer held) is found again by one walk once the whole reply is in.
            if (oldUid != uid || heldName != known.contains(QStringLiteral("Name")))
                uidsMoved = true;
        }
    }
    // The appended records are already in the hashes; noting the new count keeps index() from
    // rebuilding them for that growth.
    indexedCount_ = infos_.count();
    if (uidsMoved)
        forgetIndex();
    return result;
}

KTTemplateRequest* KTTemplateInfo::completeInfoForUid(const QString& uid, QObject* context,
                                                      std::function<void(const KTDict&)> done)
{
    KTDict record = infoForUid(uid);
    if (record.isNull() || record.contains(QStringLiteral("Keywords"))) {
        done(record);
        return nullptr;
    }
    KTTemplateRequest* request = KTTemplateService::info(record.string(QStringLiteral("Uid")), context);
    // The lambda is mutable because it changes its captured record, which still refers to the one
    // in the list.
    QObject::connect(request, &KTTemplateRequest::finished, request, [this, request, record, done]() mutable {
        request->deleteLater();
        const QVariant read = request->succeeded() ? request->readReply() : QVariant();
        const KTDict reply = read.metaType().id() == qMetaTypeId<KTDict>() ? read.value<KTDict>() : KTDict();
        if (!reply.isNull()) {
            // Clearing first drops keys that the reply lacks. A reply without "Keywords" leaves
            // the record incomplete, so the next call asks again.
            record.clear();
            record.addEntries(reply);
            // Its name or uid may have changed with it.
            forgetIndex();
        }
        // done is called after a failure too; the downloader relies on this to record and merge a
        // template whose details could not be fetched.
        done(record);
    });
    return request;
}
