// The record bar over a few thousand records, counted in small turns of the event loop: the
// first rows are there at once, the rest come while the loop turns, and every position (ids
// with gaps between them) stays right through lookups, adding, deleting and filtering.

#include "FormDataTestSupport.h"
#include "core/tests/KTFullDisk.h"
#include "forms/data/DVFormDataController.h"
#include "forms/data/FESourceList.h"
#include "forms/data/FESourceListRows.h"
#include "platform/testing/KTTestWait.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

constexpr int kRows = 3000;

// People(Name, Age) with ids 1..3000 but every seventh gone, so that a row's id is not its
// position plus one; Age = id / 20. Turns count 100 table rows each.
struct ManyPeople : FormDataDocument {
    ManyPeople()
    {
        old = FESourceListRows::setTurnSize({100, 1});
        addTable("People", {"Name:Text", "Age:Number"});
        db->executeQuery(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                                        "INSERT INTO People (Name, Age) SELECT 'P' || x, x / 20 FROM c")
                             .arg(kRows));
        db->executeQuery("DELETE FROM People WHERE id % 7 = 0");
    }
    ~ManyPeople() { FESourceListRows::setTurnSize(old); }

    std::vector<qint64> ids(const QString& where = QString())
    {
        return db->integersForQuery("SELECT id FROM People " + where + " ORDER BY id");
    }
    std::unique_ptr<DVFormDataController> open()
    {
        auto view = std::make_unique<DVFormDataController>("People", db.get(), &window);
        view->superviewDidChange(nullptr);
        view->superviewDidChange(nullptr, KTDict());
        return view;
    }
    // Turns the event loop until the bar has counted every row; the number of turns it took.
    static int countOut(FESourceList* bar)
    {
        int turns = 0;
        while (!bar->isCounted() && turns < 10000) {
            QCoreApplication::processEvents();
            ++turns;
        }
        return turns;
    }
    static void expectRows(FESourceList* bar, const std::vector<qint64>& ids)
    {
        ASSERT_EQ(bar->count(), int(ids.size()));
        for (int row = 0; row < bar->count(); ++row)
            ASSERT_EQ(bar->idAt(row), ids[size_t(row)]) << row;
    }

    FESourceListRows::TurnSize old;
};

FESourceList::LabelLoader labels()
{
    return [](const std::vector<qint64>& wanted) {
        QStringList texts;
        for (qint64 id : wanted)
            texts << QStringLiteral("L%1").arg(id);
        return texts;
    };
}

}  // namespace

TEST(RecordBarCount, OpensOnItsFirstRowsAndCountsTheRestInTurns)
{
    ManyPeople p;
    const std::vector<qint64> all = p.ids();
    auto view = p.open();
    FESourceList* bar = view->recordBar();
    // Shown at once, the count still to come.
    EXPECT_FALSE(bar->isCounted());
    EXPECT_GT(bar->count(), 0);
    EXPECT_LT(bar->count(), int(all.size()) / 4);
    EXPECT_EQ(view->shownRecord(), "1");
    EXPECT_EQ(bar->textAt(0), "P1");

    QSignalSpy grew(bar, &FESourceList::countDidChange);
    int last = bar->count();
    bool monotonic = true;
    QObject::connect(bar, &FESourceList::countDidChange, bar, [&] {
        monotonic = monotonic && bar->count() > last;
        last = bar->count();
    });
    EXPECT_GT(ManyPeople::countOut(bar), 10);
    EXPECT_TRUE(bar->isCounted());
    EXPECT_GT(grew.count(), 10);
    EXPECT_TRUE(monotonic);
    ManyPeople::expectRows(bar, all);
    EXPECT_EQ(bar->textAt(int(all.size()) - 1), QStringLiteral("P%1").arg(all.back()));
    EXPECT_EQ(view->shownRecord(), "1");  // the turns leave the record shown alone
}

TEST(RecordBarCount, FindsTheRowOfAnyIdBeforeAndAfterTheCount)
{
    ManyPeople p;
    const std::vector<qint64> all = p.ids();
    const auto rowOf = [&](qint64 id) {
        const auto it = std::find(all.begin(), all.end(), id);
        return it == all.end() ? -1 : int(it - all.begin());
    };
    // Ids at page and anchor edges, far down, the last, and ids that are not listed.
    const qint64 ids[] = {2999, 1, 2, 64, 65, 74, 75, 1500, 2000, 2996, 3000, 3001, 0, -5};
    for (const bool countedFirst : {false, true}) {
        auto view = p.open();
        FESourceList* bar = view->recordBar();
        if (countedFirst)
            ManyPeople::countOut(bar);
        for (const qint64 id : ids)
            EXPECT_EQ(bar->rowOfId(id), rowOf(id)) << id << " " << countedFirst;
        // A far id was counted up to, not past the turns' own pace for the rest.
        ManyPeople::countOut(bar);
        ManyPeople::expectRows(bar, all);
    }
}

TEST(RecordBarCount, AnAddWhileCountingSelectsTheNewLastRecord)
{
    ManyPeople p;
    auto view = p.open();
    FESourceList* bar = view->recordBar();
    ASSERT_FALSE(bar->isCounted());
    view->addButton();
    const std::vector<qint64> all = p.ids();
    ASSERT_EQ(all.back(), kRows + 1);
    EXPECT_EQ(bar->count(), int(all.size()));
    EXPECT_EQ(bar->selectedRow(), int(all.size()) - 1);
    EXPECT_EQ(view->shownRecord(), QString::number(kRows + 1));
    EXPECT_EQ(view->rowTextField()->text(), QString::number(all.size()));

    // Going to the last record while counting goes to the real last one too.
    auto other = p.open();
    ASSERT_FALSE(other->recordBar()->isCounted());
    other->gotoLastRow();
    EXPECT_EQ(other->shownRecord(), QString::number(kRows + 1));
    EXPECT_EQ(other->recordBar()->selectedRow(), int(all.size()) - 1);
}

// A row taken out of a later page, the record deleted first (as the view does) or still stored,
// before or after the count finished: every row after it moves up one and keeps its text.
TEST(RecordBarCount, RemovingARowMovesTheLaterRowsUp)
{
    for (const int removed : {0, 63, 64, 100, 1500, -1}) {
        for (const bool deleteFirst : {true, false}) {
            for (const bool countedFirst : {true, false}) {
                SCOPED_TRACE(testing::Message() << removed << " " << deleteFirst << " " << countedFirst);
                ManyPeople p;
                std::vector<qint64> all = p.ids();
                const int row = removed < 0 ? int(all.size()) - 1 : removed;
                FESourceList bar;
                bar.setRecords(FESourceListRows::Query{p.db.get(), "People", {}, {}}, labels());
                if (countedFirst) {
                    ManyPeople::countOut(&bar);
                } else {
                    ASSERT_EQ(bar.rowOfId(all[size_t(row)]), row);  // counted up to it, not past
                    if (row < 2000)
                        ASSERT_FALSE(bar.isCounted());
                }
                bar.textAt(row);  // its page is held
                if (deleteFirst)
                    p.db->executeQuery("DELETE FROM People WHERE id = ?", {all[size_t(row)]});
                bar.removeRowAt(row);
                const qint64 gone = all[size_t(row)];
                all.erase(all.begin() + row);
                ManyPeople::countOut(&bar);
                ManyPeople::expectRows(&bar, all);
                EXPECT_EQ(bar.rowOfId(gone), -1);
                if (row < int(all.size())) {
                    EXPECT_EQ(bar.textAt(row), QStringLiteral("L%1").arg(all[size_t(row)]));
                    EXPECT_EQ(bar.rowOfId(all[size_t(row)]), row);
                }
            }
        }
    }
}

// A filter chosen while the whole table is still being counted lists only its records; its first
// record is shown when the turns reach it (it lies past the rows counted at once), and a record
// shown far down stays shown when the next filter lists it too.
TEST(RecordBarCount, AFilterChosenWhileCountingListsItsOwnRecords)
{
    ManyPeople p;
    auto view = p.open();
    FESourceList* bar = view->recordBar();
    ASSERT_FALSE(bar->isCounted());
    const struct {
        const char* operand;
        const char* where;
        bool keepsShown;
    } cases[] = {{"100", "WHERE Age > 100", false}, {"149", "WHERE Age > 149", false}, {"10", "WHERE Age > 10", true}};
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operand);
        KTDict query = view->queryView()->dictionary();
        query.list("Parameters").dictAt(0).addEntries(
            KTDict{{"Table", "People"}, {"Field", "Age"}, {"Datatype", "Number"}, {"Compare Op", "> greater than"},
                   {"Operand", c.operand}});
        view->queryView()->setDictionary(query);
        if (first)
            view->toggleQueryView();
        first = false;
        const QString shownBefore = view->shownRecord();
        const std::vector<qint64> kept = p.ids(c.where);
        ASSERT_FALSE(kept.empty());
        if (!c.keepsShown)
            EXPECT_FALSE(bar->isCounted());
        ManyPeople::countOut(bar);
        ManyPeople::expectRows(bar, kept);
        EXPECT_EQ(view->shownRecord(), c.keepsShown ? shownBefore : QString::number(kept.front()));
        EXPECT_EQ(bar->rowOfId(kept.back()), int(kept.size()) - 1);
        EXPECT_EQ(bar->rowOfId(kept.front() - 1), -1);
    }
}

// A database closed and gone while the bar still counts ends the count where it stood; nothing
// reads through it afterwards.
TEST(RecordBarCount, ADatabaseGoneEndsTheCount)
{
    ManyPeople p;
    FESourceList bar;
    bar.setRecords(FESourceListRows::Query{p.db.get(), "People", "Age > ?", {10}}, labels());
    ASSERT_FALSE(bar.isCounted());
    const int counted = bar.count();
    p.doc.setDatabase(nullptr);
    p.db.reset();
    ManyPeople::countOut(&bar);
    EXPECT_TRUE(bar.isCounted());
    EXPECT_EQ(bar.count(), counted);
    EXPECT_EQ(bar.rowOfId(2999), -1);
}

// Reads of the record bar that fail (the disk) are never taken for the end of the records nor
// for records without a label: the count ends where it stands, a label read before stays and one
// never read says it could not be, a listing again whose first read fails keeps what was listed,
// and the view's bottom strip says why while the record shown stays. Shown again with the disk
// reading, the view lists every record.
TEST(RecordBarCount, ReadsThatFailAreNeverTakenForTheEndOfTheRecords)
{
    KTFullDisk disk;
    ManyPeople p;
    const std::vector<qint64> all = p.ids();
    auto view = p.open();
    FESourceList* bar = view->recordBar();
    ASSERT_FALSE(bar->isCounted());
    const int listed = bar->count();
    ASSERT_EQ(bar->displayTextAt(0), "P1");
    ASSERT_EQ(view->shownRecord(), "1");
    const QString failedRead = QStringLiteral("could not be read: the disk answered with an error");
    const auto failing = [&](const std::function<void()>& work) {
        p.db->executeQuery("PRAGMA shrink_memory");  // nothing of the file left in memory
        const int before = disk.failedReads();
        disk.setUnreadable(true);
        work();
        disk.setUnreadable(false);
        EXPECT_GT(disk.failedReads(), before) << "the rows were not read from the disk";
    };
    // The record shown is said first: it was read again too.
    const auto told = [&](const char* what) {
        return KTTestWait::until([&] { return !view->readFailureLabel()->isHidden(); })
            && view->readFailureLabel()->toolTip().startsWith(QString::fromUtf8(what))
            && view->readFailureLabel()->toolTip().contains(failedRead);
    };

    failing([&] { ManyPeople::countOut(bar); });
    EXPECT_TRUE(bar->isCounted());
    EXPECT_EQ(bar->count(), listed);
    EXPECT_TRUE(bar->readFailure().contains(failedRead)) << bar->readFailure().toStdString();
    EXPECT_TRUE(told("The records could not be read.")) << view->readFailureLabel()->toolTip().toStdString();
    EXPECT_EQ(view->shownRecord(), "1");

    // Shown again: every record, and nothing more is said.
    view->refresh();
    ManyPeople::countOut(bar);
    ManyPeople::expectRows(bar, all);
    EXPECT_TRUE(bar->readFailure().isEmpty());
    EXPECT_TRUE(KTTestWait::until([&] { return view->readFailureLabel()->isHidden(); }));
    ASSERT_EQ(bar->displayTextAt(0), "P1");

    // Labels read again (an edit elsewhere) while the disk fails.
    const int far = int(all.size()) - 1;
    failing([&] {
        view->reloadData();
        EXPECT_EQ(bar->displayTextAt(0), "P1");
        EXPECT_EQ(bar->displayTextAt(far), FESourceList::NotReadText);
        EXPECT_FALSE(bar->isNewRecordAt(far));
    });
    EXPECT_TRUE(told("The record could not be read.")) << view->readFailureLabel()->toolTip().toStdString();
    EXPECT_TRUE(bar->readFailure().contains(failedRead)) << bar->readFailure().toStdString();

    // A record added, listed again while the disk fails: the records listed stay.
    p.db->executeQuery("INSERT INTO People (Name) VALUES ('Added')");
    failing([&] { view->reloadData(); });
    EXPECT_EQ(bar->count(), int(all.size()));
    EXPECT_EQ(bar->displayTextAt(0), "P1");
    EXPECT_EQ(view->shownRecord(), "1");
    EXPECT_TRUE(told("The record could not be read.")) << view->readFailureLabel()->toolTip().toStdString();
    EXPECT_TRUE(bar->readFailure().contains(failedRead)) << bar->readFailure().toStdString();

    view->refresh();
    ManyPeople::countOut(bar);
    EXPECT_EQ(bar->count(), int(all.size()) + 1);
    EXPECT_EQ(bar->displayTextAt(int(all.size())), "Added");
    EXPECT_TRUE(KTTestWait::until([&] { return view->readFailureLabel()->isHidden(); }));
}
