/*
 * Runs a script in a QJSEngine that lives on the stack of run(), and ferries its calls between two
 * threads. A function of window.KeltoController reaches invoke(), which turns the arguments into
 * plain values with fromScript(), queues the dispatch to the application's thread, sleeps until
 * the result is there and turns it back with toScript(). The engine is touched from the script's
 * thread, apart from the interrupt that KTScriptRunState::stop() sets under the shared mutex. When
 * the program is over, run() queues its error, if any, and then the end of the run.
 */
#include "scripting/runner/KTScriptThread.h"

#include "scripting/runner/KTJavascriptRunController.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJSEngine>
#include <QJSValueIterator>
#include <QStringList>
#include <condition_variable>

namespace {
// Containers at depths 0 to 15 are converted and one at depth 16 becomes an invalid value, so an
// object that contains itself still comes to an end.
constexpr int kMaxDepth = 16;
constexpr int kMaxListLength = 10'000'000;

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
        t.valueAtIndex = function (field, index) { return c('knDataValue___', [name, field, t.IDAtIndex(index)]); };
        t.valueWithID = function (field, id) { return c('knDataValue___', [name, field, id]); };
        t.removeRowAtIndex = function (index) { c('knRemoveRowWithID__', [name, t.IDAtIndex(index)]); };
        t.removeRowWithID = function (id) { c('knRemoveRowWithID__', [name, id]); };
        t.addRow = function (unused) { c('knAddRowAtEnd_', [name]); };
        Object.defineProperty(t, 'numRows', { get: function () { return c('knRowCountForTable_', [name]); } });
        return Object.freeze(t);
    }
    var k = Object.create(null);
    for (var i = 0; i < ops.length; ++i) {
        (function (n, arity) {
            k[n] = function () {
                var args = [];
                for (var j = 0; j < arity; ++j) args.push(arguments[j]);
                var r = b.invoke(n, args);
                if (n === 'knJSTableNamed_' && typeof r === 'string') return table(r);
                return r;
            };
        })(ops[i][0], ops[i][1]);
    }
    Object.freeze(k);
    Object.defineProperty(g, 'window', { value: g, writable: false, configurable: false });
    Object.defineProperty(g, 'KeltoController', { value: k, writable: false, configurable: false });
}))JS";

// Shared by the waiting script thread and the queued lambda; the mutex guards done and result.
// Both sides hold it through a shared_ptr, since a stopped script may leave invoke() before the
// lambda has run.
struct PendingCall {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    QVariant result;
};

// "function:line:column:file" → line
qint64 lineOfTraceEntry(const QString& entry)
{
    // For "total:12:5:script" the parts are total, 12, 5 and script, and the answer is 12. An
    // entry without a colon gives -1, which keeps its message from being reported.
    const QStringList parts = entry.split(QLatin1Char(':'));
    return parts.size() >= 2 ? parts.at(1).toLongLong() : -1;
}
}  // namespace

void KTScriptRunState::stop()
{
    // Set before the lock is taken: if run() has not registered its engine yet, it finds the flag
    // when it does and interrupts the engine itself. Either way the stop is not lost.
    stopped = true;
    std::lock_guard<std::mutex> guard(mutex);
    // run() clears this pointer under the same mutex before its engine goes away, so the engine
    // cannot be destroyed during the call.
    if (engine)
        engine->setInterrupted(true);
}

KTScriptThread::KTScriptThread(KTJavascriptRunController* runner, std::shared_ptr<KTScriptRunState> state,
                               const QString& program, int firstLine)
    : runner_(runner), state_(std::move(state)), program_(program), firstLine_(firstLine)
{
}

QVariant KTScriptThread::fromScript(const QJSValue& value, int depth)
{
    if (value.isUndefined())
        return QVariant();
    if (value.isNull())
        return KTScriptNull();
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    if (value.isNumber())
        return value.toNumber();
    if (value.isString())
        return value.toString();
    // Dates and arrays are objects too, so both are tested before the general object case, which
    // would make maps of them.
    if (value.isDate())
        return value.toDateTime();
    if (depth >= kMaxDepth)
        return QVariant();
    if (value.isArray()) {
        const int n = qBound(0, value.property(QStringLiteral("length")).toInt(), kMaxListLength);
        QVariantList list;
        list.reserve(n);
        for (int i = 0; i < n; ++i)
            list.append(fromScript(value.property(quint32(i)), depth + 1));
        return list;
    }
    // Functions are left out here and end as invalid values.
    if (value.isObject() && !value.isCallable()) {
        QVariantMap map;
        QJSValueIterator it(value);
        while (it.hasNext()) {
            it.next();
            map.insert(it.name(), fromScript(it.value(), depth + 1));
        }
        return map;
    }
    return QVariant();
}

QJSValue KTScriptThread::toScript(QJSEngine& engine, const QVariant& value)
{
    if (!value.isValid())
        return QJSValue(QJSValue::UndefinedValue);
    if (KTScriptIsNull(value))
        return QJSValue(QJSValue::NullValue);
    switch (value.typeId()) {
    case QMetaType::Bool: return QJSValue(value.toBool());
    // Script numbers are doubles, so a 64-bit integer beyond 2^53 may arrive rounded.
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
    default: break;
    }
    // A table crosses as its bare name; the bridge script makes the table object from that string
    // when the operation is knJSTableNamed_.
    if (value.canConvert<KTJSTable>())
        return QJSValue(value.value<KTJSTable>().xtableName);
    return QJSValue(QJSValue::UndefinedValue);
}

QJSValue KTScriptBridgeObject::invoke(const QString& name, const QJSValue& arguments)
{
    QVariantList args;
    // At most 16 arguments are passed on, and a missing or negative length counts as none.
    const int n = qBound(0, arguments.property(QStringLiteral("length")).toInt(), 16);
    for (int i = 0; i < n; ++i)
        args.append(KTScriptThread::fromScript(arguments.property(quint32(i))));

    auto call = std::make_shared<PendingCall>();
    QPointer<KTJavascriptRunController> runner = runner_;
    std::shared_ptr<KTScriptRunState> state = state_;
    // The lambda owns copies of all it needs, as this call may have returned by the time it runs.
    // It looks at runner and stopped only then, so a call queued before a stop is not dispatched
    // after it; done is set even so.
    QMetaObject::invokeMethod(
        qApp,
        [call, runner, state, name, args] {
            QVariant result;
            if (runner && !state->stopped)
                result = runner->dispatch(name, args);
            std::lock_guard<std::mutex> guard(call->mutex);
            call->result = result;
            call->done = true;
            call->cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(call->mutex);
    while (!call->done) {
        if (state_->stopped)
            return QJSValue(QJSValue::UndefinedValue);
        // stop() does not signal this condition variable, so the wait wakes every 50 ms to look at
        // stopped. An answer wakes it at once.
        call->cv.wait_for(lock, std::chrono::milliseconds(50));
    }
    // Converted here and not in the lambda, because the engine belongs to this thread.
    return KTScriptThread::toScript(*engine_, call->result);
}

void KTScriptThread::run()
{
    QJSEngine engine;  // no extensions installed: no console, no timers, no XMLHttpRequest
    {
        // Registering the engine and looking at stopped happen under one lock, the counterpart of
        // stop(): a stop that came before the engine existed takes effect here.
        std::lock_guard<std::mutex> guard(state_->mutex);
        state_->engine = &engine;
        if (state_->stopped)
            engine.setInterrupted(true);
    }
    auto* bridge = new KTScriptBridgeObject(runner_, state_, &engine);
    // Keeps the engine's garbage collector from deleting the bridge, which is deleted by hand
    // below.
    QJSEngine::setObjectOwnership(bridge, QJSEngine::CppOwnership);
    QJSValue ops = engine.newArray();
    quint32 i = 0;
    // Makes the [name, arity] pairs that the bridge script reads as ops[i][0] and ops[i][1].
    for (const auto& op : KTJavascriptRunController::bridgeOperations()) {
        QJSValue entry = engine.newArray(2);
        entry.setProperty(0, op.first);
        entry.setProperty(1, op.second);
        ops.setProperty(i++, entry);
    }
    QJSValue maker = engine.evaluate(QString::fromUtf8(kBridgeMaker));
    // Must come before the program is evaluated, which finds window and KeltoController already in
    // place and fixed.
    maker.call({engine.newQObject(bridge), ops, engine.globalObject()});

    QStringList trace;
    // Lines count from firstLine_: with 5, an error on the program's second line is reported at 6.
    // The trace is filled only when an exception went uncaught, which tells a thrown value from an
    // ordinary result.
    const QJSValue result = engine.evaluate(program_, QStringLiteral("script"), firstLine_, &trace);
    const bool interrupted = engine.isInterrupted() || state_->stopped;
    QString message;
    qint64 line = -1;
    if (!interrupted && !trace.isEmpty()) {
        // An Error object carries its own line. Any other thrown value, as in throw 'x', has none,
        // so its line comes from the top entry of the trace.
        if (result.isError()) {
            message = result.toString();
            line = result.property(QStringLiteral("lineNumber")).toInt();
        } else {
            message = QStringLiteral("Uncaught ") + result.toString();
            line = lineOfTraceEntry(trace.first());
        }
    } else if (!interrupted && result.isError()) {
        message = result.toString();
        line = result.property(QStringLiteral("lineNumber")).toInt();
    }
    {
        // From here on stop() finds no engine; this has to precede the engine's destruction at the
        // end of run().
        std::lock_guard<std::mutex> guard(state_->mutex);
        state_->engine = nullptr;
    }
    delete bridge;

    QPointer<KTJavascriptRunController> runner = runner_;
    // The message goes out before threadEnded(), so the controller has the error when it hears of
    // the end. An interrupted run leaves the message empty and reports only its end.
    QMetaObject::invokeMethod(
        qApp,
        [runner, message, line, interrupted] {
            if (!runner)
                return;
            if (!message.isEmpty() && line >= 0)
                runner->pageMessage(message, line);
            runner->threadEnded(!interrupted);
        },
        Qt::QueuedConnection);
}
