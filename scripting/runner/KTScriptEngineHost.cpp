#include "scripting/runner/KTScriptEngineHost.h"

#include "platform/KTWholeNumber.h"

#include "scripting/runner/KTScriptWire.h"

#include <QDateTime>
#include <QJSEngine>
#include <QJSValueIterator>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
#define KT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KT_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

// Address space beyond the memory limit: the program's libraries, stacks and reservations.
constexpr qint64 kAddressSpaceMargin = qint64(1) * 1024 * 1024 * 1024;
constexpr qsizetype kMaxMessageUnits = 10'000;

// Builds window.KeltoController from the bridge object and the operation list, and answers
// the maker of table objects. Everything it builds is frozen; the bridge object stays inside.
const char* const kBridgeMaker = R"JS((function (b, ops, g) {
    'use strict';
    // The bridge object's method, looked up once (a lookup on the object makes a new function
    // object every time).
    var invoke = b.invoke;
    function table(name) {
        var t = Object.create(null);
        function c(op, args) { return invoke(op, args); }
        t.indexOfID = function (id) { return c('knIndexOfID__', [name, id]); };
        t.IDAtIndex = function (index) { return c('knIDAtIndex__', [name, index]); };
        t.typeForField = function (field) { return c('knTypeForTableField__', [name, field]); };
        t.valuesArray = function (field) { return c('knDataValuesArray__', [name, field]); };
        t.valueAtIndex = function (field, index) { return c('knDataValueAtIndex___', [name, field, index]); };
        t.valueWithID = function (field, id) { return c('knDataValue___', [name, field, id]); };
        t.removeRowAtIndex = function (index) { c('knRemoveRowWithID__', [name, t.IDAtIndex(index)]); };
        t.removeRowWithID = function (id) { c('knRemoveRowWithID__', [name, id]); };
        t.addRow = function (unused) { c('knAddRowAtEnd_', [name]); };
        Object.defineProperty(t, 'numRows', { get: function () { return c('knRowCountForTable_', [name]); } });
        return Object.freeze(t);
    }
    // Operations that answer into an object the script passed: the properties of the answer
    // are written into it (one that cannot be written is skipped) and the object is answered.
    function into(target, r, keys) {
        if (r === null || typeof r !== 'object') return r;
        if (target === null || (typeof target !== 'object' && typeof target !== 'function')) return r;
        for (var i = 0; i < keys.length; ++i)
            if (Object.prototype.hasOwnProperty.call(r, keys[i]))
                try { target[keys[i]] = r[keys[i]]; } catch (e) {}
        return target;
    }
    var k = Object.create(null);
    for (var i = 0; i < ops.length; ++i) {
        (function (n, arity) {
            k[n] = function () {
                var args = [];
                for (var j = 0; j < arity; ++j) args.push(arguments[j]);
                var r = invoke(n, args);
                if (n === 'knJSTableNamed_' && typeof r === 'string') return table(r);
                if (n === 'knFormControlFrame__') return into(args[1], r, ['x', 'y', 'width', 'height']);
                if (n === 'knAlertShow_') {
                    var d = into(args[0], r, ['textFieldValue', 'selectedButton']);
                    if (d === r) return r === null || typeof r !== 'object' ? r : r.selectedButton;
                    try { return d.selectedButton; } catch (e) { return r.selectedButton; }
                }
                return r;
            };
        })(ops[i][0], ops[i][1]);
    }
    Object.freeze(k);
    Object.defineProperty(g, 'window', { value: g, writable: false, configurable: false });
    Object.defineProperty(g, 'KeltoController', { value: k, writable: false, configurable: false });
}))JS";

const QString kProgramFile = QStringLiteral("script");

// The line of the innermost frame of the program in a stack trace ("function:line:column:file"
// entries, innermost first); -1 when no frame is the program's. An error thrown by a bridge
// call is thus placed on the script's line that made the call, not inside the bridge.
qint64 programLine(const QStringList& trace)
{
    for (const QString& entry : trace) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        if (parts.size() < 4)
            continue;
        // The engine names the file as an address ("file:script").
        const QString file = parts.mid(3).join(QLatin1Char(':'));
        if (file == kProgramFile || file == QStringLiteral("file:") + kProgramFile)
            return parts.at(1).toLongLong();
    }
    return -1;
}

bool spend(KTScriptEngineHost::Budget& budget, qint64 values, qint64 textUnits = 0)
{
    budget.values -= values;
    budget.textUnits -= textUnits;
    if (budget.values < 0 || budget.textUnits < 0)
        budget.exceeded = true;
    return !budget.exceeded;
}

// The application is gone or spoke nonsense: nothing is left to answer to.
[[noreturn]] void lostTheApplication() { std::_Exit(3); }

}  // namespace

QVariant KTScriptEngineHost::fromScript(const QJSValue& value, Budget& budget, int depth)
{
    if (budget.exceeded || !spend(budget, 1))
        return QVariant();
    if (value.isUndefined())
        return QVariant();
    if (value.isNull())
        return QVariant::fromValue(nullptr);
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    if (value.isNumber())
        return value.toNumber();
    if (value.isString()) {
        const QString text = value.toString();
        return spend(budget, 0, text.size()) ? QVariant(text) : QVariant();
    }
    if (value.isDate())
        return value.toDateTime();
    if (depth >= kMaxDepth)
        return QVariant();
    if (value.isArray()) {
        const double length = value.property(QStringLiteral("length")).toNumber();
        const qint64 n = std::isfinite(length) && length > 0 ? qint64(std::min(length, 4294967295.0)) : 0;
        // Every element is one value at least: a longer list cannot fit.
        if (n > budget.values) {
            budget.exceeded = true;
            return QVariant();
        }
        QVariantList list;
        list.reserve(qsizetype(n));
        for (qint64 i = 0; i < n && !budget.exceeded; ++i)
            list.append(fromScript(value.property(quint32(i)), budget, depth + 1));
        return budget.exceeded ? QVariant() : QVariant(list);
    }
    if (value.isObject() && !value.isCallable()) {
        QVariantMap map;
        QJSValueIterator it(value);
        while (!budget.exceeded && it.hasNext()) {
            it.next();
            const QString name = it.name();
            if (!spend(budget, 0, name.size()))
                break;
            map.insert(name, fromScript(it.value(), budget, depth + 1));
        }
        return budget.exceeded ? QVariant() : QVariant(map);
    }
    return QVariant();
}

QJSValue KTScriptEngineHost::toScript(QJSEngine& engine, const QVariant& value)
{
    if (!value.isValid())
        return QJSValue(QJSValue::UndefinedValue);
    switch (value.typeId()) {
    case QMetaType::Nullptr: return QJSValue(QJSValue::NullValue);
    case QMetaType::Bool: return QJSValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double: return QJSValue(value.toDouble());
    case QMetaType::QString: return QJSValue(value.toString());
    case QMetaType::QDateTime: return engine.toScriptValue(value.toDateTime());
    case QMetaType::QStringList: {
        const QStringList items = value.toStringList();
        QJSValue a = engine.newArray(quint32(items.size()));
        for (int i = 0; i < items.size(); ++i)
            a.setProperty(quint32(i), items.at(i));
        return a;
    }
    case QMetaType::QVariantList: {
        const QVariantList items = value.toList();
        // A list of plain values (a whole column) is made by the engine in one go.
        const bool plain = std::all_of(items.begin(), items.end(), [](const QVariant& item) {
            switch (item.typeId()) {
            case QMetaType::Nullptr:
            case QMetaType::Bool:
            case QMetaType::Double:
            case QMetaType::QString:
            case QMetaType::QDateTime: return true;
            default: return false;
            }
        });
        if (plain)
            return engine.toScriptValue(items);
        QJSValue a = engine.newArray(quint32(items.size()));
        for (int i = 0; i < items.size(); ++i)
            a.setProperty(quint32(i), toScript(engine, items.at(i)));
        return a;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QJSValue o = engine.newObject();
        for (auto it = map.begin(); it != map.end(); ++it)
            o.setProperty(it.key(), toScript(engine, it.value()));
        return o;
    }
    default: return QJSValue(QJSValue::UndefinedValue);
    }
}

QString KTScriptEngineHost::budgetMessage(const QString& operation)
{
    return QStringLiteral("KeltoController.%1: the values passed are too large (more than %2 values or %3 characters "
                          "in all); a list or object that holds itself is never passed whole.")
        .arg(operation)
        .arg(kMaxValues)
        .arg(kMaxTextUnits);
}

namespace {

// The table operations that only read: a read-ahead stays good across them.
bool onlyReads(const QString& name)
{
    static const QSet<QString> reads = {"knTableNames",        "knFieldNamesForTable_",     "knRowCountForTable_",
                                        "knTypeForTableField__", "knDatatypeForTable_field_", "knIndexOfID__",
                                        "knIDAtIndex__",       "knDataValuesArray__",       "knDataValue___",
                                        "knJSTableNamed_",     "knDataValueAtIndex___"};
    return reads.contains(name);
}

}  // namespace

// ---- The output --------------------------------------------------------------------------------

namespace {

bool setsOneValue(const KTScriptWire::Message& message)
{
    return message.text == QLatin1String("knSetDataValue____") && message.values.size() == 4;
}

// About the bytes a value takes in a frame.
qsizetype frameBytes(const QVariant& value)
{
    return value.typeId() == QMetaType::QString ? 8 + 2 * static_cast<const QString*>(value.constData())->size() : 16;
}

}  // namespace

struct KTScriptHostOutput::Shared {
    int fd = -1;
    std::mutex mutex;
    std::condition_variable wake;
    QByteArray gathered;
    // Values written one after another into one row: table, id and the fields and values, not
    // yet in a frame (more may come).
    std::optional<KTScriptWire::Message> row;
    QVariantList rowValues;
    qsizetype rowBytes = 0;
    std::chrono::steady_clock::time_point since;  // when the first gathered frame came
    bool ending = false;
    std::thread writer;

    // With the mutex held, as every member function here.
    bool isEmpty() const { return gathered.isEmpty() && !row; }
    void closeRow()
    {
        if (!row)
            return;
        if (rowValues.size() == 2) {  // one value: the plain write
            row->text = QStringLiteral("knSetDataValue____");
            row->values = {row->values.at(0), rowValues.at(0), row->values.at(1), rowValues.at(1)};
        } else {
            row->values.append(QVariant(rowValues));
        }
        gathered.append(KTScriptWire::frame(*row));
        row.reset();
        rowValues.clear();
        rowBytes = 0;
    }
    void add(const KTScriptWire::Message& message)
    {
        if (!setsOneValue(message)) {
            closeRow();
            gathered.append(KTScriptWire::frame(message));
            return;
        }
        const QVariantList& v = message.values;  // table, field, id, value
        if (row && (row->values.at(0) != v.at(0) || row->values.at(1) != v.at(2)))
            closeRow();
        if (!row) {
            row = KTScriptWire::Message{KTScriptWire::Kind::Post, QStringLiteral("knSetDataValuesInRow___"), -1, {}, {v.at(0), v.at(2)}};
            rowBytes = frameBytes(v.at(0)) + frameBytes(v.at(2));
        }
        rowValues.append(v.at(1));
        rowValues.append(v.at(3));
        rowBytes += frameBytes(v.at(1)) + frameBytes(v.at(3));
        if (rowBytes >= kPostBytes)
            closeRow();
    }
    void flush()
    {
        closeRow();
        if (gathered.isEmpty())
            return;
        if (!KTScriptWire::writeAll(fd, gathered))
            lostTheApplication();
        gathered.resize(0);
    }
};

KTScriptHostOutput::KTScriptHostOutput(int output)
    : shared_(std::make_unique<Shared>())
{
    Shared* s = shared_.get();
    s->fd = output;
    s->gathered.reserve(kPostBytes + 4096);
    s->writer = std::thread([s] {
        std::unique_lock<std::mutex> lock(s->mutex);
        while (!s->ending) {
            if (s->isEmpty()) {
                s->wake.wait(lock);
                continue;
            }
            const auto due = s->since + std::chrono::milliseconds(kPostDelayMs);
            if (std::chrono::steady_clock::now() >= due)
                s->flush();
            else
                s->wake.wait_until(lock, due);
        }
    });
}

KTScriptHostOutput::~KTScriptHostOutput()
{
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->ending = true;
        shared_->flush();
    }
    shared_->wake.notify_one();
    shared_->writer.join();
}

void KTScriptHostOutput::post(const KTScriptWire::Message& message)
{
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->isEmpty()) {
            first = true;
            shared_->since = std::chrono::steady_clock::now();
        }
        shared_->add(message);
        if (shared_->gathered.size() >= kPostBytes)
            shared_->flush();
    }
    if (first)
        shared_->wake.notify_one();
}

bool KTScriptHostOutput::send(const QByteArray& frame)
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->closeRow();
    if (shared_->gathered.isEmpty())
        return KTScriptWire::writeAll(shared_->fd, frame);
    shared_->gathered.append(frame);
    const bool written = KTScriptWire::writeAll(shared_->fd, shared_->gathered);
    shared_->gathered.resize(0);
    return written;
}

// ---- The bridge ---------------------------------------------------------------------------------

QVariant KTScriptHostBridge::call(const QString& name, const QVariantList& values)
{
    KTScriptWire::Message message;
    message.kind = KTScriptWire::Kind::Call;
    message.text = name;
    message.values = values;
    if (!output_->send(KTScriptWire::frame(message)))
        lostTheApplication();
    const std::optional<QByteArray> payload = KTScriptWire::readFrame(input_);
    const std::optional<KTScriptWire::Message> answer = payload ? KTScriptWire::parse(*payload) : std::nullopt;
    if (answer && answer->kind == KTScriptWire::Kind::Failure) {
        page_ = Page();  // the table is not as the script thinks: nothing read ahead stays
        failure_ = answer->text;
        return QVariant();
    }
    if (!answer || answer->kind != KTScriptWire::Kind::Answer)
        lostTheApplication();
    return answer->values.value(0);
}

bool KTScriptHostBridge::throwFailure()
{
    if (failure_.isEmpty())
        return false;
    engine_->throwError(QJSValue::GenericError, failure_);
    failure_.clear();
    return true;
}

namespace {

// A position or id given as a whole number the read-ahead can answer for.
std::optional<qint64> wholeNumber(const QJSValue& value)
{
    if (!value.isNumber())
        return std::nullopt;
    const double d = value.toNumber();
    if (!std::isfinite(d) || d < 0 || d > 9007199254740992.0 || d != std::floor(d))
        return std::nullopt;
    return qint64(d);
}

}  // namespace

bool KTScriptHostBridge::Page::holds(const QString& t, qint64 position) const
{
    return start >= 0 && position >= start && position < start + ids.size() && age.isValid() && age.elapsed() < kReadAheadMs
        && table == t;
}

bool KTScriptHostBridge::pageAt(const QString& table, const QString& field, qint64 position)
{
    Page& p = page_;
    const bool sameTable = p.table == table;
    if (p.holds(table, position) && (field.isEmpty() || p.values.contains(field))) {
        p.lastIndex = position;
        return true;
    }
    // Positions one after another read more ahead each time, in the walk's direction (another
    // field of the position last asked for keeps the walk as it is); any other step reads one
    // row.
    int direction = 0;
    if (sameTable && position == p.lastIndex + 1)
        direction = 1;
    else if (sameTable && position == p.lastIndex - 1)
        direction = -1;
    else if (sameTable && position == p.lastIndex)
        direction = p.direction;
    if (direction == 0)
        p.size = 1;
    else if (direction != p.direction)
        p.size = 2;
    else if (position != p.lastIndex)
        p.size = std::min(p.size * 2, kMaxReadAhead);
    // A walk backwards reads the rows before the position, the position last.
    const qint64 first = direction < 0 ? std::max<qint64>(0, position - p.size + 1) : position;
    const int count = int(direction < 0 ? position - first + 1 : p.size);
    // The values of the fields the walk read from the page before come along.
    QStringList fields;
    if (!field.isEmpty())
        fields.append(field);
    if (sameTable)
        for (auto it = p.values.cbegin(); it != p.values.cend(); ++it)
            if (it.key() != field && fields.size() < kMaxPageFields)
                fields.append(it.key());
    // The answer: the ids, then each field's values (null for a field the table does not have);
    // null for a table that does not exist.
    const QVariant answer = call(QStringLiteral("knDataRowsAtIndex____"), {table, fields, double(first), double(count)});
    p = Page{table, -1, {}, {}, {}, position, direction, p.size};
    const QVariantList parts = answer.toList();
    if (answer.typeId() != QMetaType::QVariantList || parts.size() != fields.size() + 1)
        return false;
    const QVariantList ids = parts.at(0).toList();
    p.ids.reserve(ids.size());
    // An id a double holds exactly comes as a number, a larger one as its text.
    for (const QVariant& id : ids)
        p.ids.append(id.typeId() == QMetaType::QString ? id.toString().toLongLong() : KTWholeNumber::clamped(id.toDouble()));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (parts.at(i + 1).typeId() != QMetaType::QVariantList) {
            if (i == 0 && !field.isEmpty())
                return false;
            continue;
        }
        QVariantList values = parts.at(i + 1).toList();
        if (values.size() != p.ids.size())
            return false;
        p.values.insert(fields.at(i), std::move(values));
    }
    p.start = first;
    p.age.start();
    return true;
}

std::optional<QJSValue> KTScriptHostBridge::idAtIndex(const QJSValue& arguments)
{
    const QJSValue table = arguments.property(0);
    const std::optional<qint64> position = wholeNumber(arguments.property(1));
    if (!table.isString() || !position)
        return std::nullopt;
    if (!pageAt(table.toString(), QString(), *position))
        return QJSValue(QJSValue::NullValue);  // no such table
    if (!page_.holds(page_.table, *position))
        return QJSValue(QJSValue::NullValue);  // no row at that position
    return QJSValue(QString::number(page_.ids.at(*position - page_.start)));
}

std::optional<QJSValue> KTScriptHostBridge::valueAtIndex(const QJSValue& arguments)
{
    const QJSValue table = arguments.property(0);
    const QJSValue field = arguments.property(1);
    const std::optional<qint64> position = wholeNumber(arguments.property(2));
    if (!table.isString() || !field.isString() || !position)
        return std::nullopt;
    const QString f = field.toString();
    if (f.isEmpty())
        return std::nullopt;
    if (!pageAt(table.toString(), f, *position) || !page_.holds(page_.table, *position))
        return QJSValue(QJSValue::NullValue);  // no such table, field or row
    return KTScriptEngineHost::toScript(*engine_, page_.values.value(f).at(*position - page_.start));
}

std::optional<QJSValue> KTScriptHostBridge::valueWithID(const QJSValue& arguments)
{
    // Only the id of the position last asked for (the pair IDAtIndex, valueWithID), given as
    // the text IDAtIndex answered or as its number.
    const QJSValue table = arguments.property(0);
    const QJSValue field = arguments.property(1);
    const QJSValue id = arguments.property(2);
    Page& p = page_;
    if (!table.isString() || !field.isString() || !p.holds(table.toString(), p.lastIndex))
        return std::nullopt;
    const qint64 expected = p.ids.at(p.lastIndex - p.start);
    const std::optional<qint64> number = wholeNumber(id);
    if (!(number ? *number == expected : id.isString() && id.toString() == QString::number(expected)))
        return std::nullopt;
    const QString f = field.toString();
    if (f.isEmpty())
        return std::nullopt;
    const qint64 position = p.lastIndex;
    const QString t = p.table;  // the page is read anew below
    if (!pageAt(t, f, position))
        return QJSValue(QJSValue::NullValue);  // no such field
    // The page read again may hold another row at the position (the table changed): the id
    // then goes to the application as it is.
    if (!p.holds(t, position) || p.ids.at(position - p.start) != expected)
        return std::nullopt;
    return KTScriptEngineHost::toScript(*engine_, p.values.value(f).at(position - p.start));
}

QJSValue KTScriptHostBridge::invoke(const QString& name, const QJSValue& arguments)
{
    std::optional<QJSValue> readAhead;
    if (name == QLatin1String("knDataValueAtIndex___"))
        readAhead = valueAtIndex(arguments);
    else if (name == QLatin1String("knIDAtIndex__"))
        readAhead = idAtIndex(arguments);
    else if (name == QLatin1String("knDataValue___"))
        readAhead = valueWithID(arguments);
    else if (!onlyReads(name))
        page_ = Page();  // the table may change: nothing read ahead is answered after this
    if (throwFailure())
        return QJSValue(QJSValue::UndefinedValue);
    if (readAhead)
        return *readAhead;
    KTScriptEngineHost::Budget budget;
    KTScriptWire::Message call;
    const bool posted = KTScriptWire::isPosted(name);
    call.kind = posted ? KTScriptWire::Kind::Post : KTScriptWire::Kind::Call;
    call.text = name;
    const double length = arguments.property(QStringLiteral("length")).toNumber();
    const int n = std::isfinite(length) ? int(qBound(0.0, length, 16.0)) : 0;
    for (int i = 0; i < n && !budget.exceeded; ++i)
        call.values.append(KTScriptEngineHost::fromScript(arguments.property(quint32(i)), budget));
    if (budget.exceeded) {
        engine_->throwError(QJSValue::RangeError, KTScriptEngineHost::budgetMessage(name));
        return QJSValue(QJSValue::UndefinedValue);
    }
    if (posted) {
        output_->post(call);
        return QJSValue(QJSValue::UndefinedValue);  // the write answers nothing: no need to wait
    }
    const QVariant answer = this->call(name, call.values);
    if (throwFailure())
        return QJSValue(QJSValue::UndefinedValue);
    return KTScriptEngineHost::toScript(*engine_, answer);
}

void KTScriptEngineHost::limitProcess(int argc, char** argv)
{
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // A failed allocation ends the program through std::terminate (the engine lets no exception
    // through): it then ends with an exit code of its own, which the application reports as the
    // memory limit.
    std::set_terminate([] {
        try {
            if (std::exception_ptr failure = std::current_exception())
                std::rethrow_exception(failure);
        } catch (const std::bad_alloc&) {
            std::_Exit(kOutOfMemoryExit);
        } catch (...) {
        }
        std::abort();
    });
    qint64 limit = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (memoryLimitOption() == QLatin1String(argv[i]))
            limit = QByteArray(argv[i + 1]).toLongLong();
#ifndef KT_ADDRESS_SANITIZER
    if (limit > 0) {
        const rlim_t bytes = rlim_t(limit + kAddressSpaceMargin);
        struct rlimit space = {bytes, bytes};
        setrlimit(RLIMIT_AS, &space);
    }
#else
    (void)limit;
    (void)kAddressSpaceMargin;
#endif
}

int KTScriptEngineHost::serve(int input, int output)
{
    const std::optional<QByteArray> payload = KTScriptWire::readFrame(input);
    const std::optional<KTScriptWire::Message> run = payload ? KTScriptWire::parse(*payload) : std::nullopt;
    if (!run || run->kind != KTScriptWire::Kind::Run)
        return 2;

    KTScriptHostOutput out(output);
    QJSEngine engine;  // no extensions installed: no console, no timers, no XMLHttpRequest
    auto* bridge = new KTScriptHostBridge(&engine, input, &out);
    QJSEngine::setObjectOwnership(bridge, QJSEngine::CppOwnership);
    QJSValue ops = engine.newArray();
    quint32 i = 0;
    for (const auto& op : run->operations) {
        QJSValue entry = engine.newArray(2);
        entry.setProperty(0, op.first);
        entry.setProperty(1, op.second);
        ops.setProperty(i++, entry);
    }
    QJSValue maker = engine.evaluate(QString::fromUtf8(kBridgeMaker), QStringLiteral("bridge"));
    maker.call({engine.newQObject(bridge), ops, engine.globalObject()});

    QStringList trace;
    const QJSValue result = engine.evaluate(run->text, kProgramFile, int(run->line), &trace);
    KTScriptWire::Message end;
    end.kind = KTScriptWire::Kind::End;
    if (!trace.isEmpty() || result.isError()) {
        end.text = result.isError() ? result.toString() : QStringLiteral("Uncaught ") + result.toString();
        end.line = programLine(trace);
        if (end.line < 0)
            end.line = result.isError() ? result.property(QStringLiteral("lineNumber")).toInt() : -1;
    }
    // A thrown value may be any text at all: the message is cut to a readable length.
    if (end.text.size() > kMaxMessageUnits)
        end.text = end.text.left(kMaxMessageUnits) + QChar(0x2026);
    const bool written = out.send(KTScriptWire::frame(end));
    // Everything is said: the process ends here, without taking apart the engine and all the
    // script made (the application hears of the run's end when the process has ended).
    std::_Exit(written ? 0 : 3);
}
