// Opening a document of many stored objects as a person does (File ▸ Open: the document
// controller opens it and its window shows, or its login window for a document with users, then
// it is closed), against the plain reads of the same package in the same run: SQLite opening its
// database and reading its tables, libplist parsing the object archive. The documents:
//   - 60,000 saved queries (each with one condition, on a table "Items"; about 45 archived
//     objects each, so within the archive's bound of 4,000,000 objects);
//   - 100,000 users (a password digest and permissions each) and 10,000 groups.
// The counter longest_turn_ms is the longest the window's thread went without a turn of an event
// loop from the opening until the window had shown (KTTurnWatch).
#include "KTBenchApp.h"
#include "KTBenchRounds.h"
#include "KTTurnWatch.h"
#include "app/KTDocumentController.h"
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "platform/KTSettings.h"
#include "security/DVLoginController.h"
#include "security/NSString_Cryptography.h"
#include "toolkit/controls/TransparentWindow.h"
#include "shell/window/DVDocumentWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <plist/plist.h>
#include <sqlite3.h>

namespace {

constexpr int kQueries = 60000;
constexpr int kUsers = 100000;
constexpr int kGroups = 10000;

struct ManyQueriesPackage {
    QTemporaryDir dir;
    QString package;

    // users: the users and groups instead of the queries.
    explicit ManyQueriesPackage(bool users = false)
    {
        package = dir.filePath(users ? "Users.kelto" : "Queries.kelto");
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
        if (users) {
            const QString digest = NSString_Cryptography::passwordDigest(QStringLiteral("s3cret"));
            KTList people = KTList::make();
            people.append(KTDict{{"Name", "Admin"}, {"Password", digest}, {"Permissions", KTDict{{"Admin", true}}}});
            for (int i = 0; i < kUsers; ++i)
                people.append(KTDict{{"Name", QStringLiteral("User %1").arg(i)},
                                           {"Password", digest},
                                           {"Permissions", KTDict{{"Items", KTDict{{"Read", true}}}}}});
            KTList groups = KTList::make();
            for (int i = 0; i < kGroups; ++i)
                groups.append(KTDict{{"Name", QStringLiteral("Group %1").arg(i)},
                                     {"Permissions", KTDict{{"Items", KTDict{{"Write", i % 2 == 0}}}}}});
            doc->setUsers(people);
            doc->setGroups(groups);
        }
        for (int i = 0; !users && i < kQueries; ++i) {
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

void openMany(benchmark::State& state, bool users)
{
    keltoBenchApp();
    KTSettings::standard().setValue(QStringLiteral("Animations"), false);
    static ManyQueriesPackage* queries = nullptr;
    static ManyQueriesPackage* withUsers = nullptr;
    ManyQueriesPackage*& made = users ? withUsers : queries;
    if (!made)
        made = new ManyQueriesPackage(users);
    ManyQueriesPackage* p = made;
    KTDocumentController* controller = KTDocumentController::sharedDocumentController();
    double longest = 0;
    for (auto _ : state) {
        KTBenchRounds::run(
            state, 3,
            [&] {
                QString error;
                KTTurnWatch watch;
                auto* doc = qobject_cast<MyDocument*>(controller->openDocumentWithContentsOfPath(p->package, true, &error));
                if (!doc) {
                    state.SkipWithError("open failed");
                    return;
                }
                // A document with users asks for a login first: its login window is what shows.
                longestTurnUntil([&] {
                    if (auto* login = doc->findChild<DVLoginController*>())
                        return login->window() && login->window()->isVisible();
                    return doc->window() && doc->window()->isVisible();
                });
                // What the window then draws first.
                QElapsedTimer drawing;
                drawing.start();
                longestTurnUntil([&] { return drawing.elapsed() > 300; });
                longest = std::max(longest, watch.longestMs());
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

void BM_OpenManySavedQueries(benchmark::State& state) { openMany(state, false); }
BENCHMARK(BM_OpenManySavedQueries)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenManyUsersAndGroups(benchmark::State& state) { openMany(state, true); }
BENCHMARK(BM_OpenManyUsersAndGroups)->Unit(benchmark::kMillisecond)->Iterations(1);

// File ▸ Save of the document of 60,000 queries, opened through the document controller and
// marked edited, against the plain writes of the same package: SQLite's backup of its database
// into a new file and the archive's bytes written to a new file (libplist's own writer takes
// minutes on this archive, so the plain side writes the bytes ours wrote). longest_turn_ms as
// above.
void BM_SaveManySavedQueries(benchmark::State& state)
{
    keltoBenchApp();
    KTSettings::standard().setValue(QStringLiteral("Animations"), false);
    static ManyQueriesPackage* p = new ManyQueriesPackage(false);
    KTDocumentController* controller = KTDocumentController::sharedDocumentController();
    QString error;
    auto* doc = qobject_cast<MyDocument*>(controller->openDocumentWithContentsOfPath(p->package, true, &error));
    if (!doc) {
        state.SkipWithError("open failed");
        return;
    }
    longestTurnUntil([&] { return doc->window() && doc->window()->isVisible(); });
    double longest = 0;
    for (auto _ : state) {
        KTBenchRounds::run(
            state, 3,
            [&] {
                doc->setChanged(true);
                KTTurnWatch watch;
                bool saved = false, ended = false;
                doc->saveDocument([&](bool ok) {
                    saved = ok;
                    ended = true;
                });
                longestTurnUntil([&] { return ended; });
                QCoreApplication::processEvents();  // the watch's first turn after a save that ran at once
                longest = std::max(longest, watch.longestMs());
                if (!saved)
                    state.SkipWithError("save failed");
            },
            [&] {
                const QString target = p->dir.filePath("Plain.sqlite");
                QFile::remove(target);
                sqlite3* from = nullptr;
                sqlite3* to = nullptr;
                sqlite3_open_v2(QFile::encodeName(p->package + "/MainDatabase").constData(), &from, SQLITE_OPEN_READONLY, nullptr);
                sqlite3_open(QFile::encodeName(target).constData(), &to);
                sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
                sqlite3_backup_step(backup, -1);
                sqlite3_backup_finish(backup);
                sqlite3_close(to);
                sqlite3_close(from);
                QFile objects(p->package + "/Objects");
                objects.open(QIODevice::ReadOnly);
                const QByteArray bytes = objects.readAll();
                QFile written(p->dir.filePath("Plain.plist"));
                written.open(QIODevice::WriteOnly | QIODevice::Truncate);
                written.write(bytes);
                written.close();
            });
    }
    state.counters["longest_turn_ms"] = longest;
}
BENCHMARK(BM_SaveManySavedQueries)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
