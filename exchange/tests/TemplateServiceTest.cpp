/*
 * Tests the layer below the panel against a real local service: how addresses and upload forms are
 * encoded, how requests report progress, end and cancel, and how replies are merged into the
 * shared catalogue. The service writes a log of what reached it, and the tests read that log to
 * prove what was sent or that nothing was. Requests run on the event loop, so a test starts one,
 * waits for its finished signal and then looks at the result. Requests made without a parent are
 * deleted by the test itself.
 */
#include "exchange/KTTemplateInfo.h"
#include "exchange/KTTemplateRequest.h"
#include "exchange/KTTemplateService.h"
#include "exchange/tests/TemplateServiceServer.h"
#include "platform/KTBackgroundThreads.h"
#include "platform/KTPropertyList.h"
#include "platform/KTSettings.h"
#include "platform/testing/KTTestWait.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Builds a catalogue record from key and value pairs; a key given twice keeps its last value.
QVariantMap plain(std::initializer_list<std::pair<QString, QVariant>> entries)
{
    QVariantMap map;
    for (const auto& [key, value] : entries)
        map.insert(key, value);
    return map;
}

// Waits for the end of a request.
bool waitFor(KTTemplateRequest* request)
{
    // A null request means that nothing had to be sent, so there is nothing to wait for.
    if (!request)
        return true;
    // A request may be deleted once it has ended. The guarded pointer notices that, and a vanished
    // request ends the wait just as its signal does.
    QPointer<KTTemplateRequest> alive(request);
    // The spy hears only what comes after this line, so waitFor() has to be called before the
    // event loop has had a chance to finish the request.
    QSignalSpy ended(request, &KTTemplateRequest::finished);
    return KTTestWait::until([&] { return ended.count() > 0 || !alive; });
}

// One service process for the suite, with the address, the catalogue in memory and the request log
// reset before each test.
class TemplateService : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new TemplateServiceServer;
        // The records differ on purpose for the tests below: Stock A has keywords and a key of no
        // known use, Stock B has no keywords, and the third has an ampersand in both name and uid,
        // which must be escaped in the file and in the address.
        server->write("catalogue.plist",
                      KTPropertyList::toXml(QVariantList{
                          plain({{"Name", "Stock A"}, {"Uid", "a"}, {"Keywords", "stock, shop"}, {"Extra", 1}}),
                          plain({{"Name", "Stock B"}, {"Uid", "b"}, {"Description", "from the service"}}),
                          plain({{"Name", "Fish & Chips"}, {"Uid", "f&c"}, {"Keywords", "food"}})}));
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(server->running());
        // Some tests leave another address behind, so it is set again each time.
        KTSettings::standard().setValue("DVWebsiteURL", server->address());
        // Removed before the reload, so that the catalogue starts empty and the counts of records
        // below hold.
        KTSettings::standard().remove("Downloaded Templates");
        KTTemplateInfo::sharedManager()->reload();
        server->clearLog();
    }
    KTTemplateInfo::Found search(const QString& text)
    {
        // Starts with a value no search returns. A test that expects an empty result therefore
        // also proves that the callback ran.
        KTTemplateInfo::Found found{{"unset", "unset"}};
        // The callback writes to a local variable, which is why this must not return before the
        // request has ended. When no request comes back, the callback has to have run already,
        // since waitFor() then returns at once.
        waitFor(KTTemplateInfo::sharedManager()->search(text, nullptr, [&found](const auto& f) { found = f; }));
        return found;
    }
    static inline TemplateServiceServer* server = nullptr;
};

TEST(TemplateServiceAddress, EscapesEveryByteButTheUnreservedOnes)
{
    // The base ends with a slash, yet the addresses expected below have just one before "kelto".
    // No request is sent in this test, so the host need not exist.
    KTSettings::standard().setValue("DVWebsiteURL", "https://maker.example/");
    struct Case {
        QString text;
        QByteArray escaped;
    } cases[] = {
        {"plain-text_1.~", "plain-text_1.~"},
        {"a&b=c+d?e#f", "a%26b%3Dc%2Bd%3Fe%23f"},
        {"two words/..", "two%20words%2F.."},
        {QString::fromUtf8("café"), "caf%C3%A9"},
    };
    // Escaping works on the bytes of the UTF-8 text: the one letter é becomes the two escapes
    // %C3%A9, and a space becomes %20, not a plus sign.
    for (const Case& c : cases)
        EXPECT_EQ(KTTemplateService::percentEscape(c.text), c.escaped) << c.text.toStdString();
    EXPECT_EQ(KTTemplateService::searchAddress("a&b").toEncoded(),
              "https://maker.example/kelto/Templates/ktsearch.php5?pattern=a%26b");
    // A uid cannot leave its field or the service's path.
    EXPECT_EQ(KTTemplateService::downloadAddress("../x&y=1").toEncoded(),
              "https://maker.example/kelto/Templates/ktdownload.php5?uid=..%2Fx%26y%3D1");
    // Search, download and report each have their own script and field, but share the base and the
    // escaping.
    EXPECT_EQ(KTTemplateService::reportAddress("u").toEncoded(),
              "https://maker.example/kelto/Templates/ktreport.php5?uid=u");
    KTSettings::standard().remove("DVWebsiteURL");
}

TEST_F(TemplateService, SearchMergesOneRecordPerNameAndAFailureChangesNothing)
{
    // An empty text sends nothing.
    EXPECT_TRUE(search(QString()).isEmpty());
    EXPECT_TRUE(server->requests().isEmpty());

    // The same search twice: both rounds ask the service, but the records of the second replace or
    // match those of the first, so the count below is 2 and not 4.
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(search("stock"), (KTTemplateInfo::Found{{"a", "Stock A"}, {"b", "Stock B"}}));
    EXPECT_EQ(server->requests(), (QList<QByteArray>{"GET /kelto/Templates/ktsearch.php5?pattern=stock",
                                                     "GET /kelto/Templates/ktsearch.php5?pattern=stock"}));
    KTTemplateInfo* catalogue = KTTemplateInfo::sharedManager();
    EXPECT_EQ(catalogue->infos().count(), 2);
    const KTDict a = catalogue->infoForUid("a");
    EXPECT_EQ(a.string("Keywords"), "stock, shop");
    EXPECT_TRUE(a.contains("Extra"));  // keys the application does not read stay

    // The text travels escaped and whole.
    server->clearLog();
    // The third record joins the two already held, which is where the count of 3 in the failure
    // cases comes from.
    EXPECT_EQ(search("fish & chips"), (KTTemplateInfo::Found{{"f&c", "Fish & Chips"}}));
    EXPECT_EQ(server->requests(), QList<QByteArray>{"GET /kelto/Templates/ktsearch.php5?pattern=fish%20%26%20chips"});

    // Four ways to get nothing usable. In each of them the callback must still hear an empty
    // result, and the three records collected so far must stay.
    struct Failure {
        const char* what;
        QString text;
        QString address;
    } failures[] = {
        {"no match", "nothing like it", server->address()},
        {"not a list", "junk", server->address()},
        {"empty reply", "empty", server->address()},
        {"nobody listening", "stock", "http://127.0.0.1:9"},
    };
    for (const Failure& f : failures) {
        KTSettings::standard().setValue("DVWebsiteURL", f.address);
        EXPECT_TRUE(search(f.text).isEmpty()) << f.what;
        EXPECT_EQ(catalogue->infos().count(), 3) << f.what;
    }
}

// A reply is read off the window's thread: the search's request holds the records read when it
// ends, its reader ran on another thread, and a request deleted while its reader runs hears
// nothing of it.
TEST_F(TemplateService, TheAnswerIsReadOffTheWindowsThread)
{
    // No callback is involved here: the test looks at the request itself, which keeps the records
    // its reader made.
    KTTemplateRequest* request = KTTemplateService::search("stock", nullptr);
    ASSERT_TRUE(waitFor(request));
    const QVariant read = request->readReply();
    ASSERT_EQ(read.metaType().id(), qMetaTypeId<KTList>());
    EXPECT_EQ(read.value<KTList>().count(), 2);
    delete request;

    // The reader on its thread and the test on this one talk only through these atomics: the
    // reader reports its thread and sets reading, spins until release is set, then sets read2.
    std::atomic<QThread*> readOn{nullptr};
    std::atomic<bool> reading{false};
    std::atomic<bool> release{false};
    std::atomic<bool> read2{false};
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted while reading" : "kept");
        // Reset before the request is made; a release still true from the first round would let
        // the second reader run straight through.
        reading = release = read2 = false;
        QPointer<KTTemplateRequest> r = KTTemplateRequest::get(KTTemplateService::searchAddress("stock"), nullptr);
        r->setReplyReader([&](const QByteArray& reply) {
            readOn = QThread::currentThread();
            reading = true;
            // Holds the reader in the middle of its work, so the test can look at, or delete, the
            // request at a known moment.
            while (!release)
                QThread::yieldCurrentThread();
            read2 = true;
            return QVariant(reply.size());
        });
        QSignalSpy ended(r.data(), &KTTemplateRequest::finished);
        ASSERT_TRUE(KTTestWait::until([&] { return reading.load(); }));
        EXPECT_NE(readOn.load(), QThread::currentThread());
        // The reply has arrived but is still being read; finished must wait for the reader's
        // result.
        EXPECT_EQ(ended.count(), 0) << "told before the reply was read";
        // Deleted before release is set, so the reader is certainly still running at that moment.
        if (deleted)
            delete r.data();
        release = true;
        // The reader uses local variables of this test, so the test must not go on to its end
        // while the reader still runs.
        ASSERT_TRUE(KTTestWait::until([&] { return read2.load(); }));
        if (deleted) {
            // The thread's end reaches nobody.
            ASSERT_TRUE(KTTestWait::until([&] { return KTBackgroundThreads::running() == 0; }));
            // Delivers whatever the finished thread may have posted, so that a result aimed at the
            // deleted request would show itself here.
            QCoreApplication::processEvents();
            continue;
        }
        ASSERT_TRUE(KTTestWait::until([&] { return ended.count() > 0; }));
        EXPECT_TRUE(r->succeeded());
        // The reader returned the size of the reply, and readReply() hands back that very value.
        EXPECT_GT(r->readReply().toInt(), 0);
        delete r.data();
    }
}

// A record is complete when it has keywords. Completing asks the service only for one that is
// known and lacks them, and tells the callback what it has in the end.
TEST_F(TemplateService, CompletionAsksOnlyForRecordsWithoutKeywords)
{
    KTTemplateInfo* catalogue = KTTemplateInfo::sharedManager();
    // One record the service can complete, one that is complete already, and one the service does
    // not know.
    catalogue->setInfos(KTList{KTDict{{"Name", "Stock A"}, {"Uid", "a"}},
                               KTDict{{"Name", "Known"}, {"Uid", "k"}, {"Keywords", "kept"}},
                               KTDict{{"Name", "Gone"}, {"Uid", "gone"}}});
    // The order matters: the second "a" needs no request because the first one stored the
    // keywords, whereas "gone" stays incomplete and costs a request each time.
    struct Case {
        QString uid;
        int requests;
        QString keywords;
        bool found;
    } cases[] = {
        {"k", 0, "kept", true},
        {"a", 1, "stock, shop", true},
        {"a", 0, "stock, shop", true},  // complete now
        {"gone", 1, "", true},          // the service fails: unchanged...
        {"gone", 1, "", true},          // ...and asked again
        {"missing", 0, "", false},
        {"", 0, "", false},
    };
    for (const Case& c : cases) {
        server->clearLog();
        // Starts as a record with content, so a null result for an unknown uid can only come from
        // the callback.
        KTDict heard = KTDict{{"unset", true}};
        waitFor(catalogue->completeInfoForUid(c.uid, nullptr, [&heard](const KTDict& r) { heard = r; }));
        EXPECT_EQ(server->requests().count(), c.requests) << c.uid.toStdString();
        EXPECT_EQ(!heard.isNull(), c.found) << c.uid.toStdString();
        EXPECT_EQ(heard.string("Keywords"), c.keywords) << c.uid.toStdString();
    }
    // The lookup gives the record in the list itself and not a copy, also after it has been
    // completed.
    EXPECT_TRUE(catalogue->infoForUid("a").isSame(catalogue->infos().dictAt(0)));
}

// Runs whole downloads with and without a declared length, one that fails and one that is
// cancelled, and checks the folder after each.
TEST_F(TemplateService, DownloadsReportProgressAndLeaveNoFileWhenTheyFail)
{
    const QByteArray file = QByteArray(3000, 'Q');
    for (const char* uid : {"sized", "nolength-1", "hold-1"})
        server->write(QString(uid) + ".kttemplate", file);
    QTemporaryDir target;
    struct Case {
        const char* uid;
        bool succeeds;
        bool declared;
    } cases[] = {{"sized", true, true}, {"nolength-1", true, false}, {"missing", false, true}};
    // No file was written for "missing", so that download fails and its destination must not exist
    // afterwards.
    for (const Case& c : cases) {
        const QString destination = target.filePath(QString(c.uid) + ".kttemplate");
        KTTemplateRequest* request = KTTemplateService::download(c.uid, destination, nullptr);
        QList<double> fractions;
        // The handler refers to a list local to this round; the request is deleted at the end of
        // the round, before the list goes.
        QObject::connect(request, &KTTemplateRequest::progress, [&fractions](double f) { fractions << f; });
        ASSERT_TRUE(waitFor(request));
        EXPECT_EQ(request->succeeded(), c.succeeds) << c.uid;
        EXPECT_EQ(QFile::exists(destination), c.succeeds) << c.uid;
        if (c.succeeds) {
            QFile written(destination);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            EXPECT_EQ(written.readAll(), file) << c.uid;
            ASSERT_FALSE(fractions.isEmpty()) << c.uid;
            // With a known length the fractions end at 1.0. Without one there is nothing to divide
            // by, and each report is 0.5: three reports must equal a list of three times 0.5.
            if (c.declared)
                EXPECT_EQ(fractions.last(), 1.0) << c.uid;
            else
                EXPECT_EQ(fractions, QList<double>(fractions.count(), 0.5)) << c.uid;
        }
        delete request;
    }

    // Cancelled while the reply still comes: it ends at once and leaves no file.
    const QString held = target.filePath("hold-1.kttemplate");
    KTTemplateRequest* request = KTTemplateService::download("hold-1", held, nullptr);
    QSignalSpy progressed(request, &KTTemplateRequest::progress);
    ASSERT_TRUE(KTTestWait::until([&] { return progressed.count() > 0; }));
    // Made before cancel(), because the signal may come from within that call.
    QSignalSpy ended(request, &KTTemplateRequest::finished);
    request->cancel();
    ASSERT_TRUE(KTTestWait::until([&] { return ended.count() > 0; }));
    EXPECT_EQ(request->outcome(), KTTemplateRequest::Outcome::Cancelled);
    // Just the two files that came through whole are left, in the name order entryList() uses by
    // default.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files), (QStringList{"nolength-1.kttemplate", "sized.kttemplate"}));
    delete request;
}

TEST_F(TemplateService, UploadSendsAnEscapedFormAndReadsEachReply)
{
    // Holds the characters with a meaning of their own in a form: unescaped, the ampersand would
    // end the field and the percent sign would begin an escape.
    const QString password = "p&ss=word+%";
    const QByteArray body = KTTemplateService::uploadBody("Shop & Stock", QString::fromUtf8("für Läden"),
                                                          {"shop", "stock"}, "me@example.org", password, "QUJD");
    EXPECT_TRUE(QString::fromLatin1(body).toLatin1() == body);
    // Each byte must lie from 33 to 126, so spaces, line ends and the umlauts of the description
    // have to be escaped.
    for (const char c : body)
        EXPECT_TRUE(c > ' ' && c < 127) << int(c);

    // White space around a reply does not count, an error text not listed falls to OtherError, and
    // a reply of nothing but white space is taken as no answer.
    struct Case {
        QByteArray reply;
        KTTemplateService::UploadReply meaning;
    } cases[] = {
        {"OK", KTTemplateService::UploadReply::Stored},
        {"  ERROR: No Data\r\n", KTTemplateService::UploadReply::NoData},
        {"ERROR: Too Large", KTTemplateService::UploadReply::TooLarge},
        {"ERROR: Invalid Email Address or Password\n", KTTemplateService::UploadReply::BadLogin},
        {"ERROR: Name Already in Use", KTTemplateService::UploadReply::NameInUse},
        {"ERROR: Disk full", KTTemplateService::UploadReply::OtherError},
        {" \n", KTTemplateService::UploadReply::Unreachable},
    };
    for (const Case& c : cases) {
        server->write("upload-reply", c.reply);
        server->clearLog();
        KTTemplateRequest* request = KTTemplateService::upload(body, nullptr);
        ASSERT_TRUE(waitFor(request));
        EXPECT_EQ(KTTemplateService::uploadReply(request->body()), c.meaning) << c.reply.toStdString();
        delete request;
        // What arrived decodes to the form's fields and the template text.
        const QList<QByteArray> log = server->requests();
        ASSERT_EQ(log.count(), 1);
        ASSERT_TRUE(log[0].startsWith("POST /kelto/Templates/ktupload.php5 "));
        // The form is what follows the second space of the log line; index 5 is the first
        // character after "POST ", so the search skips the first space.
        QUrlQuery form(QString::fromLatin1(log[0].mid(log[0].indexOf(' ', 5) + 1)));
        // The value is taken with its escapes intact and decoded once, which gives the text of a
        // property list with the fields in it.
        const QString postData = QUrl::fromPercentEncoding(form.queryItemValue("postData", QUrl::FullyEncoded).toLatin1());
        const std::optional<QVariant> fields = KTPropertyList::read(postData.toUtf8());
        ASSERT_TRUE(fields);
        const QVariantMap map = fields->toMap();
        EXPECT_EQ(map.value("name"), "Shop & Stock");
        EXPECT_EQ(map.value("description"), QString::fromUtf8("für Läden"));
        EXPECT_EQ(map.value("keywords"), "shop, stock");
        EXPECT_EQ(map.value("submitterPassword"), password);
        // The form adds a layer of Base64 to the text it is given: decoding once must return
        // exactly what was passed to uploadBody().
        const QByteArray data = QUrl::fromPercentEncoding(form.queryItemValue("data", QUrl::FullyEncoded).toLatin1()).toLatin1();
        EXPECT_EQ(QByteArray::fromBase64(data), "QUJD");
    }
    EXPECT_EQ(KTTemplateService::uploadReply(QByteArray()), KTTemplateService::UploadReply::Unreachable);

    // The spam report names the template.
    server->clearLog();
    KTTemplateRequest* report = KTTemplateService::reportSpam("f&c", nullptr);
    ASSERT_TRUE(waitFor(report));
    EXPECT_TRUE(report->succeeded());
    delete report;
    EXPECT_EQ(server->requests(), QList<QByteArray>{"GET /kelto/Templates/ktreport.php5?uid=f%26c"});

    // Credentials never go in clear to another machine.
    struct Address {
        // Plain http to another machine is refused and https is allowed. This machine's own
        // address does not help a scheme like ftp, while the uploads above went to it over http.
        const char* base;
        bool sent;
    } addresses[] = {{"http://maker.example", false}, {"https://maker.example", true}, {"ftp://127.0.0.1", false}};
    for (const Address& a : addresses)
        EXPECT_EQ(KTTemplateService::mayCarryCredentials(QUrl(QString(a.base) + "/kelto/Templates/ktupload.php5")), a.sent)
            << a.base;
    // The refusal comes before anything is sent: upload() returns null instead of a request, and
    // callers must be ready for that.
    KTSettings::standard().setValue("DVWebsiteURL", "http://maker.example");
    EXPECT_EQ(KTTemplateService::upload(body, nullptr), nullptr);
}

}  // namespace
