// Opening a document of 60,000 saved queries (each with one condition, on a table "Items"; about
// 45 archived objects each, so within the archive's bound of 4,000,000 objects) as
// a person does (File ▸ Open: the document controller opens it and its window shows, then it is
// closed), against the plain reads of the same package in the same run: SQLite opening its
// database and reading its tables, libplist parsing the object archive. The counter
// longest_turn_ms is the longest the window's thread was held by the events that followed the
// opening until the window had shown.
#include "KTBenchApp.h"
#include "KTBenchRounds.h"
#include "app/KTDocumentController.h"
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "platform/KTSettings.h"
#include "shell/window/DVDocumentWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <plist/plist.h>
#include <sqlite3.h>

namespace {

constexpr int kQueries = 60000;

struct ManyQueriesPackage {
    QTemporaryDir dir;
    QString package;

    ManyQueriesPackage()
    {
        package = dir.filePath("Queries.kelto");
        std::unique_ptr<MyDocument> doc(MyDocument::initWithType("Kelto"));
        KTDatabase* db = doc->database();
        KTList fields = KTList::make();
        for (const auto& [name, type] : QList<QPair<QString, QString>>{{"id", "Primary Key"}, {"Title", "Text"}})
            fields.append(KTDict{{"Name", name}, {"Type", type}});
        const KTDict design{{"Name", "Items"}, {"Fields", fields}};
        db->createTableFromDesign(design);
        db->createTableDesign(design);
        const QDateTime made = QDateTime::currentDateTimeUtc();
        KTList queries = doc->queries();
        for (int i = 0; i < kQueries; ++i) {
            const KTDict condition{{"Type", "Parameters"}, {"Table", "Items"}, {"Field", "Title"}, {"Datatype", "Text"},
                                   {"Compare Op", "contains"}, {"Operand", QStringLiteral("word %1").arg(i)}};
            queries.append(KTDict{{"Name", QStringLiteral("Query %1").arg(i)},
                                  {"Table Name", "Items"},
                                  {"Parameters", KTList{QVariant(condition)}},
                                  {"Parameter Boolean", "ALL"},
                                  {"Meta: Creator", "Bench"},
                                  {"Meta: Date Created", made},
                                  {"Meta: Date Modified", made}});
        }
        QString error;
        if (!doc->saveToPath(package, "Kelto", KTDocumentBase::SaveAs, &error))
            qFatal("could not save the benchmark document: %s", qPrintable(error));
        doc->close();
    }
};

void BM_OpenManySavedQueries(benchmark::State& state)
{
    keltoBenchApp();
    KTSettings::standard().setValue(QStringLiteral("Animations"), false);
    static ManyQueriesPackage* p = new ManyQueriesPackage;
    KTDocumentController* controller = KTDocumentController::sharedDocumentController();
    double longest = 0;
    for (auto _ : state) {
        KTBenchRounds::run(
            state, 3,
            [&] {
                QString error;
                auto* doc = qobject_cast<MyDocument*>(controller->openDocumentWithContentsOfPath(p->package, true, &error));
                if (!doc) {
                    state.SkipWithError("open failed");
                    return;
                }
                longest = std::max(longest, longestTurnUntil([&] { return doc->window() && doc->window()->isVisible(); }));
                QCoreApplication::processEvents();
                doc->close();
                delete doc;
            },
            [&] {
                sqlite3* h = nullptr;
                sqlite3_open_v2(QFile::encodeName(p->package + "/MainDatabase").constData(), &h, SQLITE_OPEN_READONLY, nullptr);
                sqlite3_exec(h, "SELECT name FROM sqlite_master; SELECT COUNT(*) FROM Items", nullptr, nullptr, nullptr);
                sqlite3_close(h);
                QFile objects(p->package + "/Objects");
                objects.open(QIODevice::ReadOnly);
                const QByteArray bytes = objects.readAll();
                plist_t root = nullptr;
                plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
                if (!root)
                    state.SkipWithError("plain archive read failed");
                plist_free(root);
            });
    }
    state.counters["longest_turn_ms"] = longest;
}
BENCHMARK(BM_OpenManySavedQueries)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
