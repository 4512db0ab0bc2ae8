#include "exchange/KTTemplateInfo.h"

#include "exchange/KTTemplateRequest.h"
#include "exchange/KTTemplateService.h"
#include "platform/KTSettings.h"

#include <mutex>

namespace {
const QString kDownloadedTemplates = QStringLiteral("Downloaded Templates");

KTTemplateInfo::SearchSource& searchSource()
{
    static KTTemplateInfo::SearchSource source;
    return source;
}

KTList settingRecords()
{
    const QVariant stored = KTDict::fromPlainValue(KTSettings::standard().value(kDownloadedTemplates));
    return stored.metaType().id() == qMetaTypeId<KTList>() ? stored.value<KTList>() : KTList::make();
}
}  // namespace

KTTemplateInfo* KTTemplateInfo::sharedManager()
{
    static std::mutex lock;
    static KTTemplateInfo* shared = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (!shared)
        shared = new KTTemplateInfo;
    return shared;
}

KTTemplateInfo::KTTemplateInfo() { reload(); }

void KTTemplateInfo::reload()
{
    infos_ = KTList::make();
    for (const KTDict& record : settingRecords().dicts())
        infos_.append(record.deepCopy());
}

KTList KTTemplateInfo::downloadedTemplates() const
{
    KTList result = KTList::make();
    for (const KTDict& record : settingRecords().dicts())
        if (record.contains(QStringLiteral("Name")) && record.contains(QStringLiteral("Uid")))
            result.append(record);
    return result;
}

QString KTTemplateInfo::uidForName(const QString& name) const
{
    for (const KTDict& record : infos_.dicts())
        if (record.contains(QStringLiteral("Name")) && record.string(QStringLiteral("Name")) == name)
            return record.string(QStringLiteral("Uid"));
    return QString();
}

KTDict KTTemplateInfo::infoForUid(const QString& uid) const
{
    if (uid.isEmpty())
        return KTDict();
    for (const KTDict& record : infos_.dicts())
        if (record.string(QStringLiteral("Uid")) == uid)
            return record;
    return KTDict();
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
    return search(text, context, [done](const Found& found, bool) { done(found); });
}

KTTemplateRequest* KTTemplateInfo::search(const QString& text, QObject* context,
                                          std::function<void(const Found&, bool reached)> done)
{
    if (text.isEmpty() || searchSource()) {
        done(searchField(text), true);
        return nullptr;
    }
    KTTemplateRequest* request = KTTemplateService::search(text, context);
    QObject::connect(request, &KTTemplateRequest::finished, request, [this, request, done] {
        request->deleteLater();
        const std::optional<KTList> reply =
            request->succeeded() ? KTTemplateService::recordsFromReply(request->body()) : std::nullopt;
        done(reply ? mergeSearchReply(*reply) : Found(), reply.has_value());
    });
    return request;
}

KTTemplateInfo::Found KTTemplateInfo::mergeSearchReply(const KTList& reply)
{
    Found result;
    for (const KTDict& found : reply.dicts()) {
        result.insert(found.string(QStringLiteral("Uid")), found.string(QStringLiteral("Name")));
        KTDict known;
        for (const KTDict& record : infos_.dicts())
            if (record.string(QStringLiteral("Name")) == found.string(QStringLiteral("Name"))) {
                known = record;
                break;
            }
        if (known.isNull()) {
            infos_.append(found.deepCopy());
        } else {
            known.clear();
            known.addEntries(found.deepCopy());
        }
    }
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
    QObject::connect(request, &KTTemplateRequest::finished, request, [request, record, done]() mutable {
        request->deleteLater();
        const KTDict reply = request->succeeded() ? KTTemplateService::recordFromReply(request->body()) : KTDict();
        if (!reply.isNull()) {
            record.clear();
            record.addEntries(reply.deepCopy());
        }
        done(record);
    });
    return request;
}
