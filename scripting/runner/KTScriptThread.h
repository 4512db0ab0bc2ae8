#pragma once
// The thread on which one script run executes: it owns the JavaScript engine (no extensions:
// no file, network, module or timer access) and hands every bridge call to the run's
// controller on the window's thread, waiting for the answer. Stopping interrupts the engine
// and releases a call that is waiting.

#include <QJSValue>
#include <QPointer>
#include <QThread>
#include <QVariant>
#include <atomic>
#include <memory>
#include <mutex>

class KTJavascriptRunController;
class QJSEngine;

struct KTScriptRunState {
    std::mutex mutex;
    QJSEngine* engine = nullptr;  // while the thread runs
    std::atomic<bool> stopped{false};
    void stop();
};

class KTScriptThread : public QThread {
    Q_OBJECT
public:
    KTScriptThread(KTJavascriptRunController* runner, std::shared_ptr<KTScriptRunState> state, const QString& program,
                   int firstLine);

    // Script value to plain value: undefined → invalid, null → KTScriptNull(), booleans as
    // numbers 1 and 0, arrays as lists, dates, other objects as maps of their properties
    // (bounded depth).
    static QVariant fromScript(const QJSValue& value, int depth = 0);
    static QJSValue toScript(QJSEngine& engine, const QVariant& value);

protected:
    void run() override;

private:
    QPointer<KTJavascriptRunController> runner_;
    std::shared_ptr<KTScriptRunState> state_;
    QString program_;
    int firstLine_;
};

// The object behind the bridge: reachable only from the bridge library's closure, never by
// scripts. It has one invokable, which passes a call to the window's thread.
class KTScriptBridgeObject : public QObject {
    Q_OBJECT
public:
    KTScriptBridgeObject(QPointer<KTJavascriptRunController> runner, std::shared_ptr<KTScriptRunState> state, QJSEngine* engine)
        : runner_(runner), state_(std::move(state)), engine_(engine)
    {
    }
    Q_INVOKABLE QJSValue invoke(const QString& name, const QJSValue& arguments);

private:
    QPointer<KTJavascriptRunController> runner_;
    std::shared_ptr<KTScriptRunState> state_;
    QJSEngine* engine_;
};
