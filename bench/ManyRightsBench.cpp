// A user record of 100,002 permission switches (a stored document may bring any number), logged
// in to a document of 50 tables:
//   - the rights the menus ask at every key press (each table's Read, as Save As needs): the
//     document's answers against plain lookups of the same keys in a hash built beforehand;
//   - the Users and Groups window choosing that user (its outline of 50 tables × 5 switches)
//     against one plain walk of the record's keys.
// Each in alternated rounds; the counters give the median time of each side and of the ratios.
#include "KTBenchApp.h"
#include "KTBenchRounds.h"
#include "document/MyDocument.h"
#include "platform/KTSettings.h"
#include "security/DVLogin.h"
#include "security/DVUsers.h"

#include <QApplication>
#include <QHash>
#include <benchmark/benchmark.h>

namespace {

constexpr int kSwitches = 100002;
constexpr int kTables = 50;

struct ManyRights {
    std::unique_ptr<MyDocument> doc{new MyDocument};
    KTDict user;
    QStringList tables;

    ManyRights()
    {
        keltoBenchApp();
        KTSettings::standard().setValue(QStringLiteral("Animations"), false);
        KTDict permissions = KTDict::make();
        for (int i = 0; i < kSwitches; ++i)
            permissions.set(QStringLiteral("Table/Gone %1/data/Read").arg(i), i % 2 == 0);
        for (int t = 0; t < kTables; ++t) {
            tables << QStringLiteral("Table %1").arg(t);
            doc->tables().append(QVariant(KTDict{{"Name", tables.last()}}));
            permissions.set(QStringLiteral("Table/Table %1/data/Read").arg(t), true);
        }
        user = KTDict{{"Name", "Many"}, {"Group", "none"}, {"Password", ""},
                      {"ClassDefaultPermissions", KTDict{{"Tables", true}}}, {"Permissions", QVariant(permissions)}};
        doc->users().append(QVariant(user));
        doc->users().append(QVariant(KTDict{{"Name", "Boss"}, {"Permissions", KTDict{{"Admin", true}}}}));
    }
};

ManyRights& manyRights()
{
    static auto* f = new ManyRights;  // kept to the end, as every benchmark document
    return *f;
}

void BM_RightsOfManySwitchesAtAKeyPress(benchmark::State& state)
{
    ManyRights& f = manyRights();
    f.doc->login(std::make_shared<DVLogin>(f.user));
    QHash<QString, bool> plain;
    const KTDict permissions = f.user.dict(QStringLiteral("Permissions"));
    for (const QString& key : permissions.keys())
        plain.insert(key, permissions.boolValue(key));
    for (auto _ : state) {
        KTBenchRounds::run(
            state, 15,
            [&] {
                bool all = true;
                for (const QString& table : f.tables)
                    all = f.doc->mayPerform(KTDocumentRights::Right::Open, QStringLiteral("Table"), table) && all;
                benchmark::DoNotOptimize(all);
            },
            [&] {
                bool all = true;
                for (const QString& table : f.tables)
                    all = plain.value(QStringLiteral("Table/%1/data/Read").arg(table)) && all;
                benchmark::DoNotOptimize(all);
            });
    }
}
BENCHMARK(BM_RightsOfManySwitchesAtAKeyPress)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_UsersWindowChoosesAUserOfManySwitches(benchmark::State& state)
{
    ManyRights& f = manyRights();
    f.doc->login(std::make_shared<DVLogin>(f.doc->users().dictAt(1)));  // an administrator
    auto* users = new DVUsers(f.doc.get(), f.doc->groups(), f.doc->users());
    const KTDict permissions = f.user.dict(QStringLiteral("Permissions"));
    for (auto _ : state) {
        KTBenchRounds::run(
            state, 5,
            [&] {
                users->selectRow(0);
                QApplication::processEvents();
            },
            [&] {
                int on = 0;
                for (auto it = permissions.begin(); it != permissions.end(); ++it)
                    on += KTVariantIsTrue(it.value()) ? 1 : 0;
                benchmark::DoNotOptimize(on);
            },
            [&] {
                users->selectRow(-1);
                QApplication::processEvents();
            });
    }
    users->window()->close();
}
BENCHMARK(BM_UsersWindowChoosesAUserOfManySwitches)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
