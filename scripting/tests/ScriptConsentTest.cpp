// The answer to "Allow scripts in this document to run?" on real documents: a package that
// claims its own consent is asked about all the same, the answer is the user's and follows
// the document's file and its scripts, and nothing of it is written into the package.

#include "ScriptTestSupport.h"

#include "document/MyDocument.h"
#include "platform/KTFileSystem.h"
#include "platform/KTKeyedArchive.h"
#include "scripting/runner/KTScriptDocument.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
using Runner = KTJavascriptRunController;

KTList scriptList(const QString& code)
{
    return KTList{QVariant(KTDict{{QStringLiteral("Name"), QStringLiteral("Hooks")}, {QStringLiteral("Code String"), code}})};
}

// Writes a package at path whose "Objects" holds the script and the given extra keys.
void writePackage(const QString& path, const QString& code, const KTKeyedArchive::Entries& extra)
{
    std::unique_ptr<MyDocument> doc(MyDocument::initWithType(QStringLiteral("Kelto")));
    ASSERT_TRUE(doc);
    QString error;
    ASSERT_TRUE(doc->saveToPath(path, QStringLiteral("Kelto"), KTDocumentBase::SaveAs, &error)) << error.toStdString();
    doc->close();
    KTKeyedArchive::Entries top{{QStringLiteral("Version"), QStringLiteral("1")}, {QStringLiteral("Scripts"), QVariant(scriptList(code))}};
    top.append(extra);
    QFile objects(path + QStringLiteral("/Objects"));
    ASSERT_TRUE(objects.open(QIODevice::WriteOnly | QIODevice::Truncate));
    objects.write(KTKeyedArchive::archive(top));
}

std::unique_ptr<MyDocument> openPackage(const QString& path)
{
    auto doc = std::make_unique<MyDocument>();
    QString error;
    EXPECT_TRUE(doc->readFromPath(path, QStringLiteral("Kelto"), &error)) << error.toStdString();
    doc->setFilePath(path);
    return doc;
}

struct Asking {
    Asking()
    {
        Runner::setConsentQuestion([this](QWidget*, const QString&) {
            ++asked;
            return answer;
        });
    }
    ~Asking() { Runner::setConsentQuestion({}); }
    // Whether an automatic run of the document may go on, and whether that asked the user.
    std::pair<bool, bool> mayRun(MyDocument* doc)
    {
        const int before = asked;
        const KTScriptDocumentRef scripts = KTScriptDocuments::of(doc);
        const bool may = Runner::mayRunAutomatically(scripts.get());
        return {may, asked > before};
    }
    int asked = 0;
    bool answer = true;
};
}  // namespace

TEST(ScriptConsent, ADocumentNeverArrivesTrustedAndChangedScriptsAskAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Claims.kelto"));
    const QString code = QStringLiteral("function form_opened(c) {}");
    writePackage(path, code, {{QStringLiteral("Scripts Allowed"), true}});
    Asking user;
    using Result = std::pair<bool, bool>;  // may run, asked

    auto doc = openPackage(path);
    EXPECT_EQ(user.mayRun(doc.get()), Result(true, true)) << "the package's own \"Scripts Allowed\" is no answer";
    EXPECT_EQ(user.mayRun(doc.get()), Result(true, false)) << "the user's answer is kept";
    doc->close();
    doc = openPackage(path);
    EXPECT_EQ(user.mayRun(doc.get()), Result(true, false)) << "... across opening the document again";

    // A changed or renamed script asks again; so does going back to a text once answered no.
    struct Step {
        const char* what;
        QString name;
        QString code;
        bool answer;
        Result result;
    };
    const Step steps[] = {
        {"changed text", "Hooks", code + " evil();", false, {false, true}},
        {"the same again", "Hooks", code + " evil();", true, {false, false}},
        {"renamed", "Hooks 2", code, false, {false, true}},
        {"back to the allowed scripts", "Hooks", code, false, {true, false}},
    };
    for (const Step& s : steps) {
        doc->scripts().replace(0, QVariant(KTDict{{QStringLiteral("Name"), s.name}, {QStringLiteral("Code String"), s.code}}));
        user.answer = s.answer;
        EXPECT_EQ(user.mayRun(doc.get()), s.result) << s.what;
    }

    // Saving writes no answer into the package.
    QString error;
    doc->setChanged(true);
    ASSERT_TRUE(doc->saveToPath(path, QStringLiteral("Kelto"), KTDocumentBase::Save, &error)) << error.toStdString();
    QByteArray bytes;
    ASSERT_TRUE(KTFileSystem::readPlainFile(path + QStringLiteral("/Objects"), 1 << 20, &bytes, &error));
    const std::optional<KTDict> top = KTKeyedArchive::unarchive(bytes, &error);
    ASSERT_TRUE(top);
    EXPECT_FALSE(top->value(QStringLiteral("Scripts Allowed")).isValid());
    EXPECT_EQ(top->list(QStringLiteral("Scripts")).dictAt(0).string(QStringLiteral("Code String")), code);
    doc->close();

    // The same scripts in a copy elsewhere: asked again.
    const QString copy = dir.filePath(QStringLiteral("Copy.kelto"));
    ASSERT_TRUE(KTFileSystem::copyPath(path, copy, &error)) << error.toStdString();
    auto other = openPackage(copy);
    user.answer = false;
    EXPECT_EQ(user.mayRun(other.get()), Result(false, true));
    other->close();
}

TEST(ScriptConsent, AnUntitledDocumentsAnswerLastsWhileItIsOpen)
{
    Asking user;
    using Result = std::pair<bool, bool>;
    std::unique_ptr<MyDocument> first(MyDocument::initWithType(QStringLiteral("Kelto")));
    first->scripts().append(scriptList(QStringLiteral("var a;")).first());
    EXPECT_EQ(user.mayRun(first.get()), Result(true, true));
    EXPECT_EQ(user.mayRun(first.get()), Result(true, false));

    std::unique_ptr<MyDocument> second(MyDocument::initWithType(QStringLiteral("Kelto")));
    second->scripts().append(scriptList(QStringLiteral("var a;")).first());
    user.answer = false;
    EXPECT_EQ(user.mayRun(second.get()), Result(false, true)) << "the same scripts in another document";
    first->close();
    second->close();
}
