#include "core/data/FDControlArchiver.h"
#include "core/data/KTDatabase.h"
#include "core/data/NSData_Base64.h"
#include "document/MyDocument.h"
#include "exchange/KTTemplateDownloader.h"
#include "exchange/KTTemplateInfo.h"
#include "exchange/TemplateDownloaderDelegate.h"
#include "platform/KTEnvironment.h"
#include "platform/KTModalAlert.h"
#include "platform/KTSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

KTDict named(const QString& name) { return KTDict{{"Name", name}}; }

KTDict tableDesign(const QString& name, const QString& fieldName)
{
    return KTDict{{"Name", name}, {"Fields", KTList{KTDict{{"Name", fieldName}, {"Type", "Text"}}}}};
}

class Recorder : public QObject, public TemplateDownloaderDelegate {
public:
    QStringList heard;
    void downloadOrInsertDidProgress(double progress, KTTemplateDownloader* downloader, const QString& uid) override
    {
        heard << QString("progress %1 %2 %3").arg(progress).arg(downloader ? "downloader" : "none", uid);
    }
    void downloadOrInsertDidEnd(KTTemplateDownloader*, const QString& uid) override
    {
        heard << "end " + (uid.isEmpty() ? QString("-") : uid);
    }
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
        ASSERT_TRUE(doc->database()->createTableFromDesign(clients));
        doc->tables().append(clients);
        doc->queries().append(named("Open"));
        KTModalAlert::setResponder([this](const QString& title, const QString&, const QStringList& buttons) {
            events << "alert " + title;
            return buttons.value(0);
        });
        KTEnvironment::setBeepOverride([this] { events << "beep"; });
        downloader.setDelegate(&recorder);
        downloader.setDocument(doc.get());
    }
    void TearDown() override
    {
        KTModalAlert::setResponder({});
        KTEnvironment::setBeepOverride({});
        KTTemplateDownloader::setDownloadedTemplatesFolderOverride(QString());
        doc->close();
    }
    void writeTemplate(const QString& uid, const KTDict& archive)
    {
        QFile file(folder.filePath(uid + ".kttemplate"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(NSData_Base64::base64Val(FDControlArchiver::archiveControl(QVariant(archive))).toLatin1());
    }

    QTemporaryDir folder;
    std::unique_ptr<MyDocument> doc;
    Recorder recorder;
    KTTemplateDownloader downloader;
    QStringList events;
};

TEST_F(TemplateMerge, AddsTablesAndObjectsLeavingOutARefusedTable)
{
    KTDict archive = KTDict::make();
    archive.set("Tables", KTList{tableDesign("Stock", "Item"), tableDesign("Broken", "")});
    archive.set("Queries", KTList{named("Low stock")});
    archive.set("Scripts", KTList{named("Reorder")});
    archive.set("Relationships", KTDict{{"Boxes", KTList{KTDict{{"Name", "Stock"}}}}});
    writeTemplate("inv", archive);

    downloader.downloadAndInsertTemplateWithUID("inv");

    EXPECT_EQ(recorder.heard, (QStringList{"progress 1 none inv", "end inv"}));
    EXPECT_EQ(doc->database()->tablesList(), (QStringList{"Clients", "Stock"}));
    doc->database()->executeQuery("SELECT * FROM `Stock`");
    EXPECT_TRUE(doc->database()->lastSucceeded());
    EXPECT_EQ(doc->queries().count(), 2);
    EXPECT_EQ(doc->scripts().dictAt(0).string("Name"), "Reorder");
    // Only the template's boxes are added: the diagram gets no lines.
    EXPECT_EQ(doc->relationships().list("Boxes").count(), 1);
    EXPECT_FALSE(doc->relationships().contains("Lines"));
    EXPECT_TRUE(events.isEmpty());
}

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
    for (const char* uid : {"", ".", "..", "../inv", "a/b", "junk", "not-downloaded"}) {
        recorder.heard.clear();
        downloader.downloadAndInsertTemplateWithUID(uid);
        // A file on disk is reported as fully there before it turns out unreadable.
        const QStringList expected = QString(uid) == "junk" ? QStringList{"progress 1 none junk", "end -"}
                                                            : QStringList{"end -"};
        EXPECT_EQ(recorder.heard, expected) << uid;
    }
    EXPECT_EQ(doc->database()->tablesList(), QStringList{"Clients"});
}

TEST(TemplateCatalogue, ReadsTheSettingAndMergesSearchResultsByName)
{
    KTSettings::standard().setValue(
        "Downloaded Templates",
        KTList{KTDict{{"Name", "Inventory"}, {"Uid", "inv"}, {"Keywords", "stock"}}, KTDict{{"Name", "No uid"}}}
            .toVariantList());
    KTTemplateInfo* catalogue = KTTemplateInfo::sharedManager();
    catalogue->reload();
    EXPECT_EQ(catalogue->downloadedTemplates().count(), 1);
    EXPECT_EQ(catalogue->uidForName("Inventory"), "inv");
    EXPECT_TRUE(catalogue->uidForName("Missing").isEmpty());
    EXPECT_TRUE(catalogue->infoForUid("nope").isNull());
    const KTDict inventory = catalogue->infoForUid("inv");
    ASSERT_FALSE(inventory.isNull());

    int asked = 0;
    KTTemplateInfo::setSearchSource([&asked](const QString&) {
        ++asked;
        return KTList{KTDict{{"Name", "Inventory"}, {"Uid", "inv"}, {"Description", "new text"}},
                      KTDict{{"Name", "Shop"}, {"Uid", "shop"}}};
    });
    EXPECT_TRUE(catalogue->searchField(QString()).isEmpty());
    EXPECT_EQ(asked, 0);
    for (int i = 0; i < 2; ++i) {
        const QMap<QString, QString> found = catalogue->searchField("s");
        EXPECT_EQ(found, (QMap<QString, QString>{{"inv", "Inventory"}, {"shop", "Shop"}}));
    }
    // One record per name, the known one refreshed in place.
    EXPECT_EQ(catalogue->infos().count(), 3);
    EXPECT_TRUE(catalogue->infoForUid("inv").isSame(inventory));
    EXPECT_EQ(inventory.string("Description"), "new text");
    KTTemplateInfo::setSearchSource({});
    EXPECT_TRUE(catalogue->searchField("s").isEmpty());
    KTSettings::standard().remove("Downloaded Templates");
    catalogue->reload();
    EXPECT_TRUE(catalogue->downloadedTemplates().isEmpty());
}

}  // namespace
