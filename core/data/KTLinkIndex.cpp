#include "core/data/KTLinkIndex.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTLinkIndexBuilder.h"
#include "core/data/KTTableGate.h"
#include "core/data/KTTableName.h"

#include <QHash>
#include <QScopeGuard>
#include <algorithm>
#include <charconv>
#include <limits>
#include <cstring>
#include <sqlite3.h>
#include <utility>
#include <vector>

const QString KTLinkIndex::kListsTable = QStringLiteral("DV_LinkLists");
const QString KTLinkIndex::kEntriesTable = QStringLiteral("DV_LinkIndex");

namespace {

const QString kTriggerPrefix = QStringLiteral("DV_LinkIndex_");

// A list value (an SQL expression) as a JSON array of its ids: '[]' for a list that reads as
// empty, '["?"]' for one that is no list of JSON values. Each element counts as its id when it
// is an integer, else as '?' (every id): a token of the list that is the decimal text of an id
// is always an integer element, since no other JSON value holds a comma.
QString asArray(const QString& value)
{
    return QStringLiteral("(CASE WHEN %1 IS NULL OR %1 IN ('', '<null>', '(null)') THEN '[]' "
                          "WHEN json_valid('[' || %1 || ']') THEN '[' || %1 || ']' ELSE '[\"?\"]' END)")
        .arg(value);
}

// The builders of the open databases (made on the window's thread, used there only).
QHash<KTDatabase*, KTLinkIndexBuilder*>& builders()
{
    static auto* all = new QHash<KTDatabase*, KTLinkIndexBuilder*>;
    return *all;
}

KTLinkIndexBuilder& builderOf(KTDatabase* database)
{
    KTLinkIndexBuilder*& builder = builders()[database];
    if (!builder)
        builder = new KTLinkIndexBuilder(database);
    return *builder;
}

const QString kElement = QStringLiteral("CASE WHEN type = 'integer' THEN value ELSE '?' END");

// The id a list token is the decimal text of ("12", never "012", "+12" or " 12").
bool idOfToken(const char* begin, const char* end, qint64* id)
{
    if (begin == end)
        return false;
    const auto [stop, error] = std::from_chars(begin, end, *id);
    if (error != std::errc() || stop != end)
        return false;
    char text[24];
    const auto written = std::to_chars(text, text + sizeof text, *id);
    return written.ptr - text == end - begin && std::memcmp(text, begin, size_t(end - begin)) == 0;
}

bool idOfText(const QString& text, qint64* id)
{
    const QByteArray utf8 = text.toUtf8();
    return idOfToken(utf8.constData(), utf8.constData() + utf8.size(), id);
}

}  // namespace

bool KTLinkIndex::isOwnTrigger(const QString& name)
{
    return KTTableName::startsWith(name, kTriggerPrefix);
}

QStringList KTLinkIndex::triggerNames(qint64 list)
{
    QStringList names;
    for (const char* kind : {"insert", "append", "update", "delete"})
        names << kTriggerPrefix + QString::number(list) + QLatin1Char('_') + QLatin1String(kind);
    return names;
}

QStringList KTLinkIndex::triggerStatements(qint64 list, const QString& table, const QString& field)
{
    const QStringList names = triggerNames(list);
    const QString t = DBDatabase::quoteIdentifier(table);
    const QString newList = QStringLiteral("NEW.") + DBDatabase::quoteIdentifier(field);
    const QString oldList = QStringLiteral("OLD.") + DBDatabase::quoteIdentifier(field);
    const QString number = QString::number(list);
    // The ids of a list go in as entries of the row (the ids already there stay).
    auto add = [&](const QString& array) {
        return QStringLiteral("INSERT OR IGNORE INTO `%1` (`list`, `linked`, `holder`) SELECT %2, %3, NEW.`id` FROM "
                              "json_each(%4);")
            .arg(kEntriesTable, number, kElement, array);
    };
    // A list that only grew at its end (a link added) gives only its new ids.
    const QString appended = QStringLiteral("OLD.`id` IS NEW.`id` AND coalesce(substr(%1, 1, length(%2) + 1) = %2 || ',', 0)")
                                 .arg(newList, oldList);
    return {
        QStringLiteral("CREATE TRIGGER \"%1\" AFTER INSERT ON %2 BEGIN %3 END").arg(names[0], t, add(asArray(newList))),
        QStringLiteral("CREATE TRIGGER \"%1\" AFTER UPDATE OF %2 ON %3 WHEN %4 BEGIN %5 END")
            .arg(names[1], DBDatabase::quoteIdentifier(field), t, appended,
                 add(asArray(QStringLiteral("substr(%1, length(%2) + 2)").arg(newList, oldList)))),
        QStringLiteral("CREATE TRIGGER \"%1\" AFTER UPDATE OF %2, `id` ON %3 WHEN (OLD.`id` IS NOT NEW.`id` OR %4 IS NOT %5) "
                       "AND NOT (%6) BEGIN %7 END")
            .arg(names[2], DBDatabase::quoteIdentifier(field), t, oldList, newList, appended, add(asArray(newList))),
        QStringLiteral("CREATE TRIGGER \"%1\" AFTER DELETE ON %2 BEGIN DELETE FROM `%3` WHERE `list` = %4 AND `holder` = "
                       "OLD.`id` AND `linked` IN (SELECT %5 FROM json_each(%6)); END")
            .arg(names[3], t, kEntriesTable, number, kElement, asArray(oldList)),
    };
}

bool KTLinkIndex::exists(KTDatabase* database, bool* failed)
{
    const std::vector<qint64> count = database->integersForQuery(
        QStringLiteral("SELECT count(*) FROM main.sqlite_schema WHERE type = 'table' AND name IN (?, ?)"),
        {kListsTable, kEntriesTable});
    *failed = !database->lastSucceeded();
    return !*failed && !count.empty() && count.front() == 2;
}

bool KTLinkIndex::standing(KTDatabase* database, qint64 list, const QString& table, const QString& field, bool* ok)
{
    const QStringList names = triggerNames(list);
    const DBCursorRef triggers = database->executeQuery(
        QStringLiteral("SELECT `name`, `sql` FROM main.sqlite_schema WHERE type = 'trigger' AND name IN (?, ?, ?, ?)"),
        {names[0], names[1], names[2], names[3]});
    *ok = bool(triggers);
    if (!triggers)
        return false;
    QHash<QString, QString> stored;
    for (int t = 0; t < triggers->rowCount(); ++t)
        stored.insert(triggers->rowAtIndex(t).stringAt(0), triggers->rowAtIndex(t).stringAt(1));
    const QStringList made = triggerStatements(list, table, field);
    for (int t = 0; t < names.size(); ++t)
        if (stored.value(names[t]) != made[t])
            return false;
    return true;
}

bool KTLinkIndex::drop(KTDatabase* database, qint64 list)
{
    // What was read for it is of no use any more.
    if (KTLinkIndexBuilder* builder = builders().value(database))
        builder->reset();
    for (const QString& name : triggerNames(list)) {
        database->executeQuery(QStringLiteral("DROP TRIGGER IF EXISTS main.\"%1\"").arg(name));
        if (!database->lastSucceeded())
            return false;
    }
    database->executeQuery(QStringLiteral("DELETE FROM `%1` WHERE `list` = ?").arg(kEntriesTable), {list});
    if (!database->lastSucceeded())
        return false;
    database->executeQuery(QStringLiteral("DELETE FROM `%1` WHERE `id` = ?").arg(kListsTable), {list});
    return database->lastSucceeded();
}

bool KTLinkIndex::readRows(KTDatabase* database, const QString& table, const QString& field, qint64 after, int rows,
                           std::vector<std::pair<qint64, qint64>>* entries, std::optional<qint64>* last)
{
    last->reset();
    int read = 0;
    sqlite3* handle = database->handle();
    // Each row's list read as the link store reads it: ids separated by commas.
    const QByteArray select = QStringLiteral("SELECT `id`, %1 FROM %2 WHERE `id` > ? ORDER BY `id` LIMIT ?")
                                  .arg(DBDatabase::quoteIdentifier(field), DBDatabase::qualifiedName(table))
                                  .toUtf8();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(handle, select.constData(), int(select.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        return false;
    sqlite3_bind_int64(stmt, 1, after);
    sqlite3_bind_int(stmt, 2, rows);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const qint64 holder = sqlite3_column_int64(stmt, 0);
        if (++read == rows)
            *last = holder;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        if (!text)
            continue;
        const char* end = text + sqlite3_column_bytes(stmt, 1);
        for (const char* start = text; start <= end;) {
            const char* comma = std::find(start, end, ',');
            qint64 id = 0;
            if (idOfToken(start, comma, &id))
                entries->emplace_back(id, holder);
            start = comma + 1;
        }
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

bool KTLinkIndex::writeEntries(KTDatabase* database, qint64 list, const std::vector<std::pair<qint64, qint64>>& entries,
                               bool whole)
{
    // A lock another program holds is not waited for: the slice comes again later.
    const int wait = database->lockWait();
    database->setLockWait(0);
    const auto restore = qScopeGuard([&] { database->setLockWait(wait); });
    if (!database->beginTransaction())
        return false;
    sqlite3* handle = database->handle();
    const QByteArray insert =
        QStringLiteral("INSERT OR IGNORE INTO `%1` (`list`, `linked`, `holder`) VALUES (?, ?, ?)").arg(kEntriesTable).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    bool written = sqlite3_prepare_v2(handle, insert.constData(), int(insert.size()), &stmt, nullptr) == SQLITE_OK;
    sqlite3_bind_int64(stmt, 1, list);
    for (size_t i = 0; written && i < entries.size(); ++i) {
        sqlite3_bind_int64(stmt, 2, entries[i].first);
        sqlite3_bind_int64(stmt, 3, entries[i].second);
        written = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    if (written && whole) {
        database->executeQuery(QStringLiteral("UPDATE `%1` SET `pending` = NULL WHERE `id` = ?").arg(kListsTable), {list});
        written = database->lastSucceeded();
    }
    if (written && database->commit())
        return true;
    database->rollback();
    return false;
}

KTLinkIndex::Slice KTLinkIndex::nextToBuild(KTDatabase* database, Building* building)
{
    bool unread = false;
    if (!exists(database, &unread))
        return unread ? Later : Done;
    const DBCursorRef pending = database->executeQuery(
        QStringLiteral("SELECT `id`, `tableName`, `fieldName` FROM `%1` WHERE `pending` IS NOT NULL ORDER BY `id`").arg(kListsTable));
    if (!pending)
        return Later;
    for (int i = 0; i < pending->rowCount(); ++i) {
        const DBRow row = pending->rowAtIndex(i);
        const qint64 list = row.stringAt(0).toLongLong();
        bool ok = false;
        // One that does not stand is made anew when it is next asked for.
        if (standing(database, list, row.stringAt(1), row.stringAt(2), &ok)) {
            *building = Building{list, row.stringAt(1), row.stringAt(2)};
            return More;
        }
        if (!ok)
            return Later;
    }
    return Done;
}

qint64 KTLinkIndex::ensure(KTDatabase* database, const QString& table, const QString& field, std::optional<qint64>* pending,
                           QString* error)
{
    // The document's own bookkeeping, made and mended whatever the login may design.
    KTTableGate::Trusted trust;
    auto failed = [&] {
        *error = database->lastFailureText();
        return qint64(-1);
    };
    bool unread = false;
    if (!exists(database, &unread)) {
        if (unread)
            return failed();
        database->executeQuery(QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` (`id` INTEGER PRIMARY KEY, `tableName` TEXT "
                                              "NOT NULL, `fieldName` TEXT NOT NULL, `pending` INTEGER)")
                                   .arg(kListsTable));
        if (!database->lastSucceeded())
            return failed();
        database->executeQuery(QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` (`list` INTEGER NOT NULL, `linked` INTEGER NOT "
                                              "NULL, `holder` INTEGER NOT NULL, PRIMARY KEY (`list`, `linked`, `holder`)) "
                                              "WITHOUT ROWID")
                                   .arg(kEntriesTable));
        if (!database->lastSucceeded())
            return failed();
    }
    const DBCursorRef known =
        database->executeQuery(QStringLiteral("SELECT `id`, `tableName`, `fieldName`, `pending` FROM `%1`").arg(kListsTable));
    if (!known)
        return failed();
    // The field's own index first. An index stands while its four triggers stand as they were
    // made: one dropped with its table (a design rebuilt by another program), renamed with it, or
    // changed, missed writes. When the field's does not stand, every index that does not is
    // dropped (one of a table renamed since would keep its triggers busy for nothing), and the
    // field's is made anew.
    for (const bool tidying : {false, true}) {
        for (int i = 0; i < known->rowCount(); ++i) {
            const DBRow row = known->rowAtIndex(i);
            const bool ours = KTTableName::same(row.stringAt(1), table) && KTTableName::same(row.stringAt(2), field);
            if (ours == tidying)
                continue;
            const qint64 list = row.stringAt(0).toLongLong();
            bool ok = false;
            const bool stands = standing(database, list, row.stringAt(1), row.stringAt(2), &ok);
            if (!ok)
                return failed();
            if (stands && !tidying) {
                if (!row.isNullAt(3)) {
                    *pending = row.stringAt(3).toLongLong();
                    wakeBuilder(database);
                }
                return list;
            }
            if (!stands && !drop(database, list))
                return failed();
        }
    }
    // Every row stored now is read in later; what is written from now on, the triggers index.
    const qint64 all = std::numeric_limits<qint64>::min();
    database->executeQuery(
        QStringLiteral("INSERT INTO `%1` (`tableName`, `fieldName`, `pending`) VALUES (?, ?, ?)").arg(kListsTable),
        {table, field, all});
    if (!database->lastSucceeded())
        return failed();
    const qint64 list = database->lastInsertRowId();
    for (const QString& statement : triggerStatements(list, table, field)) {
        database->executeQuery(statement);
        if (!database->lastSucceeded())
            return failed();
    }
    *pending = all;
    wakeBuilder(database);
    return list;
}

bool KTLinkIndex::takeRowsNaming(KTDatabase* database, const QString& table, const QString& field, const QString& id,
                                 QStringList* rows, QString* error)
{
    rows->clear();
    // Rows whose lists are looked at one by one (all of them for an id no index entry can name).
    auto scan = [&](qint64 after) {
        const DBCursorRef cursor = database->executeQuery(
            QStringLiteral("SELECT `id` FROM %1 WHERE `id` > ? AND instr(',' || %2 || ',', ',' || ? || ',') > 0")
                .arg(DBDatabase::qualifiedName(table), DBDatabase::quoteIdentifier(field)),
            {after, id});
        if (!cursor) {
            *error = database->lastFailureText();
            return false;
        }
        for (int i = 0; i < cursor->rowCount(); ++i)
            if (!rows->contains(cursor->rowAtIndex(i).stringAt(0)))
                rows->append(cursor->rowAtIndex(i).stringAt(0));
        return true;
    };
    qint64 number = 0;
    if (!idOfText(id, &number))
        return scan(std::numeric_limits<qint64>::min());
    std::optional<qint64> pending;
    const qint64 list = ensure(database, table, field, &pending, error);
    if (list < 0)
        return false;
    const std::vector<qint64> holders = database->integersForQuery(
        QStringLiteral("SELECT `holder` FROM `%1` WHERE `list` = ? AND `linked` IN (?, '?')").arg(kEntriesTable),
        {list, number});
    if (database->lastSucceeded())
        database->executeQuery(QStringLiteral("DELETE FROM `%1` WHERE `list` = ? AND `linked` = ?").arg(kEntriesTable),
                               {list, number});
    if (!database->lastSucceeded()) {
        *error = database->lastFailureText();
        return false;
    }
    for (const qint64 holder : holders)
        rows->append(QString::number(holder));
    // Until the rows stored before the index are all in it, every row is looked at.
    return !pending || scan(std::numeric_limits<qint64>::min());
}

bool KTLinkIndex::forgetLists(KTDatabase* database, const QString& table, const QString& field)
{
    KTTableGate::Trusted trust;
    bool unread = false;
    if (!exists(database, &unread))
        return !unread;
    const std::vector<qint64> lists = database->integersForQuery(
        QStringLiteral("SELECT `id` FROM `%1` WHERE `tableName` = ? COLLATE NOCASE AND (? IS NULL OR `fieldName` = ? "
                       "COLLATE NOCASE)")
            .arg(kListsTable),
        {table, field.isNull() ? QVariant() : QVariant(field), field.isNull() ? QVariant() : QVariant(field)});
    if (!database->lastSucceeded())
        return false;
    for (const qint64 list : lists)
        if (!drop(database, list))
            return false;
    return true;
}

KTLinkIndex::Slice KTLinkIndex::buildSlice(KTDatabase* database, int rows)
{
    // Only in a transaction of its own: never inside someone else's (a script's, an import's),
    // nor over a failure someone is still to read.
    if (!database || !database->isOpen() || database->inTransaction() || !database->lastSucceeded())
        return Later;
    const auto leaveSucceeded = qScopeGuard([database] {
        if (!database->lastSucceeded())
            database->executeQuery(QStringLiteral("SELECT 1"));
    });
    KTTableGate::Trusted trust;
    return builderOf(database).step(rows);
}

void KTLinkIndex::wakeBuilder(KTDatabase* database)
{
    builderOf(database).wake();
}

void KTLinkIndex::stopBuilding(KTDatabase* database)
{
    delete builders().take(database);
}

bool KTLinkIndex::isBuilding(KTDatabase* database)
{
    const KTLinkIndexBuilder* builder = builders().value(database);
    return builder && builder->isRunning();
}
