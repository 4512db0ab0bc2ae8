#pragma once
// Shared pieces of the scripting tests: the console kept in a folder of the test's own, a
// document with a database on a temporary file, and a run that waits for its end.

#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "core/tests/KTDatabaseTestSupport.h"
#include "platform/testing/KTTestWait.h"
#include "scripting/console/KTConsoleSet.h"
#include "scripting/console/KTGlobalScriptConsoleController.h"
#include "scripting/runner/KTJavascriptRunController.h"

#include <QCoreApplication>
#include <QTimer>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

// A console that keeps what a script logs and the errors it reports.
struct RecordingLog : KTScriptLogTarget {
    void logToConsole(const QString& t) override { lines.append(t); }
    void printToConsole(const QString& t) override { lines.append(t); }
    void printErrorToConsole(const QString& t) override { errors.append(t); }
    void clearCurrentConsole() override {}
    void clearAllConsole() override {}
    QStringList getLogStatements() override { return lines; }
    QStringList lines, errors;
};

// The shared console, its log.xml in a temporary folder (set before the console is made).
inline KTGlobalScriptConsoleController* testConsole()
{
    static QTemporaryDir folder;
    static bool set = false;
    if (!set) {
        KTConsoleSet::setFolderOverride(folder.path());
        set = true;
    }
    auto* console = KTGlobalScriptConsoleController::sharedController();
    console->waitForBackgroundWork();
    QCoreApplication::processEvents();
    return console;
}

// A document with tables for the bridge: its database on a temporary file.
class TestScriptDocument : public KTScriptDocument {
public:
    TestScriptDocument()
    {
        db = std::make_unique<KTDatabase>(dir.filePath(QStringLiteral("MainDatabase")));
        db->setDocument(&doc);
        doc.setDatabase(db.get());
        db->open();
    }
    KTDatabase* database() const override { return db.get(); }
    KTList scripts() const override { return doc.scripts(); }
    KTList forms() const override { return doc.forms(); }
    KTList reports() const override { return doc.reports(); }
    QString filePath() const override { return path; }
    QString displayName() const override { return QStringLiteral("Fixture"); }
    QWidget* window() const override { return nullptr; }
    void setChanged(bool c) override
    {
        changed = c;
        doc.setChanged(c);
    }

    static KTDict field(const QString& name, const QString& type, const KTDict& extra = KTDict())
    {
        return KTDatabaseFixture::field(name, type, extra);
    }
    // A table design with "id" first, and its SQL table.
    void addTable(const QString& name, const QList<KTDict>& fields)
    {
        KTList list = KTList::make();
        list.append(field(QStringLiteral("id"), QStringLiteral("Primary Key")));
        for (const KTDict& f : fields)
            list.append(f);
        KTDict table{{QStringLiteral("Name"), name}, {QStringLiteral("Fields"), list}};
        db->createTableFromDesign(table);  // before the design is listed
        doc.tables().append(table);
    }
    void addScript(const QString& name, const QString& code)
    {
        doc.scripts().append(KTDict{{QStringLiteral("Name"), name}, {QStringLiteral("Code String"), code}});
    }

    QTemporaryDir dir;
    MyDocument doc;
    std::unique_ptr<KTDatabase> db;
    QString path;
    bool changed = false;
};

// Handles events until the condition holds; answers the condition.
template <typename Condition>
bool waitUntil(Condition done)
{
    return KTTestWait::until(done);
}

// Runs the runner (a function call when one is named) and waits for its end; answers what
// finished() said, or nothing when the run never ended.
inline std::optional<bool> runAndWait(KTJavascriptRunController* runner, const QString& function = QString(),
                                      const QVariantList& arguments = {})
{
    runner->setDeletesWhenFinished(false);
    std::optional<bool> result;
    QObject::connect(runner, &KTJavascriptRunController::finished, runner, [&result](bool loaded) { result = loaded; });
    runner->runFunction(function, arguments);
    waitUntil([&] { return result.has_value(); });
    return result;
}

// Records the errors a run reports.
struct RecordingDelegate : KTScriptRunDelegate {
    void scriptFinished(bool loaded) override { finished.append(loaded); }
    void scriptError(const QVariantMap& error) override { errors.append(error); }
    QList<bool> finished;
    QList<QVariantMap> errors;
};
