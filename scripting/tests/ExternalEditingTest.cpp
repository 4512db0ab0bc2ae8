// Editing a script in an outside editor: the text goes to a private folder under a safe file
// name, the editor starts without a shell, and every save comes back as one undo step; files
// that are not UTF-8 or too large are refused with a message.

#include "scripting/tests/ScriptTestSupport.h"

#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/editor/KTScriptViewController.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class ExternalEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tools.isValid());
        // The fake outside editor appends a line to the file it is given, as a save would.
        fake = tools.filePath(QStringLiteral("fake editor"));
        QFile script(fake);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '\\n// from outside\\n' >> \"$1\"\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        savedVisual = qgetenv("VISUAL");
        // The path holds a space: it reaches the program as one argument, never through a shell.
        qputenv("VISUAL", ("'" + fake + "'").toUtf8());
        fixture.addScript(QStringLiteral("../Count"), QStringLiteral("var a = 1;"));
        editor = std::make_unique<KTScriptViewController>(QStringLiteral("../Count"), &fixture.doc, nullptr);
    }
    void TearDown() override
    {
        editor.reset();
        qputenv("VISUAL", savedVisual);
    }
    QString visualChoice() const
    {
        for (const auto& choice : KTScriptViewController::editorChoices())
            if (choice.title.startsWith(QLatin1String("$VISUAL")))
                return choice.title;
        return {};
    }

    QTemporaryDir tools;
    QString fake;
    QByteArray savedVisual;
    TestScriptDocument fixture;
    std::unique_ptr<KTScriptViewController> editor;
};

}  // namespace

TEST(ExternalEditingNames, FileNamesAreSanitised)
{
    const struct {
        const char* name;
        const char* file;
    } cases[] = {{"Count", "Count"}, {"a/b\\c", "a_b_c"}, {"../up", "_up"}, {".hidden", "hidden"},
                 {"tab\there", "tab_here"}, {"", "script"}, {"...", "script"}};
    for (const auto& c : cases)
        EXPECT_EQ(KTScriptViewController::sanitisedFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.file)) << c.name;
}

TEST(ExternalEditingNames, EditorCommandsSplitIntoWordsWithoutAShell)
{
    const struct {
        const char* command;
        QStringList words;
    } cases[] = {{"vim", {"vim"}},
                 {"code  --wait", {"code", "--wait"}},
                 {"'/opt/my editor/bin' -n", {"/opt/my editor/bin", "-n"}},
                 {"\"a \\\"b\\\"\" c\\ d", {"a \"b\"", "c d"}},
                 {"ed; rm -rf x $(y)", {"ed;", "rm", "-rf", "x", "$(y)"}}};
    for (const auto& c : cases)
        EXPECT_EQ(KTScriptViewController::splitCommandWords(QString::fromUtf8(c.command)), c.words) << c.command;
}

TEST_F(ExternalEditing, AnOutsideSaveComesBackAsOneUndoStep)
{
    const QString choice = visualChoice();
    ASSERT_FALSE(choice.isEmpty());
    fixture.doc.setChanged(false);
    editor->externalEdit(choice);
    ASSERT_TRUE(editor->editingExternally());
    const QFileInfo file(editor->externPath());
    EXPECT_EQ(file.fileName(), QStringLiteral("_Count.js"));
    EXPECT_EQ(QFileInfo(file.absolutePath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_TRUE(editor->textView()->isReadOnly());
    EXPECT_FALSE(editor->findIsOpenable());

    ASSERT_TRUE(waitUntil([&] { return editor->textView()->toPlainText().contains(QStringLiteral("// from outside")); }));
    EXPECT_EQ(editor->textView()->toPlainText(), QStringLiteral("var a = 1;\n// from outside\n"));
    EXPECT_TRUE(fixture.doc.isDocumentEdited());
    editor->textView()->undo();
    EXPECT_EQ(editor->textView()->toPlainText(), QStringLiteral("var a = 1;"));

    // Stopping ends the watch; another edit gets a folder of its own.
    const QString first = editor->externPath();
    editor->cancelExternalEditDontAsk();
    EXPECT_FALSE(editor->textView()->isReadOnly());
    editor->externalEdit(choice);
    EXPECT_NE(QFileInfo(editor->externPath()).absolutePath(), QFileInfo(first).absolutePath());
}

TEST_F(ExternalEditing, FilesThatAreNotUtf8OrTooLargeAreRefused)
{
    // An editor that changes nothing: the test writes the file itself.
    qputenv("VISUAL", "true");
    const QString choice = visualChoice();
    editor->externalEdit(choice);
    ASSERT_TRUE(editor->editingExternally());
    const struct {
        QByteArray bytes;
        const char* says;
    } cases[] = {{QByteArray("caf\xe9 = 1;"), "not UTF-8"},
                 {QByteArray(KTScriptViewController::maxExternalFileSize + 1, 'a'), "larger"}};
    for (const auto& c : cases) {
        QFile file(editor->externPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        editor->externFileChanged();
        EXPECT_EQ(editor->textView()->toPlainText(), QStringLiteral("var a = 1;")) << c.says;
        EXPECT_TRUE(editor->externMessage().contains(QLatin1String(c.says))) << editor->externMessage().toStdString();
    }
}
