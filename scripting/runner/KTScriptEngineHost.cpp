#include "scripting/runner/KTScriptEngineHost.h"

#include "scripting/runner/KTScriptWire.h"

#include <QDateTime>
#include <QJSEngine>
#include <QJSValueIterator>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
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
    function table(name) {
        var t = Object.create(null);
        function c(op, args) { return b.invoke(op, args); }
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
                var r = b.invoke(n, args);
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
    static const QStringList reads = {"knTableNames",        "knFieldNamesForTable_",     "knRowCountForTable_",
                                      "knTypeForTableField__", "knDatatypeForTable_field_", "knIndexOfID__",
                                      "knIDAtIndex__",       "knDataValuesArray__",       "knDataValue___",
                                      "knJSTableNamed_",     "knDataValueAtIndex___"};
    return reads.contains(name);
}

}  // namespace

QVariant KTScriptHostBridge::call(const QString& name, const QVariantList& values)
{
    KTScriptWire::Message message;
    message.kind = KTScriptWire::Kind::Call;
    message.text = name;
    message.values = values;
    if (!KTScriptWire::writeAll(output_, KTScriptWire::frame(message)))
        lostTheApplication();
    const std::optional<QByteArray> payload = KTScriptWire::readFrame(input_);
    const std::optional<KTScriptWire::Message> answer = payload ? KTScriptWire::parse(*payload) : std::nullopt;
    if (!answer || answer->kind != KTScriptWire::Kind::Answer)
        lostTheApplication();
    return answer->values.value(0);
}

std::optional<QJSValue> KTScriptHostBridge::valueAtIndex(const QJSValue& arguments)
{
    const QJSValue table = arguments.property(0);
    const QJSValue field = arguments.property(1);
    const QJSValue index = arguments.property(2);
    if (!table.isString() || !field.isString() || !index.isNumber())
        return std::nullopt;
    const double d = index.toNumber();
    if (!std::isfinite(d) || d < 0 || d > 9007199254740992.0 || d != std::floor(d))
        return std::nullopt;
    const qint64 position = qint64(d);
    ReadAhead& r = readAhead_;
    const bool same = r.table == table.toString() && r.field == field.toString();
    if (same && r.start >= 0 && position >= r.start && position < r.start + r.values.size() && r.age.isValid()
        && r.age.elapsed() < KTScriptHostBridge::kReadAheadMs) {
        r.lastIndex = position;
        return KTScriptEngineHost::toScript(*engine_, r.values.at(position - r.start));
    }
    // Positions one after another read ahead more each time; any other step reads one value.
    r.pageSize = same && position == r.lastIndex + 1 ? std::min(r.pageSize * 2, kMaxReadAhead) : 1;
    r.table = table.toString();
    r.field = field.toString();
    r.lastIndex = position;
    r.start = -1;
    r.values.clear();
    const QVariant answer = call(QStringLiteral("knDataValuesAtIndex____"), {r.table, r.field, double(position), double(r.pageSize)});
    if (answer.typeId() != QMetaType::QVariantList)
        return KTScriptEngineHost::toScript(*engine_, answer);  // no such table or field: null
    r.values = answer.toList();
    if (r.values.isEmpty())
        return QJSValue(QJSValue::NullValue);  // no row at that position
    r.start = position;
    r.age.start();
    return KTScriptEngineHost::toScript(*engine_, r.values.at(0));
}

QJSValue KTScriptHostBridge::invoke(const QString& name, const QJSValue& arguments)
{
    if (name == QLatin1String("knDataValueAtIndex___")) {
        if (const std::optional<QJSValue> value = valueAtIndex(arguments))
            return *value;
    } else if (!onlyReads(name)) {
        readAhead_ = ReadAhead();  // the table may change: nothing read ahead is answered after this
    }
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
        if (!KTScriptWire::writeAll(output_, KTScriptWire::frame(call)))
            lostTheApplication();
        return QJSValue(QJSValue::UndefinedValue);  // the write answers nothing: no need to wait
    }
    return KTScriptEngineHost::toScript(*engine_, this->call(name, call.values));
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

    QJSEngine engine;  // no extensions installed: no console, no timers, no XMLHttpRequest
    auto* bridge = new KTScriptHostBridge(&engine, input, output);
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
    const bool written = KTScriptWire::writeAll(output, KTScriptWire::frame(end));
    delete bridge;
    return written ? 0 : 3;
}
