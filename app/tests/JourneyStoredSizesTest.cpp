// Stored objects of sizes no person makes, written into a copy of the sample as another program
// could write them, and opened as a person opens them: a relationship diagram of 100,000 lines,
// a report of 100,000 variables, reports on saved queries that cannot be used as stored. Each
// shows what it holds, the window goes on answering, and what cannot be used says so. A document
// of many objects shows the progress of its read, which Cancel stops.

#include "app/tests/KTJourney.h"

#include "core/data/KTSavedQuery.h"
#include "design/DVRelationshipsView.h"
#include "platform/KTAttributedString.h"
#include "platform/KTDocumentControllerBase.h"
#include "platform/KTList.h"
#include "platform/KTProgressJob.h"
#include "platform/testing/KTTestProgressCancel.h"
#include "platform/KTToolbar.h"
#include "platform/KTToolbarItem.h"
#include "reports/editor/DVReportPreviewBar.h"
#include "reports/editor/DVReportView.h"
#include "reports/language/DVReportParser.h"
#include "reports/print/DVReportTextView.h"
#include "security/DVLogin.h"

#include <QTextEdit>
#include <QTimer>

namespace {

class JourneyStoredSizes : public Journey {
protected:
    // The window's thread answers: a call queued to it now runs.
    bool windowAnswers(MyDocument* doc)
    {
        bool ran = false;
        QTimer::singleShot(0, doc->window(), [&ran] { ran = true; });
        return settleUntil([&ran] { return ran; });
    }

    // A copy of the sample whose object archive the change has rewritten.
    QString craftedSample(const std::function<void(KTDict&)>& change)
    {
        const QString package = copyOfSample();
        std::optional<KTDict> top = objectsOf(package);
        EXPECT_TRUE(top);
        if (!top)
            return QString();
        change(*top);
        EXPECT_TRUE(writeObjects(package, *top));
        return package;
    }

    static KTList listOf(const KTDict& top, const char* key)
    {
        KTList list = top.value(QString::fromLatin1(key)).value<KTList>();
        return list.isNull() ? KTList::make() : list;
    }

    // The report shown in preview once its evaluation has ended.
    DVReportView* previewed(MyDocument* doc, const QString& name)
    {
        openFromSourceList(doc, name);
        auto* report = qobject_cast<DVReportView*>(selectedController(doc));
        if (!report)
            return nullptr;
        KTToolbarItem* preview = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Formulas"));
        auto* toggle = preview ? qobject_cast<QAbstractButton*>(preview->view()) : nullptr;
        if (!toggle)
            return nullptr;
        toggle->click();
        if (!settleUntil([&] { return report->inPreviewMode() && !report->isEvaluating(); }))
            return nullptr;
        return report;
    }
};

KTDict condition(const QString& field, const QString& op, const QString& operand)
{
    return KTDict{{QStringLiteral("Type"), QStringLiteral("Parameters")}, {QStringLiteral("Table"), QStringLiteral("Contacts")},
                  {QStringLiteral("Field"), field},                       {QStringLiteral("Datatype"), QStringLiteral("Text")},
                  {QStringLiteral("Compare Op"), op},                     {QStringLiteral("Operand"), operand}};
}

KTDict queryOf(const QString& name, const QList<KTDict>& conditions)
{
    KTList list = KTList::make();
    for (const KTDict& c : conditions)
        list.append(c);
    return KTDict{{QStringLiteral("Name"), name},
                  {QStringLiteral("Table Name"), QStringLiteral("Contacts")},
                  {QStringLiteral("Parameters"), list},
                  {QStringLiteral("Parameter Boolean"), QStringLiteral("all")}};
}

KTDict reportOf(const QString& name, const QString& text)
{
    return KTDict{{QStringLiteral("Name"), name},
                  {QStringLiteral("Attributed String"), QVariant::fromValue(KTAttributedString(text, KTDict::make()))}};
}

}  // namespace

// A report on a saved query whose condition names a field the table does not have lists no
// contact (the filter bar's rule: an unknown field matches no record), and one on a query of
// more conditions than a query may hold leaves its formula as written and says why.
TEST_F(JourneyStoredSizes, AReportOnAQueryItCannotUseAsStoredSaysSo)
{
    QList<KTDict> crowded;
    for (int i = 0; i <= KTSavedQuery::maxConditions; ++i)
        crowded << condition(QStringLiteral("Name"), QStringLiteral("is not equal to"), QStringLiteral("nobody %1").arg(i));
    const QString package = craftedSample([&](KTDict& top) {
        KTList queries = listOf(top, "Queries");
        queries.append(queryOf(QStringLiteral("No Such Field"), {condition(QStringLiteral("Nickname"), QStringLiteral("contains"), QStringLiteral("a"))}));
        queries.append(queryOf(QStringLiteral("Crowded"), crowded));
        top.set(QStringLiteral("Queries"), queries);
        KTList reports = listOf(top, "Reports");
        reports.append(reportOf(QStringLiteral("On A Missing Field"), QStringLiteral("Found: @?No Such Field.:count?@.")));
        reports.append(reportOf(QStringLiteral("On Too Many"), QStringLiteral("Found: @?Crowded.:count?@.")));
        top.set(QStringLiteral("Reports"), reports);
    });
    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);

    DVReportView* missing = previewed(doc, QStringLiteral("On A Missing Field"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->textView()->toPlainText().trimmed(), QStringLiteral("Found: 0."));
    EXPECT_EQ(missing->previewBar()->stringValue(), DVReportPreviewBar::previewText());

    DVReportView* tooMany = previewed(doc, QStringLiteral("On Too Many"));
    ASSERT_NE(tooMany, nullptr);
    EXPECT_EQ(tooMany->textView()->toPlainText().trimmed(), QStringLiteral("Found: @?Crowded.:count?@."));
    EXPECT_EQ(tooMany->previewBar()->stringValue(),
              QStringLiteral("The query \u201cCrowded\u201d holds %L1 conditions, more than the %2 a query may hold: its "
                             "formulas are left as written.")
                  .arg(KTSavedQuery::maxConditions + 1)
                  .arg(KTSavedQuery::maxConditions));
}

// A report of 100,000 variables: every one replaced in one evaluation, well within its time
// limit, the window answering meanwhile.
TEST_F(JourneyStoredSizes, AReportOfAHundredThousandVariablesReplacesThemAll)
{
    constexpr int kVariables = 100000;
    const QString package = craftedSample([&](KTDict& top) {
        KTList reports = listOf(top, "Reports");
        reports.append(reportOf(QStringLiteral("Greetings"), QStringLiteral("$HELLO$ ").repeated(kVariables)));
        top.set(QStringLiteral("Reports"), reports);
    });
    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);
    // A limit no machine reaches for this work: the verdict is the replacing, not the clock.
    const int limit = DVReportParser::timeLimit();
    DVReportParser::setTimeLimit(3600 * 1000);
    DVReportView* report = previewed(doc, QStringLiteral("Greetings"));
    DVReportParser::setTimeLimit(limit);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->previewBar()->stringValue(), DVReportPreviewBar::previewText());
    // A preview this long is laid out off the window's thread and shown by the pages themselves.
    ASSERT_NE(report->pagesView()->finishedText(), nullptr);
    const QString shown = report->pagesView()->finishedText()->toPlainText();
    EXPECT_FALSE(shown.contains(QLatin1Char('$')));
    EXPECT_EQ(shown.count(QStringLiteral("Hi there!")), kVariables);
    EXPECT_TRUE(windowAnswers(doc));
}

// A diagram of 100,000 stored lines opens (each line compared with the stored ones once), keeps
// them, and a login refused the design of one table may still move the others' lines but never
// changes one of that table.
TEST_F(JourneyStoredSizes, ARelationshipDiagramOfAHundredThousandLinesOpensAndKeepsItsRights)
{
    constexpr int kLines = 100000;
    const QString package = craftedSample([&](KTDict& top) {
        KTDict relationships = top.dict(QStringLiteral("Relationships"));
        if (relationships.isNull())
            relationships = KTDict::make();
        KTList lines = KTList::make();
        for (int i = 0; i < kLines; ++i)
            lines.append(KTDict{{QStringLiteral("Start Table"), i % 2 ? QStringLiteral("Orders") : QStringLiteral("Contacts")},
                                {QStringLiteral("Start Field"), QStringLiteral("Field %1").arg(i)},
                                {QStringLiteral("End Table"), QStringLiteral("Orders")}});
        relationships.set(QStringLiteral("Lines"), lines);
        top.set(QStringLiteral("Relationships"), relationships);
    });
    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);
    choose(QStringLiteral("Relationships"));
    auto* diagram = qobject_cast<DVRelationshipsView*>(selectedController(doc));
    ASSERT_NE(diagram, nullptr);
    EXPECT_EQ(diagram->linesRef().size(), kLines);
    EXPECT_TRUE(windowAnswers(doc));
    EXPECT_EQ(doc->relationships().list(QStringLiteral("Lines")).count(), kLines);

    // Refused the design of Contacts alone.
    KTDict permissions{{QStringLiteral("Admin"), false}};
    for (const char* table : {"Contacts", "Orders"})
        for (const char* right : {"data/Read", "data/Write", "design/Read", "design/Write", "design/Delete"})
            permissions.set(QStringLiteral("Table/%1/%2").arg(QLatin1String(table), QLatin1String(right)),
                            !(QLatin1String(table) == QLatin1String("Contacts") && QLatin1String(right).startsWith(QLatin1String("design"))));
    KTDict classDefaults = KTDict::make();
    for (const char* section : {"Overview", "Tables", "Queries", "Forms", "Reports", "Scripts"})
        classDefaults.set(QString::fromLatin1(section), true);
    const KTDict user{{QStringLiteral("Name"), QStringLiteral("Clerk")},
                      {QStringLiteral("Password"), QString()},
                      {QStringLiteral("ClassDefaultPermissions"), classDefaults},
                      {QStringLiteral("Permissions"), permissions}};
    doc->users().append(user);
    doc->login(std::make_shared<DVLogin>(user));
    settle();

    // The same lines with one of Orders changed: taken. One of Contacts changed: refused.
    auto changedAt = [&](int index) {
        KTDict changed = doc->relationships().deepCopy();
        KTList lines = changed.list(QStringLiteral("Lines"));
        KTDict line = lines.dictAt(index);
        line.set(QStringLiteral("Start Field"), QStringLiteral("Moved"));
        return changed;
    };
    EXPECT_TRUE(doc->commitRelationships(changedAt(1)));
    EXPECT_EQ(doc->relationships().list(QStringLiteral("Lines")).dictAt(1).string(QStringLiteral("Start Field")), QStringLiteral("Moved"));
    EXPECT_FALSE(doc->commitRelationships(changedAt(0)));
    EXPECT_EQ(doc->relationships().list(QStringLiteral("Lines")).dictAt(0).string(QStringLiteral("Start Field")), QStringLiteral("Field 0"));
    // The stored lines as they are, a number written as another kind of number: nothing changed.
    KTDict same = doc->relationships().deepCopy();
    same.list(QStringLiteral("Lines")).dictAt(2).set(QStringLiteral("Kind"), 1);
    doc->relationships().list(QStringLiteral("Lines")).dictAt(2).set(QStringLiteral("Kind"), 1.0);
    EXPECT_TRUE(doc->commitRelationships(same));
}

// A document of many saved queries is read off the window's thread: opened as File ▸ Open opens
// it, a long read shows "Opening “Sample”…" with its Cancel, and Cancel ends the opening with no
// window; opened again and left to read, every query is listed and the window answers.
TEST_F(JourneyStoredSizes, ADocumentOfManyObjectsShowsItsReadAndCancelOpensNothing)
{
    const int added = 3000;
    const QString package = craftedSample([&](KTDict& top) {
        KTList queries = listOf(top, "Queries");
        for (int i = 0; i < added; ++i)
            queries.append(queryOf(QStringLiteral("Many %1").arg(i), {condition(QStringLiteral("Name"), QStringLiteral("contains"), QString::number(i))}));
        top.set(QStringLiteral("Queries"), queries);
    });
    ASSERT_FALSE(package.isEmpty());
    // Each report of the read's progress waits for the click on the window's Cancel.
    auto cancel = std::make_unique<KTTestProgressCancel>(KTProgressJob::windowName());
    KTProgressJob::setProgressHook(cancel->hook());
    const int delay = KTProgressJob::showDelay();
    KTProgressJob::setShowDelay(0);
    QString error;
    EXPECT_EQ(controller()->openDocumentWithContentsOfPath(package, true, &error), nullptr);
    const QString shown = cancel->shownText();
    cancel.reset();
    KTProgressJob::setProgressHook({});
    KTProgressJob::setShowDelay(delay);
    EXPECT_EQ(shown, QStringLiteral("Opening \u201cSample\u201d\u2026"));
    EXPECT_EQ(error, KTDocumentControllerBase::userCancelledText());
    settle();
    EXPECT_TRUE(controller()->documents().isEmpty());

    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);
    EXPECT_GE(doc->queries().count(), added);
    EXPECT_TRUE(windowAnswers(doc));
}
