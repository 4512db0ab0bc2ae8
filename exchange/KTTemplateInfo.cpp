#include "exchange/KTTemplateInfo.h"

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

bool KTTemplateInfo::serviceAvailable() { return bool(searchSource()); }
void KTTemplateInfo::setSearchSource(SearchSource source) { searchSource() = std::move(source); }

QMap<QString, QString> KTTemplateInfo::searchField(const QString& text)
{
    if (text.isEmpty() || !searchSource())
        return {};
    const KTList reply = searchSource()(text);
    QMap<QString, QString> result;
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
