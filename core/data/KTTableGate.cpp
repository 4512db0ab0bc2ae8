#include "core/data/KTTableGate.h"

#include "core/data/KTLinkIndex.h"
#include "core/data/KTTableName.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

QString gateKey(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QMutex& registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, KTTableGate*>& registry()
{
    // Never destroyed, as its gates: a connection may still point at one as the program ends.
    static auto* const gates = new QHash<QString, KTTableGate*>;
    return *gates;
}

// The trusted scopes of this thread, innermost last; an empty list trusts every table.
thread_local std::vector<QStringList> trustedScopes;
thread_local std::optional<KTTableGate::Refusal> lastRefusalHere;
// The table a DROP TABLE being prepared on this thread removes: SQLite asks for its rows'
// deletion next, which the drop's own right covers.
thread_local QString droppingHere;

// What this thread last decided for a gate's rules: the right over a table, keyed by the right
// and the table's name as SQLite gives it. SQLite asks once per column a statement names, and a
// program prepares the same few statements over and over; the rules' generation empties it.
struct DecisionMemo {
    struct Entry {
        int right;
        std::string table;
        bool allowed;
    };
    const KTTableGate* gate = nullptr;
    quint64 generation = 0;
    std::vector<Entry> entries;  // few: the tables a thread's statements name
};
thread_local DecisionMemo decisionMemo;

QString text(const char* chars)
{
    return chars ? QString::fromUtf8(chars) : QString();
}

// One table to SQLite: ASCII letters without regard to case, every other character exactly.
bool sameName(const QString& a, const QString& b) { return KTTableName::same(a, b); }

bool trusts(const QString& table)
{
    for (const QStringList& scope : trustedScopes) {
        if (scope.isEmpty())
            return true;
        for (const QString& name : scope)
            if (sameName(name, table))
                return true;
    }
    return false;
}

}  // namespace

KTTableGate* KTTableGate::forPath(const QString& path)
{
    if (path.isEmpty() || path == QLatin1String(":memory:"))
        return nullptr;
    const QString key = gateKey(path);
    QMutexLocker lock(&registryMutex());
    KTTableGate*& gate = registry()[key];
    if (!gate)
        gate = new KTTableGate;  // kept for the program's life: connections point at it
    return gate;
}

KTTableGate* KTTableGate::find(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    const QString key = gateKey(path);
    QMutexLocker lock(&registryMutex());
    return registry().value(key);
}

void KTTableGate::install(sqlite3* db, const QString& path)
{
    if (!db)
        return;
    if (KTTableGate* gate = find(path))
        sqlite3_set_authorizer(db, &KTTableGate::authorize, gate);
}

bool KTTableGate::setRules(const KTLoginRules& rules)
{
    QMutexLocker lock(&mutex_);
    if (rules_ == rules)
        return false;
    rules_ = rules;
    everything_.store(rules.mode() == KTLoginRules::Mode::Everything, std::memory_order_release);
    generation_.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

KTLoginRules KTTableGate::rules() const
{
    QMutexLocker lock(&mutex_);
    return rules_;
}

bool KTTableGate::allows(Right right, const QString& table) const
{
    QMutexLocker lock(&mutex_);
    return rules_.allows(right, QStringLiteral("Table"), table);
}

void KTTableGate::setRefusalListener(RefusalListener listener)
{
    QMutexLocker lock(&mutex_);
    listener_ = std::move(listener);
}

std::optional<KTTableGate::Refusal> KTTableGate::lastRefusal() { return lastRefusalHere; }

void KTTableGate::clearLastRefusal() { lastRefusalHere.reset(); }

KTTableGate::Trusted::Trusted() { trustedScopes.push_back(QStringList()); }

KTTableGate::Trusted::Trusted(const QStringList& tables)
{
    // A scope of no table at all trusts nothing, not everything.
    trustedScopes.push_back(tables.isEmpty() ? QStringList{QStringLiteral("\x01")} : tables);
}

KTTableGate::Trusted::~Trusted() { trustedScopes.pop_back(); }

QString KTTableGate::verb(Right right)
{
    switch (right) {
    case Right::Open: return QStringLiteral("read");
    case Right::Write: return QStringLiteral("change the data of");
    case Right::Create: return QStringLiteral("create");
    case Right::Delete: return QStringLiteral("delete");
    case Right::Design: return QStringLiteral("change the design of");
    case Right::Rename: return QStringLiteral("rename");
    case Right::Administer: return QStringLiteral("administer");
    }
    return QString();
}

bool KTTableGate::isBookkeeping(const QString& table) { return KTTableName::isBookkeeping(table); }

int KTTableGate::authorize(void* gate, int action, const char* a, const char* b, const char* database, const char*)
{
    auto* self = static_cast<KTTableGate*>(gate);
    return self ? self->decide(action, a, b, database) : SQLITE_OK;
}

int KTTableGate::refuse(Right right, const QString& table)
{
    lastRefusalHere = Refusal{right, table};
    RefusalListener listener;
    {
        QMutexLocker lock(&mutex_);
        listener = listener_;
    }
    if (listener)
        listener(right, table);
    return SQLITE_DENY;
}

int KTTableGate::decide(int action, const char* a, const char* b, const char* database)
{
    const QString dropping = std::exchange(droppingHere, QString());
    if (everything_.load(std::memory_order_acquire))
        return SQLITE_OK;
    // Temporary objects belong to the connection that made them from what it was allowed to read.
    if (database && qstricmp(database, "temp") == 0)
        return SQLITE_OK;
    auto rules = [this] {
        QMutexLocker lock(&mutex_);
        return rules_;
    };
    auto tableRight = [&](Right right, const QString& table) {
        if (table.isEmpty() || isBookkeeping(table) || trusts(table))
            return SQLITE_OK;
        return rules().allows(right, QStringLiteral("Table"), table) ? SQLITE_OK : refuse(right, table);
    };
    // Reads and writes of rows, the statements a program prepares most: decided once per thread,
    // table and right while the rules stay the same. Trust is of the moment and asked each time.
    auto rowRight = [&](Right right, const char* raw) {
        if (!raw || !*raw)
            return SQLITE_OK;
        if (!trustedScopes.empty())
            return tableRight(right, text(raw));
        const quint64 generation = generation_.load(std::memory_order_acquire);
        if (decisionMemo.gate != this || decisionMemo.generation != generation) {
            decisionMemo.gate = this;
            decisionMemo.generation = generation;
            decisionMemo.entries.clear();
        }
        for (const DecisionMemo::Entry& known : decisionMemo.entries)
            if (known.right == int(right) && known.table == raw)
                return known.allowed ? SQLITE_OK : refuse(right, text(raw));
        const QString table = text(raw);
        const bool allowed = isBookkeeping(table) || rules().allows(right, QStringLiteral("Table"), table);
        if (decisionMemo.entries.size() >= 64)
            decisionMemo.entries.erase(decisionMemo.entries.begin());
        decisionMemo.entries.push_back({int(right), raw, allowed});
        return allowed ? SQLITE_OK : refuse(right, table);
    };
    auto administrator = [&](const QString& table) {
        if (!trustedScopes.empty() && trustedScopes.back().isEmpty())
            return SQLITE_OK;
        return rules().allows(Right::Administer) ? SQLITE_OK : refuse(Right::Administer, table);
    };
    switch (action) {
    case SQLITE_READ:
        // json_each() and json_tree() read only the text they are given (a list of ids).
        if (a && (qstricmp(a, "json_each") == 0 || qstricmp(a, "json_tree") == 0))
            return SQLITE_OK;
        return rowRight(Right::Open, a);
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
        return rowRight(Right::Write, a);
    case SQLITE_DELETE:
        if (!dropping.isEmpty() && sameName(dropping, text(a))) {
            droppingHere = dropping;  // the drop goes on deleting (its counter, its indexes)
            return SQLITE_OK;
        }
        return rowRight(Right::Write, a);
    case SQLITE_CREATE_TABLE:
        return tableRight(Right::Create, text(a));
    case SQLITE_DROP_TABLE: {
        const int decision = tableRight(Right::Delete, text(a));
        if (decision == SQLITE_OK)
            droppingHere = text(a);
        return decision;
    }
    case SQLITE_ALTER_TABLE:
        return tableRight(Right::Design, text(b));
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
        return tableRight(Right::Design, text(b));
    case SQLITE_DROP_TRIGGER:
        // The link index's triggers go with their table (a drop, a design rebuilt) whoever may
        // drop or design it; they are made only by the program itself.
        if (KTLinkIndex::isOwnTrigger(text(a)))
            return SQLITE_OK;
        [[fallthrough]];
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return administrator(text(action == SQLITE_CREATE_TRIGGER || action == SQLITE_DROP_TRIGGER ? b : a));
    case SQLITE_PRAGMA:
        if (sameName(text(a), QStringLiteral("writable_schema")) && b)
            return administrator(QString());
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}
