/*
 * Notes which records each object list holds and later works out how the lists differ from that
 * note. Recording replaces the whole note, while comparing only reads it, so a caller that accepts
 * a difference must record again or the next comparison reports it once more. Records are matched
 * by identity first and by name second, which tells a rename from a replacement.
 */
#include "document/KTObjectLedger.h"

#include "core/data/KTTableName.h"

#include <QSet>

namespace {
const QString kName = QStringLiteral("Name");
}

void KTObjectLedger::record(const QList<Kind>& kinds)
{
    entries_.clear();
    for (const Kind& kind : kinds) {
        QList<Entry>& entries = entries_[kind.singular];
        if (kind.list.isNull())
            continue;
        for (int i = 0; i < kind.list.count(); ++i) {
            const KTDict record = kind.list.dictAt(i);
            // The name is noted apart from the record, since a rename edits the same record in
            // place and would leave no old name to compare.
            if (!record.isNull())
                entries.append({record, record.string(kName), i});
        }
    }
    recorded_ = true;
}

void KTObjectLedger::clear()
{
    entries_.clear();
    recorded_ = false;
}

QList<KTObjectLedger::Change> KTObjectLedger::changes(const QList<Kind>& kinds) const
{
    QList<Change> found;
    if (!recorded_)
        return found;
    for (const Kind& kind : kinds) {
        const QList<Entry> noted = entries_.value(kind.singular);
        // These pointers, and those in gone, refer into the local copy noted, which must stay
        // unchanged while they are used.
        QHash<const void*, const Entry*> byIdentity;
        for (const Entry& entry : noted)
            byIdentity.insert(entry.record.identity(), &entry);
        QSet<const void*> present;
        QList<KTDict> fresh;
        const int count = kind.list.isNull() ? 0 : kind.list.count();
        for (int i = 0; i < count; ++i) {
            const KTDict record = kind.list.dictAt(i);
            if (record.isNull())
                continue;
            present.insert(record.identity());
            const Entry* entry = byIdentity.value(record.identity());
            if (!entry)
                fresh.append(record);
            else if (record.string(kName) != entry->name)
                found.append({Change::Renamed, kind.singular, record, KTDict(), entry->name, record.string(kName), i});
        }
        QList<const Entry*> gone;
        for (const Entry& entry : noted)
            if (!present.contains(entry.record.identity()))
                gone.append(&entry);
        for (const KTDict& record : fresh) {
            const QString name = record.string(kName);
            int same = -1;
            // A table is the same table when SQLite takes the two names for one.
            const bool table = kind.singular == QLatin1String("Table");
            for (int g = 0; g < gone.size() && same < 0; ++g)
                if (table ? KTTableName::same(gone[g]->name, name) : gone[g]->name.compare(name, Qt::CaseInsensitive) == 0)
                    same = g;
            if (same >= 0) {
                found.append({Change::Replaced, kind.singular, record, gone[same]->record, gone[same]->name, name,
                              gone[same]->index});
                // One lost record answers for one new record: a second newcomer of that name is
                // reported as Added.
                gone.removeAt(same);
            } else {
                found.append({Change::Added, kind.singular, record, KTDict(), QString(), name, -1});
            }
        }
        // Removals come in rising index order, so that putting them back one by one restores their
        // places: B (1) and D (3) lost from A B C D E go in at 1, then at 3.
        for (const Entry* entry : gone)
            found.append({Change::Removed, kind.singular, entry->record, KTDict(), entry->name, QString(), entry->index});
    }
    return found;
}
