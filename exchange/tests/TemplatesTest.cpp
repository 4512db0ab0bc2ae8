/*
 * Runs template downloads, the merge of a template into a document and the template catalogue,
 * using a real document, a temporary folder and test servers. TemplateMerge provides the document,
 * the folder and a Recorder that turns delegate calls into lines of text; the two download
 * fixtures add a server to it. A test starts a request by uid, waits for the end if the reply
 * comes over the network, and compares the recorded lines, the folder and the document. The folder
 * override, the alert and beep handlers and the request limits are static, so the fixtures put
 * them back in TearDown().
 */
#include "core/data/FDControlArchiver.h"
#include "core/data/KTDatabase.h"
#include "core/data/NSData_Base64.h"
#include "document/MyDocument.h"
#include "exchange/DVTemplateDownloader.h"
#include "exchange/KTTemplateDownloader.h"
#include "exchange/KTTemplateService.h"
#include "exchange/KTTemplateInfo.h"
#include "exchange/RNAsyncDownloader.h"
#include "exchange/TemplateDownloaderDelegate.h"
#include "exchange/tests/TemplateServiceServer.h"
#include "exchange/tests/TricklingServer.h"
#include "platform/KTEnvironment.h"
#include "platform/KTModalAlert.h"
#include "platform/KTSettings.h"
#include "platform/testing/KTTestWait.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QAbstractButton>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

KTDict named(const QString& name) { return KTDict{{"Name", name}}; }

// A table with a single text field. An empty field name gives a table that the merge leaves out.
KTDict tableDesign(const QString& name, const QString& fieldName)
{
    return KTDict{{"Name", name}, {"Fields", KTList{KTDict{{"Name", fieldName}, {"Type", "Text"}}}}};
}

// Keeps the calls in the order they came, so one list comparison checks order and content
// together. It is a QObject for the sake of ended(), which tests wait for; being declared in a
// .cpp file, it needs the moc include at the end.
class Recorder : public QObject, public TemplateDownloaderDelegate {
public:
    QStringList heard;
    void downloadOrInsertDidProgress(double progress, KTTemplateDownloader* downloader, const QString& uid) override
    {
        // Shows whether a downloader was passed: a template read from disk reports "progress 1
        // none inv", one from the service "progress 1 downloader inv".
        heard << QString("progress %1 %2 %3").arg(progress).arg(downloader ? "downloader" : "none", uid);
    }
    void downloadOrInsertDidEnd(KTTemplateDownloader*, const QString& uid) override
    {
        // A failure arrives as an empty uid and is written "end -", while a finished merge gives
        // "end inv".
        heard << "end " + (uid.isEmpty() ? QString("-") : uid);
        // Emitted after the line is stored, so a test woken by the signal finds it in heard.
        emit ended();
    }
    void refreshDownloadedList() override { heard << "downloaded"; }
    Q_OBJECT
signals:
    void ended();
};

// A document with a table "Clients" and a query "Open", a folder of downloaded templates, and
// alerts and beeps recorded instead of shown.
class TemplateMerge : public ::testing::Test {
protected:
    void SetUp() override
    {
        KTTemplateDownloader::setDownloadedTemplatesFolderOverride(folder.path());
        doc.reset(MyDocument::initWithType("Kelto"));
        ASSERT_TRUE(doc);
        KTDict clients = tableDesign("Clients", "Name");
        // The table is made in the database and also put in the document's list, so a template
        // with a table of the same name meets a clash.
        ASSERT_TRUE(doc->database()->createTableFromDesign(clients));
        doc->tables().append(clients);
        doc->queries().append(named("Open"));
        KTModalAlert::setResponder([this](const QString& title, const QString&, const QStringList& buttons) {
            events << "alert " + title;
            // Answers with the first button, or with an empty string if the alert has none.
            return buttons.value(0);
        });
        KTEnvironment::setBeepOverride([this] { events << "beep"; });
        downloader.setDelegate(&recorder);
        downloader.setDocument(doc.get());
    }
    void TearDown() override
    {
        // Both handlers captured this fixture. Left in place, they would be called on a destroyed
        // object by the next alert or beep.
        KTModalAlert::setResponder({});
        KTEnvironment::setBeepOverride({});
        KTTemplateDownloader::setDownloadedTemplatesFolderOverride(QString());
        doc->close();
    }
    static QByteArray templateText(const KTDict& archive)
    {
        // Base64 text is plain ASCII, so toLatin1() loses nothing.
        return NSData_Base64::base64Val(FDControlArchiver::archiveControl(QVariant(archive))).toLatin1();
    }
    void writeTemplate(const QString& uid, const KTDict& archive)
    {
        // The file is closed when this method returns, so the whole template is on disk before the
        // downloader is asked for it.
        QFile file(folder.filePath(uid + ".kttemplate"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(templateText(archive));
    }
    // What the merge leaves to compare: the SQL tables, the design's names and every list.
    QStringList documentState()
    {
        QStringList state;
        // sqlite_master also lists tables made outside the design, which tablesList() below does
        // not show. Comparing both catches a table that was taken back in one place and not in the
        // other.
        DBCursorRef sql = doc->database()->executeQuery("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        for (int i = 0; sql && i < sql->rowCount(); ++i)
            state << "sql " + sql->rowAtIndex(i).stringAt(0);
        state << "tables " + doc->database()->tablesList().join(",");
        // Only the lengths are kept: enough to show an object left behind, but not one that was
        // changed.
        for (const KTList& list : {doc->queries(), doc->forms(), doc->reports(), doc->scripts()})
            state << QString::number(list.count());
        state << QString::number(doc->relationships().count());
        return state;
    }

    // Members are destroyed in reverse order, so the downloader goes before the recorder and the
    // document it was given.
    QTemporaryDir folder;
    std::unique_ptr<MyDocument> doc;
    Recorder recorder;
    KTTemplateDownloader downloader;
    QStringList events;
};

// The table "Broken" has a field without a name. It alone is left out, and the rest of the
// template still goes in, unlike the forbidden names further down, which stop the whole merge.
TEST_F(TemplateMerge, AddsTablesAndObjectsLeavingOutARefusedTable)
{
    KTDict archive = KTDict::make();
    archive.set("Tables", KTList{tableDesign("Stock", "Item"), tableDesign("Broken", "")});
    archive.set("Queries", KTList{named("Low stock")});
    archive.set("Scripts", KTList{named("Reorder")});
    archive.set("Relationships", KTDict{{"Boxes", KTList{KTDict{{"Name", "Stock"}}}}});
    writeTemplate("inv", archive);

    downloader.downloadAndInsertTemplateWithUID("inv");

    // No wait is needed: with the file on disk, progress and end are reported before the call
    // returns.
    EXPECT_EQ(recorder.heard, (QStringList{"progress 1 none inv", "end inv"}));
    EXPECT_EQ(doc->database()->tablesList(), (QStringList{"Clients", "Stock"}));
    // tablesList() speaks for the design alone; selecting from the table shows that it exists in
    // SQL too. lastSucceeded() must be read before another statement runs.
    doc->database()->executeQuery("SELECT * FROM `Stock`");
    EXPECT_TRUE(doc->database()->lastSucceeded());
    EXPECT_EQ(doc->queries().count(), 2);
    EXPECT_EQ(doc->scripts().dictAt(0).string("Name"), "Reorder");
    // Only the template's boxes are added: the diagram gets no lines.
    EXPECT_EQ(doc->relationships().list("Boxes").count(), 1);
    EXPECT_FALSE(doc->relationships().contains("Lines"));
    EXPECT_TRUE(events.isEmpty());
}

// One clash stops the whole template: the script "Fresh" has a free name and would fit, yet it
// must not be added either.
TEST_F(TemplateMerge, ANameInUseAddsNothingAndSaysSo)
{
    struct Case {
        const char* what;
        const char* key;
        KTDict object;
    } cases[] = {{"table", "Tables", tableDesign("Clients", "Other")}, {"query", "Queries", named("Open")}};
    for (const Case& c : cases) {
        recorder.heard.clear();
        events.clear();
        KTDict archive = KTDict::make();
        archive.set(c.key, KTList{c.object});
        archive.set("Scripts", KTList{named("Fresh")});
        writeTemplate("clash", archive);
        downloader.insertTemplateWithUID("clash");
        EXPECT_EQ(events, (QStringList{"beep", "alert Name collision"})) << c.what;
        // insertTemplateWithUID() reports no progress, so the end is the only line here.
        EXPECT_EQ(recorder.heard, QStringList{"end -"}) << c.what;
        EXPECT_EQ(doc->scripts().count(), 0) << c.what;
        EXPECT_EQ(doc->database()->tablesList(), QStringList{"Clients"}) << c.what;
    }
}

TEST_F(TemplateMerge, UnusableUidsAndUnreadableFilesEndAsFailures)
{
    QFile junk(folder.filePath("junk.kttemplate"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not base64 at all!");
    junk.close();
    // The first five cannot name a file inside the folder and end at once, without progress.
    // "junk" does name one, but its spaces and "!" are not base64.
    for (const char* uid : {"", ".", "..", "../inv", "a/b", "junk"}) {
        recorder.heard.clear();
        downloader.downloadAndInsertTemplateWithUID(uid);
        // A file on disk is reported as fully there before it turns out unreadable.
        const QStringList expected = QString(uid) == "junk" ? QStringList{"progress 1 none junk", "end -"}
                                                            : QStringList{"end -"};
        EXPECT_EQ(recorder.heard, expected) << uid;
    }
    EXPECT_EQ(doc->database()->tablesList(), QStringList{"Clients"});
}

// Two kinds of refusal with the same outcome. Most cases are faults that can be seen in the
// template itself, such as a back-quote, which would end a quoted SQL name early, or the prefix
// sqlite_, which SQLite reserves. The last one shows up only when the database runs the statement,
// after Stock has been made.
TEST_F(TemplateMerge, RefusesForbiddenNamesAndTakesBackAMergeThatFailsPartWay)
{
    // Stands first in each case, so a merge that stopped half way without undoing its work would
    // leave this table in documentState().
    KTDict stock = tableDesign("Stock", "Item");
    struct Case {
        const char* what;
        KTDict archive;
        QString alert;
    } cases[] = {
        {"a quote in a table name", KTDict{{"Tables", KTList{stock, tableDesign("a`b", "x")}}}, "Template not added"},
        {"an internal table name", KTDict{{"Tables", KTList{stock, tableDesign("sqlite_x", "x")}}}, "Template not added"},
        {"a bracket in a field name", KTDict{{"Tables", KTList{stock, tableDesign("T", "x]y")}}}, "Template not added"},
        {"a query that is no record", KTDict{{"Tables", KTList{stock}}, {"Queries", KTList{QVariant("text")}}},
         "Template not added"},
        {"relationships that are no record", KTDict{{"Tables", KTList{stock}}, {"Relationships", KTList{}}},
         "Template not added"},
        // The database already holds an SQL table of that name outside the design: the second
        // CREATE fails after the first succeeded, and both are taken back.
        {"a table the database cannot make",
         KTDict{{"Tables", KTList{stock, tableDesign("Ghost", "x")}}, {"Scripts", KTList{named("S")}},
                {"Relationships", KTDict{{"Lines", KTList{KTDict{{"From", "Stock"}}}}}}},
         "Template not added"},
    };
    // Made directly in SQL, so the design does not know the name and it does not count as a
    // collision.
    doc->database()->executeQuery("CREATE TABLE `Ghost` (`x` TEXT)");
    // Taken after Ghost is made, which makes that table part of the expected state. One snapshot
    // serves all the cases, because each must end where it began.
    const QStringList before = documentState();
    for (const Case& c : cases) {
        events.clear();
        recorder.heard.clear();
        writeTemplate("bad", c.archive);
        downloader.insertTemplateWithUID("bad");
        // An alert without a beep, unlike a name collision, which gives both.
        EXPECT_EQ(events, QStringList{"alert " + c.alert}) << c.what;
        EXPECT_EQ(recorder.heard, QStringList{"end -"}) << c.what;
        EXPECT_EQ(documentState(), before) << c.what;
    }
}

// Templates that are not on disk come from the service.
class TemplateDownload : public TemplateMerge {
protected:
    // One server serves all the tests of this fixture; SetUp() clears its log so that a test sees
    // its own requests.
    static void SetUpTestSuite() { server = new TemplateServiceServer; }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        TemplateMerge::SetUp();
        ASSERT_TRUE(server->running());
        // Download addresses are built from this setting, so it has to point at the test server
        // before a request is made.
        KTSettings::standard().setValue("DVWebsiteURL", server->address());
        KTSettings::standard().remove("Downloaded Templates");
        // The catalogue supplies the name that goes with the uid: a download of "inv" is recorded
        // as "inv:Inventory".
        KTTemplateInfo::sharedManager()->setInfos(
            KTList{KTDict{{"Name", "Inventory"}, {"Uid", "inv"}, {"Keywords", "stock"}}});
        server->clearLog();
    }
    void TearDown() override
    {
        KTSettings::standard().remove("Downloaded Templates");
        TemplateMerge::TearDown();
    }
    bool waitForEnd()
    {
        // Counts from this moment on. Call it straight after starting a request, before the event
        // loop runs, because an end that has already been signalled is not seen and the wait would
        // run out.
        QSignalSpy ended(&recorder, &Recorder::ended);
        return KTTestWait::until([&] { return ended.count() > 0; });
    }
    // The records of finished downloads as "uid:name", in the order they are stored.
    QStringList recorded()
    {
        QStringList uids;
        for (const QVariant& r : KTSettings::standard().value("Downloaded Templates").toList())
            uids << r.toMap().value("Uid").toString() + ":" + r.toMap().value("Name").toString();
        return uids;
    }
    static inline TemplateServiceServer* server = nullptr;
};

TEST_F(TemplateDownload, DownloadsRecordsAndMergesATemplateOnce)
{
    KTDict archive = KTDict::make();
    archive.set("Tables", KTList{tableDesign("Stock", "Item")});
    archive.set("Queries", KTList{named("Low stock")});
    server->write("inv.kttemplate", templateText(archive));

    downloader.downloadAndInsertTemplateWithUID("inv");
    ASSERT_TRUE(waitForEnd());
    ASSERT_GE(recorder.heard.count(), 3);
    EXPECT_EQ(recorder.heard.first(), "progress 1 downloader inv");
    // The number of progress lines depends on how the reply is split, so only the first line and
    // the last two are compared. The list is refreshed before the end is reported.
    EXPECT_EQ(recorder.heard.mid(recorder.heard.count() - 2), (QStringList{"downloaded", "end inv"}));
    EXPECT_EQ(doc->database()->tablesList(), (QStringList{"Clients", "Stock"}));
    EXPECT_EQ(doc->queries().count(), 2);
    EXPECT_TRUE(QFile::exists(folder.filePath("inv.kttemplate")));
    EXPECT_EQ(recorded(), QStringList{"inv:Inventory"});
    EXPECT_EQ(server->requests(), QList<QByteArray>{"GET /kelto/Templates/ktdownload.php5?uid=inv"});

    // On disk now: a download-only request sends nothing and says nothing.
    server->clearLog();
    recorder.heard.clear();
    downloader.downloadTemplateWithUID("inv");
    // Gives anything queued a chance to run, so that silence here means nothing was started.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server->requests().isEmpty());
    EXPECT_TRUE(recorder.heard.isEmpty());

    // Downloaded again after its file was removed: its entry is replaced, not doubled.
    QFile::remove(folder.filePath("inv.kttemplate"));
    // A second downloader without a document: it fetches the file and has nothing to merge into.
    KTTemplateDownloader again;
    again.setDelegate(&recorder);
    again.downloadTemplateWithUID("inv");
    // A request for the file alone reports no end to the delegate, so the test waits for the
    // request's own signal. Connecting after the start is early enough, because the reply needs
    // the event loop to arrive.
    QSignalSpy ended(again.currentDownload(), &KTTemplateRequest::finished);
    ASSERT_TRUE(KTTestWait::until([&] { return ended.count() > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(recorded(), QStringList{"inv:Inventory"});
    EXPECT_EQ(recorder.heard.last(), "downloaded");
}

TEST_F(TemplateDownload, AFailedOrCancelledDownloadEndsWithoutAUidAndLeavesNothing)
{
    server->write("hold-1.kttemplate", QByteArray(4000, 'A'));
    const QStringList before = documentState();
    // Not on the service.
    downloader.downloadAndInsertTemplateWithUID("missing");
    ASSERT_TRUE(waitForEnd());
    // A template the service does not have gives no progress, just the failed end.
    EXPECT_EQ(recorder.heard, QStringList{"end -"});

    // Cancelled from the loading sheet while the reply still comes.
    recorder.heard.clear();
    downloader.downloadAndInsertTemplateWithUID("hold-1");
    QSignalSpy progressed(downloader.currentDownload(), &KTTemplateRequest::progress);
    // Waiting for the first progress puts the cancel in the middle of the transfer, when part of
    // the reply has already arrived.
    ASSERT_TRUE(KTTestWait::until([&] { return progressed.count() > 0; }));
    downloader.sheetCancelButton();
    // The end comes later through the event loop, not from inside sheetCancelButton(), so starting
    // to count here does not miss it.
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder.heard.last(), "end -");
    EXPECT_EQ(recorder.heard.count("end -"), 1);
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(recorded().isEmpty());
    EXPECT_EQ(documentState(), before);

    // A download-only request with a uid that cannot name a file sends nothing.
    server->clearLog();
    recorder.heard.clear();
    // downloadAndInsertTemplateWithUID() answers such uids with "end -"; this call stays silent,
    // as there is no merge whose end could be reported.
    for (const char* uid : {"", ".", "..", "a/b"})
        downloader.downloadTemplateWithUID(uid);
    QCoreApplication::processEvents();
    EXPECT_TRUE(server->requests().isEmpty());
    EXPECT_TRUE(recorder.heard.isEmpty());
}

// A reply that trickles in (one byte in a while, so the time-out between bytes never runs out)
// ends at the overall deadline or at the minimum rate, leaving no file; the loading sheet's
// Cancel stops it even when the downloader was given a document of its own.
class TricklingDownload : public TemplateMerge {
protected:
    void SetUp() override
    {
        TemplateMerge::SetUp();
        KTSettings::standard().setValue("DVWebsiteURL", server.address());
    }
    void TearDown() override
    {
        // The limits are static and hold for all requests, so the short ones set by a test must
        // not reach the next test.
        KTTemplateRequest::setDeadlineMs(deadline);
        KTTemplateRequest::setMinimumRate(minimumBytes, window);
        KTSettings::standard().remove("DVWebsiteURL");
        TemplateMerge::TearDown();
    }
    bool waitForEnd()
    {
        QSignalSpy ended(&recorder, &Recorder::ended);
        return KTTestWait::until([&] { return ended.count() > 0; });
    }
    // A new server for each test, so connections() counts the requests of that test alone.
    TricklingServer server;
    // These three are read when the fixture is constructed, before a test can change the limits,
    // and TearDown() sets them again.
    const int deadline = KTTemplateRequest::deadlineMs();
    const qint64 minimumBytes = KTTemplateRequest::minimumBytesPerWindow();
    const int window = KTTemplateRequest::rateWindowMs();
};

TEST_F(TricklingDownload, EndsAtTheDeadlineOrTheMinimumRateLeavingNothing)
{
    struct Case {
        int deadlineMs;
        qint64 minimumBytes;
        int windowMs;
        QString why;
    };
    // Each case puts the other limit out of reach. The first has a deadline of 200 ms and asks for
    // 0 bytes an hour; the second has an hour (3,600,000 ms) but asks for 1,000,000 bytes in 150
    // ms, which a trickle cannot deliver.
    const Case cases[] = {
        {200, 0, 3'600'000, KTTemplateRequest::deadlineText()},
        {3'600'000, 1'000'000, 150, KTTemplateRequest::tooSlowText()},
    };
    for (const Case& c : cases) {
        // Both limits are set before the download starts, so the request runs under them from its
        // first byte.
        KTTemplateRequest::setDeadlineMs(c.deadlineMs);
        KTTemplateRequest::setMinimumRate(c.minimumBytes, c.windowMs);
        recorder.heard.clear();
        downloader.downloadAndInsertTemplateWithUID("slow");
        KTTemplateRequest* request = downloader.currentDownload();
        ASSERT_TRUE(request);
        std::optional<KTTemplateRequest::Outcome> outcome;
        QString why;
        // Outcome and text are read inside the slot, while the request is sure to exist; once the
        // wait is over the downloader may have let go of it.
        QObject::connect(request, &KTTemplateRequest::finished, &recorder, [&, request] {
            outcome = request->outcome();
            why = request->errorText();
        });
        ASSERT_TRUE(waitForEnd()) << c.why.toStdString();
        EXPECT_EQ(outcome, KTTemplateRequest::Outcome::Failed);
        // Both limits give the outcome Failed, so the text is what tells which of them ended the
        // download.
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(recorder.heard.last(), "end -");
        // Hidden files are listed as well, so a partial file under a dot name would be noticed.
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    // One connection for each case: a download that was ended is not tried again.
    EXPECT_EQ(server.connections(), 2);
}

TEST_F(TricklingDownload, TheLoadingSheetsCancelStopsItForAGivenDocumentToo)
{
    // The flag is set before nibDidLoadWindow(), and the Cancel button is asked for after it.
    doc->setIsLoadingTemplate(true);
    doc->nibDidLoadWindow();
    QAbstractButton* cancel = doc->downloaderRequestsCancelButton();
    ASSERT_NE(cancel, nullptr);
    downloader.downloadAndInsertTemplateWithUID("slow");
    QSignalSpy progressed(downloader.currentDownload(), &KTTemplateRequest::progress);
    ASSERT_TRUE(KTTestWait::until([&] { return progressed.count() > 0; }));
    // The click goes through the document's button and not through the downloader, so it shows
    // that the two are connected for a document passed to setDocument().
    cancel->click();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder.heard.last(), "end -");
    EXPECT_EQ(downloader.currentDownload(), nullptr);
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    doc->templateHasLoaded();
}

// One download to a file, as the template downloader makes them.
struct DownloadListener : AsyncDownloadDelegate {
    QStringList heard;
    void downloadDidProgress(double fraction, const QVariant& context) override
    {
        // The context is the value handed over with the request, here the uid, and it comes back
        // in each call.
        heard << QString("progress %1 %2").arg(fraction).arg(context.toString());
    }
    void downloadDidFinishWithSource(const QUrl& source, const QString& destination, const QVariant& context) override
    {
        // Just the path and the file name are kept, because the server's address and the temporary
        // folder differ from run to run.
        heard << QString("finished %1 %2 %3").arg(source.path(), QFileInfo(destination).fileName(), context.toString());
    }
    void downloadDidFailWithSource(const QUrl& source, const QString& destination, const QVariant& context) override
    {
        heard << QString("failed %1 %2 %3").arg(source.path(), QFileInfo(destination).fileName(), context.toString());
    }
};

TEST_F(TemplateDownload, AnAsyncDownloaderWritesOneAddressToAFileAndTellsItsDelegate)
{
    server->write("inv.kttemplate", "INVENTORY");
    server->write("nolength-1.kttemplate", QByteArray(3000, 'B'));
    server->write("hold-2.kttemplate", QByteArray(4000, 'C'));
    // The old text has 24 bytes and the reply 9, so writing over it without cutting it short would
    // leave 15 old bytes at the end.
    QFile old(folder.filePath("out"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older and longer file");
    old.close();
    // Runs one download to its end and returns what the listener heard. The spy is connected
    // before start(), so an immediate failure is counted as well, and the download is deleted
    // while the listener it points to still exists.
    auto run = [&](const QString& uid, const QString& file) {
        DownloadListener listener;
        auto* download = new RNAsyncDownloader(KTTemplateService::downloadAddress(uid), &listener, uid);
        download->setDest(folder.filePath(file));
        QSignalSpy ended(download, &KTTemplateRequest::finished);
        download->start();
        EXPECT_TRUE(KTTestWait::until([&] { return ended.count() > 0; }));
        delete download;
        return listener.heard;
    };
    // A file standing there is replaced by the whole reply.
    EXPECT_EQ(run("inv", "out"),
              (QStringList{"progress 1 inv", "finished /kelto/Templates/ktdownload.php5 out inv"}));
    QFile written(folder.filePath("out"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "INVENTORY");
    // No declared length: 0.5 for every chunk.
    const QStringList pieces = run("nolength-1", "pieces");
    // At least one progress line and the final one. The number of chunks is not fixed, so all
    // lines but the last are compared with the same text.
    ASSERT_GE(pieces.count(), 2);
    for (const QString& line : pieces.mid(0, pieces.count() - 1))
        EXPECT_EQ(line, "progress 0.5 nolength-1");
    EXPECT_EQ(pieces.last(), "finished /kelto/Templates/ktdownload.php5 pieces nolength-1");
    // Not on the service, or no destination: a failure, and no file.
    EXPECT_EQ(run("missing", "missing"), QStringList{"failed /kelto/Templates/ktdownload.php5 missing missing"});
    EXPECT_FALSE(QFile::exists(folder.filePath("missing")));
    // An empty name makes filePath() give the folder itself, which cannot be opened as a file.
    // Only the first word is compared, because the folder's random name would be in the line;
    // value(0) gives an empty string if nothing was heard.
    EXPECT_EQ(run("inv", QString()).value(0).section(' ', 0, 0), "failed");

    // epicFail ends a running download and nothing more is heard.
    DownloadListener listener;
    auto* download = new RNAsyncDownloader(KTTemplateService::downloadAddress("hold-2"), &listener, "hold-2");
    download->setDest(folder.filePath("held"));
    QSignalSpy progressed(download, &KTTemplateRequest::progress);
    QSignalSpy ended(download, &KTTemplateRequest::finished);
    download->start();
    ASSERT_TRUE(KTTestWait::until([&] { return progressed.count() > 0; }));
    download->epicFail();
    ASSERT_TRUE(KTTestWait::until([&] { return ended.count() > 0; }));
    // One line for each progress signal and no more: a "failed" or "finished" line after
    // epicFail() would make the listener's list longer.
    EXPECT_EQ(listener.heard.count(), progressed.count());
    EXPECT_FALSE(QFile::exists(folder.filePath("held")));
    delete download;

    // The template downloader's downloads are such downloads, into the uid's file.
    downloader.downloadTemplateWithUID("inv");
    auto* current = qobject_cast<RNAsyncDownloader*>(downloader.currentDownload());
    ASSERT_TRUE(current);
    EXPECT_EQ(current->dest(), folder.filePath("inv.kttemplate"));
    EXPECT_EQ(current->address(), KTTemplateService::downloadAddress("inv"));
    QSignalSpy done(current, &KTTemplateRequest::finished);
    // Lets the download run out, so that none is under way when the fixture is taken down.
    ASSERT_TRUE(KTTestWait::until([&] { return done.count() > 0; }));
}

TEST(OlderTemplateDownloader, OffersAnEmptyCatalogueAndDownloadsNothing)
{
    KTDict first = DVTemplateDownloader::templates();
    EXPECT_EQ(first.count(), 0);
    // Changing the returned dictionary must not reach the next caller: templates() gives an empty
    // one again.
    first.set("Home", KTList{});
    EXPECT_EQ(DVTemplateDownloader::templates().count(), 0);
    // Nothing is checked afterwards; the call only has to return, with a null last argument.
    DVTemplateDownloader::downloadTemplateNamed("Inventory", "Home", nullptr);
}

TEST(TemplateCatalogue, ReadsTheSettingAndMergesSearchResultsByName)
{
    KTSettings::standard().setValue(
        "Downloaded Templates",
        KTList{KTDict{{"Name", "Inventory"}, {"Uid", "inv"}, {"Keywords", "stock"}}, KTDict{{"Name", "No uid"}}}
            .toVariantList());
    KTTemplateInfo* catalogue = KTTemplateInfo::sharedManager();
    // The catalogue is a shared object that may hold records from earlier tests, so it is made to
    // read the setting again.
    catalogue->reload();
    // The record without a uid is not counted as a downloaded template.
    EXPECT_EQ(catalogue->downloadedTemplates().count(), 1);
    EXPECT_EQ(catalogue->uidForName("Inventory"), "inv");
    EXPECT_TRUE(catalogue->uidForName("Missing").isEmpty());
    EXPECT_TRUE(catalogue->infoForUid("nope").isNull());
    // Kept to find out later whether a search changes this very record or puts another in its
    // place.
    const KTDict inventory = catalogue->infoForUid("inv");
    ASSERT_FALSE(inventory.isNull());

    int asked = 0;
    KTTemplateInfo::setSearchSource([&asked](const QString&) {
        ++asked;
        return KTList{KTDict{{"Name", "Inventory"}, {"Uid", "inv"}, {"Description", "new text"}},
                      KTDict{{"Name", "Shop"}, {"Uid", "shop"}}};
    });
    // An empty search text gives an empty answer without asking the source, so the counter stays
    // at 0.
    EXPECT_TRUE(catalogue->searchField(QString()).isEmpty());
    EXPECT_EQ(asked, 0);
    // The second round brings the same answer again and must not add the records a second time.
    for (int i = 0; i < 2; ++i) {
        const QMap<QString, QString> found = catalogue->searchField("s");
        EXPECT_EQ(found, (QMap<QString, QString>{{"inv", "Inventory"}, {"shop", "Shop"}}));
    }
    // One record per name, the known one refreshed in place.
    EXPECT_EQ(catalogue->infos().count(), 3);
    EXPECT_TRUE(catalogue->infoForUid("inv").isSame(inventory));
    EXPECT_EQ(inventory.string("Description"), "new text");
    // The source holds a reference to the local variable asked, so it must be gone before this
    // test returns.
    KTTemplateInfo::setSearchSource({});
    EXPECT_TRUE(catalogue->searchField("s").isEmpty());
    KTSettings::standard().remove("Downloaded Templates");
    catalogue->reload();
    EXPECT_TRUE(catalogue->downloadedTemplates().isEmpty());
}

}  // namespace

// A long answer is taken in with work that grows with it: each record is found by its name (and
// each lookup by name or uid) without walking the whole catalogue.
TEST(TemplateCatalogue, ALongAnswerIsMergedWithWorkThatGrowsWithIt)
{
    KTTemplateInfo* catalogue = KTTemplateInfo::sharedManager();
    // Makes the records from up to, but not including, to: ("Shop", 0, 3, "old") gives "Shop 0" to
    // "Shop 2" with the uids old0 to old2.
    const auto named = [](const QString& prefix, int from, int to, const QString& uidPrefix) {
        KTList list = KTList::make();
        for (int i = from; i < to; ++i)
            list.append(KTDict{{"Name", QStringLiteral("%1 %2").arg(prefix).arg(i)},
                               {"Uid", QStringLiteral("%1%2").arg(uidPrefix).arg(i)}});
        return list;
    };
    // Two sizes show how the work grows. Walking the catalogue for each record would look at about
    // n * n records, 1,000,000 and 16,000,000, while the limit below allows 6000 and 24000.
    for (const int n : {1000, 4000}) {
        SCOPED_TRACE(n);
        // The catalogue knows n records; the answer brings n, half of them known by name (with
        // new uids) and half new, then a record without a name, twice.
        catalogue->setInfos(named("Shop", 0, n, "old"));
        // For n = 1000 these are "Shop 500" to "Shop 1499": 500 names the catalogue knows and 500
        // it does not.
        KTList answer = named("Shop", n / 2, n + n / 2, "new");
        answer.append(KTDict{{"Uid", "nameless-1"}});
        answer.append(KTDict{{"Uid", "nameless-2"}});
        // The counter keeps running across calls, so the work is measured as a difference.
        const quint64 before = catalogue->recordsLookedAt();
        const KTTemplateInfo::Found found = catalogue->mergeSearchReply(answer);
        // Steps of 97 give 11 names for n = 1000 and 42 for n = 4000, with two lookups each, so
        // the lookups use up little of the limit.
        for (int i = 0; i < n; i += 97) {
            const QString name = QStringLiteral("Shop %1").arg(i);
            const QString uid = catalogue->uidForName(name);
            // Names below n / 2 were not in the answer and keep their old uid; the others must
            // lead to the new one.
            EXPECT_EQ(uid, QStringLiteral("%1%2").arg(i < n / 2 ? "old" : "new").arg(i));
            EXPECT_EQ(catalogue->infoForUid(uid).string("Name"), name);
        }
        const quint64 work = catalogue->recordsLookedAt() - before;
        // The result holds both nameless records, although the catalogue keeps just the later one:
        // for n = 1000, 1002 found and 1501 known.
        EXPECT_EQ(found.count(), n + 2);
        EXPECT_EQ(catalogue->infos().count(), n + n / 2 + 1);  // one nameless record, replaced
        EXPECT_EQ(catalogue->infoForUid("nameless-2").count(), 1);
        EXPECT_TRUE(catalogue->infoForUid("nameless-1").isNull());
        // "Shop 999" had the uid old999 and now has new999, so the old uid must be gone from the
        // lookup as well.
        EXPECT_TRUE(catalogue->infoForUid(QStringLiteral("old%1").arg(n - 1)).isNull()) << "a uid replaced is still found";
        EXPECT_TRUE(catalogue->uidForName(QString()).isEmpty()) << "a record without a name is not one named \"\"";
        EXPECT_LE(work, quint64(6 * n)) << "records looked at to take in " << n << " records";
    }
    // Drops the made-up records by reading the setting again, since other tests share this
    // catalogue.
    catalogue->reload();
}

#include "TemplatesTest.moc"
